#include "report/text/LaidOutTextBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace velkaro::report::text {

struct LaidOutText::RunRecord {
    FaceId face;
    uint8_t rightToLeft;
    uint8_t unused;
    float emSize;
    uint32_t firstGlyph;
    uint32_t glyphCount;
};

namespace {

struct BlockOffsets {
    size_t runs, decorations, positions, clusters, yOffsets, glyphs, total;
};

template <typename Record> constexpr size_t recordSize() {
    static_assert(sizeof(Record) % 4 == 0);
    return sizeof(Record);
}

} // namespace

// Where each array starts in the packed block: lines, runs, decorations, then the per-glyph
// arrays (4-byte values first, the 2-byte glyph ids last).
static BlockOffsets offsetsFor(size_t lineCount, size_t runCount, size_t decorationCount, size_t glyphCount,
                               bool hasYOffsets, size_t runSize) {
    BlockOffsets offsets{};
    offsets.runs = lineCount * recordSize<TextLine>();
    offsets.decorations = offsets.runs + runCount * runSize;
    offsets.positions = offsets.decorations + decorationCount * recordSize<DecorationLine>();
    offsets.clusters = offsets.positions + glyphCount * sizeof(float);
    offsets.yOffsets = offsets.clusters + glyphCount * sizeof(uint32_t);
    offsets.glyphs = offsets.yOffsets + (hasYOffsets ? glyphCount * sizeof(float) : 0);
    offsets.total = offsets.glyphs + glyphCount * sizeof(uint16_t);
    return offsets;
}

LaidOutText::LaidOutText(const LaidOutText& other) {
    *this = other;
}

LaidOutText& LaidOutText::operator=(const LaidOutText& other) {
    if (this == &other)
        return *this;
    std::unique_ptr<std::byte[]> block;
    if (other.blockSize_ > 0) {
        block = std::make_unique_for_overwrite<std::byte[]>(other.blockSize_);
        std::memcpy(block.get(), other.block_.get(), other.blockSize_);
    }
    text_ = other.text_;
    block_ = std::move(block);
    blockSize_ = other.blockSize_;
    lineCount_ = other.lineCount_;
    runCount_ = other.runCount_;
    glyphCount_ = other.glyphCount_;
    decorationCount_ = other.decorationCount_;
    hasYOffsets_ = other.hasYOffsets_;
    rotation_ = other.rotation_;
    frameWidth_ = other.frameWidth_;
    frameHeight_ = other.frameHeight_;
    gapX_ = other.gapX_;
    gapY_ = other.gapY_;
    ruleTop_ = other.ruleTop_;
    rulePitch_ = other.rulePitch_;
    return *this;
}

LaidOutText::LaidOutText(LaidOutText&& other) noexcept {
    *this = std::move(other);
}

LaidOutText& LaidOutText::operator=(LaidOutText&& other) noexcept {
    if (this == &other)
        return *this;
    text_ = std::move(other.text_);
    block_ = std::move(other.block_);
    blockSize_ = std::exchange(other.blockSize_, 0);
    lineCount_ = std::exchange(other.lineCount_, 0);
    runCount_ = std::exchange(other.runCount_, 0);
    glyphCount_ = std::exchange(other.glyphCount_, 0);
    decorationCount_ = std::exchange(other.decorationCount_, 0);
    hasYOffsets_ = std::exchange(other.hasYOffsets_, false);
    rotation_ = other.rotation_;
    frameWidth_ = other.frameWidth_;
    frameHeight_ = other.frameHeight_;
    gapX_ = other.gapX_;
    gapY_ = other.gapY_;
    ruleTop_ = other.ruleTop_;
    rulePitch_ = std::exchange(other.rulePitch_, 0.0f);
    return *this;
}

const TextLine* LaidOutText::lines() const {
    return reinterpret_cast<const TextLine*>(block_.get());
}

double LaidOutText::contentHeight() const {
    if (lineCount_ == 0)
        return 0;
    const TextLine& first = line(0);
    const TextLine& last = line(lineCount_ - 1);
    return double(last.baseline + last.descent) - double(first.baseline - first.ascent);
}

double LaidOutText::contentWidth() const {
    float widest = 0;
    for (size_t index = 0; index < lineCount_; ++index)
        widest = std::max(widest, line(index).width);
    return widest;
}

