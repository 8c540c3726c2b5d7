#pragma once

#include "report/text/Fonts.h"
#include "report/text/TextLayout.h"

#include <QPen>
#include <QRectF>

#include <cstdint>

class QPainter;

namespace velkaro::report::render {

class RawFontCache;

// Draws laid-out text in its box exactly as laid out: the glyph ids and positions of the layout,
// drawn from the same face files (QRawFont glyph runs), so nothing is measured or broken again
// here. Rotated texts are turned with the painter. Underline and strike-out strokes come from the
// layout; synthetic bold and italic follow the face. `clip` keeps the ink inside the box.
class TextPainter {
public:
    TextPainter(const text::FontLibrary& fonts, RawFontCache& rawFonts);

    void paint(QPainter& painter, const QRectF& box, const text::LaidOutText& text, int32_t color,
               bool clip) const;

    // The ruled lines of a text laid out with Underlines, across the whole frame width.
    static void paintRules(QPainter& painter, const QRectF& box, const text::LaidOutText& text,
                           const QPen& pen);

    // The area the text's lines cover in page coordinates (their ink boxes, decorations included),
    // for deciding whether an unclipped text reaches into the area being painted.
    [[nodiscard]] static QRectF inkBounds(const QRectF& box, const text::LaidOutText& text);

private:
    void paintRun(QPainter& painter, const text::GlyphRun& run, float baseline, const QColor& color) const;

    const text::FontLibrary& fonts_;
    RawFontCache& rawFonts_;
};

} // namespace velkaro::report::render
