/*
 * A scrollable view that stacks the prepared report's pages vertically at a zoom factor. Each page
 * is painted into an image once, and the most recently used images are kept in a small cache.
 * layOut computes every page's top into tops_ and sets the scroll ranges. currentPage, pageRect,
 * painting and paint-ahead all search tops_, so layOut must run again whenever the report, zoom or
 * viewport size changes. The view also draws search marks and, while editing, the selected item's
 * outline, and it turns key presses into editing calls. The current page is signalled only when it
 * differs from the one last reported.
 */
#include "report/preview/PageView.h"

#include "report/preview/PageEditing.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velkaro::report::preview {

namespace {
constexpr int kGap = 10; // between pages and around them, screen pixels
// At most this many page images are kept; the least recently used one is dropped first.
constexpr size_t kCachedPages = 8;
constexpr double kMinZoom = 0.1, kMaxZoom = 8.0;
constexpr int kPaintAheadDelay = 60; // ms of stillness before the next page is painted ahead
} // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    // Single-shot, so after each stillness at most one page is painted ahead rather than one per
    // interval.
    paintAhead_.setSingleShot(true);
    paintAhead_.setInterval(kPaintAheadDelay);
    connect(&paintAhead_, &QTimer::timeout, this, &PageView::paintAhead);
}

bool PageView::isCached(int page) const {
    return std::any_of(cache_.begin(), cache_.end(),
                       [page](const auto& cached) { return cached.first == page; });
}

void PageView::paintAhead() {
    if (!report_ || tops_.empty())
        return;
    // The bottom edge of the view, in content coordinates.
    const int bottom = verticalScrollBar()->value() + viewport()->height();
    // The first page whose top lies strictly below that edge. With tops 10, 800 and 1590 and a
    // bottom of 900, next is 2.
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), bottom);
    const int next = int(after - tops_.begin()); // the first page below the view
    // The image is discarded; calling pageImage only fills the cache. Nothing happens past the
    // last page or when the page is already cached.
    if (next < pageCount() && !isCached(next))
        (void)pageImage(next);
}

void PageView::setReport(PreparedReport* report) {
    // Everything tied to the old report is dropped. Resetting lastReportedPage_ to -1 makes
    // reportPageChange below emit for the new first page.
    report_ = report;
    layouter_.reset();
    undo_.clear();
    selection_ = {};
    dragging_ = dragMoved_ = false;
    // With no report there is no painter; paintEvent returns before pageImage could use it.
    painter_ = report ? std::make_unique<render::PagePainter>(*report) : nullptr;
    cache_.clear();
    marks_.clear();
    currentMark_ = -1;
    lastReportedPage_ = -1;
    layOut();
    verticalScrollBar()->setValue(0);
    reportPageChange();
}

int PageView::pageCount() const {
    return report_ ? int(report_->pages.size()) : 0;
}

void PageView::layOut() {
    tops_.clear();
    // Each page takes its zoomed, rounded height plus a gap, after a leading gap. Two pages 297
    // high at zoom 2 get tops 10 and 614 and a content height of 1218.
    int y = kGap, width = 0;
    for (int i = 0; i < pageCount(); ++i) {
        const PreparedPage& page = report_->pages[size_t(i)];
        tops_.push_back(y);
        y += int(std::lround(page.paperHeight * zoom_)) + kGap;
        width = std::max(width, int(std::lround(page.paperWidth * zoom_)));
    }
    contentWidth_ = width + 2 * kGap;
    contentHeight_ = y;
    const QSize area = viewport()->size();
    // Each range is the content's overhang beyond the viewport, floored at 0, so content smaller
    // than the view does not scroll.
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth_ - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - area.height()));
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setSingleStep(40);
    viewport()->update();
}