GlyphRun LaidOutText::run(size_t index) const {
    const BlockOffsets offsets =
        offsetsFor(lineCount_, runCount_, decorationCount_, glyphCount_, hasYOffsets_, sizeof(RunRecord));
    const std::byte* base = block_.get();
    RunRecord record;
    std::memcpy(&record, base + offsets.runs + index * sizeof(RunRecord), sizeof(record));
    GlyphRun result;
    result.face = record.face;
    result.emSize = record.emSize;
    result.rightToLeft = record.rightToLeft != 0;
    const size_t first = record.firstGlyph, count = record.glyphCount;
    result.glyphs = {reinterpret_cast<const uint16_t*>(base + offsets.glyphs) + first, count};
    result.positions = {reinterpret_cast<const float*>(base + offsets.positions) + first, count};
    result.clusters = {reinterpret_cast<const uint32_t*>(base + offsets.clusters) + first, count};
    if (hasYOffsets_)
        result.yOffsets = {reinterpret_cast<const float*>(base + offsets.yOffsets) + first, count};
    return result;
}

std::span<const DecorationLine> LaidOutText::decorations() const {
    if (decorationCount_ == 0)
        return {};
    const BlockOffsets offsets =
        offsetsFor(lineCount_, runCount_, decorationCount_, glyphCount_, hasYOffsets_, sizeof(RunRecord));
    return {reinterpret_cast<const DecorationLine*>(block_.get() + offsets.decorations), decorationCount_};
}

std::vector<float> LaidOutText::underlineRules() const {
    std::vector<float> rules;
    if (rulePitch_ <= 0)
        return rules;
    constexpr size_t kMostRules = 10000;
    for (float y = ruleTop_; y <= frameHeight_ && rules.size() < kMostRules; y += rulePitch_)
        rules.push_back(y);
    return rules;
}

double LaidOutText::neededHeight() const {
    if (rotation_ == 90 || rotation_ == 270)
        return contentWidth() + 2.0 * gapX_;
    return contentHeight() + 2.0 * gapY_;
}

size_t LaidOutText::fittingLineCount(double frameHeight) const {
    size_t count = 0;
    while (count < lineCount_ && line(count).baseline + line(count).descent <= frameHeight + 1e-3)
        ++count;
    return count;
}

LaidOutText::Point LaidOutText::boxPoint(double frameX, double frameY) const {
    switch (rotation_) {
    case 90:
        return {frameY, double(frameWidth_) - frameX};
    case 180:
        return {double(frameWidth_) - frameX, double(frameHeight_) - frameY};
    case 270:
        return {double(frameHeight_) - frameY, frameX};
    default:
        return {frameX, frameY};
    }
}

