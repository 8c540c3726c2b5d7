/*
 * Paints one prepared page by walking its items in order and dispatching each variant to a painter
 * for text, lines, shapes, pictures, barcodes, check boxes or plain framed fills. Before painting
 * an item, its box is grown by how far its ink can reach, and the item is skipped when that grown
 * box misses the requested area. The report's appearance table supplies each item's fill and
 * frame. Fonts and decoded pictures are cached in members across calls, so one PagePainter serves
 * every page of a report. Text goes through TextPainter with the shared raw font cache.
 */
#include "report/render/PagePainter.h"

#include "report/render/Colors.h"
#include "report/render/FramePainting.h"
#include "report/render/LinePainting.h"
#include "report/render/ShapePainting.h"
#include "report/render/TextPainting.h"

#include <QPainter>

#include <algorithm>

namespace velkaro::report::render {

namespace {

// Equals 268,435,456 bytes. picture() drops the whole cache once adding one more decoded image
// would pass this total.
constexpr size_t kPictureCacheBytes = size_t(256) << 20;

QRectF toRect(const Box& box) {
    return QRectF(box.left, box.top, box.width, box.height);
}

// How far a frame's ink reaches outside its box: half the widest line (a double line: one and a
// half) and the shadow.
double frameReach(const Frame& frame) {
    double widest = 0;
    for (const FrameLine* line : {&frame.left, &frame.top, &frame.right, &frame.bottom})
        widest = std::max(widest, line->style == LineStyle::Double ? line->width * 2 : line->width / 2);
    // The trailing 1 is added whatever the frame. Example: solid lines of widths 1, 2, 1 and 1
    // with no shadow give a widest of 2 / 2 = 1, plus 1, so boxes are grown by 2 units on every
    // side.
    return widest + (frame.dropShadow ? frame.shadowWidth : 0) + 1;
}

} // namespace

// Example: at 300 dpi both factors are 300 / 96 = 3.125, so 96 page units (one inch) become 300
// device pixels.
QTransform pageTransform(double dpiX, double dpiY) {
    return QTransform::fromScale(dpiX / 96.0, dpiY / 96.0);
}

PagePainter::PagePainter(const PreparedReport& report) : report_(report) {}

// An index past the table answers a function-local static, default-constructed appearance shared
// by all callers. An item that points nowhere then paints with the default fill and frame and
// never indexes outside the vector.
const ItemAppearance& PagePainter::appearance(uint32_t index) const {
    static const ItemAppearance none;
    return index < report_.appearances.size() ? report_.appearances[index] : none;
}

// save() and restore() bracket the whole page so the render hints set here do not reach the
// caller's painter. Items are painted in vector order, so later items cover earlier ones.
void PagePainter::paint(const PreparedPage& page, QPainter& painter, const QRectF& area) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With an empty area the culling rectangle is the full paper, so only items lying wholly off
    // the paper are skipped.
    const QRectF visible = area.isEmpty() ? QRectF(0, 0, page.paperWidth, page.paperHeight) : area;
    for (const PageItem& item : page.items)
        paintItem(item, painter, visible);
    painter.restore();
}

