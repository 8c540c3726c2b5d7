/*
 * Builds one page's PDF content stream as text and collects the fonts, pictures and shadings that
 * the stream names, so that a document can attach them later. Every point is turned from the
 * caller's y-down space into PDF's y-up space. Paths collect in path_ and reach content_ only when
 * painted. Solid lines wait in pendingLines_ so that collinear pieces merge: painting, state and
 * picture calls write them out first, while text does so only where it would overlap them. A stack
 * of State follows q/Q so that settings already in force are not written again, and finish()
 * closes open saves, optionally deflates the stream and starts a fresh page.
 */
#include "report/pdf/PageContent.h"

#include "base/Error.h"
#include "report/pdf/FontFace.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace velkaro::report::pdf {

namespace {
// Used as emSize * kBoldStroke, so a 12-unit run gets a 0.36-unit outline stroke over its fill.
constexpr double kBoldStroke = 0.03; // of the em size
// Differences below this (1/1000 em) between laid-out and natural glyph positions are left out.
constexpr double kAdjustmentThreshold = 0.5;
// Distance of each Bézier control point from its arc end, as a fraction of the radius, for each
// quarter arc of ellipse().
constexpr double kCircleControl = 0.5522847498;

// A dash array of zeros (or of nonsense) is an error for readers: such a pen is solid.
bool hasUsableDash(const Pen& pen) {
    // An empty dash counts as solid, and so does a pattern with any entry that is non-finite or at
    // most 0.005: {3, 0} is solid.
    bool usable = !pen.dash.empty();
    for (const double length : pen.dash)
        usable = usable && std::isfinite(length) && length > 0.005;
    return usable;
}

// Writes the three components to three decimals, then the given operator (rg for fill, RG for
// stroke) and a newline.
void appendColour(std::string& out, Rgb colour, const char* operatorName) {
    appendNumber(out, colour.red, 3);
    out.push_back(' ');
    appendNumber(out, colour.green, 3);
    out.push_back(' ');
    appendNumber(out, colour.blue, 3);
    out.push_back(' ');
    out.append(operatorName);
    out.push_back('\n');
}
} // namespace

// The size is kept for the y flip of every point and for each new page that finish() starts.
PageContent::PageContent(double width, double height) : width_(width), height_(height) {
    begin();
}

// Returns to an empty page with one base State that knows nothing, no built path, no held lines
// and no open text object (textEnd_ 0).
void PageContent::begin() {
    page_ = FinishedPage{};
    page_.width = width_;
    page_.height = height_;
    // The base entry is never popped by restore(), so states_.back() always exists.
    states_.assign(1, State{});
    content_.clear();
    textEnd_ = 0;
    path_.clear();
    pendingLines_.path.clear();
    content_.reserve(16384);
    // Units of 1/96 inch. Callers think y down from the top; the stream keeps PDF's y up, with
    // every point turned (y -> height - y) and every transform conjugated by that turn, so that
    // a text needs only "x y Td" and no flip of its own.
    content_.append("0.75 0 0 0.75 0 0 cm\n");
}

// Held lines are written before q so that a transform or clip set after the save does not apply to
// them. The copied State lets the new level skip settings it inherited.
void PageContent::save() {
    flushLines();
    content_.append("q\n");
    states_.push_back(states_.back());
}

// The base level has no q to match, so an unmatched restore is ignored. Popping mirrors what Q
// brings back, which keeps the skip checks true.
void PageContent::restore() {
    if (states_.size() <= 1)
        return;
    flushLines();
    content_.append("Q\n");
    states_.pop_back();
}

// Writes F·M·F, where F is the flip (x, y) -> (x, h - y): b and c change sign, e becomes c h + e
// and f becomes h - d h - f. On a 1000-high page, (1,0,0,1,10,20) is written as 1 0 0 1 10 -20,
// since a move down is negative y in PDF.
void PageContent::transform(double a, double b, double c, double d, double e, double f) {
    flushLines();
    const double h = height_;
    for (const double value : {a, -b, -c, d})
        appendNumber(content_, value, 5), content_.push_back(' ');
    appendNumber(content_, c * h + e);
    content_.push_back(' ');
    appendNumber(content_, h - d * h - f);
    content_.append(" cm\n");
}

