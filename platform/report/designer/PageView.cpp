/*
 * Paints one page of the template, either a report page or a dialog page, and turns mouse and key
 * input into edits of its objects. Geometry is kept in template units: rectOf places an object
 * relative to the page margins, plus its band's position when it sits in a band, and toWidget
 * scales by zoom_ and shifts by kPageOffset. Painting runs from background to grid, margins,
 * bands, objects, band captions, selection boxes, snap guides, the rubber band and the rulers. A
 * press picks the drag mode, moves snap against the rectangles that startSnapping collected, the
 * first real movement records one undo step, and the release either settles objects into bands and
 * reports the change or cancels the edit.
 */
#include "report/designer/PageView.h"

#include "report/designer/BandDrop.h"
#include "report/designer/CanvasItems.h"
#include "report/designer/ControlPainting.h"
#include "report/designer/Snap.h"

#include "report/model/Layout.h"
#include "report/model/ObjectOptions.h"
#include "report/render/Colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velkaro::report::designer {

namespace {

// Size in pixels of the drawn resize handle; the clickable area is twice as large.
constexpr int kHandleSize = 6;
// Pixels of Manhattan distance before a press becomes a drag, so a plain click records no undo
// step.
constexpr int kDragThreshold = 2;
// Snap distance in screen pixels. It is divided by zoom_ before use, so snapping feels the same at
// every zoom.
constexpr double kSnapPixels = 5;
// Window colour of a dialog page that has no Color attribute.
constexpr int32_t kButtonFace = int32_t(0xFF00000F);                     // clBtnFace
// A quarter of 10 mm, about 9.45 units; it also sets the plain arrow-key step.
constexpr double kGridStep = 10.0 * PageView::kUnitsPerMillimetre / 4.0; // 2.5 mm

bool isReportPage(const Component& page) {
    return componentKind(page.className()) == ComponentKind::ReportPage;
}

// Keeps two decimals, as the templates write them, so that moves do not pile up noise.
double rounded(double value) {
    return std::round(value * 100.0) / 100.0;
}

// Whether an item draws all four sides of a frame (a line counts as drawn).
bool wholeFrame(const PageItem& item, const PreparedReport& tables) {
    // Reads the appearance index from whichever alternative has one; alternatives without that
    // member give kNoIndex.
    const uint32_t appearance = std::visit(
        [](const auto& one) -> uint32_t {
            if constexpr (requires { one.appearance; })
                return one.appearance;
            else
                return kNoIndex;
        },
        item);
    if (std::holds_alternative<LineItem>(item))
        return true;
    // A frame counts as whole only when the index lies inside the appearances table and all four
    // side bits (0xF) are set.
    return appearance < tables.appearances.size() && tables.appearances[appearance].frame.sides == 0xF;
}

} // namespace

PageView::PageView(DesignerDocument& document, Component& page, QWidget* parent)
    : QWidget(parent), document_(document), page_(&page) {
    setFocusPolicy(Qt::StrongFocus);
    // With mouse tracking off, mouseMoveEvent arrives only while a button is held.
    setMouseTracking(false);
    updateSize();
}

PageView::~PageView() = default;

// Replaces the page without touching the selection or any drag in progress.
void PageView::setPage(Component& page) {
    page_ = &page;
    updateSize();
    update();
}

void PageView::setZoom(double zoom) {
    // Clamped to 0.25–4.0: a zoom of 5 becomes 4.
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    updateSize();
    update();
}

// A report page takes its paper size from the page setup in millimetres. A dialog page takes its
// own width and height, each at least 100 units.
QRectF PageView::paperRect() const {
    if (isReportPage(*page_)) {
        const PageSetup setup = readPageSetup(*page_);
        return {0, 0, setup.paperWidth * kUnitsPerMillimetre, setup.paperHeight * kUnitsPerMillimetre};
    }
    return {0, 0, std::max(page_->width(), 100.0), std::max(page_->height(), 100.0)};
}

QPointF PageView::contentOrigin() const {
    // A dialog page has no margins, so its content starts at the paper's corner.
    if (!isReportPage(*page_))
        return {0, 0};
    const PageSetup setup = readPageSetup(*page_);
    return {setup.leftMargin * kUnitsPerMillimetre, setup.topMargin * kUnitsPerMillimetre};
}

