/*
 * Tests snapping both as pure functions and through a live drag. snapMove and snapResize take the
 * moving rectangle, the wanted delta, the other objects' rectangles, a grid step, a distance of 5
 * and optional band lines. They return the delta to apply and the guides to draw. An edge or
 * centre within that distance of another object locks onto it and yields a guide; otherwise the
 * delta is rounded to whole grid steps. The last test checks the same rules from mouse events on a
 * PageView.
 */
#include "report/designer/Snap.h"
#include "DesignerSamples.h"
#include "report/designer/PageView.h"
#include "report/designer/ReportDesigner.h"
#include "report/model/Report.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace velkaro::report;
using namespace velkaro::report::designer;

namespace {
// Grid step used throughout; the designer tests call it a 2.5 mm step at zoom 1.
constexpr double kGrid = 9.45;
using Direction = SnapGuide::Direction;
} // namespace

TEST(Snap, EdgesAndCentresLockOntoOtherObjectsElseTheGrid) {
    // Another object at x 100..200, y 50..80.
    const std::vector<QRectF> others = {QRectF(100, 50, 100, 30)};
    struct Case {
        const char* name;
        QRectF moving;
        QPointF wanted;
        QPointF delta;
        std::vector<SnapGuide> guides;
    };
    // Worked: 22 / 9.45 is about 2.3 and 13 / 9.45 about 1.4, giving 2 and 1 grid steps; a right
    // edge of 40 + 58 = 98 locks on 100 for delta 60; a centre of 20 + 128 = 148 locks on 150; a
    // left edge of 93.5 is 6.5 from 100, beyond 5, so 93.5 / 9.45 of about 9.9 rounds to ten
    // steps.
    const std::vector<Case> cases = {
        {"far from anything: whole grid steps", QRectF(0, 300, 40, 20), {22, 13}, {2 * kGrid, kGrid}, {}},
        {"left onto left", QRectF(0, 300, 40, 20), {97, 0}, {100, 0}, {{Direction::Vertical, 100}}},
        {"left onto right, side by side",
         QRectF(0, 300, 40, 20),
         {203, 0},
         {200, 0},
         {{Direction::Vertical, 200}}},
        {"right onto left", QRectF(0, 300, 40, 20), {58, 0}, {60, 0}, {{Direction::Vertical, 100}}},
        {"centre onto centre", QRectF(0, 300, 40, 20), {128, 0}, {130, 0}, {{Direction::Vertical, 150}}},
        {"top onto bottom and left onto left at once",
         QRectF(0, 0, 40, 20),
         {102, 77},
         {100, 80},
         {{Direction::Vertical, 100}, {Direction::Horizontal, 80}}},
        {"just beyond reach: grid", QRectF(0, 300, 40, 20), {93.5, 0}, {10 * kGrid, 0}, {}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // The 5 is the distance within which an edge locks: in these cases 3 px locks and 6.5 px
        // does not.
        const Snapped snapped = snapMove(one.moving, one.wanted, others, kGrid, 5);
        EXPECT_NEAR(snapped.delta.x(), one.delta.x(), 1e-9);
        EXPECT_NEAR(snapped.delta.y(), one.delta.y(), 1e-9);
        EXPECT_EQ(snapped.guides, one.guides);
    }
    // A resize locks its right and bottom edges only.
    const Snapped grown = snapResize(QRectF(0, 300, 40, 20), {63, 0}, others, kGrid, 5);
    EXPECT_NEAR(grown.delta.x(), 60, 1e-9);
    EXPECT_EQ(grown.guides, (std::vector<SnapGuide>{{Direction::Vertical, 100}}));
    // Ctrl-like free moves pass gridStep 0: as the mouse went.
    EXPECT_NEAR(snapMove(QRectF(0, 300, 40, 20), {22, 13}, {}, 0, 5).delta.x(), 22, 1e-9);
}

TEST(Snap, TopAndBottomEdgesLockOntoBandLinesButCentresDoNot) {
    // Band edges at y 100 and 160; the object is 20 high.
    const std::vector<double> lines = {100, 160};
    struct Case {
        const char* name;
        double wanted;
        double delta;
        std::vector<SnapGuide> guides;
    };
    // Worked: a bottom edge of 137 + 20 = 157 locks on 160 for delta 140; at 91 the centre, 101,
    // sits by 100 but does not lock, and the top 91 and bottom 111 are beyond reach, so 91 / 9.45
    // of about 9.6 rounds to ten steps.
    const std::vector<Case> cases = {
        {"top onto a band's top", 103, 100, {{Direction::Horizontal, 100}}},
        {"bottom onto a band's bottom", 137, 140, {{Direction::Horizontal, 160}}},
        {"centre near a line: grid", 91, 10 * kGrid, {}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // With no other objects, only the band lines and the grid apply.
        const Snapped snapped = snapMove(QRectF(500, 0, 40, 20), {0, one.wanted}, {}, kGrid, 5, lines);
        EXPECT_NEAR(snapped.delta.y(), one.delta, 1e-9);
        EXPECT_EQ(snapped.guides, one.guides);
    }
    // A resize's bottom edge reaches a band's bottom.
    EXPECT_NEAR(snapResize(QRectF(500, 130, 40, 20), {0, 12}, {}, kGrid, 5, lines).delta.y(), 10, 1e-9);
}

TEST(Snap, AMouseDragLocksOntoAnotherObjectWithAGuideUntilReleased) {
    Report report;
    ASSERT_TRUE(report.load(samples::kSampleTemplate));
    // Default hooks are enough, since nothing here saves or closes.
    ReportDesigner designer(report, DesignerHooks{});
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    PageView& page = *designer.pageView(0);
    Component& memo1 = *report.root().findByName("Memo1"); // Left 10, Width 200
    Component& memo2 = *report.root().findByName("Memo2"); // Left 300, Width 100, same band
    const std::string original = report.save();
    const QPoint from = page.widgetRectOf(memo2).center();
    QTest::mousePress(&page, Qt::LeftButton, {}, from);
    // Memo2's left edge 3 px right of Memo1's right edge (210): locks onto it.
    QTest::mouseMove(&page, from + QPoint(-30, 40));
    // Left 300 - 87 = 213 is 3 past Memo1's right edge at 210, within reach.
    QTest::mouseMove(&page, from + QPoint(-87, 40));
    EXPECT_DOUBLE_EQ(memo2.left(), 210);
    ASSERT_FALSE(page.guides().empty());
    EXPECT_EQ(page.guides()[0].direction, Direction::Vertical);
    // The guide is in page coordinates and matches Memo1's right edge from rectOf.
    EXPECT_NEAR(page.guides()[0].position, page.rectOf(memo1).right(), 1e-9);
    QTest::mouseRelease(&page, Qt::LeftButton, {}, from + QPoint(-87, 40));
    // Releasing ends the drag and clears the guides.
    EXPECT_TRUE(page.guides().empty());
    // With Ctrl the move is free.
    const QPoint start = page.widgetRectOf(memo2).center();
    QTest::mousePress(&page, Qt::LeftButton, {}, start);
    for (const int step : {3, 4}) {
        const QPointF at = start + QPoint(step, 0);
        // QTest::mouseMove takes no modifiers, so the move events are built by hand to carry Ctrl
        // with the left button held.
        QMouseEvent move(QEvent::MouseMove, at, page.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::ControlModifier);
        QApplication::sendEvent(&page, &move);
    }
    QTest::mouseRelease(&page, Qt::LeftButton, Qt::ControlModifier, start + QPoint(4, 0));
    // A free move of 4 px gives 210 + 4 = 214, with tolerance for the pixel to unit conversion.
    EXPECT_NEAR(memo2.left(), 214, 1.01);
    // Two drags made two undo steps.
    designer.document().undo();
    designer.document().undo();
    EXPECT_EQ(report.save(), original);
}
