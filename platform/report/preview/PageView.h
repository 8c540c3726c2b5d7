#pragma once

#include "report/pages/PreparedPage.h"
#include "report/render/PagePainter.h"
#include "report/text/TextLayout.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>

#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace velkaro::report::preview {

// A rectangle to mark on a page (page units), such as a found text.
struct PageMark {
    int page = 0;
    Box box;
};

// The pages of a prepared report one under the other, scrolled continuously. Pages are painted on
// demand from the prepared pages at the zoom and the screen's device pixel ratio, and the last
// few stay cached as images so that scrolling back and forth does not paint them again. When the
// view has been still for a moment, the page after the last one shown is painted ahead, so that
// the next page comes up at once.
// Zoom 1 shows a page at its real size on a 96 dpi screen.
//
// In editing mode (the page editor) a click selects the topmost item under the mouse, dragging or
// the arrow keys move it (Shift: ten times as far), a double click or Enter changes a text's
// text, and Supr deletes it. Edits change the prepared pages in place; pageEdited tells.
class PageView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    // The report must outlive the view or be replaced before it goes; nullptr shows nothing.
    void setReport(PreparedReport* report);

    [[nodiscard]] int pageCount() const;
    // The page at the top of the view, 0-based.
    [[nodiscard]] int currentPage() const;
    void goToPage(int page, double top = 0);

    [[nodiscard]] double zoom() const { return zoom_; }
    void setZoom(double zoom);
    [[nodiscard]] double zoomForPageWidth() const;
    [[nodiscard]] double zoomForWholePage() const;

    void setMarks(std::vector<PageMark> marks, int current);

    // The item an edit applies to.
    struct ItemRef {
        int page = -1;
        size_t item = 0;
        [[nodiscard]] bool valid() const { return page >= 0; }
    };
    [[nodiscard]] bool editing() const { return editing_; }
    void setEditing(bool editing);
    [[nodiscard]] ItemRef selection() const { return selection_; }
    // Asks for the selected text item's new text (a dialog); false when there is none or the user
    // cancelled.
    bool editSelectedText();
    bool deleteSelected();
    // Takes back the last edit (Ctrl+Z while editing); false when there is none.
    bool undoEdit();
    [[nodiscard]] bool canUndo() const { return !undo_.empty(); }
    // Where a point of a page shows in the viewport.
    [[nodiscard]] QPoint viewportPoint(int page, Point onPage) const;
    // Pages painted since the view was made (for the benchmark).
    [[nodiscard]] int pagesPainted() const { return pagesPainted_; }
    [[nodiscard]] bool isCached(int page) const;

signals:
    void currentPageChanged(int page);
    void pageEdited(int page);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void layOut();
    [[nodiscard]] QRect pageRect(int page) const; // in content coordinates
    const QImage& pageImage(int page);
    void reportPageChange();
    void paintAhead();
    // The page under a viewport point and the point in page units; page -1 between pages.
    [[nodiscard]] std::pair<int, Point> pageAt(QPoint viewportPoint) const;
    void select(ItemRef item);
    void moveSelected(float dx, float dy);
    void edited(int page);
    // Keeps the page as it is, before an edit changes it.
    void rememberPage(int page);

    PreparedReport* report_ = nullptr;
    std::unique_ptr<render::PagePainter> painter_;
    double zoom_ = 1.0;
    std::vector<int> tops_; // content y of each page at the zoom
    int contentWidth_ = 0, contentHeight_ = 0;
    std::list<std::pair<int, QImage>> cache_; // most recent first
    std::vector<PageMark> marks_;
    int currentMark_ = -1;
    int lastReportedPage_ = -1;
    int pagesPainted_ = 0;
    QTimer paintAhead_;
    bool editing_ = false;
    ItemRef selection_;
    bool dragging_ = false, dragMoved_ = false;
    Point dragFrom_;
    std::unique_ptr<text::TextLayouter> layouter_; // for texts edited, made on the first
    struct PageBefore {
        int page;
        std::vector<PageItem> items;
    };
    std::vector<PageBefore> undo_; // oldest first, bounded
};

} // namespace velkaro::report::preview