QRectF PageView::rectOf(const Component& component) const {
    QPointF origin = contentOrigin();
    const Component* parent = component.parent();
    // Only one level is added: an object in a band is offset by that band's left and top, and
    // anything else is placed relative to the content origin alone.
    if (parent != nullptr && bandKind(parent->className()))
        origin += QPointF(parent->left(), parent->top());
    return {origin.x() + component.left(), origin.y() + component.top(), component.width(),
            component.height()};
}

QPointF PageView::toWidget(QPointF units) const {
    // At zoom 2, units (10, 5) land at (kPageOffset + 20, kPageOffset + 10).
    return {kPageOffset + units.x() * zoom_, kPageOffset + units.y() * zoom_};
}

QRect PageView::widgetRectOf(const Component& component) const {
    const QRectF units = rectOf(component);
    // toAlignedRect rounds outward to whole pixels, so a box never shrinks.
    return QRectF(toWidget(units.topLeft()), toWidget(units.bottomRight())).toAlignedRect();
}

void PageView::updateSize() {
    const QRectF paper = paperRect();
    // The widget's size covers the paper at the current zoom, plus the offset and 20 pixels of
    // slack, so a scroll area around it can follow.
    setMinimumSize(int(kPageOffset + paper.width() * zoom_ + 20),
                   int(kPageOffset + paper.height() * zoom_ + 20));
    resize(minimumSize());
}

std::vector<Component*> PageView::allObjects() {
    // The page's own objects come first, then each band's objects in band order. objectAt walks
    // this list backwards so that later entries win, and the same order goes to painting.
    std::vector<Component*> objects = DesignerDocument::objectsOf(*page_);
    for (Component* band : DesignerDocument::bandsOf(*page_)) {
        const std::vector<Component*> inBand = DesignerDocument::objectsOf(*band);
        objects.insert(objects.end(), inBand.begin(), inBand.end());
    }
    return objects;
}

Component* PageView::objectAt(QPoint point) {
    const std::vector<Component*> objects = allObjects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (widgetRectOf(**it).adjusted(-2, -2, 2, 2).contains(point))
            return *it;
    return nullptr;
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xd8, 0xd8, 0xd8));
    const QRectF paper = paperRect();
    const QRectF paperPixels(toWidget(paper.topLeft()), toWidget(paper.bottomRight()));
    // A dialog page shows its window colour (by default the button face), a report page white paper.
    painter.fillRect(paperPixels, componentKind(page_->className()) == ComponentKind::DialogPage
                                      ? render::toQColor(page_->color("Color", kButtonFace))
                                      : QColor(Qt::white));
    paintGrid(painter, paper);
    if (isReportPage(*page_)) {
        const PageSetup setup = readPageSetup(*page_);
        const QRectF margins(
            toWidget({setup.leftMargin * kUnitsPerMillimetre, setup.topMargin * kUnitsPerMillimetre}),
            toWidget({paper.width() - setup.rightMargin * kUnitsPerMillimetre,
                      paper.height() - setup.bottomMargin * kUnitsPerMillimetre}));
        painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DashLine));
        painter.drawRect(margins);
    }
    const std::vector<Component*> bands = DesignerDocument::bandsOf(*page_);
    for (const Component* band : bands)
        paintBand(painter, *band);
    const std::vector<Component*> objects = allObjects();
    paintObjects(painter, objects, event->rect());
    // Band names last, so that the objects filling a band do not hide them.
    for (const Component* band : bands)
        paintBandCaption(painter, *band, bands);
    for (const Component* selected : document_.selection()) {
        // Selected objects that are not among this page's objects are skipped.
        if (std::find(objects.begin(), objects.end(), selected) == objects.end())
            continue; // on another page
        const QRect box = widgetRectOf(*selected);
        painter.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        // The filled handle is centred on the box's bottom-right corner.
        painter.fillRect(QRect(box.bottomRight() - QPoint(kHandleSize / 2, kHandleSize / 2),
                               QSize(kHandleSize, kHandleSize)),
                         QColor(0x20, 0x60, 0xd0));
    }
    painter.setPen(QPen(QColor(0xe0, 0x20, 0x90), 1, Qt::DashLine));
    for (const SnapGuide& guide : guides_) {
        if (guide.direction == SnapGuide::Direction::Vertical)
            painter.drawLine(toWidget({guide.position, 0}), toWidget({guide.position, paper.height()}));
        else
            painter.drawLine(toWidget({0, guide.position}), toWidget({paper.width(), guide.position}));
    }
    // The rubber band is drawn in widget pixels between the press point and the current point.
    if (drag_ == Drag::Rubber) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(dragStart_, dragNow_).normalized());
    }
    paintRulers(painter);
}