void PageContent::rotate(double degrees, double x, double y) {
    // y points down here, so a counter-clockwise turn on paper is a negative angle.
    const double radians = -degrees * 3.14159265358979323846 / 180.0;
    // The translation keeps (x, y) fixed, because a x + c y + e works out to x. At 90 degrees the
    // matrix is (0, -1, 1, 0, ...), taking (1, 0) to (0, -1), which is up on a y-down page.
    const double cosine = std::cos(radians), sine = std::sin(radians);
    transform(cosine, sine, -sine, cosine, x - cosine * x + sine * y, y - sine * x - cosine * y);
}

// The caller's y 0, the top of the page, becomes height_ in the stream.
void PageContent::appendPoint(std::string& out, double x, double y) const {
    appendNumber(out, x);
    out.push_back(' ');
    appendNumber(out, height_ - y);
}

// The rectangle joins whatever path is already built, and the clip takes all of it.
void PageContent::clipRectangle(double x, double y, double width, double height) {
    rectangle(x, y, width, height);
    clip();
}

// Building only appends to path_, so held lines and text may still be written ahead of the path
// until it is painted.
void PageContent::moveTo(double x, double y) {
    appendPoint(path_, x, y);
    path_.append(" m\n");
}

void PageContent::lineTo(double x, double y) {
    appendPoint(path_, x, y);
    path_.append(" l\n");
}

void PageContent::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    appendPoint(path_, x1, y1);
    path_.push_back(' ');
    appendPoint(path_, x2, y2);
    path_.push_back(' ');
    appendPoint(path_, x3, y3);
    path_.append(" c\n");
}

void PageContent::closePath() {
    path_.append("h\n");
}

// re takes the lower-left corner in PDF space, which is the caller's (x, y + height) once flipped;
// the positive height then runs up to y.
void PageContent::rectangle(double x, double y, double width, double height) {
    appendPoint(path_, x, y + height);
    path_.push_back(' ');
    appendNumber(path_, width);
    path_.push_back(' ');
    appendNumber(path_, height);
    path_.append(" re\n");
}

// Callers write colours and pens before this call, so only path operators stand between the path's
// start and its painting; path_ is emptied for the next path.
void PageContent::paintPath(const char* operators) {
    content_.append(path_);
    path_.clear();
    content_.append(operators);
}

// Four cubic quarter arcs, starting at the rightmost point; a width of 100 gives rx 50 and a
// control distance of about 27.6.
void PageContent::ellipse(double x, double y, double width, double height) {
    const double rx = width / 2, ry = height / 2, cx = x + rx, cy = y + ry;
    const double kx = rx * kCircleControl, ky = ry * kCircleControl;
    moveTo(cx + rx, cy);
    curveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    curveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    curveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    curveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    closePath();
}

// The optional starts empty, so the first fill on a level with no known colour is always written.
void PageContent::setFillColour(Rgb colour) {
    State& state = states_.back();
    if (state.fillColour == colour)
        return;
    state.fillColour = colour;
    appendColour(content_, colour, "rg");
}

void PageContent::setStrokeColour(Rgb colour) {
    State& state = states_.back();
    if (state.strokeColour == colour)
        return;
    state.strokeColour = colour;
    appendColour(content_, colour, "RG");
}