QRect PageView::pageRect(int page) const {
    const PreparedPage& prepared = report_->pages[size_t(page)];
    const int width = int(std::lround(prepared.paperWidth * zoom_));
    const int height = int(std::lround(prepared.paperHeight * zoom_));
    // Centred when narrower than the view.
    const int left = std::max(kGap, (std::max(contentWidth_, viewport()->width()) - width) / 2);
    return {left, tops_[size_t(page)], width, height};
}

int PageView::currentPage() const {
    if (tops_.empty())
        return 0;
    // The page that holds the line a third of a gap below the top of the view.
    const int y = verticalScrollBar()->value() + kGap;
    // upper_bound minus one gives the last page whose top is at or above y. With the scroll at 0,
    // y equals tops_[0], so the result is page 0.
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::max(0, int(after - tops_.begin()) - 1);
}

void PageView::goToPage(int page, double top) {
    if (tops_.empty())
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    // Out-of-range pages are clamped. top is in page units and is scaled by the zoom, and the
    // minus kGap leaves the page's top edge one gap below the view's top. The scroll bar clamps
    // the result to its range.
    verticalScrollBar()->setValue(tops_[size_t(page)] - kGap + int(std::lround(top * zoom_)));
    // Called here as well because scrollContentsBy does not run when the value was already at the
    // target.
    reportPageChange();
}

void PageView::setZoom(double zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::abs(zoom - zoom_) < 1e-6)
        return;
    const int page = currentPage();
    // The position within the current page is converted to page units by dividing by the old zoom,
    // so goToPage can return to the same spot at the new scale.
    const double offset =
        tops_.empty() ? 0 : (verticalScrollBar()->value() - tops_[size_t(page)] + kGap) / zoom_;
    zoom_ = zoom;
    // Every cached image was painted at the old zoom and must be redrawn.
    cache_.clear();
    layOut();
    goToPage(page, offset);
    emit zoomChanged(zoom_);
}

double PageView::zoomForPageWidth() const {
    if (!pageCount())
        return zoom_;
    const PreparedPage& page = report_->pages[size_t(currentPage())];
    // Fits the current page's width between the two gaps, leaving room for a vertical scroll bar
    // whether or not one is shown.
    return (viewport()->width() - 2 * kGap - verticalScrollBar()->sizeHint().width()) / page.paperWidth;
}

double PageView::zoomForWholePage() const {
    if (!pageCount())
        return zoom_;
    const PreparedPage& page = report_->pages[size_t(currentPage())];
    // Taking the smaller of the width fit and the height fit keeps the whole page in view.
    return std::min(zoomForPageWidth(), (viewport()->height() - 2 * kGap) / page.paperHeight);
}

void PageView::setMarks(std::vector<PageMark> marks, int current) {
    marks_ = std::move(marks);
    currentMark_ = current;
    viewport()->update();
}

const QImage& PageView::pageImage(int page) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == page) {
            // splice moves the entry to the front without copying the image, so the back always
            // holds the least recently used page.
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    const QRect rect = pageRect(page);
    const double ratio = devicePixelRatioF();
    // The image is sized in device pixels, the page's screen size times the device pixel ratio
    // rounded up. Setting that ratio on the image makes drawImage place it at its logical size.
    QImage image(QSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        // Item coordinates are in page units; scaling by the zoom maps them onto the image's
        // logical pixels.
        painter.scale(zoom_, zoom_);
        painter_->paint(report_->pages[size_t(page)], painter);
    }
    ++pagesPainted_;
    cache_.emplace_front(page, std::move(image));
    if (cache_.size() > kCachedPages)
        cache_.pop_back();
    return cache_.front().second;
}

