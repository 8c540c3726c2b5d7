/*
 * Packs the text, lines, glyph runs and decorations collected during layout into one byte block,
 * choosing the smallest of three forms: micro, tiny or general. Layout calls beginRun and addGlyph
 * once per run and glyph, sets the public fields, then calls build. The positionsFollowAdvances,
 * clustersFollowText and fitsMicro checks decide which per-glyph arrays can be dropped because the
 * reading side can recompute them bit for bit. sliceLines reads an existing block and feeds a
 * subset of its lines back through a fresh builder, so a slice is packed by the same rules.
 */
#include "report/text/LaidOutTextBuilder.h"

#include "report/text/LaidOutTextFormat.h"

#include "report/text/CharTables.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace velkaro::report::text {

namespace {

// Compares bit patterns rather than values, so 0.0 and -0.0 differ and a NaN matches itself; the
// packed forms must rebuild exactly the stored float.
bool sameBits(float left, float right) {
    return std::bit_cast<uint32_t>(left) == std::bit_cast<uint32_t>(right);
}

// memcpy lets a value land at any byte offset of the block, whatever its alignment.
template <typename Value> void storeAt(std::byte* base, size_t offset, const Value& value) {
    std::memcpy(base + offset, &value, sizeof(Value));
}

template <typename Value> void storeArray(std::byte* base, size_t offset, const std::vector<Value>& values) {
    if (!values.empty())
        std::memcpy(base + offset, values.data(), values.size() * sizeof(Value));
}

} // namespace

void LaidOutTextBuilder::beginRun(FaceId face, float emSize, bool rightToLeft, double pen, double scale) {
    // The run begins at the current end of the glyph arrays; glyphCount starts at 0 and each
    // addGlyph raises it.
    runs_.push_back({face, emSize, rightToLeft, uint32_t(glyphs_.size()), 0, pen, scale});
    // A run counts toward the current line only once a line exists; runs begun before any line are
    // attached to none.
    if (!lines.empty())
        ++lines.back().runCount;
    // A count of 1 means this is the line's first run, so its index becomes the line's firstRun.
    if (!lines.empty() && lines.back().runCount == 1)
        lines.back().firstRun = uint32_t(runs_.size() - 1);
}

void LaidOutTextBuilder::addGlyph(uint16_t glyph, float x, float yOffset, uint32_t cluster,
                                  int32_t advanceUnits) {
    glyphs_.push_back(glyph);
    positions_.push_back(x);
    clusters_.push_back(cluster);
    units_.push_back(advanceUnits);
    // Offsets are kept only once a glyph has one; most texts never do.
    if (yOffset != 0.0f && !hasYOffsets_) {
        // When the first nonzero offset arrives, the glyphs before it get zeros; for example, if
        // the third glyph is the first with an offset, two zeros are stored, then its own offset.
        yOffsets_.assign(glyphs_.size() - 1, 0.0f);
        hasYOffsets_ = true;
    }
    if (hasYOffsets_)
        yOffsets_.push_back(yOffset);
    // beginRun must have been called first: the glyph belongs to the last run.
    ++runs_.back().glyphCount;
}

// Resets every field to its default; vector clear keeps the capacity, so the builder can be reused
// for the next text.
void LaidOutTextBuilder::clear() {
    text.clear();
    lines.clear();
    decorations.clear();
    rotation = 0;
    frameWidth = frameHeight = gapX = gapY = ruleTop = rulePitch = 0;
    charTable = CharTable::kNoTable;
    charTableFace = 0;
    runs_.clear();
    glyphs_.clear();
    positions_.clear();
    yOffsets_.clear();
    clusters_.clear();
    units_.clear();
    hasYOffsets_ = false;
}

// Whether replaying the advances from each run's pen gives every stored position bit for bit.
bool LaidOutTextBuilder::positionsFollowAdvances() const {
    for (const Run& run : runs_) {
        double pen = run.pen;
        for (uint32_t glyph = run.firstGlyph; glyph < run.firstGlyph + run.glyphCount; ++glyph) {
            const int32_t units = units_[glyph];
            // An advance of -1 (unknown) or one beyond 65535 cannot be stored in the 16-bit
            // advance array.
            if (units < 0 || units > std::numeric_limits<uint16_t>::max())
                return false;
            if (!sameBits(float(pen + 0.0), positions_[glyph]))
                return false;
            // advanceStep rounds each step through float, as placement does, so the replayed pen
            // follows the same sequence of roundings that produced the positions.
            pen += advanceStep(uint16_t(units), run.scale);
        }
    }
    return true;
}