void PageContent::setPen(const Pen& pen) {
    setStrokeColour(pen.colour);
    State& state = states_.back();
    // A non-finite or non-positive width is written as 0.
    const double width = std::isfinite(pen.width) && pen.width > 0 ? pen.width : 0;
    if (state.lineWidth != width) {
        state.lineWidth = width;
        appendNumber(content_, width);
        content_.append(" w\n");
    }
    const bool usableDash = hasUsableDash(pen);
    // dashed starts true, so the first solid pen writes an empty "[]0 d" once and later solid pens
    // write nothing. Each dashed pen writes its pattern again, with phase 0.
    if (usableDash || state.dashed) {
        content_.push_back('[');
        for (size_t i = 0; usableDash && i < pen.dash.size(); ++i) {
            if (i)
                content_.push_back(' ');
            appendNumber(content_, pen.dash[i]);
        }
        content_.append("]0 d\n");
        state.dashed = usableDash;
    }
    // cap starts at -1, so the first pen always writes its J.
    if (state.cap != int(pen.cap)) {
        state.cap = int(pen.cap);
        appendInteger(content_, state.cap);
        content_.append(" J\n");
    }
}

// Colours and pens go before the path: nothing but path operators may stand between a path's
// start and its painting.
void PageContent::fill(Rgb colour) {
    // Held lines are written out first so that they come before this shape in painting order.
    flushLines();
    setFillColour(colour);
    paintPath("f\n");
}

void PageContent::stroke(const Pen& pen) {
    // flushLines sets its own pen, so it has to run before setPen for this path's pen to be the
    // one in force at S.
    flushLines();
    setPen(pen);
    paintPath("S\n");
}

void PageContent::fillAndStroke(Rgb colour, const Pen& pen) {
    flushLines();
    setFillColour(colour);
    setPen(pen);
    paintPath("B\n");
}

// W n makes the path the clip and ends it without painting; the clip lasts until the next restore.
void PageContent::clip() {
    flushLines();
    paintPath("W n\n");
}

void PageContent::fillRectangle(double x, double y, double width, double height, Rgb colour) {
    rectangle(x, y, width, height);
    fill(colour);
}

void PageContent::line(double x1, double y1, double x2, double y2, const Pen& pen) {
    if (hasUsableDash(pen)) {
        // Each dashed line starts its own pattern.
        moveTo(x1, y1);
        lineTo(x2, y2);
        stroke(pen);
        return;
    }
    PendingLines& lines = pendingLines_;
    // A different colour, width or cap cannot share one S, so the lines already held are written
    // first.
    if (!lines.path.empty() &&
        !(lines.pen.colour == pen.colour && lines.pen.width == pen.width && lines.pen.cap == pen.cap))
        flushLines();
    // A zero-length line gets direction (0, 0). It never continues the last line, and nothing
    // continues it, because its dot product is 0.
    const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
    const double directionX = length > 0 ? dx / length : 0, directionY = length > 0 ? dy / length : 0;
    // Joining only straight continuations keeps corners as separate lines draw them.
    const bool continues = !lines.path.empty() && length > 0 && std::fabs(x1 - lines.endX) < 0.005 &&
                           std::fabs(y1 - lines.endY) < 0.005 &&
                           std::fabs(directionX * lines.directionY - directionY * lines.directionX) < 1e-6 &&
                           directionX * lines.directionX + directionY * lines.directionY > 0;
    // The full pen width, or 1 when the width is unusable, is added around the ends so that each
    // area covers the stroke.
    const double margin = std::isfinite(pen.width) && pen.width > 0 ? pen.width : 1;
    // A fresh batch takes this pen and drops the areas of the batch already written.
    if (lines.path.empty()) {
        lines.pen = pen;
        lines.covered.clear();
    }
    if (continues) {
        // The last "x y l" is cut off and replaced by the new end, so (0,0)-(10,0) followed by
        // (10,0)-(25,0) becomes one segment from (0,0) to (25,0).
        lines.path.resize(lines.lastPoint);
    } else {
        appendPoint(lines.path, x1, y1);
        lines.path.append(" m\n");
        lines.covered.push_back({x1, y1, x1, y1});
    }
    // Marks where this end's "l" begins, so the next continuation can cut back to it.
    lines.lastPoint = lines.path.size();
    appendPoint(lines.path, x2, y2);
    lines.path.append(" l\n");
    // The current subpath's area grows to hold both ends plus the margin; drawGlyphs tests text
    // against these areas.
    PendingLines::Area& area = lines.covered.back();
    area.left = std::min({area.left, x1 - margin, x2 - margin});
    area.right = std::max({area.right, x1 + margin, x2 + margin});
    area.top = std::min({area.top, y1 - margin, y2 - margin});
    area.bottom = std::max({area.bottom, y1 + margin, y2 + margin});
    lines.endX = x2;
    lines.endY = y2;
    lines.directionX = directionX;
    lines.directionY = directionY;
}

