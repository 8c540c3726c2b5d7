#pragma once

#include "report/designer/DesignerDocument.h"
#include "report/designer/Snap.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <map>
#include <memory>

namespace velkaro::report::designer {

class CanvasItems;
struct InsertKind;

// One page of the template drawn for editing: the paper at its size with margins, rulers in cm
// and a grid, the bands as named strips, the objects as they print (CanvasItems; texts show their
// expressions as written), dialog controls as the dialog shows them. Picks and edits through the
// document: click, Shift+click and rubber band select; a drag moves the selection (the corner
// handle resizes it), locking onto other objects' and bands' edges with guide lines, else onto
// the grid. An object whose top edge is dropped in another band moves into it, staying where it
// was dropped; a drop with an object's top edge outside every band puts the selection back. Arrows
// move, Shift+arrows resize, Ctrl for fine steps and free drags; Delete removes; Ctrl+X,
// Ctrl+C and Ctrl+V cut, copy and paste. A drag is one undo step.
class PageView final : public QWidget {
    Q_OBJECT

public:
    // Template units (1/96 inch) per millimetre.
    static constexpr double kUnitsPerMillimetre = 96.0 / 25.4;
    static constexpr int kRulerSize = 22;
    static constexpr int kPageOffset = kRulerSize + 12;

    PageView(DesignerDocument& document, Component& page, QWidget* parent = nullptr);
    ~PageView() override;

    [[nodiscard]] Component& page() { return *page_; }
    // The page may be replaced by undo; the designer hands the new one over.
    void setPage(Component& page);

    [[nodiscard]] double zoom() const { return zoom_; }
    void setZoom(double zoom);

    // Page size and the origin of bands and objects, in template units.
    [[nodiscard]] QRectF paperRect() const;
    [[nodiscard]] QPointF contentOrigin() const;
    // Where a component (band or object) lies on the page, in template units.
    [[nodiscard]] QRectF rectOf(const Component& component) const;
    // The same in widget pixels.
    [[nodiscard]] QRect widgetRectOf(const Component& component) const;
    // The topmost object under a widget point, or nullptr.
    [[nodiscard]] Component* objectAt(QPoint point);
    // The band (or the dialog page) under a widget point, or nullptr.
    [[nodiscard]] Component* containerAt(QPoint point);

    // Clipboard: copy and cut the selection, paste into the selection's band, else the band last
    // clicked, else the first band (a dialog page: the page).
    void copy();
    void cut();
    void paste();

    // Inserting: a band goes in at once, under the lowest one (a data band asks which dataset);
    // an object waits for the click that places it in a band, a dialog control on a dialog page (a
    // picture asks for its file first). Escape gives up.
    void beginInsert(const InsertKind& kind);
    void cancelInsert();
    [[nodiscard]] const InsertKind* pendingInsert() const { return pendingInsert_; }

    // The guide lines shown while a drag is locked onto other objects' edges.
    [[nodiscard]] const std::vector<SnapGuide>& guides() const { return guides_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Move, Resize, Rubber };

    [[nodiscard]] QPointF toWidget(QPointF units) const;
    [[nodiscard]] std::vector<Component*> allObjects();
    void updateSize();
    void paintRulers(class QPainter& painter);
    void paintGrid(QPainter& painter, const QRectF& paper);
    void paintBand(QPainter& painter, const Component& band);
    void paintBandCaption(QPainter& painter, const Component& band, const std::vector<Component*>& bands);
    void startSnapping(const Component* resized);
    // After a move: objects whose top edge landed in another band become that band's; false when
    // one that started in a band landed outside every band, and the move is to be given up.
    [[nodiscard]] bool settleDrop();
    void placePendingInsert(QPoint point);
    [[nodiscard]] Component* pasteTarget();
    void paintObjects(QPainter& painter, const std::vector<Component*>& objects, const QRect& area);

    DesignerDocument& document_;
    Component* page_;
    double zoom_ = 1.0;
    Drag drag_ = Drag::None;
    bool dragRecorded_ = false;
    QPoint dragStart_;
    QPoint dragNow_;
    std::map<Component*, QRectF> dragOriginals_;
    std::unique_ptr<CanvasItems> canvas_; // made at the first paint
    // While dragging: the dragged objects' bounds at the start, the others' places and the bands'
    // top and bottom lines (page units), and the guide lines of the edges locked onto.
    QRectF dragBounds_;
    std::vector<QRectF> dragOthers_;
    std::vector<double> bandLines_;
    std::vector<SnapGuide> guides_;
    QPoint lastClick_{-1, -1};
    const InsertKind* pendingInsert_ = nullptr;
};

} // namespace velkaro::report::designer