// Whether each glyph is one character, in text order, within each run.
bool LaidOutTextBuilder::clustersFollowText() const {
    for (const Run& run : runs_) {
        // An empty run has no first cluster to start from and places no constraint.
        if (run.glyphCount == 0)
            continue;
        uint32_t cluster = clusters_[run.firstGlyph];
        for (uint32_t glyph = run.firstGlyph; glyph < run.firstGlyph + run.glyphCount; ++glyph) {
            // Each glyph must sit exactly on the next character's first byte; a ligature or a
            // reordered cluster breaks the chain and fails.
            if (clusters_[glyph] != cluster || cluster >= text.size())
                return false;
            // For example, in "aé" the 'a' takes 1 byte and the 0xC3 lead of 'é' takes 2, so the
            // expected clusters are 0 and then 1.
            cluster += sequenceLength(uint8_t(text[cluster]));
        }
    }
    return true;
}

// Whether a tiny text reads back bit for bit from a micro header, its text and the face's table.
bool LaidOutTextBuilder::fitsMicro() const {
    // Counts and offsets in the micro header are single bytes, so 255 is the limit; runs_[0] and
    // lines[0] exist because this is called only for a tiny text.
    constexpr size_t kMost = 0xFF;
    if (charTable == CharTable::kNoTable || runs_[0].face != charTableFace || text.size() > kMost ||
        glyphs_.size() > kMost || lines[0].textEnd > kMost)
        return false;
    for (const float gap : {gapX, gapY}) {
        const float half = gap * 2;
        // A gap fits when twice it is a whole number from 0 to 255: 1.5 gives 3 and reads back as
        // 1.5, while 1.25 gives 2.5, truncates to 2 and reads back as 1.0, so it fails. The
        // negated test also rejects NaN.
        if (!(half >= 0 && half <= float(kMost)) || !sameBits(float(uint8_t(half)) / 2, gap))
            return false;
    }
    const Run& run = runs_[0];
    // The micro header keeps the start only as the line's float x, so the pen must be exactly a
    // float.
    if (double(float(run.pen)) != run.pen)
        return false;
    const CharTable& table = CharTable::get(charTable);
    const double scale = microScale(run.emSize, table.unitsPerEm);
    // The scale and line metrics must equal what microScale and the table give, since the micro
    // form stores none of them.
    if (run.scale != scale || !sameBits(lines[0].ascent, float(table.ascent * scale)) ||
        !sameBits(lines[0].descent, float(table.descent * scale)))
        return false;
    uint32_t cluster = 0;
    for (size_t glyph = 0; glyph < glyphs_.size(); ++glyph) {
        if (cluster >= text.size())
            return false;
        const uint32_t length = sequenceLength(uint8_t(text[cluster]));
        size_t slot = 0;
        // A character the table has no slot for cannot be rebuilt from the table.
        if (cluster + length > text.size() || !CharTable::slot(codePointAt(text.data() + cluster, length), slot))
            return false;
        const CharTable::Entry entry = table.at(slot);
        // The glyph id and the advance must both be the table's own for that character.
        if (entry.glyph != glyphs_[glyph] || int32_t(entry.advance) != units_[glyph])
            return false;
        cluster += length;
    }
    return true;
}

LaidOutText LaidOutTextBuilder::buildMicro() const {
    LaidOutText::Micro header;
    header.flags = kPackedMicro | kPackedAdvances | kPackedClustersFromText;
    // build calls this only for rotations of 0, 90, 180 or 270, which give 0 to 3 quarter turns.
    header.quarterTurns = uint8_t(rotation / 90);
    header.textBytes = uint8_t(text.size());
    header.textEnd = uint8_t(lines[0].textEnd);
    header.glyphCount = uint8_t(glyphs_.size());
    header.halfGapX = uint8_t(gapX * 2);
    header.halfGapY = uint8_t(gapY * 2);
    header.charTable = charTable;
    header.face = runs_[0].face;
    header.emSize = runs_[0].emSize;
    header.baseline = lines[0].baseline;
    header.x = lines[0].x;
    header.width = lines[0].width;
    header.frameWidth = frameWidth;
    header.frameHeight = frameHeight;
    LaidOutText result;
    // Header, then the text bytes, then one NUL.
    const size_t size = sizeof(header) + text.size() + 1;
    result.block_ = std::make_unique_for_overwrite<std::byte[]>(size);
    std::byte* base = result.block_.get();
    storeAt(base, 0, header);
    if (!text.empty())
        std::memcpy(base + sizeof(header), text.data(), text.size());
    base[size - 1] = std::byte{0};
    return result;
}