// covered is left as it is and cleared when the next batch begins.
void PageContent::flushLines() {
    if (pendingLines_.path.empty())
        return;
    setPen(pendingLines_.pen);
    content_.append(pendingLines_.path);
    content_.append("S\n");
    pendingLines_.path.clear();
}

// The name is the shading's index before it is added, which matches /Sh<i> in the page resources;
// the ends of its axis are flipped like any point.
void PageContent::shade(const PageShading& shading) {
    flushLines();
    content_.append("/Sh");
    appendInteger(content_, int64_t(page_.shadings.size()));
    content_.append(" sh\n");
    PageShading turned = shading;
    turned.y0 = height_ - shading.y0;
    turned.y1 = height_ - shading.y1;
    page_.shadings.push_back(turned);
}

// Linear search by face address, where the index is the page's /F<i> name. A new face gets bitsets
// of one bit per glyph, rounded up to 64: 300 glyphs need 5 words.
size_t PageContent::fontResource(const FontFace* face) {
    for (size_t i = 0; i < page_.fonts.size(); ++i)
        if (page_.fonts[i].face == face)
            return i;
    PageFontUse use;
    use.face = face;
    use.used.assign((face->glyphCount() + 63) / 64, 0);
    use.mapped.assign(use.used.size(), 0);
    page_.fonts.push_back(std::move(use));
    return page_.fonts.size() - 1;
}

void PageContent::recordCharacters(PageFontUse& use, const GlyphRun& run) {
    std::vector<uint32_t> offsets; // sorted cluster starts, built only when a glyph is new
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const uint16_t glyph = run.glyphs[i];
        // Glyph ids the face does not have are neither marked as used nor recorded.
        if (glyph >= use.face->glyphCount())
            continue;
        use.used[glyph >> 6] |= uint64_t(1) << (glyph & 63);
        // Glyph 0 stands for characters the face lacks: it must not extract as any of them.
        if (glyph == 0 || (use.mapped[glyph >> 6] >> (glyph & 63)) & 1)
            continue;
        const uint32_t start = i < run.clusters.size() ? run.clusters[i] : uint32_t(run.textEnd);
        // Only the first glyph of a cluster carries its characters.
        if (i > 0 && i - 1 < run.clusters.size() && run.clusters[i - 1] == start)
            continue;
        // The sorted, unique offsets are built at most once per call, and only when some glyph
        // needs them.
        if (offsets.empty()) {
            offsets.assign(run.clusters.begin(), run.clusters.end());
            std::sort(offsets.begin(), offsets.end());
            offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        }
        // Clusters {0, 1, 1, 3} with textEnd 5 give glyph 0 bytes 0-1 and glyph 1 bytes 1-3, skip
        // glyph 2, and give glyph 3 bytes 3-5.
        const auto next = std::upper_bound(offsets.begin(), offsets.end(), start);
        size_t end = next == offsets.end() ? run.textEnd : *next;
        end = std::min(end, run.text.size());
        if (start >= end)
            continue;
        const std::string_view characters = run.text.substr(start, end - start);
        if (!isSpaceStandIn(characters))
            use.mapped[glyph >> 6] |= uint64_t(1) << (glyph & 63);
        use.characters.emplace_back(glyph, std::string(characters));
    }
}

