#pragma once

#include "report/model/Component.h"
#include "report/pages/PreparedPage.h"

#include <QPointF>
#include <QRectF>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace velkaro::report::text {
class TextLayouter;
}
namespace velkaro::report::render {
class PagePainter;
}

namespace velkaro::report::designer {

// The text a text object shows in the designer: its raw text with the expressions as written, or
// "[Dataset."Field"]" for an object bound to a field.
[[nodiscard]] std::string designText(const Component& object);

// Template objects drawn as they will print, by the renderer's own paint code: each object becomes
// the prepared item the engine would make of it (raw text laid out in its font, picture, bars,
// shape, line, check mark, frame and fill), at its place on the page. Objects the renderer has no
// drawing for (dialog controls, charts...) have no item; the caller draws those itself.
//
// Items are kept per object and made again only when the object's properties or place change, so a
// drag repaints a page of hundreds of objects without laying them all out again.
class CanvasItems {
public:
    CanvasItems();
    ~CanvasItems();
    CanvasItems(const CanvasItems&) = delete;
    CanvasItems& operator=(const CanvasItems&) = delete;

    struct Placed {
        const Component* object = nullptr;
        const Component* band = nullptr; // whose font objects with ParentFont take; may be null
        QPointF position;                // the object's top-left corner on the page, page units
    };

    // The item of one object, or nullptr when it has none. Valid until the next call.
    [[nodiscard]] const PageItem* itemFor(const Placed& placed);
    // Paints the items of the objects in order, skipping those outside `area`; the painter works in
    // page units.
    void paint(QPainter& painter, const std::vector<Placed>& objects, const QRectF& area);

    [[nodiscard]] const PreparedReport& tables() const { return tables_; }

private:
    struct Entry {
        size_t signature = 0;
        bool made = false;
        bool hasItem = false;
        PageItem item;
        std::vector<PageItem> over; // drawn over the item: a rich text's paragraphs
    };
    [[nodiscard]] bool makeItem(const Placed& placed, PageItem& item, std::vector<PageItem>& over);
    [[nodiscard]] uint32_t internAppearance(const ItemAppearance& appearance);
    [[nodiscard]] uint32_t internPicture(PictureResource picture);

    std::unique_ptr<text::FontLibrary> fonts_;
    std::unique_ptr<text::TextLayouter> layouter_;
    PreparedReport tables_;
    std::unique_ptr<render::PagePainter> painter_;
    std::unordered_map<const Component*, Entry> entries_;
    PreparedPage page_;
};

} // namespace velkaro::report::designer