// Each branch only decides whether to paint. The painting itself is not clipped to `area`, so an
// item that just touches the area is drawn in full.
void PagePainter::paintItem(const PageItem& item, QPainter& painter, const QRectF& area) {
    if (const auto* text = std::get_if<TextItem>(&item)) {
        const QRectF box = toRect(text->box);
        const double reach = frameReach(appearance(text->appearance).frame);
        QRectF bounds = box.adjusted(-reach, -reach, reach, reach);
        // A clipped text never inks outside its box. An unclipped one can, so its culling
        // rectangle also takes in the lines' ink bounds.
        if (!text->clipped)
            bounds |= TextPainter::inkBounds(box, text->text);
        if (bounds.intersects(area))
            paintText(*text, painter);
    } else if (const auto* line = std::get_if<LineItem>(&item)) {
        // Example: width 2 with arrows of width 6 gives 2 + 6 + 2 + 1 = 11. That margin goes round
        // the rectangle spanned by the two endpoints, which is normalized first so reversed
        // endpoints still give a positive size.
        const double reach = line->width + (line->arrows ? line->arrowWidth + line->width : 0) + 1;
        const QRectF bounds = QRectF(QPointF(line->from.x, line->from.y), QPointF(line->to.x, line->to.y))
                                  .normalized()
                                  .adjusted(-reach, -reach, reach, reach);
        if (!bounds.intersects(area))
            return;
        LineDrawing drawing;
        drawing.width = line->width;
        drawing.color = line->color;
        drawing.style = line->style;
        // `arrows` is a bit set; each end reads its own flag from it.
        drawing.arrowAtStart = line->arrows & kArrowAtStart;
        drawing.arrowAtEnd = line->arrows & kArrowAtEnd;
        drawing.arrowLength = line->arrowLength;
        drawing.arrowWidth = line->arrowWidth;
        paintLine(painter, QPointF(line->from.x, line->from.y), QPointF(line->to.x, line->to.y), drawing);
    } else if (const auto* shape = std::get_if<ShapeItem>(&item)) {
        const ItemAppearance& look = appearance(shape->appearance);
        // A shape's outline is stroked on its edge with the full frame width, so the frame width
        // is added on top of frameReach.
        const double reach = frameReach(look.frame) + look.frame.width;
        if (toRect(shape->box).adjusted(-reach, -reach, reach, reach).intersects(area))
            paintShape(painter, toRect(shape->box), shape->kind, shape->curve, look);
    } else if (const auto* picture = std::get_if<PictureItem>(&item)) {
        const double reach = frameReach(appearance(picture->appearance).frame);
        if (toRect(picture->box).adjusted(-reach, -reach, reach, reach).intersects(area))
            paintPicture(*picture, painter);
    } else if (const auto* barcode = std::get_if<BarcodeItem>(&item)) {
        const double reach = frameReach(appearance(barcode->appearance).frame);
        // The human-readable text box can lie outside the barcode box, so culling uses the union
        // of the two.
        if ((toRect(barcode->box) | toRect(barcode->content().textBox))
                .adjusted(-reach, -reach, reach, reach)
                .intersects(area))
            paintBarcode(*barcode, painter);
    } else if (const auto* check = std::get_if<CheckBoxItem>(&item)) {
        const ItemAppearance& look = appearance(check->appearance);
        const QRectF box = toRect(check->box);
        const double reach = frameReach(look.frame);
        if (!box.adjusted(-reach, -reach, reach, reach).intersects(area))
            return;
        paintFill(painter, box, look.fill);
        // An unticked box with an uncheckedKind still draws a mark of that kind, because the
        // `checked` argument is true whenever uncheckedKind is set. An unticked box without one
        // draws no mark.
        paintCheckMark(painter, box,
                       check->checked ? check->kind : check->uncheckedKind.value_or(check->kind),
                       check->checked || check->uncheckedKind, check->color);
        // The frame comes after the fill and the mark, so it lies on top of both.
        paintFrame(painter, box, look.frame);
    } else if (const auto* frame = std::get_if<FrameFillItem>(&item)) {
        const ItemAppearance& look = appearance(frame->appearance);
        const QRectF box = toRect(frame->box);
        const double reach = frameReach(look.frame);
        if (!box.adjusted(-reach, -reach, reach, reach).intersects(area))
            return;
        paintFill(painter, box, look.fill);
        paintFrame(painter, box, look.frame);
    }
}

void PagePainter::paintLaidOutText(QPainter& painter, const QRectF& box, const text::LaidOutText& text,
                                   int32_t color, bool clip) {
    // Without a font library no glyphs are drawn at all; the item's fill and frame are still
    // painted by the caller.
    if (!report_.fonts)
        return;
    // The TextPainter is built per call and only holds references. rawFonts_ lives in this object,
    // so a face file is loaded once for all pages.
    TextPainter(*report_.fonts, rawFonts_).paint(painter, box, text, color, clip);
}