void PageView::paintGrid(QPainter& painter, const QRectF& paper) {
    // No grid below zoom 0.5. The lines start one step in, so none is drawn on the paper's edge.
    if (zoom_ < 0.5)
        return;
    painter.setPen(QColor(0xee, 0xee, 0xf4));
    for (double x = kGridStep; x < paper.width(); x += kGridStep)
        painter.drawLine(toWidget({x, 0}), toWidget({x, paper.height()}));
    for (double y = kGridStep; y < paper.height(); y += kGridStep)
        painter.drawLine(toWidget({0, y}), toWidget({paper.width(), y}));
}

void PageView::paintRulers(QPainter& painter) {
    const QRectF paper = paperRect();
    painter.fillRect(QRect(0, 0, width(), kRulerSize), QColor(0xf4, 0xf4, 0xf4));
    painter.fillRect(QRect(0, 0, kRulerSize, height()), QColor(0xf4, 0xf4, 0xf4));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    // Ticks are 10 pixels long each centimetre, 6 each 5 mm and 3 on other millimetres, and below
    // zoom 0.75 only the 5 mm ticks are drawn. Labels give whole centimetres from 1 on, and the
    // rulers paint over the widget's top and left strips.
    for (int mm = 0; mm * kUnitsPerMillimetre <= paper.width(); ++mm) {
        const double x = toWidget({mm * kUnitsPerMillimetre, 0}).x();
        const int length = mm % 10 == 0 ? 10 : (mm % 5 == 0 ? 6 : 3);
        if (zoom_ >= 0.75 || mm % 5 == 0)
            painter.drawLine(QPointF(x, kRulerSize), QPointF(x, kRulerSize - length));
        if (mm % 10 == 0 && mm > 0)
            painter.drawText(QPointF(x + 2, 9), QString::number(mm / 10));
    }
    for (int mm = 0; mm * kUnitsPerMillimetre <= paper.height(); ++mm) {
        const double y = toWidget({0, mm * kUnitsPerMillimetre}).y();
        const int length = mm % 10 == 0 ? 10 : (mm % 5 == 0 ? 6 : 3);
        if (zoom_ >= 0.75 || mm % 5 == 0)
            painter.drawLine(QPointF(kRulerSize, y), QPointF(kRulerSize - length, y));
        if (mm % 10 == 0 && mm > 0)
            painter.drawText(QPointF(1, y + 10), QString::number(mm / 10));
    }
}

void PageView::paintBand(QPainter& painter, const Component& band) {
    const QRect strip = widgetRectOf(band);
    painter.fillRect(strip, QColor(0xf2, 0xf6, 0xfc));
    painter.setPen(QColor(0xa0, 0xb4, 0xd0));
    painter.drawRect(strip);
}

void PageView::paintBandCaption(QPainter& painter, const Component& band,
                                const std::vector<Component*>& bands) {
    const QRect strip = widgetRectOf(band);
    QString caption = QString::fromStdString(std::string(band.name()));
    const std::optional<BandKind> kind = bandKind(band.className());
    // A data band bound to a dataset shows "Name: dataset".
    if (kind && isDataBand(*kind) && !band.datasetName().empty())
        caption += QStringLiteral(": ") + QString::fromStdString(std::string(band.datasetName()));
    QFont font = painter.font();
    font.setPixelSize(std::max(8, int(9 * zoom_)));
    painter.setFont(font);
    const QRect label = painter.fontMetrics().boundingRect(caption).adjusted(-2, 0, 2, 0);
    // Above the strip, in the room designers leave between bands, so that it hides no object;
    // inside the strip's corner where there is no such room.
    QRect placed(strip.topLeft() + QPoint(1, -label.height()), label.size());
    // The space above is used only when it stays below kPageOffset and overlaps no other band's
    // rectangle; otherwise the caption goes inside the strip's top-left corner.
    const bool roomAbove =
        placed.top() >= kPageOffset && std::none_of(bands.begin(), bands.end(), [&](const Component* other) {
            return other != &band && widgetRectOf(*other).intersects(placed);
        });
    if (!roomAbove)
        placed.moveTopLeft(strip.topLeft() + QPoint(1, 1));
    painter.fillRect(placed, QColor(0xdc, 0xe6, 0xf4, 0xd0));
    painter.setPen(QColor(0x50, 0x68, 0x90));
    painter.drawText(placed, Qt::AlignCenter, caption);
}

