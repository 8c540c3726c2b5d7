/*
 * Draws laid-out text from the glyph runs the layout produced, with the layout's own glyph ids and
 * positions. Each face is drawn through QRawFont faces from the raw font cache. All drawing
 * happens in the text's frame coordinates: frameToPage maps them into the page, so rotation is
 * done by the painter transform. paint draws every line's runs and then the decorations.
 * paintRules and inkBounds use the same mapping for the ruled lines and the culling bounds. On a
 * PDF engine, runs take the embeddable variant of the face.
 */
#include "report/render/TextPainting.h"

#include "report/render/Colors.h"
#include "report/render/RawFontCache.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <vector>

namespace velkaro::report::render {

namespace {

// Slant of a synthetic italic: the usual 12 degrees or so.
constexpr double kItalicSlant = 0.2;
// Offset of the second stroke of a synthetic bold, in ems.
constexpr double kBoldOffset = 1.0 / 28.0;

// The transform from the text's frame (where lines are placed) into page coordinates.
QTransform frameToPage(const QRectF& box, const text::LaidOutText& text) {
    // The frame's origin and its two unit vectors, as the layout places them in the box, give the
    // columns of an affine transform. Example: if boxPoint answers (0,0), (1,0) and (0,1), the
    // result is a plain shift to the box's top-left corner.
    const auto origin = text.boxPoint(0, 0);
    const auto alongX = text.boxPoint(1, 0);
    const auto alongY = text.boxPoint(0, 1);
    return QTransform(alongX.x - origin.x, alongX.y - origin.y, alongY.x - origin.x, alongY.y - origin.y,
                      box.left() + origin.x, box.top() + origin.y);
}

} // namespace

TextPainter::TextPainter(const text::FontLibrary& fonts, RawFontCache& rawFonts)
    : fonts_(fonts), rawFonts_(rawFonts) {}

QRectF TextPainter::inkBounds(const QRectF& box, const text::LaidOutText& text) {
    QRectF frameBounds;
    for (size_t i = 0; i < text.lineCount(); ++i) {
        const text::TextLine& line = text.line(i);
        // Italic overhang and bold widen the ink a little past the advance.
        const double slack = line.ascent * 0.3;
        frameBounds |= QRectF(line.x - slack, line.baseline - line.ascent, line.width + 2 * slack,
                              line.ascent + line.descent + slack);
    }
    return frameToPage(box, text).mapRect(frameBounds);
}

void TextPainter::paintRules(QPainter& painter, const QRectF& box, const text::LaidOutText& text,
                             const QPen& pen) {
    const std::vector<float> rules = text.underlineRules();
    if (rules.empty())
        return;
    painter.save();
    // The frame transform is combined with the painter's current one (the `true` argument), so
    // page and zoom scaling still apply.
    painter.setTransform(frameToPage(box, text), true);
    painter.setPen(pen);
    for (float y : rules)
        painter.drawLine(QPointF(0, y), QPointF(text.frameWidth(), y));
    painter.restore();
}

void TextPainter::paint(QPainter& painter, const QRectF& box, const text::LaidOutText& text, int32_t color,
                        bool clip) const {
    // This early return comes before the clip is set, so a transparent or empty text leaves the
    // painter untouched.
    if (isTransparent(color) || text.lineCount() == 0)
        return;
    const QColor qcolor = toQColor(color);
    painter.save();
    if (clip)
        painter.setClipRect(box, Qt::IntersectClip);
    painter.setTransform(frameToPage(box, text), true);
    for (size_t i = 0; i < text.lineCount(); ++i) {
        const text::TextLine& line = text.line(i);
        // A line owns runCount consecutive runs of the text's run table, starting at firstRun.
        for (uint32_t r = line.firstRun; r < line.firstRun + line.runCount; ++r)
            paintRun(painter, text.run(r), line.baseline, qcolor);
    }
    for (const text::DecorationLine& decoration : text.decorations()) {
        // Decorations are filled rectangles centred on their y, each `thickness` tall and drawn in
        // the text colour.
        painter.fillRect(QRectF(decoration.x, decoration.y - decoration.thickness / 2, decoration.width,
                                decoration.thickness),
                         qcolor);
    }
    painter.restore();
}

void TextPainter::paintRun(QPainter& painter, const text::GlyphRun& run, float baseline,
                           const QColor& color) const {
    // A run whose face index is outside the font library is skipped, not drawn with some other
    // face.
    if (run.glyphs.empty() || run.face >= fonts_.faceCount())
        return;
    const text::Face& face = fonts_.face(run.face);
    // Qt's PDF engine embeds only faces it knows by file; glyphs of a face loaded from memory it
    // writes as outlines, which prints right but loses the text.
    const bool pdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    const QRawFont font = pdf ? rawFonts_.embeddableFont(face.filePath, face.faceIndex, run.emSize)
                              : rawFonts_.font(face.filePath, face.faceIndex, run.emSize);
    if (!font.isValid())
        return;

    QList<quint32> glyphs(run.glyphs.begin(), run.glyphs.end());
    QList<QPointF> positions;
    positions.reserve(qsizetype(run.glyphs.size()));
    for (size_t g = 0; g < run.glyphs.size(); ++g)
        positions.append(QPointF(run.positions[g], run.yOffsets.empty() ? 0.0 : run.yOffsets[g]));

    QGlyphRun glyphRun;
    glyphRun.setRawFont(font);
    glyphRun.setGlyphIndexes(glyphs);
    glyphRun.setPositions(positions);

    painter.save();
    painter.setPen(color);
    // The translation to the baseline comes before the shear, so the slant pivots on the baseline.
    // Example: a glyph point 10 units above it (y = -10) moves 0.2 * 10 = 2 units to the right.
    painter.translate(0, baseline);
    if (face.syntheticItalic)
        painter.shear(-kItalicSlant, 0);
    painter.drawGlyphRun(QPointF(0, 0), glyphRun);
    if (face.syntheticBold)
        painter.drawGlyphRun(QPointF(run.emSize * kBoldOffset, 0), glyphRun);
    painter.restore();
}

} // namespace velkaro::report::render