void PagePainter::paintText(const TextItem& item, QPainter& painter) {
    const ItemAppearance& look = appearance(item.appearance);
    const QRectF box = toRect(item.box);
    paintFill(painter, box, look.fill);
    // Ruled lines use the frame's width, colour and style. They are drawn after the fill and
    // before the glyphs, so the text lies above them.
    if (!item.text.underlineRules().empty()) {
        const Frame& frame = look.frame;
        TextPainter::paintRules(painter, box, item.text, linePen(frame.width, frame.color, frame.style));
    }
    paintLaidOutText(painter, box, item.text, item.fontColor, item.clipped);
    // The frame is painted after the text, so it covers any glyph ink that reaches the box edge.
    paintFrame(painter, box, look.frame);
}

// The key pairs the picture index with the transparent colour, so one picture used with two
// different transparent colours is decoded and stored twice.
const QImage& PagePainter::picture(uint32_t index, int32_t transparentColor) {
    const auto key = std::make_pair(index, transparentColor);
    if (const auto found = pictures_.find(key); found != pictures_.end())
        return found->second;
    QImage image;
    if (index < report_.pictures.size()) {
        const PictureResource& resource = report_.pictures[index];
        image = QImage::fromData(QByteArrayView(resource.bytes.data(), qsizetype(resource.bytes.size())));
        // The image is converted to ARGB32 first so that every scan line is a row of 32-bit QRgb
        // values. Each pixel whose RGB equals the transparent colour becomes 0 (fully
        // transparent); alpha is left out of the comparison.
        if (!image.isNull() && !isTransparent(transparentColor)) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            const QRgb clear = toQColor(transparentColor).rgb();
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    if ((row[x] & 0xFFFFFF) == (clear & 0xFFFFFF))
                        row[x] = 0;
                }
            }
        }
    }
    // Decoded pictures are large; a report with a photo per row must not keep them all.
    const size_t bytes = size_t(std::max<qsizetype>(image.sizeInBytes(), 0));
    // When over budget, every entry is dropped, not just the oldest. A reference returned by an
    // earlier call dies at that point, so callers use the image before asking for another.
    // Example: a 1000 by 1000 ARGB32 image takes 4,000,000 bytes, so about 67 such images fit.
    if (cachedPictureBytes_ + bytes > kPictureCacheBytes) {
        pictures_.clear();
        cachedPictureBytes_ = 0;
    }
    cachedPictureBytes_ += bytes;
    // Pictures that fail to decode or have a bad index are stored too, as null images of zero
    // bytes, so they are not decoded again.
    return pictures_.emplace(key, std::move(image)).first->second;
}

void PagePainter::paintPicture(const PictureItem& item, QPainter& painter) {
    const ItemAppearance& look = appearance(item.appearance);
    const QRectF box = toRect(item.box);
    paintFill(painter, box, look.fill);
    const QImage& image = picture(item.picture, item.transparentColor());
    if (!image.isNull()) {
        painter.save();
        // The draw rectangle can be larger than the item's box; intersecting the clip with the box
        // keeps the picture's ink inside it.
        painter.setClipRect(box, Qt::IntersectClip);
        // Smooth transformation averages a shrunk picture (a scanned logo in a preview) instead of
        // sampling it.
        painter.drawImage(toRect(item.drawRectangle()), image);
        painter.restore();
    }
    paintFrame(painter, box, look.frame);
}

void PagePainter::paintBarcode(const BarcodeItem& item, QPainter& painter) {
    const ItemAppearance& look = appearance(item.appearance);
    const QRectF box = toRect(item.box);
    paintFill(painter, box, look.fill);
    const BarcodeDrawing& drawing = item.content();
    // A transparent barcode colour skips the bars. The human text is then also skipped, because
    // TextPainter::paint returns early on a transparent colour.
    if (!isTransparent(drawing.color)) {
        const QColor color = toQColor(drawing.color);
        painter.save();
        // Bars meet edge to edge; smoothing would leave seams between them.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const Box& bar : drawing.bars)
            painter.fillRect(toRect(bar), color);
        painter.restore();
    }
    // The human text is drawn unclipped, in the bar colour.
    if (drawing.humanText.lineCount() > 0)
        paintLaidOutText(painter, toRect(drawing.textBox), drawing.humanText, drawing.color, false);
    paintFrame(painter, box, look.frame);
}

} // namespace velkaro::report::render
