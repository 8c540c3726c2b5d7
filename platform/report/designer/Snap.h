#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace velkaro::report::designer {

// Where a dragged object comes to rest. Positions and lengths are page units (1/96 inch).
//
// An edge (left, right, top, bottom) or the centre of what is dragged that comes within
// `threshold` of another object's edge or centre locks onto it, and a guide line marks the place;
// otherwise the move goes by whole grid steps (gridStep 0: as the mouse went). Edges lock onto edges
// (so objects line up or sit side by side), centres onto centres.
struct SnapGuide {
    enum class Direction { Vertical, Horizontal };
    Direction direction = Direction::Vertical;
    double position = 0; // x of a vertical guide, y of a horizontal one
    friend bool operator==(const SnapGuide&, const SnapGuide&) = default;
};

struct Snapped {
    QPointF delta;
    std::vector<SnapGuide> guides;
};

// A move of `moving` (the dragged objects' bounds at their starting place) by `delta`. Its top and
// bottom edges also lock onto the horizontal `lines` (y; the bands' tops and bottoms).
[[nodiscard]] Snapped snapMove(const QRectF& moving, QPointF delta, const std::vector<QRectF>& others,
                               double gridStep, double threshold, const std::vector<double>& lines = {});
// A resize of `moving` by `delta` (width and height change): its right and bottom edges lock.
[[nodiscard]] Snapped snapResize(const QRectF& moving, QPointF delta, const std::vector<QRectF>& others,
                                 double gridStep, double threshold, const std::vector<double>& lines = {});

} // namespace velkaro::report::designer
