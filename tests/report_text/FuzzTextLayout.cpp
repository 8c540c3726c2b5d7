// Fuzz target: laying out arbitrary bytes with arbitrary style values. The first bytes choose
// the font and the style, the rest is the text.
#include "report/model/Appearance.h"
#include "report/text/TextLayout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

using namespace velkaro::report;
using namespace velkaro::report::text;

// Hands out the input bytes in order and yields 0 once they run out, so every style field gets a
// value however short the input is.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    // A length: ordinary values mostly, and the awkward ones.
    double length() {
        const uint8_t choice = byte();
        switch (choice) {
        case 250:
            return std::numeric_limits<double>::quiet_NaN();
        case 251:
            return std::numeric_limits<double>::infinity();
        case 252:
            return -1.0e300;
        case 253:
            return 1.0e300;
        case 254:
            return 0.0;
        default:
            // Bytes 250 to 254 pick NaN, infinity, huge values and zero; any other byte is shifted
            // down by 40 so negatives occur, then scaled by a second byte, e.g. 50 then 8 gives 10
            // * 1.5 = 15.
            return (double(choice) - 40.0) * (1.0 + byte() / 16.0);
        }
    }
    std::string_view rest() const {
        // The text is whatever byte() has not consumed; min keeps the subtraction from wrapping if
        // the position were past the end.
        return {reinterpret_cast<const char*>(data_ + position_), size_ - std::min(position_, size_)};
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// abort makes the fuzzer record the input as a crash, and unlike assert it is not compiled out
// under NDEBUG.
void check(bool condition) {
    if (!condition)
        std::abort();
}

// Glyphs point into their line's characters, lines into the text; every number is finite.
void checkConsistent(const LaidOutText& laidOut) {
    for (size_t lineIndex = 0; lineIndex < laidOut.lineCount(); ++lineIndex) {
        const TextLine& line = laidOut.line(lineIndex);
        check(line.textBegin <= line.textEnd && line.textEnd <= laidOut.text().size());
        check(std::isfinite(line.baseline) && std::isfinite(line.x) && std::isfinite(line.width));
        for (uint32_t runIndex = line.firstRun; runIndex < line.firstRun + line.runCount; ++runIndex) {
            check(runIndex < laidOut.runCount());
            const GlyphRun run = laidOut.run(runIndex);
            check(run.glyphs.size() == run.positions.size() && run.glyphs.size() == run.clusters.size());
            for (size_t glyph = 0; glyph < run.glyphs.size(); ++glyph) {
                // A glyph's cluster is a byte offset into the text and must fall inside its own
                // line's half-open range.
                check(run.clusters[glyph] >= line.textBegin && run.clusters[glyph] < line.textEnd);
                check(std::isfinite(run.positions[glyph]));
            }
        }
    }
    check(std::isfinite(laidOut.neededHeight()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the font library and layouter, with whatever state they keep, persist across fuzz
    // iterations; only the layout input changes per call.
    static FontLibrary fonts;
    static TextLayouter layouter(fonts);
    static const char* const kNames[] = {"Arial",   "Times New Roman",          "Courier New",  "Tahoma",
                                         "Calibri", "\xE5\xAE\x8B\xE4\xBD\x93", "No Such Font", ""};
    static const int64_t kCharsets[] = {0, 1, 2, 128, 134, 161, 162, 177, 178, 204, 238, -5};

    ByteReader reader(data, size);
    const uint8_t fontByte = reader.byte();
    // The whole byte is passed as style bits, so any of the 256 values reaches resolve, not only
    // known flags.
    const uint32_t styleBits = reader.byte();
    TextStyle style;
    // One byte feeds both choices: modulo 8 picks one of the eight names, and the quotient by 8,
    // modulo 12, picks the third argument, including a negative one.
    style.face = fonts.resolve(kNames[fontByte % 8], styleBits, kCharsets[(fontByte / 8) % 12]);
    style.emSize = reader.length();
    style.styleBits = styleBits;
    const uint8_t flags = reader.byte();
    // The flag byte splits into horizontal alignment (modulo 4), vertical alignment (next bits,
    // modulo 3), and three booleans at bits 4, 5 and 6.
    style.horizontal = HorizontalAlign(flags % 4);
    style.vertical = VerticalAlign((flags / 4) % 3);
    style.wordWrap = (flags & 16) != 0;
    style.underlines = (flags & 32) != 0;
    style.rightToLeft = (flags & 64) != 0;
    style.gapX = reader.length();
    style.gapY = reader.length();
    style.lineSpacing = reader.length();
    style.paragraphGap = reader.length();
    style.charSpacing = reader.length();
    // A signed byte times 45 gives rotations from -5760 to 5715 degrees, multiples of 45 far
    // outside one turn.
    style.rotation = int(int8_t(reader.byte())) * 45;
    const double boxWidth = reader.length();
    const double boxHeight = reader.length();
    const std::string_view text = reader.rest();

    const LaidOutText laidOut = layouter.layout(text, style, boxWidth, boxHeight);
    checkConsistent(laidOut);
    // Three lines sliced from the middle must be just as consistent, also when fewer than three
    // remain or there are none.
    checkConsistent(laidOut.sliceLines(laidOut.lineCount() / 2, 3));
    // The number of ruled underlines stays bounded even for huge or infinite box heights.
    check(laidOut.underlineRules().size() <= 10000);
    // measureWidth must stay finite for any em size, including NaN, infinite and negative ones.
    check(std::isfinite(layouter.measureWidth(text, style.face, style.emSize)));
    return 0;
}