void PageView::paintObjects(QPainter& painter, const std::vector<Component*>& objects, const QRect& area) {
    if (!canvas_)
        canvas_ = std::make_unique<CanvasItems>();
    std::vector<CanvasItems::Placed> placed;
    placed.reserve(objects.size());
    for (const Component* object : objects) {
        const Component* parent = object->parent();
        const bool inBand = parent != nullptr && bandKind(parent->className());
        placed.push_back({object, inBand ? parent : nullptr, rectOf(*object).topLeft()});
    }
    // The repaint area is turned back into units by undoing the translate and scale set below, so
    // the canvas can skip objects outside it.
    const QRectF areaUnits(QPointF((area.left() - kPageOffset) / zoom_, (area.top() - kPageOffset) / zoom_),
                           QSizeF(area.width() / zoom_, area.height() / zoom_));
    painter.save();
    painter.translate(kPageOffset, kPageOffset);
    painter.scale(zoom_, zoom_);
    canvas_->paint(painter, placed, areaUnits);
    painter.restore();
    for (const CanvasItems::Placed& one : placed) {
        const QRect box = widgetRectOf(*one.object);
        // Outlines are drawn only for objects whose box meets the repaint area. An object the
        // canvas made no item for gets a placeholder instead.
        if (!box.intersects(area))
            continue;
        const PageItem* item = canvas_->itemFor(one);
        if (item == nullptr) {
            paintPlaceholder(painter, box, *one.object, zoom_);
        } else if (!wholeFrame(*item, canvas_->tables())) {
            // Objects without a whole frame still show where they are, as in any designer.
            painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
}

void PageView::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const QPoint point = event->position().toPoint();
    lastClick_ = point;
    // While an insert is pending, the click places it and starts no drag.
    if (pendingInsert_ != nullptr) {
        placePendingInsert(point);
        return;
    }
    dragStart_ = dragNow_ = point;
    dragRecorded_ = false;
    dragOriginals_.clear();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The first selected object whose enlarged handle area contains the point starts a resize,
    // unless Shift is held. The originals of every selected object are stored, so all of them
    // resize by the same delta.
    for (Component* selected : document_.selection()) {
        const QRect box = widgetRectOf(*selected);
        if (QRect(box.bottomRight() - QPoint(kHandleSize, kHandleSize),
                  QSize(2 * kHandleSize, 2 * kHandleSize))
                .contains(point) &&
            !shift) {
            drag_ = Drag::Resize;
            for (Component* component : document_.selection())
                dragOriginals_[component] =
                    QRectF(component->left(), component->top(), component->width(), component->height());
            startSnapping(selected);
            return;
        }
    }
    Component* hit = objectAt(point);
    // A click on empty space clears the selection unless Shift is held; either way a rubber band
    // starts.
    if (hit == nullptr) {
        if (!shift)
            document_.select(nullptr);
        drag_ = Drag::Rubber;
        return;
    }
    if (shift) {
        // A Shift click toggles the hit object and starts no drag.
        document_.toggle(hit);
        drag_ = Drag::None;
        return;
    }
    // Clicking an object that is already selected keeps the whole selection, so all of it moves
    // together.
    if (!document_.isSelected(hit))
        document_.select(hit);
    drag_ = Drag::Move;
    for (Component* component : document_.selection())
        dragOriginals_[component] =
            QRectF(component->left(), component->top(), component->width(), component->height());
    startSnapping(nullptr);
}

void PageView::startSnapping(const Component* resized) {
    dragBounds_ = QRectF();
    dragOthers_.clear();
    guides_.clear();
    // Every unselected object is a snap target. For a move, the bounds are the union of all
    // selected objects; for a resize, only the resized object's rectangle.
    for (Component* object : allObjects()) {
        if (!document_.isSelected(object))
            dragOthers_.push_back(rectOf(*object));
        else if (resized == nullptr)
            dragBounds_ = dragBounds_.isNull() ? rectOf(*object) : dragBounds_.united(rectOf(*object));
    }
    if (resized != nullptr)
        dragBounds_ = rectOf(*resized);
    // Band tops and bottoms too, so that an object sits flush with a band's edge.
    bandLines_.clear();
    for (Component* band : DesignerDocument::bandsOf(*page_)) {
        bandLines_.push_back(rectOf(*band).top());
        bandLines_.push_back(rectOf(*band).bottom());
    }
}

bool PageView::settleDrop() {
    // A dialog page has no bands, so every drop on it stands.
    if (!isReportPage(*page_))
        return true;
    // In template order, so that objects moved together keep their order in the new band.
    std::vector<std::pair<Component*, Component*>> moves;
    for (Component* object : allObjects()) {
        if (!dragOriginals_.contains(object) || object->parent() == page_)
            continue;
        Component* band = bandUnderTopEdge(*page_, *object);
        // One that already started outside every band (as some templates have them) may still be
        // moved about there; it keeps its band.
        const double startEdge = object->parent()->top() + dragOriginals_.at(object).y();
        if (band == nullptr && bandHoldingLine(*page_, startEdge) != nullptr)
            return false;
        if (band != nullptr && band != object->parent())
            moves.emplace_back(object, band);
    }
    // Moves happen only after every object has been checked, so a refused drop leaves every band
    // membership unchanged.
    for (auto& [object, band] : moves)
        moveIntoBand(*object, *band);
    return true;
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    dragNow_ = event->position().toPoint();
    if (drag_ == Drag::Rubber) {
        update();
        return;
    }
    if (drag_ != Drag::Move && drag_ != Drag::Resize)
        return;
    const QPoint delta = dragNow_ - dragStart_;
    // Nothing happens until the pointer has moved 2 pixels. After the undo step is recorded the
    // threshold no longer applies, so going back to the start point keeps the step.
    if (!dragRecorded_ && delta.manhattanLength() < kDragThreshold)
        return;
    if (!dragRecorded_) {
        document_.recordUndoStep();
        dragRecorded_ = true;
    }
    // Onto other objects' edges and the grid, unless Ctrl is held for a free move.
    const bool fine = event->modifiers() & Qt::ControlModifier;
    // Pixels turned into units: 30 pixels at zoom 1.5 are 20 units.
    const QPointF wanted(delta.x() / zoom_, delta.y() / zoom_);
    Snapped snapped{wanted, {}};
    if (!fine)
        snapped =
            drag_ == Drag::Move
                ? snapMove(dragBounds_, wanted, dragOthers_, kGridStep, kSnapPixels / zoom_, bandLines_)
                : snapResize(dragBounds_, wanted, dragOthers_, kGridStep, kSnapPixels / zoom_, bandLines_);
    guides_ = std::move(snapped.guides);
    const double dx = snapped.delta.x();
    const double dy = snapped.delta.y();
    // Each object is set from its original rectangle plus the whole delta, so successive moves do
    // not add up. A resize never goes below zero.
    for (auto& [component, original] : dragOriginals_) {
        if (drag_ == Drag::Move) {
            component->setLeft(rounded(original.x() + dx));
            component->setTop(rounded(original.y() + dy));
        } else {
            component->setWidth(rounded(std::max(0.0, original.width() + dx)));
            component->setHeight(rounded(std::max(0.0, original.height() + dy)));
        }
    }
    update();
}

void PageView::mouseReleaseEvent(QMouseEvent*) {
    if (drag_ == Drag::Rubber) {
        // The rubber band only adds every object it touches to the current selection; it never
        // removes any.
        const QRect band = QRect(dragStart_, dragNow_).normalized();
        std::vector<Component*> chosen = document_.selection();
        for (Component* object : allObjects())
            if (band.intersects(widgetRectOf(*object)) && !document_.isSelected(object))
                chosen.push_back(object);
        document_.setSelection(std::move(chosen));
    } else if (dragRecorded_ && drag_ == Drag::Move && !settleDrop()) {
        dragOriginals_.clear();
        // A refused move is undone by cancelling the edit, and the stored originals are dropped.
        document_.cancelEdit();
    } else if (dragRecorded_) {
        // One change notice per drag; a press that never passed the threshold sends none.
        document_.changed();
    }
    drag_ = Drag::None;
    dragRecorded_ = false;
    guides_.clear();
    update();
}

void PageView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (event->key() == Qt::Key_Escape && pendingInsert_ != nullptr) {
        cancelInsert();
        return;
    }
    const bool fine = event->modifiers() & Qt::ControlModifier;
    // Ctrl moves by one unit and a plain key by one grid step. Shift resizes the selection instead
    // of moving it, and keys not handled here go to QWidget.
    const double step = fine ? 1.0 : kGridStep;
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    case Qt::Key_Delete:
        document_.deleteSelection();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier)
        document_.resizeSelection(dx, dy);
    else
        document_.moveSelection(dx, dy);
}

} // namespace velkaro::report::designer
