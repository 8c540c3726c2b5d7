// The page editor's side of PageView: picking, moving, retyping and deleting items of a prepared page.
#include "report/preview/PageEditing.h"
#include "report/preview/PageView.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace velkaro::report::preview {

// Leaving or entering editing mode drops the selection, and select() also clears any drag in
// progress, so a drag cannot carry over between modes.
void PageView::setEditing(bool editing) {
    editing_ = editing;
    select({});
    if (editing)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

// tops_ must be ascending. upper_bound finds the first page whose top lies below the point, so the
// page before it is the one the point can fall on. For example, with tops {10, 1130} and content y
// 500, that is page 0. std::max keeps points above the first page on page 0, and the rectangle
// test then turns margins and gaps between pages into -1. The offsets are divided by the zoom to
// get page units.
std::pair<int, Point> PageView::pageAt(QPoint viewportPoint) const {
    if (tops_.empty())
        return {-1, {}};
    const QPoint content =
        viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), content.y());
    const int page = std::max(0, int(after - tops_.begin()) - 1);
    const QRect rect = pageRect(page);
    if (!rect.contains(content))
        return {-1, {}};
    return {page, {float((content.x() - rect.left()) / zoom_), float((content.y() - rect.top()) / zoom_)}};
}

// This is the reverse of pageAt: page units are scaled by the zoom, offset by the page's content
// rectangle and shifted by the scroll position.
QPoint PageView::viewportPoint(int page, Point onPage) const {
    const QRect rect = pageRect(page);
    return {int(std::lround(rect.left() + onPage.x * zoom_)) - horizontalScrollBar()->value(),
            int(std::lround(rect.top() + onPage.y * zoom_)) - verticalScrollBar()->value()};
}

// The item index is not checked here; callers pass an index taken from itemAt or an empty ItemRef.
void PageView::select(ItemRef item) {
    selection_ = item;
    dragging_ = dragMoved_ = false;
    viewport()->update();
}

// Dropping the page's cached image makes the next paint render it again from the changed items.
void PageView::edited(int page) {
    cache_.remove_if([page](const auto& cached) { return cached.first == page; });
    viewport()->update();
    emit pageEdited(page);
}

// The page's whole item list is copied. At 100 steps the oldest is dropped, so undo reaches back
// at most 100 edits. report_ and the page index must be valid.
void PageView::rememberPage(int page) {
    constexpr size_t kMostSteps = 100;
    if (undo_.size() >= kMostSteps)
        undo_.erase(undo_.begin());
    undo_.push_back({page, report_->pages[size_t(page)].items});
}

// The step is popped before the page is checked, so a step for a page the current report no longer
// has is discarded and false is returned.
bool PageView::undoEdit() {
    if (undo_.empty() || !report_)
        return false;
    PageBefore before = std::move(undo_.back());
    undo_.pop_back();
    if (before.page < 0 || size_t(before.page) >= report_->pages.size())
        return false;
    report_->pages[size_t(before.page)].items = std::move(before.items);
    select({});
    edited(before.page);
    return true;
}

// This neither records an undo step nor emits pageEdited; the drag and key handlers that call it
// do those once per move. It only drops the cached image so the move shows.
void PageView::moveSelected(float dx, float dy) {
    if (!selection_.valid())
        return;
    moveItem(report_->pages[size_t(selection_.page)].items[selection_.item], dx, dy);
    cache_.remove_if([this](const auto& cached) { return cached.first == selection_.page; });
    viewport()->update();
}

// Without fonts, texts cannot be laid out again. itemText returns false for items that carry no
// text.
bool PageView::editSelectedText() {
    if (!selection_.valid() || !report_->fonts)
        return false;
    PageItem& item = report_->pages[size_t(selection_.page)].items[selection_.item];
    std::string text;
    if (!itemText(item, text))
        return false;
    bool accepted = false;
    const QString changed =
        QInputDialog::getMultiLineText(this, QStringLiteral("Editar texto"), QStringLiteral("Texto:"),
                                       QString::fromStdString(text), &accepted);
    if (!accepted)
        return false;
    // The page is remembered only after the dialog is accepted, so a cancelled edit leaves no undo
    // step. The layouter is built once over the report's fonts and reused for later edits.
    rememberPage(selection_.page);
    if (!layouter_)
        layouter_ = std::make_unique<text::TextLayouter>(*report_->fonts);
    setItemText(*report_, item, changed.toStdString(), *layouter_);
    edited(selection_.page);
    return true;
}

bool PageView::deleteSelected() {
    if (!selection_.valid())
        return false;
    const int page = selection_.page;
    rememberPage(page);
    auto& items = report_->pages[size_t(page)].items;
    // Erasing shifts the indices of later items, which is why the selection is cleared right
    // after.
    items.erase(items.begin() + std::ptrdiff_t(selection_.item));
    select({});
    edited(page);
    return true;
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (!editing_ || event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    setFocus();
    const auto [page, point] = pageAt(event->position().toPoint());
    std::optional<size_t> item;
    // The pick tolerance is 3 viewport pixels turned into page units; at zoom 2 that is 1.5 units.
    // A click on empty space or between pages clears the selection.
    if (page >= 0)
        item = itemAt(report_->pages[size_t(page)], point, float(3 / zoom_));
    select(item ? ItemRef{page, *item} : ItemRef{});
    dragging_ = item.has_value();
    dragFrom_ = point;
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    if (!editing_ || !dragging_ || !(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Page units of the selection's page, also when the mouse has left the page.
    const QRect rect = pageRect(selection_.page);
    const QPointF content =
        event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const Point point{float((content.x() - rect.left()) / zoom_), float((content.y() - rect.top()) / zoom_)};
    if (!dragMoved_)
        rememberPage(selection_.page); // a whole drag is one step
    moveSelected(point.x - dragFrom_.x, point.y - dragFrom_.y);
    dragFrom_ = point;
    dragMoved_ = true;
}

// pageEdited is emitted once when a drag that actually moved ends; a plain click emits nothing.
void PageView::mouseReleaseEvent(QMouseEvent* event) {
    if (!editing_ || !dragging_)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    dragging_ = false;
    if (dragMoved_)
        edited(selection_.page);
    dragMoved_ = false;
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!editing_)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // The press handler picks the item under the mouse. Clearing dragging_ keeps mouse moves from
    // shifting it while the text is asked for.
    mousePressEvent(event);
    dragging_ = false;
    editSelectedText();
}

} // namespace velkaro::report::preview