void PageContent::drawGlyphs(const GlyphRun& run) {
    if (!run.face || run.glyphs.empty() || run.emSize <= 0)
        return;
    // Only glyphs that have a position are written.
    const size_t count = std::min(run.glyphs.size(), run.xs.size());
    if (!pendingLines_.path.empty()) {
        // The glyphs lie within the face's box; bold strokes and the italic slant reach further.
        const FontFace::Metrics& metrics = run.face->metrics();
        // Metrics are in thousandths of an em. For a 12-unit run the slack is 4 across and 0.8 up
        // and down.
        const double em = run.emSize / 1000, slack = run.emSize * 0.25 + 1;
        const auto [least, most] =
            std::minmax_element(run.xs.begin(), run.xs.begin() + std::ptrdiff_t(count));
        const double left = run.originX + *least + metrics.boxLeft * em - slack;
        const double right = run.originX + *most + metrics.boxRight * em + slack;
        int highest = 0, lowest = 0;
        for (size_t i = 0; i < count; ++i) {
            const auto [glyphTop, glyphBottom] = run.face->verticalExtent(run.glyphs[i]);
            highest = std::max(highest, glyphTop);
            lowest = std::min(lowest, glyphBottom);
        }
        const double top = run.baselineY - highest * em - slack * 0.2;
        const double bottom = run.baselineY - lowest * em + slack * 0.2;
        // If the text overlaps a held line, the lines are written first so that they stay beneath
        // it; otherwise they stay held and the text goes ahead of them.
        for (const PendingLines::Area& area : pendingLines_.covered)
            if (!(right < area.left || left > area.right || bottom < area.top || top > area.bottom)) {
                flushLines();
                break;
            }
    }
    const size_t font = fontResource(run.face);
    recordCharacters(page_.fonts[font], run);

    State& state = states_.back();
    // Runs that follow each other share one text object; anything between closes it.
    const bool continuing = textEnd_ != 0 && textEnd_ == content_.size();
    // Removing the trailing "ET\n" of the last run puts these glyphs into the same text object.
    if (continuing)
        content_.resize(content_.size() - 3); // "ET\n"
    else
        content_.append("BT\n");
    // The text font is graphics state: it outlives BT/ET and is restored with Q.
    if (state.font != run.face || state.fontSize != run.emSize) {
        state.font = run.face;
        state.fontSize = run.emSize;
        content_.append("/F");
        appendInteger(content_, int64_t(font));
        content_.push_back(' ');
        appendNumber(content_, run.emSize, 3);
        content_.append(" Tf\n");
    }
    // Render mode 2 fills and strokes, and the stroke thickens the glyphs; mode 0 only fills.
    const int render = run.syntheticBold ? 2 : 0;
    if (render != state.textRender) {
        appendInteger(content_, render);
        content_.append(" Tr\n");
        state.textRender = render;
    }
    if (run.syntheticBold) {
        Pen pen;
        pen.colour = run.colour;
        pen.width = run.emSize * kBoldStroke;
        setPen(pen);
    }
    setFillColour(run.colour);
    // Rounds to hundredths; non-finite values become 0.
    const auto twoDecimals = [](double value) {
        return std::isfinite(value) ? double(std::llround(value * 100)) / 100 : 0.0;
    };
    const double x = twoDecimals(run.originX + run.xs[0]), y = twoDecimals(height_ - run.baselineY);
    // Tm sets an absolute matrix. Italic runs need it for the 0.21 shear, and so does a run after
    // a sheared line, since a Td would move within that sheared matrix.
    if (run.syntheticItalic || (continuing && lineSkewed_)) {
        content_.append(run.syntheticItalic ? "1 0 0.21 1 " : "1 0 0 1 ");
        appendNumber(content_, x);
        content_.push_back(' ');
        appendNumber(content_, y);
        content_.append(" Tm\n");
    } else {
        // Td moves from the current line's origin, which is the page origin right after BT.
        appendNumber(content_, continuing ? twoDecimals(x - lineX_) : x);
        content_.push_back(' ');
        appendNumber(content_, continuing ? twoDecimals(y - lineY_) : y);
        content_.append(" Td\n");
    }
    lineX_ = x;
    lineY_ = y;
    lineSkewed_ = run.syntheticItalic;
    const size_t stringStart = content_.size();
    content_.push_back('(');
    bool adjusted = false;
    // Positions are compared in thousandths of an em, the unit of the face widths and of TJ
    // adjustments.
    const double toThousandths = 1000.0 / run.emSize;
    const bool shortCodes = run.face->shortCodes();
    const double start = run.xs[0];
    double pen = 0;
    // pen tracks where a reader places each glyph from the face widths. With emSize 12 and the
    // next glyph 7.2 units on, wanted is 600; after a glyph 556 wide, the difference of 44 is
    // written as -44, which moves the glyph right.
    for (size_t i = 0; i < count; ++i) {
        const double wanted = (run.xs[i] - start) * toThousandths;
        const double difference = wanted - pen;
        if (std::fabs(difference) > kAdjustmentThreshold) {
            content_.push_back(')');
            appendNumber(content_, -difference, 1);
            content_.push_back('(');
            pen = wanted;
            adjusted = true;
        }
        const uint16_t glyph = run.glyphs[i];
        // With short codes, glyphs below 0x80 take one byte and other glyphs take two bytes with
        // the first byte's high bit set, so a first byte below 0x80 is a whole code. Without short
        // codes, every glyph takes two bytes, high byte first.
        if (shortCodes && glyph < 0x80) {
            appendGlyphByte(content_, static_cast<unsigned char>(glyph));
        } else {
            appendGlyphByte(content_, static_cast<unsigned char>((glyph >> 8) | (shortCodes ? 0x80 : 0)));
            appendGlyphByte(content_, static_cast<unsigned char>(glyph & 0xFF));
        }
        pen += run.face->width(glyph);
    }
    // Putting '[' before the string's first '(' turns the split pieces into a TJ array.
    if (adjusted) {
        content_.insert(stringStart, 1, '[');
        content_.append(")]TJ\nET\n");
    } else {
        content_.append(")Tj\nET\n");
    }
    // The next run compares this position with the end of content_ to tell whether anything came
    // in between.
    textEnd_ = content_.size();
}