LaidOutText LaidOutText::sliceLines(size_t first, size_t count) const {
    first = std::min(first, size_t(lineCount_));
    count = std::min(count, size_t(lineCount_) - first);
    LaidOutTextBuilder builder;
    builder.rotation = rotation_;
    builder.frameWidth = frameWidth_;
    builder.frameHeight = frameHeight_;
    builder.gapX = gapX_;
    builder.gapY = gapY_;
    builder.rulePitch = rulePitch_;
    if (count == 0)
        return builder.build();
    const TextLine& firstLine = line(first);
    const TextLine& lastLine = line(first + count - 1);
    const uint32_t textBegin = firstLine.textBegin;
    const uint32_t textEnd = std::max(lastLine.textEnd, textBegin);
    builder.text = text_.substr(textBegin, textEnd - textBegin);
    const float shift = (firstLine.baseline - firstLine.ascent) - gapY_;
    builder.ruleTop = ruleTop_ - shift;
    for (size_t index = first; index < first + count; ++index) {
        TextLine moved = line(index);
        moved.baseline -= shift;
        moved.textBegin -= std::min(moved.textBegin, textBegin);
        moved.textEnd -= std::min(moved.textEnd, textBegin);
        const uint32_t firstRun = moved.firstRun;
        moved.firstRun = 0;
        moved.runCount = 0;
        builder.lines.push_back(moved);
        for (uint32_t runIndex = firstRun; runIndex < firstRun + line(index).runCount; ++runIndex) {
            const GlyphRun source = run(runIndex);
            builder.beginRun(source.face, source.emSize, source.rightToLeft);
            for (size_t glyph = 0; glyph < source.glyphs.size(); ++glyph)
                builder.addGlyph(source.glyphs[glyph], source.positions[glyph],
                                 source.yOffsets.empty() ? 0.0f : source.yOffsets[glyph],
                                 source.clusters[glyph] - std::min(source.clusters[glyph], textBegin));
        }
    }
    for (const DecorationLine& decoration : decorations()) {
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

size_t LaidOutText::heapBytes() const {
    const size_t textBytes = text_.capacity() > 15 ? text_.capacity() + 1 : 0;
    return textBytes + blockSize_;
}

void LaidOutTextBuilder::beginRun(FaceId face, float emSize, bool rightToLeft) {
    runs_.push_back({face, emSize, rightToLeft, uint32_t(glyphs_.size()), 0});
    if (!lines.empty())
        ++lines.back().runCount;
    if (!lines.empty() && lines.back().runCount == 1)
        lines.back().firstRun = uint32_t(runs_.size() - 1);
}

void LaidOutTextBuilder::addGlyph(uint16_t glyph, float x, float yOffset, uint32_t cluster) {
    glyphs_.push_back(glyph);
    positions_.push_back(x);
    clusters_.push_back(cluster);
    // Offsets are kept only once a glyph has one; most texts never do.
    if (yOffset != 0.0f && !hasYOffsets_) {
        yOffsets_.assign(glyphs_.size() - 1, 0.0f);
        hasYOffsets_ = true;
    }
    if (hasYOffsets_)
        yOffsets_.push_back(yOffset);
    ++runs_.back().glyphCount;
}

void LaidOutTextBuilder::clear() {
    text.clear();
    lines.clear();
    decorations.clear();
    rotation = 0;
    frameWidth = frameHeight = gapX = gapY = ruleTop = rulePitch = 0;
    runs_.clear();
    glyphs_.clear();
    positions_.clear();
    yOffsets_.clear();
    clusters_.clear();
    hasYOffsets_ = false;
}

LaidOutText LaidOutTextBuilder::build() {
    LaidOutText result;
    result.text_ = std::move(text);
    result.lineCount_ = uint32_t(lines.size());
    result.runCount_ = uint32_t(runs_.size());
    result.glyphCount_ = uint32_t(glyphs_.size());
    result.decorationCount_ = uint32_t(decorations.size());
    result.hasYOffsets_ = hasYOffsets_;
    result.rotation_ = int16_t(rotation);
    result.frameWidth_ = frameWidth;
    result.frameHeight_ = frameHeight;
    result.gapX_ = gapX;
    result.gapY_ = gapY;
    result.ruleTop_ = ruleTop;
    result.rulePitch_ = rulePitch;
    const BlockOffsets offsets = offsetsFor(lines.size(), runs_.size(), decorations.size(), glyphs_.size(),
                                            hasYOffsets_, sizeof(LaidOutText::RunRecord));
    if (offsets.total == 0)
        return result;
    result.block_ = std::make_unique_for_overwrite<std::byte[]>(offsets.total);
    result.blockSize_ = uint32_t(offsets.total);
    std::byte* base = result.block_.get();
    std::memcpy(base, lines.data(), lines.size() * sizeof(TextLine));
    for (size_t index = 0; index < runs_.size(); ++index) {
        const Run& run = runs_[index];
        const LaidOutText::RunRecord record{
            run.face, uint8_t(run.rightToLeft ? 1 : 0), 0, run.emSize, run.firstGlyph, run.glyphCount};
        std::memcpy(base + offsets.runs + index * sizeof(record), &record, sizeof(record));
    }
    if (!decorations.empty())
        std::memcpy(base + offsets.decorations, decorations.data(),
                    decorations.size() * sizeof(DecorationLine));
    if (!glyphs_.empty()) {
        std::memcpy(base + offsets.positions, positions_.data(), positions_.size() * sizeof(float));
        std::memcpy(base + offsets.clusters, clusters_.data(), clusters_.size() * sizeof(uint32_t));
        if (hasYOffsets_)
            std::memcpy(base + offsets.yOffsets, yOffsets_.data(), yOffsets_.size() * sizeof(float));
        std::memcpy(base + offsets.glyphs, glyphs_.data(), glyphs_.size() * sizeof(uint16_t));
    }
    return result;
}

} // namespace velkaro::report::text
