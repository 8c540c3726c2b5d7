/*
 * Turns an RTF string into a list of RichParagraph values. readRichText skips leading whitespace
 * and sends anything that does not open with "{\rtf" down a plain-text path; RTF goes to Reader,
 * which walks the bytes once. Reader keeps a stack of CharacterState, one per open group: '{'
 * pushes a copy of the top and '}' pops it. Paragraph formatting is a single unstacked
 * ParagraphState. While the font and colour table groups are open, their bytes fill the fonts_ and
 * colors_ side tables. Printed text goes into current_ with its font spans, and \par (or the end
 * of input) moves current_ into paragraphs_.
 */
#include "report/text/RichText.h"

#include "base/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

namespace velkaro::report::text {

namespace {

// Past this depth a '{' pushes nothing and only counts in flattened_, so deeper groups share the
// top state; the matching '}' undoes the count before it pops anything.
constexpr size_t kDeepestGroup = 256;

// Copied into every new group, so a change made inside a group disappears at its closing brace.
struct CharacterState {
    int font = -1; // -1: the document's default font
    // Half points, so 24 is 12 points until \fs changes it.
    int halfPoints = 24;
    uint32_t style = 0;
    int color = 0;
    int skipAfterUnicode = 1; // \ucN
    bool hidden = false;      // inside a destination that prints nothing
    bool dropped = false;     // inside a destination whose bytes mean nothing to us (not even a font name)
};

// Not stacked with groups: values persist across \par into every later paragraph until \pard
// resets them.
struct ParagraphState {
    HorizontalAlign align = HorizontalAlign::Left;
    int spaceBefore = 0, spaceAfter = 0; // twips
    int leftIndent = 0, rightIndent = 0, firstLineIndent = 0;
};

// codePage comes from \fcharset; when it is empty, high bytes in this font decode with the
// document's \ansicpg page.
struct FontEntry {
    std::string name;
    std::optional<CodePage> codePage;
};

// Maps \ansicpg numbers; nullopt for any other number, which apply ignores, so the previous page
// stays.
std::optional<CodePage> codePageOfNumber(long number) {
    switch (number) {
    case 1250:
        return CodePage::Windows1250;
    case 1251:
        return CodePage::Windows1251;
    case 1252:
        return CodePage::Windows1252;
    case 1254:
        return CodePage::Windows1254;
    default:
        return std::nullopt;
    }
}

// Maps \fcharset numbers; an unlisted charset leaves the font on the document's code page.
std::optional<CodePage> codePageOfCharset(long charset) {
    switch (charset) {
    case 238:
        return CodePage::Windows1250;
    case 204:
        return CodePage::Windows1251;
    case 162:
        return CodePage::Windows1254;
    case 0:
        return CodePage::Windows1252;
    default:
        return std::nullopt;
    }
}

// Destinations whose text is never printed.
bool isHiddenDestination(std::string_view word) {
    // apply tests "fonttbl" and "colortbl" before calling this, so those two only become hidden,
    // not dropped, and their bytes still reach the tables.
    static constexpr std::string_view kHidden[] = {
        "fonttbl", "colortbl", "stylesheet", "info",   "pict",      "object",     "fldinst",    "header",
        "footer",  "headerl",  "headerr",    "footerl", "footerr",  "xmlnstbl",   "themedata",  "listtable",
        "listoverridetable",   "latentstyles", "datastore", "colorschememapping", "rsidtbl", "generator",
        "bkmkstart", "bkmkend", "nonshppict", "shp",     "shpinst", "filetbl",    "revtbl",     "pgdsctbl",
        "mmathPr", "userprops", "docvar",  "falt",    "panose",    "fontemb",    "footnote",   "annotation"};
    for (std::string_view hidden : kHidden)
        if (word == hidden)
            return true;
    return false;
}

// Holds only a view of the RTF, so the string must outlive the reader; read is meant to be called
// once.
class Reader {
public:
    explicit Reader(std::string_view rtf) : rtf_(rtf) {}

