#pragma once

#include "report/model/Appearance.h"
#include "report/text/Fonts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::text {

// What a text object asks for. All lengths are in template units (1/96 inch).
struct TextStyle {
    FaceId face = 0;
    double emSize = 13;
    uint32_t styleBits = 0; // report::FontStyleBits; underline and strike-out are drawn from these
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    bool wordWrap = true;
    double gapX = 2, gapY = 1;
    double lineSpacing = 2;   // added between lines
    double paragraphGap = 0;  // indent of each paragraph's first line
    double charSpacing = 0;   // added after every character
    int rotation = 0;         // 0, 90, 180, 270 degrees counter-clockwise
    bool underlines = false;  // ruled lines under every line across the box
    bool rightToLeft = false; // paragraph direction
};

// A line of laid-out text in frame coordinates (see LaidOutText): y grows downwards from the
// frame's top, x from its left. textBegin/textEnd are the line's bytes in text() (its
// characters for search, copy and extraction), trailing blanks and the hard break excluded.
// Its glyph runs are runs [firstRun, firstRun + runCount) of the text, in visual order.
struct TextLine {
    float baseline = 0;
    float x = 0;     // left end of the line's ink advance
    float width = 0; // advance width, trailing blanks excluded
    float ascent = 0;
    float descent = 0;
    uint32_t textBegin = 0, textEnd = 0;
    uint32_t firstRun = 0, runCount = 0;
};

// Values of a glyph run: a view of what the laid-out text stores, or values worked out from
// it (glyphs from the characters, positions from advances, cluster offsets from the characters)
// held here, inline when few.
// Indexing, iteration and subspan() as with a span; spans taken live as long as this value.
template <typename Value> class GlyphValues {
public:
    GlyphValues() = default;
    explicit GlyphValues(std::span<const Value> stored) : view_(stored) {}
    GlyphValues(const GlyphValues& other) { *this = other; }
    GlyphValues& operator=(const GlyphValues& other) {
        if (this != &other) {
            if (other.owns()) {
                assign(other.view_);
            } else {
                view_ = other.view_;
                spilled_.clear();
            }
        }
        return *this;
    }
    ~GlyphValues() = default;

    // Room for count values worked out by the caller; the values are undefined until written.
    Value* fill(size_t count) {
        Value* target = inline_;
        if (count > kInline) {
            spilled_.resize(count);
            target = spilled_.data();
        }
        view_ = {target, count};
        return target;
    }

    [[nodiscard]] size_t size() const { return view_.size(); }
    [[nodiscard]] bool empty() const { return view_.empty(); }
    [[nodiscard]] const Value* data() const { return view_.data(); }
    [[nodiscard]] const Value& operator[](size_t index) const { return view_[index]; }
    [[nodiscard]] const Value& front() const { return view_.front(); }
    [[nodiscard]] const Value& back() const { return view_.back(); }
    [[nodiscard]] auto begin() const { return view_.begin(); }
    [[nodiscard]] auto end() const { return view_.end(); }
    [[nodiscard]] std::span<const Value> subspan(size_t offset, size_t count = std::dynamic_extent) const {
        return view_.subspan(offset, count);
    }
    operator std::span<const Value>() const { return view_; }

private:
    static constexpr size_t kInline = 24;
    [[nodiscard]] bool owns() const {
        return view_.data() == inline_ || (!spilled_.empty() && view_.data() == spilled_.data());
    }
    void assign(std::span<const Value> values) {
        Value* target = fill(values.size());
        std::copy(values.begin(), values.end(), target);
    }

    std::span<const Value> view_;
    Value inline_[kInline];
    std::vector<Value> spilled_;
};

// Glyphs of one face and size, left to right as drawn. positions are each glyph's origin from
// the frame's left; yOffsets (empty when every glyph sits on the baseline) move a glyph down
// from its line's baseline; clusters give the byte offset in text() of each glyph's characters.
struct GlyphRun {
    FaceId face = 0;
    float emSize = 0;
    bool rightToLeft = false;
    GlyphValues<uint16_t> glyphs;
    GlyphValues<float> positions;
    GlyphValues<uint32_t> clusters;
    std::span<const float> yOffsets;
};

// The bytes of a laid-out text: a view into it, NUL-terminated, that also converts to a string.
class TextBytes : public std::string_view {
public:
    TextBytes() = default;
    TextBytes(std::string_view view) : std::string_view(view) {}
    [[nodiscard]] const char* c_str() const { return data() ? data() : ""; }
    operator std::string() const { return std::string(data(), size()); }
};

// An underline or strike-out stroke: centre line y, from x over width, in frame coordinates.
struct DecorationLine {
    enum class Kind : uint32_t { Underline, StrikeOut };
    float x = 0, y = 0, width = 0, thickness = 0;
    Kind kind = Kind::Underline;
};

