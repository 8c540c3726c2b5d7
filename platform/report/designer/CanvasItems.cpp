/*
 * Turns template objects into the renderer's prepared page items and paints them with the
 * renderer's own page painter, keeping one cached item per object. itemFor hashes an object's
 * class name, attributes, position and inherited band font into a signature, and calls makeItem
 * again only when that signature changes. makeItem interns frame/fill appearances and picture
 * bytes into the shared tables that the painter reads by index. paint moves the cached items into
 * a single page, paints it, moves them back into their entries in the same order, and now and then
 * drops entries for objects no longer passed.
 */
#include "report/designer/CanvasItems.h"

#include "report/barcode/Barcode.h"
#include "report/engine/ObjectCompiler.h"
#include "report/engine/PictureSize.h"
#include "report/engine/RichTextLayout.h"
#include "report/model/ObjectOptions.h"
#include "report/model/Picture.h"
#include "report/render/PagePainter.h"
#include "report/text/RichText.h"
#include "report/text/TextLayout.h"

#include <QPainter>

#include <functional>

namespace velkaro::report::designer {

namespace {

// The object's own font when it has one or when there is no band; otherwise it takes the band's
// font.
Font fontOf(const Component& object, const Component* band) {
    return hasOwnFont(object) || band == nullptr ? readFont(object) : readFont(*band);
}

// Normalises to 0..359 first, then rounds down to a multiple of 90. For example, -30 gives 330,
// which becomes 270, and 450 gives 90.
int quarterTurns(int degrees) {
    return (((degrees % 360) + 360) % 360) / 90 * 90;
}

CheckKind checkKind(CheckMark mark) {
    switch (mark) {
    case CheckMark::Cross:
        return CheckKind::Cross;
    case CheckMark::Check:
        return CheckKind::Check;
    case CheckMark::LineCross:
        return CheckKind::LineMark;
    case CheckMark::Plus:
        return CheckKind::Plus;
    }
    // Reached only for a value outside the four listed marks.
    return CheckKind::Cross;
}

// Changes whenever anything the item is made from changes: the object's properties, its place and,
// for objects with ParentFont, the band's font.
size_t signatureOf(const CanvasItems::Placed& placed) {
    const std::hash<std::string_view> hash;
    size_t result = hash(placed.object->className());
    auto mix = [&result](size_t value) {
        // Folds each value into the running result with shifts, so the order of attributes matters
        // as well as their values.
        result ^= value + 0x9e3779b97f4a7c15ULL + (result << 6) + (result >> 2);
    };
    for (const Attribute& attribute : placed.object->attributes()) {
        mix(hash(attribute.name));
        mix(hash(attribute.value));
    }
    mix(std::hash<double>()(placed.position.x()));
    mix(std::hash<double>()(placed.position.y()));
    // Only the band's Font.* values are mixed in, and only when the object takes the band's font.
    // Any other band edit therefore leaves the object's item cached.
    if (placed.band != nullptr && !hasOwnFont(*placed.object))
        for (const Attribute& attribute : placed.band->attributes())
            if (attribute.name.starts_with("Font."))
                mix(hash(attribute.value));
    return result;
}

} // namespace

// A bound object shows its field between the object's expression delimiters, split at the first
// comma. With "[,]", dataset Orders and field Name, this gives [<Orders."Name">]. Without a comma
// the whole string is the opening delimiter and the closing one is empty. The dataset name falls
// back to the dataset component's name when DataSetName is empty.
std::string designText(const Component& object) {
    if (!object.dataField().empty()) {
        std::string dataset(object.datasetName());
        if (dataset.empty())
            dataset = std::string(object.datasetComponentName());
        const TextObjectOptions options = readTextObjectOptions(object);
        const size_t comma = options.expressionDelimiters.find(',');
        const std::string open = options.expressionDelimiters.substr(0, comma);
        const std::string close =
            comma == std::string::npos ? "" : options.expressionDelimiters.substr(comma + 1);
        return open + "<" + dataset + ".\"" + std::string(object.dataField()) + "\">" + close;
    }
    return std::string(object.text());
}

// layouter_ is built from *fonts_, so fonts_ has to be declared before it. tables_.fonts is set
// before the painter is made from tables_.
CanvasItems::CanvasItems()
    : fonts_(std::make_unique<text::FontLibrary>()),
      layouter_(std::make_unique<text::TextLayouter>(*fonts_)) {
    tables_.fonts = fonts_.get();
    painter_ = std::make_unique<render::PagePainter>(tables_);
}

CanvasItems::~CanvasItems() = default;

// A linear search that returns the index of an equal appearance, or appends a new one. Nothing is
// ever removed, so indices already handed out stay valid.
uint32_t CanvasItems::internAppearance(const ItemAppearance& appearance) {
    for (size_t i = 0; i < tables_.appearances.size(); ++i)
        if (tables_.appearances[i] == appearance)
            return uint32_t(i);
    tables_.appearances.push_back(appearance);
    return uint32_t(tables_.appearances.size() - 1);
}

uint32_t CanvasItems::internPicture(PictureResource picture) {
    // The painter keeps decoded pictures by index: the same bytes keep the same index.
    for (size_t i = 0; i < tables_.pictures.size(); ++i)
        if (tables_.pictures[i].bytes == picture.bytes)
            return uint32_t(i);
    tables_.pictures.push_back(std::move(picture));
    return uint32_t(tables_.pictures.size() - 1);
}

// operator[] creates an entry with made false for an object seen for the first time, so the first
// call always builds its item.
const PageItem* CanvasItems::itemFor(const Placed& placed) {
    const size_t signature = signatureOf(placed);
    Entry& entry = entries_[placed.object];
    if (!entry.made || entry.signature != signature) {
        entry.signature = signature;
        entry.made = true;
        // makeItem only appends to `over`, so the rich text paragraphs of the last build are
        // cleared first.
        entry.over.clear();
        entry.hasItem = makeItem(placed, entry.item, entry.over);
    }
    return entry.hasItem ? &entry.item : nullptr;
}

bool CanvasItems::makeItem(const Placed& placed, PageItem& item, std::vector<PageItem>& over) {
    const Component& object = *placed.object;
    const Box box{float(placed.position.x()), float(placed.position.y()), float(object.width()),
                  float(object.height())};
    const uint32_t appearance = internAppearance({readFrame(object), readFill(object)});
    switch (objectKind(object.className())) {
    case ObjectKind::Text:
    case ObjectKind::SystemText: {
        const TextObjectOptions options = readTextObjectOptions(object);
        const Font font = fontOf(object, placed.band);
        const text::TextStyle style = textStyleOf(*fonts_, object, options, font);
        TextItem text;
        text.box = box;
        text.text = layouter_->layout(designText(object), style, box.width, box.height);
        text.fontColor = font.color;
        text.appearance = appearance;
        text.rotation = int16_t(style.rotation);
        text.clipped = options.clipped;
        item = std::move(text);
        return true;
    }
    case ObjectKind::Line: {
        const Frame frame = readFrame(object);
        const LineOptions options = readLineOptions(object);
        LineItem line;
        line.from = {box.left, box.top};
        // The line runs from the box's top-left corner to its bottom-right corner, as Width and
        // Height give them.
        line.to = {box.right(), box.bottom()};
        line.width = float(frame.width);
        line.color = frame.color;
        line.style = frame.style;
        line.arrows =
            uint8_t((options.arrowStart ? kArrowAtStart : 0) | (options.arrowEnd ? kArrowAtEnd : 0));
        line.arrowLength = float(options.arrowLength);
        line.arrowWidth = float(options.arrowWidth);
        item = line;
        return true;
    }
    case ObjectKind::Shape: {
        const ShapeOptions options = readShapeOptions(object);
        item = ShapeItem{box, options.shape, float(options.curve), appearance};
        return true;
    }
    case ObjectKind::CheckBox: {
        const CheckBoxOptions options = readCheckBoxOptions(object);
        CheckBoxItem check;
        check.box = box;
        check.checked = options.checked;
        check.kind = checkKind(options.checkStyle);
        // Unticked: a cross for a cross, the line mark for a line cross or a minus, as it prints.
        if (options.uncheckStyle == UncheckMark::Cross)
            check.uncheckedKind = CheckKind::Cross;
        else if (options.uncheckStyle != UncheckMark::Empty)
            check.uncheckedKind = CheckKind::LineMark;
        check.color = options.checkColor;
        check.appearance = appearance;
        item = check;
        return true;
    }
    case ObjectKind::Picture: {
        const PictureOptions options = readPictureOptions(object);
        PictureItem picture;
        picture.box = box;
        picture.appearance = appearance;
        if (options.transparent)
            picture.setTransparentColor(options.transparentColor);
        std::optional<Picture> stored;
        // A picture that cannot be read leaves the item with only its frame and fill, with no
        // picture index.
        try {
            stored = readPicture(object);
        } catch (const Error&) {
        }
        if (stored && !stored->image.empty()) {
            const PictureSize size = pictureSize(stored->image);
            // The picture is interned and placed only when its format is known and both sides are
            // positive.
            if (!size.format.empty() && size.width > 0 && size.height > 0) {
                picture.picture =
                    internPicture({size.format, std::move(stored->image), size.width, size.height});
                picture.setDrawRectangle(pictureDrawRectangle(box, size.width, size.height, options.stretched,
                                                              options.keepAspectRatio, options.center));
            }
        }
        item = picture;
        return true;
    }
    case ObjectKind::Barcode: {
        const BarcodeOptions options = readBarcodeOptions(object);
        const auto symbology = barcode::findSymbology(options.barType);
        // Set before anything else, so every early return below still leaves the frame and fill
        // drawn.
        item = FrameFillItem{box, appearance};
        if (!symbology)
            return true;
        barcode::BarcodeRequest request;
        request.symbology = *symbology;
        request.data = options.text;
        request.calcCheckSum = options.calcCheckSum;
        request.wideBarRatio = options.wideBarRatio;
        // A zero or negative zoom is treated as 1.
        request.zoom = options.zoom > 0 ? options.zoom : 1.0;
        request.moduleSize = options.pixelSize;
        request.rotation = quarterTurns(options.rotation);
        request.showText = options.showText;
        request.boxWidth = box.width;
        request.boxHeight = box.height;
        // The caption style: no wrapping or gaps, turned with the bars and centred both ways.
        TextObjectOptions textOptions;
        textOptions.wordWrap = false;
        textOptions.gapX = 0;
        textOptions.gapY = 0;
        textOptions.rotation = request.rotation;
        text::TextStyle style = textStyleOf(*fonts_, object, textOptions, fontOf(object, placed.band));
        style.horizontal = HorizontalAlign::Center;
        style.vertical = VerticalAlign::Center;
        request.textHeight = layouter_->lineHeight(style.face, style.emSize);
        BarcodeItem code;
        code.box = box;
        code.appearance = appearance;
        auto content = std::make_shared<BarcodeDrawing>();
        content->color = fontOf(object, placed.band).color;
        try {
            const barcode::BarcodeDrawing drawing = barcode::encodeBarcode(request);
            for (const barcode::BarRectangle& bar : drawing.bars)
                content->bars.push_back(Box{box.left + float(bar.x), box.top + float(bar.y), float(bar.width),
                                            float(bar.height)});
            if (drawing.text && !drawing.text->text.empty()) {
                const barcode::BarcodeText& caption = *drawing.text;
                content->textBox = Box{box.left + float(caption.x), box.top + float(caption.y),
                                       float(caption.width), float(caption.height)};
                // At 90 or 270 degrees the caption is laid out with its width and height swapped.
                const bool turned = caption.rotation == 90 || caption.rotation == 270;
                content->humanText =
                    layouter_->layout(caption.text, style, turned ? caption.height : caption.width,
                                      turned ? caption.width : caption.height);
            }
        } catch (const Error&) {
            return true; // data the symbology cannot take: the frame, as it prints
        }
        code.drawing = std::move(content);
        item = std::move(code);
        return true;
    }
    // No item: the caller draws these itself.
    case ObjectKind::Subreport:
    case ObjectKind::Other:
        return false;
    case ObjectKind::RichText: {
        // Its paragraphs as they print, expressions raw, over its frame and fill.
        item = FrameFillItem{box, appearance};
        const std::optional<std::string> rtf = readRichText(object);
        if (!rtf)
            return true;
        const TextObjectOptions options = readTextObjectOptions(object);
        // y starts at the top gap and moves down as placeRichParagraph places each paragraph. The
        // loop stops at the first paragraph that call refuses.
        float y = box.top + float(options.gapY);
        std::vector<text::FaceRange> faces;
        for (const text::RichParagraph& paragraph : text::readRichText(*rtf)) {
            const RichParagraphStyle style =
                richParagraphStyle(paragraph, textStyleOf(*fonts_, object, options, paragraph.font));
            faces.clear();
            for (const text::RichParagraph::Span& span : paragraph.spans) {
                const Font font = spanFont(paragraph, span);
                const text::FaceId face = fonts_->resolve(font.name, font.style, font.charset);
                // Only spans whose face differs from the paragraph's own face are passed as
                // ranges.
                if (face != style.style.face)
                    faces.push_back({span.begin, span.end, face});
            }
            // The paragraphs go into `over`, so they are painted after the frame and fill item.
            if (!placeRichParagraph(paragraph.text, faces, style, box, true, kNoIndex, y, *layouter_, over))
                break;
        }
        return true;
    }
    // These are drawn as frame and fill only.
    case ObjectKind::Chart:
    case ObjectKind::CrossTab:
    case ObjectKind::Ole:
        item = FrameFillItem{box, appearance};
        return true;
    }
    return false;
}

// The items are moved into page_, not copied, and `used` records the order. After painting, the
// same walk moves each item and its paragraphs back into its entry.
void CanvasItems::paint(QPainter& painter, const std::vector<Placed>& objects, const QRectF& area) {
    page_.items.clear();
    std::vector<Entry*> used;
    for (const Placed& placed : objects) {
        // itemFor also rebuilds the item if the object changed since the last paint.
        if (itemFor(placed) == nullptr)
            continue;
        Entry& entry = entries_[placed.object];
        page_.items.push_back(std::move(entry.item));
        for (PageItem& over : entry.over)
            page_.items.push_back(std::move(over));
        used.push_back(&entry);
    }
    painter_->paint(page_, painter, area);
    size_t at = 0;
    for (Entry* entry : used) {
        entry->item = std::move(page_.items[at++]);
        for (PageItem& over : entry->over)
            over = std::move(page_.items[at++]);
    }
    page_.items.clear();
    // Objects deleted or replaced by an undo leave entries behind; drop them now and then.
    if (entries_.size() > 4 * objects.size() + 64) {
        std::unordered_map<const Component*, Entry> kept;
        for (const Placed& placed : objects)
            if (auto found = entries_.find(placed.object); found != entries_.end())
                kept.emplace(placed.object, std::move(found->second));
        entries_ = std::move(kept);
    }
}

} // namespace velkaro::report::designer