LaidOutText LaidOutTextBuilder::build() {
    LaidOutText::Prefix prefix;
    prefix.rotation = int16_t(rotation);
    prefix.frameWidth = frameWidth;
    prefix.frameHeight = frameHeight;
    prefix.gapX = gapX;
    prefix.gapY = gapY;
    // Each flag lets the block drop an array: positions become 16-bit advances, and clusters are
    // derived from the text.
    if (positionsFollowAdvances())
        prefix.flags |= kPackedAdvances;
    if (clustersFollowText())
        prefix.flags |= kPackedClustersFromText;
    if (hasYOffsets_)
        prefix.flags |= kPackedYOffsets;
    constexpr size_t kTinyMost = std::numeric_limits<uint16_t>::max();
    // The tiny header holds one line and one run, with no place for decorations, rules, y offsets,
    // stored positions or clusters, a run's first cluster or the line's x. So the text must start
    // at cluster 0 and byte 0, the line's x must be the float of the pen, and the counts must fit
    // in 16 bits.
    const bool tiny = lines.size() == 1 && runs_.size() == 1 && decorations.empty() && ruleTop == 0 &&
                      rulePitch == 0 && prefix.flags == (kPackedAdvances | kPackedClustersFromText) &&
                      !runs_[0].rightToLeft && (glyphs_.empty() || clusters_[0] == 0) &&
                      lines[0].textBegin == 0 && lines[0].firstRun == 0 && lines[0].runCount == 1 &&
                      sameBits(lines[0].x, float(runs_[0].pen)) && text.size() < kTinyMost &&
                      lines[0].textEnd < kTinyMost && glyphs_.size() < kTinyMost;
    if (tiny)
        prefix.flags |= kPackedTiny;
    // The micro form needs quarter-turn rotations, since it stores them as a turn count.
    if (tiny && (rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270) && fitsMicro())
        return buildMicro();

    LaidOutText result;
    std::byte* base = nullptr;
    if (tiny) {
        LaidOutText::Tiny header;
        header.prefix = prefix;
        const TextLine& line = lines[0];
        header.baseline = line.baseline;
        header.width = line.width;
        header.ascent = line.ascent;
        header.descent = line.descent;
        header.emSize = runs_[0].emSize;
        header.textBytes = uint16_t(text.size());
        header.textEnd = uint16_t(line.textEnd);
        header.glyphCount = uint16_t(glyphs_.size());
        header.face = runs_[0].face;
        header.pen = runs_[0].pen;
        header.scale = runs_[0].scale;
        // A Reader over the header alone, held on the stack, gives the block's total size before
        // the block exists.
        const size_t size = LaidOutText::Reader(reinterpret_cast<const std::byte*>(&header)).total;
        result.block_ = std::make_unique_for_overwrite<std::byte[]>(size);
        base = result.block_.get();
        storeAt(base, 0, header);
    } else {
        LaidOutText::Packed header;
        header.prefix = prefix;
        header.ruleTop = ruleTop;
        header.rulePitch = rulePitch;
        header.textBytes = uint32_t(text.size());
        header.glyphCount = uint32_t(glyphs_.size());
        header.lineCount = uint32_t(lines.size());
        header.runCount = uint32_t(runs_.size());
        header.decorationCount = uint32_t(decorations.size());
        const size_t size = LaidOutText::Reader(reinterpret_cast<const std::byte*>(&header)).total;
        result.block_ = std::make_unique_for_overwrite<std::byte[]>(size);
        base = result.block_.get();
        storeAt(base, 0, header);
    }
    // The same Reader over the real block gives the offset of each array to fill.
    const LaidOutText::Reader reader(base);
    if (!tiny) {
        for (size_t index = 0; index < runs_.size(); ++index) {
            const Run& run = runs_[index];
            LaidOutText::RunRecord record;
            record.pen = run.pen;
            record.scale = run.scale;
            record.emSize = run.emSize;
            record.firstGlyph = run.firstGlyph;
            record.glyphCount = run.glyphCount;
            // Each run record stores its first cluster; that is what lets kPackedClustersFromText
            // rebuild the rest of the run's clusters.
            record.firstCluster = run.glyphCount > 0 ? clusters_[run.firstGlyph] : 0;
            record.face = run.face;
            record.rightToLeft = run.rightToLeft ? 1 : 0;
            storeAt(base, reader.runs + index * sizeof(record), record);
        }
        storeArray(base, reader.lines, lines);
        storeArray(base, reader.decorations, decorations);
        // Stored positions and clusters are written only when their flag is unset; otherwise the
        // reading side recomputes them.
        if (!reader.has(kPackedAdvances))
            storeArray(base, reader.positions, positions_);
        if (!reader.has(kPackedClustersFromText))
            storeArray(base, reader.clusters, clusters_);
        if (hasYOffsets_)
            storeArray(base, reader.yOffsets, yOffsets_);
    }
    // positionsFollowAdvances has already confirmed that every advance is within 0 to 65535, so
    // the 16-bit cast keeps its value.
    if (reader.has(kPackedAdvances))
        for (size_t glyph = 0; glyph < units_.size(); ++glyph)
            storeAt(base, reader.units + glyph * sizeof(uint16_t), uint16_t(units_[glyph]));
    storeArray(base, reader.glyphs, glyphs_);
    if (!text.empty())
        std::memcpy(base + reader.text, text.data(), text.size());
    // The NUL after the text is part of the block's total in every form.
    base[reader.text + text.size()] = std::byte{0};
    return result;
}