    std::vector<RichParagraph> read() {
        // The base state sits at the bottom so state() always has an element; endGroup never pops
        // it, so surplus '}' bytes are harmless.
        states_.push_back({});
        while (at_ < rtf_.size()) {
            const char c = rtf_[at_];
            if (c == '{') {
                ++at_;
                if (states_.size() < kDeepestGroup)
                    states_.push_back(states_.back());
                else
                    ++flattened_;
                continue;
            }
            if (c == '}') {
                ++at_;
                endGroup();
                continue;
            }
            if (c == '\\') {
                controlWord();
                continue;
            }
            ++at_;
            // Raw line breaks in RTF source only wrap the file; paragraphs end at \par or at a
            // backslash before a line break.
            if (c == '\r' || c == '\n')
                continue;
            addByte(uint8_t(c));
        }
        // Flushes text that follows the last \par; an empty tail is not kept.
        endParagraph(true);
        return std::move(paragraphs_);
    }

private:
    CharacterState& state() { return states_.back(); }

    void endGroup() {
        if (flattened_ > 0) {
            --flattened_;
            return;
        }
        // Example: "{\f0 Arial;}" inside the font table commits "Arial" as font 0 when its group
        // closes.
        if (states_.size() > 1) {
            // A font table entry ends with its group.
            if (inFontTable() && currentFont_ >= 0 && !fontName_.empty())
                finishFontEntry();
            states_.pop_back();
        }
        // The table depths were recorded as the stack size when the table word was read; once the
        // stack shrinks below that size, the table's group has closed. Example: \fonttbl read at
        // size 2 gives depth 2, and the pop to size 1 clears it.
        if (fontTableDepth_ > states_.size())
            fontTableDepth_ = 0;
        if (colorTableDepth_ > states_.size())
            colorTableDepth_ = 0;
    }

    // True while the stack is at least as deep as it was when \fonttbl was read, which includes
    // entry subgroups.
    [[nodiscard]] bool inFontTable() const { return fontTableDepth_ != 0 && states_.size() >= fontTableDepth_; }
    [[nodiscard]] bool inColorTable() const {
        return colorTableDepth_ != 0 && states_.size() >= colorTableDepth_;
    }

    void finishFontEntry() {
        std::string name = fontName_;
        // Font names end with ';' in RTF, so "Arial; " is trimmed to "Arial"; a name that trims to
        // nothing leaves the entry's name unchanged.
        while (!name.empty() && (name.back() == ';' || name.back() == ' '))
            name.pop_back();
        if (!name.empty())
            fonts_[currentFont_].name = name;
        fontName_.clear();
    }

