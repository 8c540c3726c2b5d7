/*
 * Works out where a dragged or resized rectangle comes to rest, handling x and y independently. On
 * each axis the mouse offset is first rounded to the grid. The nearest lock of the rectangle's
 * edges or centre onto another object's edges or centre (and, for y, onto band lines) then
 * overrides that rounding. A lock keeps the raw offset plus the exact correction, so the locked
 * edge lands on the target, and it records a guide at the target. snapMove and snapResize differ
 * only in which edges take part.
 */
#include "report/designer/Snap.h"

#include <cmath>

namespace velkaro::report::designer {

namespace {

// Rounds the offset, not the position: with step 10, an offset of 27 becomes round(2.7) × 10 = 30.
// A zero or negative step leaves the offset as it is.
double toGrid(double value, double gridStep) {
    return gridStep > 0 ? std::round(value / gridStep) * gridStep : value;
}

// The nearest lock of any of `edges` onto any of the targets' edges within the threshold: the
// correction to add and where the guide goes.
struct Lock {
    // correction is what to add to the unsnapped offset so that the edge reaches the target;
    // position is the target coordinate where the guide is drawn.
    double correction = 0;
    double position = 0;
};

std::optional<Lock> nearestLock(const std::vector<double>& edges, const std::vector<double>& centres,
                                const std::vector<QRectF>& others, const std::vector<double>& lines,
                                bool horizontal, double threshold) {
    std::optional<Lock> best;
    auto consider = [&](double from, double to) {
        const double correction = to - from;
        // An equal distance does not replace an earlier lock, so ties keep the first one found. A
        // distance exactly at the threshold still locks.
        if (std::abs(correction) <= threshold && (!best || std::abs(correction) < std::abs(best->correction)))
            best = Lock{correction, to};
    };
    for (const QRectF& other : others) {
        const double first = horizontal ? other.left() : other.top();
        const double second = horizontal ? other.right() : other.bottom();
        const double centre = (first + second) / 2;
        for (const double edge : edges) {
            // Each edge is tried against both target edges, so a left edge can line up with a left
            // edge or sit against a right edge.
            consider(edge, first);
            consider(edge, second);
        }
        for (const double middle : centres)
            consider(middle, centre);
    }
    // Band lines are y values, so they are tried only in the vertical pass.
    if (!horizontal)
        for (const double line : lines)
            for (const double edge : edges)
                consider(edge, line);
    return best;
}

Snapped snap(const QRectF& moving, QPointF delta, const std::vector<QRectF>& others,
             const std::vector<double>& lines, double gridStep, double threshold, bool resize) {
    Snapped result;
    // raw is where the rectangle would be without snapping; a resize moves only the right and
    // bottom edges.
    const QRectF raw = resize ? moving.adjusted(0, 0, delta.x(), delta.y()) : moving.translated(delta);
    for (const bool horizontal : {true, false}) {
        std::vector<double> edges;
        std::vector<double> centres;
        if (resize) {
            // A resize locks only its trailing edge and never its centre.
            edges = {horizontal ? raw.right() : raw.bottom()};
        } else {
            edges = {horizontal ? raw.left() : raw.top(), horizontal ? raw.right() : raw.bottom()};
            centres = {horizontal ? raw.center().x() : raw.center().y()};
        }
        const double wanted = horizontal ? delta.x() : delta.y();
        // An object that started off the grid stays off it: left 13 with offset 27 and step 10
        // ends at 43.
        double chosen = toGrid(wanted, gridStep);
        if (const std::optional<Lock> lock =
                nearestLock(edges, centres, others, lines, horizontal, threshold)) {
            // Example: raw left 103, another object's right at 100, threshold 5 gives correction
            // −3, so an offset of 27 becomes 24 and the grid rounding is dropped on this axis.
            chosen = wanted + lock->correction;
            // The x pass draws a vertical guide at an x position; the y pass draws a horizontal
            // guide at a y position.
            result.guides.push_back(
                {horizontal ? SnapGuide::Direction::Vertical : SnapGuide::Direction::Horizontal,
                 lock->position});
        }
        if (horizontal)
            result.delta.setX(chosen);
        else
            result.delta.setY(chosen);
    }
    return result;
}

} // namespace

Snapped snapMove(const QRectF& moving, QPointF delta, const std::vector<QRectF>& others, double gridStep,
                 double threshold, const std::vector<double>& lines) {
    return snap(moving, delta, others, lines, gridStep, threshold, false);
}

Snapped snapResize(const QRectF& moving, QPointF delta, const std::vector<QRectF>& others, double gridStep,
                   double threshold, const std::vector<double>& lines) {
    return snap(moving, delta, others, lines, gridStep, threshold, true);
}

} // namespace velkaro::report::designer