void PageContent::drawPicture(const PictureSource& picture, double x, double y, double width, double height) {
    flushLines();
    size_t index = 0;
    // Pictures match on byte address, size and transparent colour; the index found or appended is
    // the /Im<i> name.
    while (index < page_.pictures.size() &&
           !(page_.pictures[index].bytes.data() == picture.bytes.data() &&
             page_.pictures[index].bytes.size() == picture.bytes.size() &&
             page_.pictures[index].transparentColor == picture.transparentColor))
        ++index;
    if (index == page_.pictures.size())
        page_.pictures.push_back(picture);
    // The image's unit square, top row at the top.
    content_.append("q\n");
    appendNumber(content_, width);
    content_.append(" 0 0 ");
    appendNumber(content_, height);
    content_.push_back(' ');
    point(x, y + height);
    content_.append(" cm\n/Im");
    appendInteger(content_, int64_t(index));
    content_.append(" Do\nQ\n");
}

FinishedPage PageContent::finish(Compression compression) {
    // Closing every open save keeps q and Q balanced.
    flushLines();
    while (states_.size() > 1)
        restore();
    FinishedPage page = std::move(page_);
    if (compression != Compression::None) {
        // compress2 writes zlib data, which FlateDecode reads, at level 1 for Fast and 6
        // otherwise; the buffer starts at the worst-case bound and is cut to the length written.
        uLongf length = compressBound(uLong(content_.size()));
        page.content.resize(length);
        if (compress2(reinterpret_cast<Bytef*>(page.content.data()), &length,
                      reinterpret_cast<const Bytef*>(content_.data()), uLong(content_.size()),
                      compression == Compression::Fast ? 1 : 6) != Z_OK)
            throw Error("PDF: no se puede comprimir el contenido de una página");
        page.content.resize(length);
        page.deflated = true;
    } else {
        page.content = std::move(content_);
    }
    // Empties content_ (moved out when uncompressed) and page_, leaving a blank page of the same
    // size.
    begin();
    return page;
}

} // namespace velkaro::report::pdf
