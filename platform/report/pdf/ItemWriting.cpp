/*
 * Turns the items of one prepared page into drawing operations on a page content. writePageItems
 * takes the page's items in order and hands each to std::visit, which calls the ItemWriter
 * overload for that item's kind. The writer holds references to the page, the report (appearances,
 * text formats, pictures), the face table and the warnings list. Most items are painted in layers:
 * the background fill first, then the item's own content, then the frame on top. An appearance
 * index outside the report falls back to a default-constructed appearance instead of failing.
 */
#include "report/pdf/ItemWriting.h"

#include "report/pdf/AppearanceWriting.h"
#include "report/pdf/TextWriting.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velkaro::report::pdf {

namespace {

// Shared fallback returned for out-of-range appearance indices. It is a static object, so
// references to it stay valid for the whole run.
const ItemAppearance kPlainAppearance{};

// Every field is a reference, so the writer owns nothing and must not outlive the call that builds
// it.
struct ItemWriter {
    PageContent& page;
    const PreparedReport& report;
    FaceTable& faces;
    std::vector<std::string>& warnings;

    const ItemAppearance& appearance(uint32_t index) const {
        return index < report.appearances.size() ? report.appearances[index] : kPlainAppearance;
    }

    // Text with no lines or with a no-colour value is skipped. Clipping is applied only when the
    // caller asks for it and the laid-out text overflows its frame, so text that fits needs no
    // save, clip and restore. The save and restore keep the clip from reaching later items.
    void text(const text::LaidOutText& laidOut, const Box& box, int32_t colour, bool clipped) {
        if (laidOut.lineCount() == 0 || isNoColor(colour))
            return;
        clipped = clipped && !fitsInFrame(laidOut);
        if (clipped) {
            page.save();
            page.clipRectangle(box.left, box.top, box.width, box.height);
        }
        writeLaidOutText(page, faces, laidOut, box.left, box.top, colourOf(colour));
        if (clipped)
            page.restore();
    }

    void underlineRules(const TextItem& item, const Frame& frame) {
        // Underlines are drawn only when the text format index is in range and that format's style
        // asks for them. An out-of-range format draws no underlines.
        if (item.format >= report.textFormats.size() || !report.textFormats[item.format].style.underlines)
            return;
        const std::vector<float> rules = item.text.underlineRules();
        if (rules.empty())
            return;
        // boxPoint maps a point in text-frame coordinates to an offset inside the box, so each
        // rule spans the full frame width at its y and follows the text's placement. The offset is
        // then added to the box's top-left corner.
        const auto point = [&](double x, double y) { return item.text.boxPoint(x, y); };
        for (const float y : rules) {
            const auto from = point(0, y), to = point(item.text.frameWidth(), y);
            // Rules use the frame width and frame colour from the appearance, not the font colour.
            writeStyledLine(page, item.box.left + from.x, item.box.top + from.y, item.box.left + to.x,
                            item.box.top + to.y, frame.width, frame.color, LineStyle::Solid);
        }
    }

    // Paint order is fill, underlines, text, then frame, so underlines lie beneath the glyphs and
    // the frame lies over everything.
    void operator()(const TextItem& item) {
        const ItemAppearance& look = appearance(item.appearance);
        writeFill(page, item.box, look.fill);
        underlineRules(item, look.frame);
        text(item.text, item.box, item.fontColor, item.clipped);
        writeFrame(page, item.box, look.frame);
    }

    // direction must be a unit vector pointing toward the tip. The base is arrowLength back from
    // the tip, and the corners sit arrowWidth to either side along the normal, so the head is
    // twice arrowWidth wide. Example: tip (10, 0), direction (1, 0), length 4 and width 2 give
    // corners (6, 2) and (6, -2).
    void arrow(double tipX, double tipY, double directionX, double directionY, const LineItem& item) {
        const double normalX = -directionY, normalY = directionX;
        const double baseX = tipX - directionX * item.arrowLength,
                     baseY = tipY - directionY * item.arrowLength;
        page.moveTo(tipX, tipY);
        page.lineTo(baseX + normalX * item.arrowWidth, baseY + normalY * item.arrowWidth);
        page.lineTo(baseX - normalX * item.arrowWidth, baseY - normalY * item.arrowWidth);
        page.closePath();
        // The head is filled and stroked in the line colour and width with round caps; the line's
        // dash style is not used here.
        Pen pen = penOf(item.width, item.color, LineStyle::Solid);
        pen.cap = Pen::Cap::Round;
        page.fillAndStroke(colourOf(item.color), pen);
    }