// The laid-out text: a compact value the prepared page stores and every renderer draws as it
// is. Lines are placed in the text's frame: the box itself for rotation 0 and 180, the box
// turned by a quarter (frame width = box height) for 90 and 270; boxPoint() maps a frame point
// into the unrotated box. Deterministic: the same text, style and box give the same result.
class LaidOutText {
public:
    LaidOutText() = default;
    LaidOutText(const LaidOutText& other);
    LaidOutText& operator=(const LaidOutText& other);
    LaidOutText(LaidOutText&& other) noexcept = default;
    LaidOutText& operator=(LaidOutText&& other) noexcept = default;
    ~LaidOutText() = default;

    // The UTF-8 text.
    [[nodiscard]] TextBytes text() const;
    [[nodiscard]] size_t lineCount() const;
    [[nodiscard]] TextLine line(size_t index) const;
    [[nodiscard]] size_t runCount() const;
    [[nodiscard]] GlyphRun run(size_t index) const;
    [[nodiscard]] std::span<const DecorationLine> decorations() const;
    // Ruled lines (Underlines): y of each rule across the whole frame width.
    [[nodiscard]] std::vector<float> underlineRules() const;

    [[nodiscard]] int rotation() const;
    [[nodiscard]] double frameWidth() const;
    [[nodiscard]] double frameHeight() const;
    // Height of the lines from the first line's top to the last line's bottom, gaps excluded.
    [[nodiscard]] double contentHeight() const;
    // Width of the widest line.
    [[nodiscard]] double contentWidth() const;
    // The box height that shows every line uncut, gaps included (for stretching). For 90 and
    // 270 degrees the lines run along the box's height: the widest line plus the gaps.
    [[nodiscard]] double neededHeight() const;
    // How many lines, from the first, show in a frame of that height: a line shows when its
    // cell (ascent + descent) ends inside the frame; its descent may reach into the bottom gap.
    [[nodiscard]] size_t fittingLineCount(double frameHeight) const;

    struct Point {
        double x = 0, y = 0;
    };
    [[nodiscard]] Point boxPoint(double frameX, double frameY) const;

    // Lines [first, first + count) as a text of their own, moved up so that the first one
    // starts where the first line of a top-aligned text starts (for a band split over pages).
    [[nodiscard]] LaidOutText sliceLines(size_t first, size_t count) const;

    // Bytes this value holds on the heap, for the prepared pages' accounting.
    [[nodiscard]] size_t heapBytes() const;

private:
    friend class LaidOutTextBuilder;
    struct Prefix;
    struct Packed;
    struct RunRecord;
    struct Tiny;
    struct Micro;
    struct Reader;

    // Everything in one block (see LaidOutText.cpp); empty for a default value.
    std::unique_ptr<std::byte[]> block_;
};

// Bytes [begin, end) of a text drawn with another face than its style's (a rich text's bold and
// italic spans). The face's metrics do not change the line height, which the style's face gives.
struct FaceRange {
    uint32_t begin = 0, end = 0;
    FaceId face = 0;
};

// Whether the layouter keeps the shaping and measuring caches (off only for measurements).
enum class Caching { Enabled, Disabled };

// Lays out text objects. Holds the shaping caches; one per FontLibrary user, not thread-safe.
class TextLayouter {
public:
    explicit TextLayouter(FontLibrary& fonts, Caching caching = Caching::Enabled);
    ~TextLayouter();
    TextLayouter(const TextLayouter&) = delete;
    TextLayouter& operator=(const TextLayouter&) = delete;

    // Lays out UTF-8 text (CR LF, LF and CR are hard breaks; invalid bytes read as U+FFFD) in a
    // box of width x height, gaps applied inside the box, alignment applied. Words wrap when a
    // line would pass the box's width less the left gap (text may use the right gap, as it did
    // where the templates were made); alignment uses the width between both gaps. Never throws.
    // faces: ranges in ascending order, without overlaps, of bytes drawn with other faces.
    LaidOutText layout(std::string_view utf8, const TextStyle& style, double boxWidth, double boxHeight,
                       std::span<const FaceRange> faces = {});

    // The box height that shows every line of a laid-out text uncut, gaps included.
    [[nodiscard]] double neededHeight(const LaidOutText& laidOut) const { return laidOut.neededHeight(); }

    // Advance width of a single line (hard breaks read as blanks), no wrapping, no char spacing.
    double measureWidth(std::string_view utf8, FaceId face, double emSize);

    // The box width a text needs to show every line unbroken (AutoWidth): its widest hard-broken
    // line, character spacing included, plus both gaps.
    double naturalWidth(std::string_view utf8, const TextStyle& style);

    // Height of one line of a face at a size: the Windows ascent + descent, scaled.
    [[nodiscard]] double lineHeight(FaceId face, double emSize) const;

    [[nodiscard]] FontLibrary& fonts() { return fonts_; }

private:
    struct Caches;
    LaidOutText layoutInFrame(std::string_view utf8, const TextStyle& style, int rotation, double frameWidth,
                              double frameHeight, std::span<const FaceRange> faces);

    FontLibrary& fonts_;
    std::unique_ptr<Caches> caches_;
};

} // namespace velkaro::report::text
