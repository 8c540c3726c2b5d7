/*
 * Decodes the single heap block of a LaidOutText through Reader. Reader works out, from the
 * block's leading flags, which of three layouts the block uses. The micro layout keeps only a
 * header and the text, and takes its glyphs and advances from a shared CharTable. The tiny layout
 * holds one line and one run in its header. The packed layout follows its header with run, line
 * and decoration records and optional glyph arrays. Reader computes the byte offset of every
 * section, and each accessor builds a fresh Reader over the block, so all reads go through these
 * offsets.
 */
#include "report/text/LaidOutTextFormat.h"

#include "report/text/CharTables.h"

#include <algorithm>
#include <cstring>

namespace velkaro::report::text {

namespace {

// Rounds up to the next multiple: an offset of 13 with an alignment of 4 gives 16.
size_t alignedTo(size_t offset, size_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

} // namespace

LaidOutText::Reader::Reader(const std::byte* block) : base(block) {
    // A null block leaves every field at the value Reader declares, which is what the accessors
    // report for an empty text.
    if (!block)
        return;
    // The micro flag lives in the first byte, so it is tested before the prefix is copied.
    if ((uint8_t(block[0]) & kPackedMicro) != 0) {
        const Micro header = loadAt<Micro>(block, 0);
        const CharTable& table = CharTable::get(header.charTable);
        const double scale = microScale(header.emSize, table.unitsPerEm);
        prefix.flags = header.flags;
        // The micro header stores rotation as quarter turns, so a value of 3 gives 270 degrees.
        prefix.rotation = int16_t(header.quarterTurns * 90);
        prefix.frameWidth = header.frameWidth;
        prefix.frameHeight = header.frameHeight;
        // The gaps are stored in half units: a stored value of 5 means 2.5.
        prefix.gapX = float(header.halfGapX) / 2;
        prefix.gapY = float(header.halfGapY) / 2;
        textBytes = header.textBytes;
        glyphCount = header.glyphCount;
        lineCount = runCount = 1;
        charTable = header.charTable;
        tinyLine.baseline = header.baseline;
        tinyLine.x = header.x;
        tinyLine.width = header.width;
        // The line height comes from the face's metrics in the table, scaled to this text's em
        // size.
        tinyLine.ascent = float(table.ascent * scale);
        tinyLine.descent = float(table.descent * scale);
        tinyLine.textEnd = header.textEnd;
        tinyLine.runCount = 1;
        tinyRun.pen = header.x;
        tinyRun.scale = scale;
        tinyRun.emSize = header.emSize;
        tinyRun.glyphCount = header.glyphCount;
        tinyRun.face = header.face;
        // Micro holds no arrays, so every section offset points just past the header, where the
        // text begins.
        runs = lines = decorations = positions = clusters = yOffsets = units = glyphs = text = sizeof(Micro);
        // The block reaches one byte past the text; copying uses this total.
        total = text + textBytes + 1;
        return;
    }
    std::memcpy(&prefix, block, sizeof(prefix));
    size_t at = 0;
    if (tiny()) {
        const Tiny header = loadAt<Tiny>(block, 0);
        textBytes = header.textBytes;
        glyphCount = header.glyphCount;
        lineCount = runCount = 1;
        tinyLine.baseline = header.baseline;
        tinyLine.x = float(header.pen);
        tinyLine.width = header.width;
        tinyLine.ascent = header.ascent;
        tinyLine.descent = header.descent;
        tinyLine.textEnd = header.textEnd;
        tinyLine.runCount = 1;
        tinyRun.pen = header.pen;
        tinyRun.scale = header.scale;
        tinyRun.emSize = header.emSize;
        tinyRun.glyphCount = header.glyphCount;
        tinyRun.face = header.face;
        at = sizeof(Tiny);
        // Tiny keeps its one line and one run in the header, so those sections are empty and start
        // where the header ends.
        runs = lines = decorations = positions = clusters = yOffsets = at;
    } else {
        const Packed header = loadAt<Packed>(block, 0);
        ruleTop = header.ruleTop;
        rulePitch = header.rulePitch;
        textBytes = header.textBytes;
        glyphCount = header.glyphCount;
        lineCount = header.lineCount;
        runCount = header.runCount;
        decorationCount = header.decorationCount;
        // The records start at the first offset after the header that suits RunRecord; the
        // sections then follow back to back.
        runs = alignedTo(sizeof(Packed), alignof(RunRecord));
        lines = runs + runCount * sizeof(RunRecord);
        decorations = lines + lineCount * sizeof(TextLine);
        positions = decorations + decorationCount * sizeof(DecorationLine);
        // When advances are stored as 16-bit units, positions are recomputed from them, and the
        // float array is absent.
        clusters = positions + (has(kPackedAdvances) ? 0 : glyphCount * sizeof(float));
        // When clusters derive from the text, no cluster array is stored.
        yOffsets = clusters + (has(kPackedClustersFromText) ? 0 : glyphCount * sizeof(uint32_t));
        // Y offsets are present only when flagged; otherwise no array is stored.
        at = yOffsets + (has(kPackedYOffsets) ? glyphCount * sizeof(float) : 0);
    }
    units = at;
    // Units precede the glyph ids, and the text follows the glyphs. With 10 glyphs and units
    // stored, glyphs start 20 bytes after units, and the text starts 20 bytes after that.
    glyphs = units + (has(kPackedAdvances) ? glyphCount * sizeof(uint16_t) : 0);
    text = glyphs + glyphCount * sizeof(uint16_t);
    total = text + textBytes + 1;
}

LaidOutText::RunRecord LaidOutText::Reader::runRecord(size_t index) const {
    // The single record built by the constructor is returned whatever index is asked.
    if (tiny())
        return tinyRun;
    return loadAt<RunRecord>(base, runs + index * sizeof(RunRecord));
}

TextLine LaidOutText::Reader::line(size_t index) const {
    if (tiny())
        return tinyLine;
    return loadAt<TextLine>(base, lines + index * sizeof(TextLine));
}

// Copying is done by assignment, which makes a deep copy of the block.
LaidOutText::LaidOutText(const LaidOutText& other) {
    *this = other;
}

LaidOutText& LaidOutText::operator=(const LaidOutText& other) {
    if (this == &other)
        return *this;
    // The copy is made into a local first, so that an empty source leaves this object empty as
    // well.
    std::unique_ptr<std::byte[]> block;
    if (other.block_) {
        const size_t size = Reader(other.block_.get()).total;
        // The buffer is not zeroed, because memcpy overwrites all of its total bytes.
        block = std::make_unique_for_overwrite<std::byte[]>(size);
        std::memcpy(block.get(), other.block_.get(), size);
    }
    block_ = std::move(block);
    return *this;
}

TextBytes LaidOutText::text() const {
    if (!block_)
        return {};
    const Reader reader(block_.get());
    return std::string_view(reader.textData(), reader.textBytes);
}

size_t LaidOutText::lineCount() const {
    return Reader(block_.get()).lineCount;
}

TextLine LaidOutText::line(size_t index) const {
    return Reader(block_.get()).line(index);
}

size_t LaidOutText::runCount() const {
    return Reader(block_.get()).runCount;
}

int LaidOutText::rotation() const {
    return Reader(block_.get()).prefix.rotation;
}

double LaidOutText::frameWidth() const {
    return Reader(block_.get()).prefix.frameWidth;
}

double LaidOutText::frameHeight() const {
    return Reader(block_.get()).prefix.frameHeight;
}

GlyphRun LaidOutText::run(size_t index) const {
    const Reader reader(block_.get());
    const RunRecord record = reader.runRecord(index);
    GlyphRun result;
    result.face = record.face;
    result.emSize = record.emSize;
    result.rightToLeft = record.rightToLeft != 0;
    const size_t first = record.firstGlyph, count = record.glyphCount;
    // A micro text has one run, so glyphs and clusters start at the text's first byte.
    if (reader.micro()) {
        // Each glyph is its character's in the face's table, one after the other.
        const CharTable& table = CharTable::get(reader.charTable);
        uint16_t* glyphs = result.glyphs.fill(count);
        float* positions = result.positions.fill(count);
        uint32_t* clusters = result.clusters.fill(count);
        const char* text = reader.textData();
        uint32_t cluster = 0;
        double pen = record.pen;
        for (size_t glyph = 0; glyph < count; ++glyph) {
            // Each glyph is one UTF-8 character, so its cluster is that character's byte offset;
            // for example, the bytes 61 C3 B1 62 give clusters 0, 1 and 3.
            const uint32_t length = sequenceLength(uint8_t(text[cluster]));
            size_t slot = 0;
            (void)CharTable::slot(codePointAt(text + cluster, length), slot);
            const CharTable::Entry entry = table.at(slot);
            glyphs[glyph] = entry.glyph;
            positions[glyph] = float(pen + 0.0);
            pen += advanceStep(entry.advance, record.scale);
            clusters[glyph] = cluster;
            cluster += length;
        }
        return result;
    }
    // The glyph ids are taken from the block at this run's first glyph.
    result.glyphs = GlyphValues<uint16_t>({reader.glyphData() + first, count});
    if (reader.has(kPackedAdvances)) {
        // The same steps as the line placement took: the same floats come out.
        float* positions = result.positions.fill(count);
        const uint16_t* units = reader.unitData() + first;
        double pen = record.pen;
        for (size_t glyph = 0; glyph < count; ++glyph) {
            positions[glyph] = float(pen + 0.0);
            pen += advanceStep(units[glyph], record.scale);
        }
    } else {
        result.positions = GlyphValues<float>(
            {reinterpret_cast<const float*>(reader.base + reader.positions) + first, count});
    }
    // Each glyph stands for one character, and its cluster advances by that character's UTF-8
    // length, starting at the run's first cluster.
    if (reader.has(kPackedClustersFromText)) {
        uint32_t* clusters = result.clusters.fill(count);
        const char* text = reader.textData();
        uint32_t cluster = record.firstCluster;
        for (size_t glyph = 0; glyph < count; ++glyph) {
            clusters[glyph] = cluster;
            // Past the end of the text the cluster steps by 1, so the text is never read beyond
            // its bytes.
            cluster += cluster < reader.textBytes ? sequenceLength(uint8_t(text[cluster])) : 1;
        }
    } else {
        result.clusters = GlyphValues<uint32_t>(
            {reinterpret_cast<const uint32_t*>(reader.base + reader.clusters) + first, count});
    }
    if (reader.has(kPackedYOffsets))
        result.yOffsets = {reinterpret_cast<const float*>(reader.base + reader.yOffsets) + first, count};
    return result;
}

std::span<const DecorationLine> LaidOutText::decorations() const {
    const Reader reader(block_.get());
    if (reader.decorationCount == 0)
        return {};
    // The span points into the block and is valid only while this object keeps the same block.
    return {reinterpret_cast<const DecorationLine*>(reader.base + reader.decorations),
            reader.decorationCount};
}

std::vector<float> LaidOutText::underlineRules() const {
    const Reader reader(block_.get());
    std::vector<float> rules;
    // A pitch of zero or less gives no rules; a zero pitch would also never move y forward.
    if (reader.rulePitch <= 0)
        return rules;
    constexpr size_t kMostRules = 10000;
    // Rules run from ruleTop down the frame one pitch apart: top 10, pitch 12 and frame height 40
    // give 10, 22 and 34. The count is capped at 10000.
    for (float y = reader.ruleTop; y <= reader.prefix.frameHeight && rules.size() < kMostRules;
         y += reader.rulePitch)
        rules.push_back(y);
    return rules;
}

double LaidOutText::contentHeight() const {
    const Reader reader(block_.get());
    if (reader.lineCount == 0)
        return 0;
    const TextLine first = reader.line(0);
    const TextLine last = reader.line(reader.lineCount - 1);
    // Baselines grow downwards, so this spans from the first line's top to the last line's bottom.
    // For example, a first baseline of 12 with ascent 10 and a last baseline of 40 with descent 3
    // give 43 − 2 = 41.
    return double(last.baseline + last.descent) - double(first.baseline - first.ascent);
}

double LaidOutText::contentWidth() const {
    const Reader reader(block_.get());
    float widest = 0;
    for (size_t index = 0; index < reader.lineCount; ++index)
        widest = std::max(widest, reader.line(index).width);
    return widest;
}

double LaidOutText::neededHeight() const {
    const Reader reader(block_.get());
    // When turned a quarter, the lines' width runs along the box's height, so that width, plus the
    // gaps, is what is needed.
    if (reader.prefix.rotation == 90 || reader.prefix.rotation == 270)
        return contentWidth() + 2.0 * reader.prefix.gapX;
    return contentHeight() + 2.0 * reader.prefix.gapY;
}

size_t LaidOutText::fittingLineCount(double frameHeight) const {
    const Reader reader(block_.get());
    size_t count = 0;
    while (count < reader.lineCount) {
        const TextLine line = reader.line(count);
        // Lines are counted from the top until the first whose bottom passes the frame height;
        // 0.001 of tolerance absorbs float rounding.
        if (line.baseline + line.descent > frameHeight + 1e-3)
            break;
        ++count;
    }
    return count;
}

LaidOutText::Point LaidOutText::boxPoint(double frameX, double frameY) const {
    const Prefix prefix = Reader(block_.get()).prefix;
    const double width = prefix.frameWidth, height = prefix.frameHeight;
    switch (prefix.rotation) {
    case 90:
        // With rotation 90 and frame width 100, the frame point (10, 5) maps to (5, 90).
        return {frameY, width - frameX};
    case 180:
        return {width - frameX, height - frameY};
    case 270:
        return {height - frameY, frameX};
    default:
        return {frameX, frameY};
    }
}

// An empty text reports 0; otherwise the whole block is reported, text included.
size_t LaidOutText::heapBytes() const {
    return block_ ? Reader(block_.get()).total : 0;
}

} // namespace velkaro::report::text