    void operator()(const LineItem& item) {
        const double dx = item.to.x - item.from.x, dy = item.to.y - item.from.y;
        const double length = std::hypot(dx, dy);
        // A zero-length line is skipped, which also keeps the divisions by length below from
        // dividing by zero.
        if (length <= 0 || isNoColor(item.color))
            return;
        writeStyledLine(page, item.from.x, item.from.y, item.to.x, item.to.y, item.width, item.color,
                        item.style);
        // The end arrow points along from→to. The start arrow uses the reversed direction, so it
        // points outward from the start.
        if (item.arrows & kArrowAtEnd)
            arrow(item.to.x, item.to.y, dx / length, dy / length, item);
        if (item.arrows & kArrowAtStart)
            arrow(item.from.x, item.from.y, -dx / length, -dy / length, item);
    }

    // Only builds the current path; the caller fills, strokes or clips with it. The two diagonal
    // kinds give an open path.
    void shapePath(const ShapeItem& item) {
        const Box& b = item.box;
        const double cx = b.left + b.width / 2, cy = b.top + b.height / 2;
        switch (item.kind) {
        case ShapeKind::Rectangle:
            page.rectangle(b.left, b.top, b.width, b.height);
            break;
        case ShapeKind::RoundRectangle: {
            // The radius is clamped to between 0 and half the shorter side so that corners never
            // overlap. Example: a 40×20 box with curve 15 gets r = 10.
            const double r = std::clamp(double(item.curve), 0.0, std::min(b.width, b.height) / 2.0);
            // k is how far each control point sits from its corner. That leaves r − k = r ×
            // 0.5522847498 between the control point and the arc's end, the usual cubic
            // quarter-circle approximation.
            const double k = r * (1 - 0.5522847498);
            page.moveTo(b.left + r, b.top);
            page.lineTo(b.right() - r, b.top);
            page.curveTo(b.right() - k, b.top, b.right(), b.top + k, b.right(), b.top + r);
            page.lineTo(b.right(), b.bottom() - r);
            page.curveTo(b.right(), b.bottom() - k, b.right() - k, b.bottom(), b.right() - r, b.bottom());
            page.lineTo(b.left + r, b.bottom());
            page.curveTo(b.left + k, b.bottom(), b.left, b.bottom() - k, b.left, b.bottom() - r);
            page.lineTo(b.left, b.top + r);
            page.curveTo(b.left, b.top + k, b.left + k, b.top, b.left + r, b.top);
            page.closePath();
            break;
        }
        case ShapeKind::Ellipse:
            page.ellipse(b.left, b.top, b.width, b.height);
            break;
        case ShapeKind::Triangle:
            // Apex at the top centre, base along the bottom edge.
            page.moveTo(cx, b.top);
            page.lineTo(b.right(), b.bottom());
            page.lineTo(b.left, b.bottom());
            page.closePath();
            break;
        case ShapeKind::Diamond:
            page.moveTo(cx, b.top);
            page.lineTo(b.right(), cy);
            page.lineTo(cx, b.bottom());
            page.lineTo(b.left, cy);
            page.closePath();
            break;
        case ShapeKind::Diagonal1:
            page.moveTo(b.left, b.top);
            page.lineTo(b.right(), b.bottom());
            break;
        case ShapeKind::Diagonal2:
            page.moveTo(b.left, b.bottom());
            page.lineTo(b.right(), b.top);
            break;
        }
    }

    void operator()(const ShapeItem& item) {
        const ItemAppearance& look = appearance(item.appearance);
        // Diagonals are lines only: they never get a brush fill or a clipped fill.
        const bool diagonal = item.kind == ShapeKind::Diagonal1 || item.kind == ShapeKind::Diagonal2;
        const bool filled = !diagonal && look.fill.kind == FillKind::Brush && !isNoColor(look.fill.backColor);
        const bool stroked = !isNoColor(look.frame.color) && look.frame.width > 0;
        // A non-brush fill is painted by writeFill, clipped to the shape's outline, inside save
        // and restore so the clip ends with it. The path is built again below for the fill or
        // stroke.
        if (!diagonal && look.fill.kind != FillKind::Brush) {
            // Gradients and glass inside the shape's outline.
            page.save();
            shapePath(item);
            page.clip();
            writeFill(page, item.box, look.fill);
            page.restore();
        }
        // Non-brush fills were already painted. With neither a brush fill nor a visible frame,
        // nothing more is drawn.
        if (!filled && !stroked)
            return;
        shapePath(item);
        const Pen pen = penOf(look.frame.width, look.frame.color, look.frame.style);
        // When both apply, a single fill-and-stroke draws the outline over the fill.
        if (filled && stroked)
            page.fillAndStroke(colourOf(look.fill.backColor), pen);
        else if (filled)
            page.fill(colourOf(look.fill.backColor));
        else
            page.stroke(pen);
    }