    void controlWord() {
        // On entry at_ points at the backslash; on exit it points past the whole control word or
        // symbol.
        ++at_; // the backslash
        if (at_ >= rtf_.size())
            return;
        const char c = rtf_[at_];
        // A backslash followed by a non-letter is a control symbol, one character long.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++at_;
            switch (c) {
            case '\'': {
                if (at_ + 2 <= rtf_.size()) {
                    const std::string hex(rtf_.substr(at_, 2));
                    at_ += 2;
                    char* end = nullptr;
                    const long value = std::strtol(hex.c_str(), &end, 16);
                    // Both characters must be hex digits. Example: \'e9 gives byte 0xE9, which
                    // addByte decodes with the code page; an invalid pair is consumed and prints
                    // nothing.
                    if (end == hex.c_str() + 2)
                        addByte(uint8_t(value));
                }
                return;
            }
            case '*':
                // Applies to the current group only, so an unknown optional destination is skipped
                // until its closing brace.
                state().hidden = state().dropped = true; // an optional destination
                return;
            case '~':
                addCharacter(0xA0);
                return;
            case '_':
                addCharacter('-');
                return;
            case '\\':
            case '{':
            case '}':
                // Escaped literals go through addByte, so inside the font table they become part
                // of a font name.
                addByte(uint8_t(c));
                return;
            case '\r':
            case '\n':
                // A backslash before a line break ends the paragraph like \par.
                if (!state().hidden)
                    endParagraph(false);
                return;
            default:
                return; // \- and the rest print nothing
            }
        }
        const size_t wordStart = at_;
        while (at_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[at_])))
            ++at_;
        const std::string_view word = rtf_.substr(wordStart, at_ - wordStart);
        std::optional<long> parameter;
        const size_t numberStart = at_;
        if (at_ < rtf_.size() && (rtf_[at_] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[at_])))) {
            ++at_;
            // At most ten characters, sign included, are taken as the number; a lone '-' parses as
            // 0.
            while (at_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[at_])) &&
                   at_ - numberStart < 10)
                ++at_;
            parameter = std::strtol(std::string(rtf_.substr(numberStart, at_ - numberStart)).c_str(), nullptr, 10);
        }
        // Only one blank is swallowed; any further blanks are text.
        if (at_ < rtf_.size() && rtf_[at_] == ' ')
            ++at_; // the delimiting blank belongs to the word
        apply(word, parameter);
    }

    void apply(std::string_view word, std::optional<long> parameter) {
        CharacterState& s = state();
        // A word without a number counts as 1, so \b turns bold on and \b0 turns it off.
        const long value = parameter.value_or(1);
        if (word == "fonttbl") {
            fontTableDepth_ = states_.size();
            s.hidden = true;
        } else if (word == "colortbl") {
            colorTableDepth_ = states_.size();
            s.hidden = true;
            // Colour numbers index colors_ from the table's first ';'-terminated entry.
            colors_.clear();
        } else if (isHiddenDestination(word)) {
            s.hidden = s.dropped = true;
        } else if (word == "f") {
            if (inFontTable()) {
                // Entries can follow one another without their own groups. Example: in "\f0
                // Arial;\f1 Times;", "Arial;" is committed when \f1 arrives.
                if (currentFont_ >= 0 && !fontName_.empty())
                    finishFontEntry();
                currentFont_ = int(value);
                fontName_.clear();
            } else {
                s.font = int(value);
            }
        } else if (word == "fcharset") {
            if (inFontTable() && currentFont_ >= 0)
                fonts_[currentFont_].codePage = codePageOfCharset(value);
        } else if (word == "deff") {
            defaultFont_ = int(value);
        } else if (word == "ansicpg") {
            if (const auto page = codePageOfNumber(value))
                codePage_ = *page;
        } else if (word == "red" || word == "green" || word == "blue") {
            if (inColorTable()) {
                // Packs red into the low byte, then green, then blue. Example:
                // \red255\green128\blue0 gives 0x0080FF, stored when addByte sees the entry's ';'.
                const int shift = word == "red" ? 0 : word == "green" ? 8 : 16;
                pendingColor_ |= int32_t(std::clamp<long>(value, 0, 255)) << shift;
            }
        } else if (word == "fs") {
            s.halfPoints = int(std::clamp<long>(value, 1, 3276));
        } else if (word == "b") {
            setBit(s.style, kFontBold, value != 0);
        } else if (word == "i") {
            setBit(s.style, kFontItalic, value != 0);
        } else if (word == "ul") {
            setBit(s.style, kFontUnderline, value != 0);
        } else if (word == "ulnone") {
            setBit(s.style, kFontUnderline, false);
        } else if (word == "strike") {
            setBit(s.style, kFontStrikeOut, value != 0);
        } else if (word == "cf") {
            s.color = int(value);
        } else if (word == "plain") {
            const CharacterState kept = s;
            s = CharacterState{};
            s.skipAfterUnicode = kept.skipAfterUnicode;
            s.hidden = kept.hidden;
            s.dropped = kept.dropped;
        } else if (word == "pard") {
            paragraph_ = ParagraphState{};
        } else if (word == "ql") {
            paragraph_.align = HorizontalAlign::Left;
        } else if (word == "qc") {
            paragraph_.align = HorizontalAlign::Center;
        } else if (word == "qr") {
            paragraph_.align = HorizontalAlign::Right;
        } else if (word == "qj") {
            paragraph_.align = HorizontalAlign::Block;
        } else if (word == "sb") {
            paragraph_.spaceBefore = int(std::clamp<long>(value, 0, 31680));
        } else if (word == "sa") {
            paragraph_.spaceAfter = int(std::clamp<long>(value, 0, 31680));
        } else if (word == "li") {
            paragraph_.leftIndent = int(std::clamp<long>(value, -31680, 31680));
        } else if (word == "ri") {
            paragraph_.rightIndent = int(std::clamp<long>(value, -31680, 31680));
        } else if (word == "fi") {
            paragraph_.firstLineIndent = int(std::clamp<long>(value, -31680, 31680));
        } else if (word == "par" || word == "page" || word == "sect") {
            // Paragraph ends inside hidden destinations such as headers are ignored, so they do
            // not produce empty paragraphs.
            if (!s.hidden)
                endParagraph(false);
        } else if (word == "line") {
            // Line breaks stay inside the paragraph as LF.
            addCharacter('\n');
        } else if (word == "tab") {
            addCharacter('\t');
        } else if (word == "emdash") {
            addCharacter(0x2014);
        } else if (word == "endash") {
            addCharacter(0x2013);
        } else if (word == "bullet") {
            addCharacter(0x2022);
        } else if (word == "lquote") {
            addCharacter(0x2018);
        } else if (word == "rquote") {
            addCharacter(0x2019);
        } else if (word == "ldblquote") {
            addCharacter(0x201C);
        } else if (word == "rdblquote") {
            addCharacter(0x201D);
        } else if (word == "uc") {
            s.skipAfterUnicode = int(std::clamp<long>(value, 0, 10));
        } else if (word == "u") {
            long code = value;
            if (code < 0)
                code += 65536;
            addCharacter(char32_t(code));
            skipFallback(s.skipAfterUnicode);
        }
    }

    static void setBit(uint32_t& bits, uint32_t bit, bool on) {
        if (on)
            bits |= bit;
        else
            bits &= ~bit;
    }

    // The characters a reader without Unicode would show instead of a \u character.
    void skipFallback(int count) {
        // Counts \'hh as one character, a whole control word with its number and blank as one, and
        // any other byte as one; it stops at a brace, so the skip never leaves the group.
        while (count > 0 && at_ < rtf_.size()) {
            const char c = rtf_[at_];
            if (c == '{' || c == '}')
                return;
            if (c == '\\') {
                if (at_ + 1 < rtf_.size() && rtf_[at_ + 1] == '\'') {
                    // Clamped so a truncated \'h at the end of input cannot move at_ past the end.
                    at_ += std::min<size_t>(4, rtf_.size() - at_);
                } else {
                    // A control word counts as one character.
                    ++at_;
                    while (at_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[at_])))
                        ++at_;
                    while (at_ < rtf_.size() &&
                           (rtf_[at_] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[at_]))))
                        ++at_;
                    if (at_ < rtf_.size() && rtf_[at_] == ' ')
                        ++at_;
                }
            } else {
                ++at_;
            }
            --count;
        }
    }

    // The checks run in this order: dropped destinations first, then font-name and colour-table
    // collection, then hidden text, then printing.
    void addByte(uint8_t byte) {
        if (state().dropped)
            return;
        if (inFontTable()) {
            if (currentFont_ >= 0)
                fontName_ += char(byte);
            return;
        }
        if (inColorTable()) {
            if (byte == ';') {
                colors_.push_back(pendingColor_);
                pendingColor_ = 0;
            }
            return;
        }
        if (state().hidden)
            return;
        // ASCII bytes are characters as they stand.
        if (byte < 0x80) {
            addCharacter(byte);
            return;
        }
        // A high byte decodes with the current font's charset page when it has one, otherwise with
        // the document's page.
        CodePage page = codePage_;
        const auto font = fonts_.find(fontIndex());
        if (font != fonts_.end() && font->second.codePage)
            page = *font->second.codePage;
        const std::string decoded = decodeMixedText(std::string(1, char(byte)), page);
        // Called without a character, so the default 'x' lets a decoded byte fix the paragraph
        // font.
        startRunIfNeeded();
        markSpan();
        current_.text += decoded;
    }

    [[nodiscard]] int fontIndex() {
        const int font = state().font;
        // -1 means the font set by \deff, or 0 when there was none.
        return font >= 0 ? font : defaultFont_;
    }

    void addCharacter(char32_t character) {
        // Every place that sets dropped also sets hidden, and \plain keeps both, so testing hidden
        // also covers dropped text.
        if (state().hidden || inFontTable() || inColorTable())
            return;
        startRunIfNeeded(character);
        markSpan();
        appendUtf8(current_.text, character);
    }

    [[nodiscard]] std::string fontNameOf(int index) const {
        const auto font = fonts_.find(index);
        // An unknown or unnamed font number falls back to "Arial".
        return font != fonts_.end() && !font->second.name.empty() ? font->second.name : std::string("Arial");
    }

    // Starts a span where the font or its bold or italic style changes.
    void markSpan() {
        // Only bold and italic split spans; underline and strike-out come from the paragraph font
        // instead.
        const uint32_t style = state().style & (kFontBold | kFontItalic);
        // Called before the text is appended, so this is where the new text will start; every
        // append passes through here, so the first span starts at 0.
        const auto at = uint32_t(current_.text.size());
        std::vector<RichParagraph::Span>& spans = current_.spans;
        const std::string font = fontNameOf(fontIndex());
        if (!spans.empty() && spans.back().style == style && spans.back().font == font)
            return;
        if (!spans.empty())
            spans.back().end = at;
        spans.push_back({at, at, font, style});
    }

    // The paragraph takes the font of its first printed character.
    void startRunIfNeeded(char32_t character = 'x') {
        // Blanks, tabs and line breaks do not fix the paragraph font, so a leading space in
        // another font does not set it.
        if (fontTaken_ || character == ' ' || character == '\t' || character == '\n')
            return;
        fontTaken_ = true;
        takeFont(current_);
    }

    void takeFont(RichParagraph& paragraph) {
        const CharacterState& s = state();
        paragraph.font.name = fontNameOf(fontIndex());
        // Half points to a character height in 1/96 inch, negative as templates write it.
        paragraph.font.height = -int64_t(s.halfPoints * 96 / 144.0 + 0.5);
        paragraph.font.style = s.style;
        // Colour 0 and any number without a table entry print black.
        paragraph.font.color = s.color > 0 && size_t(s.color) < colors_.size() ? colors_[size_t(s.color)]
                                                                                 : colors::kBlack;
    }

    void endParagraph(bool atEnd) {
        // A \par that ended the text leaves an empty tail here, which is dropped; an empty
        // paragraph ended by \par is kept as a blank line.
        if (atEnd && current_.text.empty())
            return; // the last \par ends the last paragraph; nothing follows it
        if (!fontTaken_)
            takeFont(current_);
        if (!current_.spans.empty())
            current_.spans.back().end = uint32_t(current_.text.size());
        current_.align = paragraph_.align;
        // 1440 twips an inch over 96 units an inch is 15. Example: \sb300 gives 20.
        current_.spaceBefore = paragraph_.spaceBefore / 15.0;
        current_.spaceAfter = paragraph_.spaceAfter / 15.0;
        current_.leftIndent = paragraph_.leftIndent / 15.0;
        current_.rightIndent = paragraph_.rightIndent / 15.0;
        current_.firstLineIndent = paragraph_.firstLineIndent / 15.0;
        constexpr size_t kMostParagraphs = 100000;
        // Paragraphs past the limit are discarded, but parsing continues to the end.
        if (paragraphs_.size() < kMostParagraphs)
            paragraphs_.push_back(std::move(current_));
        current_ = RichParagraph{};
        fontTaken_ = false;
    }

    std::string_view rtf_;
    size_t at_ = 0;
    std::vector<CharacterState> states_;
    // The number of '{' bytes past kDeepestGroup that are not yet closed.
    size_t flattened_ = 0;
    ParagraphState paragraph_;
    CodePage codePage_ = CodePage::Windows1252;
    std::map<int, FontEntry> fonts_;
    int defaultFont_ = 0;
    // 0 means the table is not open; otherwise the stack size at which it opened.
    size_t fontTableDepth_ = 0, colorTableDepth_ = 0;
    // -1 until the first \f inside the font table; bytes seen before it are not collected as a
    // name.
    int currentFont_ = -1;
    std::string fontName_;
    std::vector<int32_t> colors_;
    // Colour words accumulate here until ';' stores the entry.
    int32_t pendingColor_ = 0;
    RichParagraph current_;
    // Set once a printed character or the paragraph's end has fixed current_.font.
    bool fontTaken_ = false;
    std::vector<RichParagraph> paragraphs_;
};

} // namespace

std::vector<RichParagraph> readRichText(std::string_view rtf) {
    size_t start = 0;
    // Leading whitespace is skipped both for the RTF test and for the text handed to Reader.
    while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start])))
        ++start;
    if (rtf.substr(start, 5) != "{\\rtf") {
        // Plain text kept where RTF was expected: one paragraph a line.
        std::vector<RichParagraph> paragraphs;
        // The whole input becomes a single paragraph in 12-point Arial with one span; its line
        // breaks stay in the text.
        const std::string text = decodeMixedText(rtf, CodePage::Windows1252);
        if (text.empty())
            return paragraphs;
        RichParagraph paragraph;
        paragraph.text = text;
        paragraph.spans.push_back({0, uint32_t(text.size()), "Arial", 0});
        paragraph.font.height = -16; // 12 points
        paragraphs.push_back(std::move(paragraph));
        return paragraphs;
    }
    // Reader starts at the opening brace, so the first '{' pushes the outermost group.
    return Reader(rtf.substr(start)).read();
}

} // namespace velkaro::report::text
