/*
 * Implements the helpers behind the prepared-page items: copy-on-write placement for pictures, an
 * empty fallback for barcodes that have no drawing, the single-block BoxList, visitors over the
 * PageItem variant, lookup of names by index and TColor-to-RGB conversion. BoxList keeps a Counts
 * header followed by the boxes in one byte block, and every operation reads and writes that header
 * through memcpy.
 */
#include "report/pages/PreparedPage.h"

#include <algorithm>
#include <cstring>

namespace velkaro::report {

namespace {

// Has one overload for each PageItem alternative; if an alternative has no overload here,
// itemKindName does not compile.
struct KindName {
    const char* operator()(const TextItem&) const { return "text"; }
    const char* operator()(const LineItem&) const { return "line"; }
    const char* operator()(const ShapeItem&) const { return "shape"; }
    const char* operator()(const PictureItem&) const { return "picture"; }
    const char* operator()(const BarcodeItem&) const { return "barcode"; }
    const char* operator()(const CheckBoxItem&) const { return "checkbox"; }
    const char* operator()(const FrameFillItem&) const { return "frame"; }
};

// The classic Windows defaults of the system colours templates use (COLOR_* indices).
constexpr uint32_t kSystemColors[] = {
    0xC8C8C8, // scroll bar
    0x000000, // background
    0x99B4D1, // active caption
    0xBFCDDB, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xF4F7FC, // inactive border
    0xABABAB, // application workspace
    0x0078D7, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // grey text
    0x000000, // button text
    0x000000, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3D dark shadow
    0xE3E3E3, // 3D light
    0x000000, // info text
    0xFFFFE1, // info background
};

} // namespace

// The static empty Box keeps the returned reference valid when placement is null.
const Box& PictureItem::drawRectangle() const {
    static const Box kEmpty;
    return placement ? placement->drawRectangle : kEmpty;
}

int32_t PictureItem::transparentColor() const {
    return placement ? placement->transparentColor : colors::kNone;
}

void PictureItem::setDrawRectangle(const Box& rectangle) {
    // Copies the shared placement, or starts from the defaults, then installs a new object; copies
    // of this item keep pointing at the old one.
    PicturePlacement changed = placement ? *placement : PicturePlacement{};
    changed.drawRectangle = rectangle;
    placement = std::make_shared<const PicturePlacement>(changed);
}

void PictureItem::setTransparentColor(int32_t color) {
    PicturePlacement changed = placement ? *placement : PicturePlacement{};
    changed.transparentColor = color;
    placement = std::make_shared<const PicturePlacement>(changed);
}

const BarcodeDrawing& BarcodeItem::content() const {
    static const BarcodeDrawing kEmpty;
    return drawing ? *drawing : kEmpty;
}

BoxList::BoxList(std::initializer_list<Box> boxes) {
    reserve(boxes.size());
    for (const Box& box : boxes)
        push_back(box);
}

BoxList::BoxList(const BoxList& other) {
    *this = other;
}

BoxList& BoxList::operator=(const BoxList& other) {
    if (this == &other)
        return *this;
    // Dropping the block first makes reserve start from capacity 0, so the copy gets room for
    // exactly other.size() boxes, and an empty source leaves no allocation.
    block_.reset();
    reserve(other.size());
    for (const Box& box : other)
        push_back(box);
    return *this;
}

BoxList::Counts BoxList::counts() const {
    Counts result;
    // A null block reads as size 0 and capacity 0.
    if (block_)
        std::memcpy(&result, block_.get(), sizeof(result));
    return result;
}

Box* BoxList::boxes() const {
    return block_ ? reinterpret_cast<Box*>(block_.get() + sizeof(Counts)) : nullptr;
}

size_t BoxList::size() const {
    return counts().size;
}

// The size is carried over into the new header; only the capacity changes.
void BoxList::grow(size_t capacity) {
    Counts current = counts();
    auto block = std::make_unique<std::byte[]>(sizeof(Counts) + capacity * sizeof(Box));
    if (current.size > 0)
        std::memcpy(block.get() + sizeof(Counts), boxes(), current.size * sizeof(Box));
    current.capacity = uint32_t(capacity);
    std::memcpy(block.get(), &current, sizeof(current));
    block_ = std::move(block);
}

void BoxList::reserve(size_t count) {
    if (count > counts().capacity)
        grow(count);
}

void BoxList::push_back(const Box& box) {
    Counts current = counts();
    // Capacity doubles from a minimum of 4: 0, then 4, 8, 16.
    if (current.size == current.capacity)
        grow(std::max<size_t>(4, size_t(current.capacity) * 2));
    boxes()[current.size] = box;
    ++current.size;
    // current still holds the capacity from before grow, so the capacity is read again from the
    // new header before it is written back.
    current.capacity = counts().capacity;
    std::memcpy(block_.get(), &current, sizeof(current));
}

const char* itemKindName(const PageItem& item) {
    return std::visit(KindName{}, item);
}

bool isPrintable(const PageItem& item) {
    return std::visit([](const auto& held) { return held.printable; }, item);
}

void setPrintable(PageItem& item, bool printable) {
    std::visit([printable](auto& held) { held.printable = printable; }, item);
}

const std::string& PreparedReport::nameOf(uint32_t index) const {
    static const std::string empty;
    // Indexes out of range, kNoIndex among them, give an empty name.
    return index < names.size() ? names[index] : empty;
}

// Example: 0x00336699 has red 0x99 in its low byte and converts to 0x996633.
uint32_t toRgb(int32_t tcolor) {
    if (tcolor == colors::kNone)
        return 0xFFFFFF;
    uint32_t value = uint32_t(tcolor);
    // A negative value indexes the table by its low byte; an index past the end of the table gives
    // black.
    if (tcolor < 0) {
        const uint32_t index = value & 0xFF;
        return index < std::size(kSystemColors) ? kSystemColors[index] : 0x000000;
    }
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

} // namespace velkaro::report