    void operator()(const PictureItem& item) {
        const ItemAppearance& look = appearance(item.appearance);
        writeFill(page, item.box, look.fill);
        // An out-of-range picture index draws only the fill and the frame.
        if (item.picture < report.pictures.size()) {
            const PictureResource& resource = report.pictures[item.picture];
            // Metafile formats are never drawn. Each such item adds its own warning, so a picture
            // used by several items warns once per item.
            if (resource.format == "emf" || resource.format == "wmf") {
                warnings.push_back("Las imágenes " + resource.format + " no se dibujan en PDF");
            } else if (!resource.bytes.empty() && item.drawRectangle().width > 0 &&
                       item.drawRectangle().height > 0) {
                // Only the low 24 bits of the transparent colour are kept.
                PictureSource source{resource.format, resource.bytes, std::nullopt};
                if (!isNoColor(item.transparentColor()))
                    source.transparentColor = uint32_t(item.transparentColor()) & 0xFFFFFF;
                page.save();
                // The picture is clipped to the item's box because the draw rectangle may reach
                // beyond it.
                page.clipRectangle(item.box.left, item.box.top, item.box.width, item.box.height);
                const Box& draw = item.drawRectangle();
                page.drawPicture(source, draw.left, draw.top, draw.width, draw.height);
                page.restore();
            }
        }
        writeFrame(page, item.box, look.frame);
    }

    void operator()(const BarcodeItem& item) {
        const ItemAppearance& look = appearance(item.appearance);
        writeFill(page, item.box, look.fill);
        const BarcodeDrawing& drawing = item.content();
        // All bars are gathered into one path and filled in a single operation in the barcode
        // colour.
        if (!isNoColor(drawing.color) && !drawing.bars.empty()) {
            for (const Box& bar : drawing.bars)
                page.rectangle(bar.left, bar.top, bar.width, bar.height);
            page.fill(colourOf(drawing.color));
        }
        // The human-readable text is drawn unclipped, in the bar colour.
        text(drawing.humanText, drawing.textBox, drawing.color, false);
        writeFrame(page, item.box, look.frame);
    }

    void operator()(const CheckBoxItem& item) {
        const ItemAppearance& look = appearance(item.appearance);
        writeFill(page, item.box, look.fill);
        // Ticked: the check mark; unticked: the unticked mark, if the box has one.
        const std::optional<CheckKind> mark = item.checked ? std::optional(item.kind) : item.uncheckedKind;
        if (mark && !isNoColor(item.color)) {
            const Box& b = item.box;
            // As the renderer draws it: a centred square of 0.7 of the shorter side, pen 1/8 of it.
            const double side = std::min(b.width, b.height), half = side * 0.35;
            const double centreX = b.left + b.width / 2, centreY = b.top + b.height / 2;
            const double left = centreX - half, top = centreY - half, right = centreX + half,
                         bottom = centreY + half;
            // Example: a 20×16 box gives side 16 and half 5.6, so an 11.2 square and a pen of
            // max(1, 2) = 2. The floor of 1 keeps marks visible in tiny boxes.
            Pen pen = penOf(std::max(1.0, side / 8), item.color, LineStyle::Solid);
            pen.cap = Pen::Cap::Round;
            switch (*mark) {
            case CheckKind::Cross:
                page.moveTo(left, top), page.lineTo(right, bottom);
                page.moveTo(left, bottom), page.lineTo(right, top);
                break;
            case CheckKind::Check:
                // The tick runs from the middle of the left edge down to 40% of the way across the
                // bottom, then up to the top-right corner.
                page.moveTo(left, (top + bottom) / 2);
                page.lineTo(left + (right - left) * 0.4, bottom);
                page.lineTo(right, top);
                break;
            case CheckKind::LineMark:
                page.moveTo(left, (top + bottom) / 2), page.lineTo(right, (top + bottom) / 2);
                break;
            case CheckKind::Plus:
                page.moveTo(left, (top + bottom) / 2), page.lineTo(right, (top + bottom) / 2);
                page.moveTo((left + right) / 2, top), page.lineTo((left + right) / 2, bottom);
                break;
            }
            // Every mark kind is one path stroked once with the shared round-capped pen.
            page.stroke(pen);
        }
        writeFrame(page, item.box, look.frame);
    }

    void operator()(const FrameFillItem& item) {
        const ItemAppearance& look = appearance(item.appearance);
        writeFill(page, item.box, look.fill);
        writeFrame(page, item.box, look.frame);
    }
};

} // namespace

void writePageItems(PageContent& page, const PreparedReport& report, const PreparedPage& prepared,
                    FaceTable& faces, std::vector<std::string>& warnings) {
    // A new writer is built for each call and lives only while the page's items are written.
    ItemWriter writer{page, report, faces, warnings};
    for (const PageItem& item : prepared.items)
        std::visit(writer, item);
}

} // namespace velkaro::report::pdf