// Rebuilds a block of lines first to first+count-1, moved to the top of the frame, keeping the
// frame, rotation, gaps and rule pitch.
LaidOutText LaidOutText::sliceLines(size_t first, size_t count) const {
    const Reader reader(block_.get());
    first = std::min(first, size_t(reader.lineCount));
    // Both bounds are clamped: with 5 lines, first 7 becomes 5 and count becomes 0.
    count = std::min(count, size_t(reader.lineCount) - first);
    LaidOutTextBuilder builder;
    builder.rotation = reader.prefix.rotation;
    builder.frameWidth = reader.prefix.frameWidth;
    builder.frameHeight = reader.prefix.frameHeight;
    builder.gapX = reader.prefix.gapX;
    builder.gapY = reader.prefix.gapY;
    builder.rulePitch = reader.rulePitch;
    // A micro source passes on its character table so that the slice can again take the micro
    // form.
    if (reader.micro()) {
        builder.charTable = reader.charTable;
        builder.charTableFace = reader.tinyRun.face;
    }
    // With no lines selected, the result has the frame settings but no text.
    if (count == 0)
        return builder.build();
    const TextLine firstLine = reader.line(first);
    const TextLine lastLine = reader.line(first + count - 1);
    const uint32_t textBegin = firstLine.textBegin;
    // The max keeps the byte range from going negative if the last line ends before the first
    // begins.
    const uint32_t textEnd = std::max(lastLine.textEnd, textBegin);
    builder.text = std::string(text().substr(textBegin, textEnd - textBegin));
    // The shift moves the first line's top to gapY: baseline 40, ascent 10 and gapY 2 give a shift
    // of 28, a new baseline of 12 and a top at 2.
    const float shift = (firstLine.baseline - firstLine.ascent) - reader.prefix.gapY;
    builder.ruleTop = reader.ruleTop - shift;
    const bool advances = reader.has(kPackedAdvances);
    for (size_t index = first; index < first + count; ++index) {
        const TextLine source = reader.line(index);
        TextLine moved = source;
        moved.baseline -= shift;
        // Text offsets are rebased onto the sliced text; the min clamps anything before textBegin
        // to 0.
        moved.textBegin -= std::min(moved.textBegin, textBegin);
        moved.textEnd -= std::min(moved.textEnd, textBegin);
        // These are cleared because beginRun counts the runs again as each one is re-added.
        moved.firstRun = 0;
        moved.runCount = 0;
        builder.lines.push_back(moved);
        for (uint32_t runIndex = source.firstRun; runIndex < source.firstRun + source.runCount; ++runIndex) {
            const RunRecord record = reader.runRecord(runIndex);
            const GlyphRun glyphs = run(runIndex);
            builder.beginRun(glyphs.face, glyphs.emSize, glyphs.rightToLeft, record.pen, record.scale);
            for (size_t glyph = 0; glyph < glyphs.glyphs.size(); ++glyph) {
                // -1 marks an advance as unknown, so unless the source kept advances the slice
                // stores positions instead.
                int32_t units = -1;
                if (reader.micro()) {
                    const char* at = reader.textData() + glyphs.clusters[glyph];
                    size_t slot = 0;
                    (void)CharTable::slot(codePointAt(at, sequenceLength(uint8_t(*at))), slot);
                    units = CharTable::get(reader.charTable).at(slot).advance;
                } else if (advances) {
                    units = int32_t(reader.unitData()[record.firstGlyph + glyph]);
                }
                // Positions stay unchanged horizontally, and each cluster is rebased the same way
                // as the line offsets.
                builder.addGlyph(glyphs.glyphs[glyph], glyphs.positions[glyph],
                                 glyphs.yOffsets.empty() ? 0.0f : glyphs.yOffsets[glyph],
                                 glyphs.clusters[glyph] - std::min(glyphs.clusters[glyph], textBegin), units);
            }
        }
    }
    for (const DecorationLine& decoration : decorations()) {
        // A decoration is kept only if its y lies within the selected lines' extent, with half a
        // unit of tolerance at each end.
        const float top = firstLine.baseline - firstLine.ascent - 0.5f;
        const float bottom = lastLine.baseline + lastLine.descent + 0.5f;
        if (decoration.y < top || decoration.y > bottom)
            continue;
        DecorationLine moved = decoration;
        moved.y -= shift;
        builder.decorations.push_back(moved);
    }
    return builder.build();
}

} // namespace velkaro::report::text