void PageView::paintEvent(QPaintEvent* event) {
    if (!report_)
        return;
    paintAhead_.start(); // again: only once the view has been still
    QPainter painter(viewport());
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The damaged area in content coordinates, which is what tops_ and pageRect use.
    const QRect visible = event->rect().translated(scroll);
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), visible.top());
    // Starts at the page that contains the top of the damaged area and stops at the first page
    // that begins below it.
    for (int page = std::max(0, int(first - tops_.begin()) - 1); page < pageCount(); ++page) {
        const QRect rect = pageRect(page);
        if (rect.top() > visible.bottom())
            break;
        if (!rect.intersects(visible))
            continue;
        const QRect onScreen = rect.translated(-scroll);
        painter.fillRect(onScreen.translated(3, 3), QColor(0, 0, 0, 90)); // shadow
        painter.drawImage(onScreen.topLeft(), pageImage(page));
        for (size_t i = 0; i < marks_.size(); ++i) {
            if (marks_[i].page != page)
                continue;
            const report::Box& box = marks_[i].box;
            // Mark boxes are in page units and are scaled by the zoom from the page's on-screen
            // corner; the current mark gets a stronger fill and an outline.
            const QRectF mark(onScreen.left() + box.left * zoom_, onScreen.top() + box.top * zoom_,
                              box.width * zoom_, box.height * zoom_);
            const bool current = int(i) == currentMark_;
            painter.fillRect(mark, current ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
            if (current)
                painter.setPen(QPen(QColor(230, 110, 0), 2)), painter.drawRect(mark);
        }
        if (editing_ && selection_.page == page) {
            const report::Box box = itemBounds(report_->pages[size_t(page)].items[selection_.item]);
            // The item bounds are grown by 2 pixels on each side so the dashed outline sits just
            // outside the item.
            const QRectF selected(onScreen.left() + box.left * zoom_ - 2,
                                  onScreen.top() + box.top * zoom_ - 2, box.width * zoom_ + 4,
                                  box.height * zoom_ + 4);
            painter.setPen(QPen(QColor(0, 90, 200), 1.5, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(selected);
        }
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges and the page centring both depend on the viewport size.
    layOut();
}

void PageView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // angleDelta counts 120 per wheel notch, and each notch multiplies or divides the zoom by
        // 1.1. Integer division turns smaller deltas, such as 60, into 0, so they do nothing.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            setZoom(zoom_ * std::pow(1.1, steps));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PageView::keyPressEvent(QKeyEvent* event) {
    // Checked before the selection branch so that undo also works with nothing selected.
    if (editing_ && event->matches(QKeySequence::Undo)) {
        undoEdit();
        return;
    }
    if (editing_ && selection_.valid()) {
        // Arrow keys move the selection by 1 page unit, or by 10 with Shift.
        const float step = (event->modifiers() & Qt::ShiftModifier) ? 10.0f : 1.0f;
        const auto move = [this](float dx, float dy) {
            rememberPage(selection_.page);
            moveSelected(dx, dy);
            edited(selection_.page);
        };
        switch (event->key()) {
        case Qt::Key_Delete:
            deleteSelected();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            editSelectedText();
            return;
        case Qt::Key_Left:
            return move(-step, 0);
        case Qt::Key_Right:
            return move(step, 0);
        case Qt::Key_Up:
            return move(0, -step);
        case Qt::Key_Down:
            return move(0, step);
        case Qt::Key_Escape:
            select({});
            return;
        default:
            // Keys not handled above fall through to the scrolling keys below.
            break;
        }
    }
    // Page keys move by whole pages, which the window does.
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // ignore() passes the event on to the parent widget instead of letting the scroll area use
        // it.
        event->ignore();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void PageView::scrollContentsBy(int dx, int dy) {
    // Shifts the pixels already painted and repaints only the exposed strip, then reports a new
    // current page if the scroll crossed into one.
    viewport()->scroll(dx, dy);
    reportPageChange();
}

void PageView::reportPageChange() {
    const int page = currentPage();
    // Scrolling within a page sends no signal; only a change of page does.
    if (page != lastReportedPage_) {
        lastReportedPage_ = page;
        emit currentPageChanged(page);
    }
}

} // namespace velkaro::report::preview
