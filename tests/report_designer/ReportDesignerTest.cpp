/*
 * Drives the designer window offscreen with real mouse and key events over the sample template,
 * then checks the Report model it edits. Each test builds a DesignerRun, which loads the template,
 * connects the save, error and close-prompt hooks to vectors the test can read, and shows the
 * designer before any event is sent. All edits go through the designer's document. The tests
 * compare report.save() text before and after undo to show how many undo steps a gesture made.
 * Mouse points come from the page view's widget rectangles, and positions are in report units
 * where one grid step is 9.45.
 */
#include "report/designer/ReportDesigner.h"
#include "DesignerSamples.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PageView.h"
#include "report/model/Report.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velkaro::report;
using namespace velkaro::report::designer;

namespace {

// A designer on the sample template, shown offscreen, with hooks that record what they got.
struct DesignerRun {
    // Declared before designer, so it is destroyed after the designer that edits it.
    Report report;
    // Serialised text of each report handed to the save hook, recorded before the hook's result is
    // decided.
    std::vector<std::string> uploads;
    std::vector<QString> errors;
    std::vector<QString> questions;
    // What the save hook returns; a test may swap in a function that throws to stand for a failed
    // transport.
    std::function<bool()> saveResult = [] { return true; };
    // Button the close prompt answers with; it is read when the prompt runs, so a test may set it
    // after construction.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::unique_ptr<ReportDesigner> designer;

    DesignerRun() {
        EXPECT_TRUE(report.load(samples::kSampleTemplate));
        report.setFileName("factura");
        DesignerHooks hooks;
        // Records saved.save() before calling saveResult, so a save that returns false or throws
        // still leaves one upload behind.
        hooks.saveReport = [this](Report& saved, bool) {
            uploads.push_back(saved.save());
            return saveResult();
        };
        hooks.reportError = [this](const QString& text) { errors.push_back(text); };
        // Each close prompt is recorded, which lets tests count how often the designer asked.
        hooks.askToSave = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return answer;
        };
        // The hooks capture this, so a DesignerRun must stay where it was built while the designer
        // lives.
        designer = std::make_unique<ReportDesigner>(report, hooks);
        designer->show();
        // Waiting for the exposed window ensures the page view is laid out before clicks are aimed
        // at it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    }
    PageView& page() { return *designer->pageView(0); }
    // Centre of the named component in page-view widget pixels; the name must exist, since
    // findByName's result is dereferenced.
    QPoint centreOf(const char* name) {
        return page().widgetRectOf(*report.root().findByName(name)).center();
    }
    Component& object(const char* name) { return *report.root().findByName(name); }
};

} // namespace

TEST(ReportDesigner, ShowsOneTabPerPageAndTheScript) {
    DesignerRun run;
    QTabWidget* tabs = run.designer->tabs();
    // The two pages from the template come first, then the script tab.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Page1");
    EXPECT_EQ(tabs->tabText(1), "DialogPage1");
    EXPECT_EQ(tabs->tabText(2), "Código");
    // The editor shows line breaks as \n; the save test shows they are written back as \r\n.
    EXPECT_EQ(run.designer->scriptEditor()->toPlainText(), "begin\nend.");
    // A4 at zoom 1: 210 mm wide in 1/96 inch.
    EXPECT_NEAR(run.page().paperRect().width(), 793.7, 0.1);
    // An unedited document leaves the save action disabled.
    EXPECT_FALSE(run.designer->saveAction()->isEnabled());
}

TEST(ReportDesigner, ClickShiftClickAndRubberBandSelect) {
    DesignerRun run;
    QTest::mouseClick(&run.page(), Qt::LeftButton, {}, run.centreOf("Memo1"));
    ASSERT_EQ(run.designer->document().selection().size(), 1u);
    EXPECT_EQ(run.designer->document().selection()[0], &run.object("Memo1"));
    QTest::mouseClick(&run.page(), Qt::LeftButton, Qt::ShiftModifier, run.centreOf("Memo3"));
    EXPECT_EQ(run.designer->document().selection().size(), 2u);
    // A shift-click on an object that is already selected takes it out, leaving only Memo3.
    QTest::mouseClick(&run.page(), Qt::LeftButton, Qt::ShiftModifier, run.centreOf("Memo1"));
    ASSERT_EQ(run.designer->document().selection().size(), 1u);
    EXPECT_EQ(run.designer->document().selection()[0], &run.object("Memo3"));

    // A band dragged over empty paper from above Memo1 to below Memo2 takes both.
    const QRect first = run.page().widgetRectOf(run.object("Memo1"));
    const QRect second = run.page().widgetRectOf(run.object("Memo2"));
    // Starting 4 px left of and 3 px above Memo1 puts the press on empty paper, so it begins a
    // band rather than a drag.
    const QPoint start(first.left() - 4, first.top() - 3);
    QTest::mousePress(&run.page(), Qt::LeftButton, {}, start);
    QTest::mouseMove(&run.page(), QPoint(second.right() + 4, second.bottom() + 3));
    QTest::mouseRelease(&run.page(), Qt::LeftButton, {}, QPoint(second.right() + 4, second.bottom() + 3));
    EXPECT_EQ(run.designer->document().selection().size(), 2u);
}

TEST(ReportDesigner, KeysMoveAndResizeAndEveryStepUndoes) {
    DesignerRun run;
    QTest::mouseClick(&run.page(), Qt::LeftButton, {}, run.centreOf("Memo1"));
    const std::string original = run.report.save();
    // A plain arrow moves by one grid step, so Left 10 becomes 10 + 9.45.
    QTest::keyClick(&run.page(), Qt::Key_Right);
    EXPECT_NEAR(run.object("Memo1").left(), 10 + 9.45, 0.01);
    // With Ctrl the move is one unit, so Top 5 becomes 6.
    QTest::keyClick(&run.page(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(run.object("Memo1").top(), 6);
    // Shift with Ctrl resizes by one unit, so Width 200 becomes 201.
    QTest::keyClick(&run.page(), Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(run.object("Memo1").width(), 201);
    EXPECT_TRUE(run.designer->saveAction()->isEnabled());
    // Ctrl+Z goes to the designer window, and three presses undo the three keyed edits one by one
    // back to the original text.
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(run.designer.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(run.report.save(), original);
    // Memo1 is still selected after the undos, so Delete removes it.
    QTest::keyClick(&run.page(), Qt::Key_Delete);
    EXPECT_EQ(run.report.root().findByName("Memo1"), nullptr);
}

TEST(ReportDesigner, AMouseDragMovesOnTheGridAsOneUndoStep) {
    DesignerRun run;
    const std::string original = run.report.save();
    const QPoint from = run.centreOf("Memo2");
    QTest::mousePress(&run.page(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&run.page(), from + QPoint(20, 3));
    QTest::mouseMove(&run.page(), from + QPoint(40, 10));
    // One press, two moves and a release form a single gesture; the single undo below proves it
    // was one step.
    QTest::mouseRelease(&run.page(), Qt::LeftButton, {}, from + QPoint(40, 10));
    // 40 px at zoom 1 is four 2.5 mm steps, 10 px one.
    EXPECT_NEAR(run.object("Memo2").left(), 300 + 4 * 9.45, 0.02);
    EXPECT_NEAR(run.object("Memo2").top(), 5 + 9.45, 0.02);
    run.designer->document().undo();
    EXPECT_EQ(run.report.save(), original);
}

TEST(ReportDesigner, TheInspectorEditsAnAttribute) {
    DesignerRun run;
    QTest::mouseClick(&run.page(), Qt::LeftButton, {}, run.centreOf("Memo2"));
    // Lets the inspector catch up with the new selection before it is queried.
    QApplication::processEvents();
    ObjectInspector* inspector = run.designer->inspector();
    ASSERT_EQ(inspector->shownComponent(), &run.object("Memo2"));
    const int row = inspector->rowOf("Text");
    ASSERT_GE(row, 0);
    // Writing column 1 of the Text row edits the component through the inspector.
    inspector->item(row, 1)->setText("Total: [Suma]");
    QApplication::processEvents();
    EXPECT_EQ(run.object("Memo2").text(), "Total: [Suma]");
    EXPECT_EQ(inspector->item(inspector->rowOf("Text"), 1)->text(), "Total: [Suma]");
    // The template's attribute "Unknown" keeps its value "x" through the edit.
    EXPECT_EQ(run.object("Memo2").attribute("Unknown"), "x");
}

TEST(ReportDesigner, SaveHandsTheEditedScriptAndTheEditsToTheHook) {
    DesignerRun run;
    QTest::mouseClick(&run.page(), Qt::LeftButton, {}, run.centreOf("Memo3"));
    // Ctrl+Left moves Memo3 by one unit, from Left 20 to the 19 checked after reload.
    QTest::keyClick(&run.page(), Qt::Key_Left, Qt::ControlModifier);
    run.designer->scriptEditor()->setPlainText("begin\n  Memo3.Visible := True;\nend.");
    // Ctrl+S on the designer calls the save hook once with the whole report, script included.
    QTest::keyClick(run.designer.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(run.uploads.size(), 1u);
    Report saved;
    ASSERT_TRUE(saved.load(run.uploads[0]));
    EXPECT_DOUBLE_EQ(saved.root().findByName("Memo3")->left(), 19);
    EXPECT_EQ(saved.scriptText(), "begin\r\n  Memo3.Visible := True;\r\nend.");
    EXPECT_GT(saved.information().lastChange.serial, 44316.35);
    // A successful save clears the modified flag and disables the save action again.
    EXPECT_FALSE(run.designer->document().modified());
    EXPECT_FALSE(run.designer->saveAction()->isEnabled());
}

TEST(ReportDesigner, TheClosePromptSavesAndAFailedSaveKeepsTheDesignerOpen) {
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        std::function<bool()> saveResult;
        bool staysOpen;
        size_t errors;
    };
    // Worked case "transport failure": the hook records the upload and then throws, so the
    // designer reports one error and stays open, while uploads still holds 1 because Yes was
    // answered.
    const std::vector<Case> cases = {
        {"saved", QMessageBox::Yes, [] { return true; }, false, 0},
        {"refused", QMessageBox::Yes, [] { return false; }, true, 0},
        {"transport failure", QMessageBox::Yes,
         []() -> bool { throw std::runtime_error("Connection refused"); }, true, 1},
        {"not saved", QMessageBox::No, [] { return true; }, false, 0},
        {"cancel", QMessageBox::Cancel, [] { return true; }, true, 0},
    };
    for (const Case& closing : cases) {
        SCOPED_TRACE(closing.name);
        DesignerRun run;
        run.answer = closing.answer;
        run.saveResult = closing.saveResult;
        run.designer->close(); // nothing changed: closes without asking
        EXPECT_TRUE(run.questions.empty());
        run.designer->show();
        QTest::mouseClick(&run.page(), Qt::LeftButton, {}, run.centreOf("Memo1"));
        // Up moves Memo1 by one grid step, from Top 5 to 5 - 9.45, which leaves an unsaved edit
        // for the close.
        QTest::keyClick(&run.page(), Qt::Key_Up);
        run.designer->close();
        // With an edit pending, the close asks exactly once, whatever the answer.
        EXPECT_EQ(run.questions.size(), 1u);
        EXPECT_EQ(run.designer->isVisible(), closing.staysOpen);
        EXPECT_EQ(run.errors.size(), closing.errors);
        // Only Yes calls the save hook; No closes without it and Cancel keeps the window.
        EXPECT_EQ(run.uploads.size(), closing.answer == QMessageBox::Yes ? 1u : 0u);
        if (closing.staysOpen) {
            EXPECT_NEAR(run.object("Memo1").top(), 5 - 9.45, 0.01); // the edit is still there
        }
    }
}

TEST(ReportDesigner, ZoomScalesThePageAndPickingFollows) {
    DesignerRun run;
    const int widthAtOne = run.page().width();
    run.page().setZoom(2.0);
    // The expected width treats kPageOffset and 20 more pixels as unscaled: doubling the old width
    // counts them twice, so they are taken off once; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR(run.page().width(), 2 * widthAtOne - PageView::kPageOffset - 20, 2);
    const QRect memo = run.page().widgetRectOf(run.object("Memo1"));
    EXPECT_NEAR(memo.width(), 400, 1); // aligned outward to whole pixels
    // Picking uses the zoomed rectangles, so a click at the doubled rectangle's centre still finds
    // Memo1.
    QTest::mouseClick(&run.page(), Qt::LeftButton, {}, memo.center());
    ASSERT_EQ(run.designer->document().selection().size(), 1u);
    EXPECT_EQ(run.designer->document().selection()[0], &run.object("Memo1"));
    QTest::keyClick(&run.page(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(run.object("Memo1").left(), 11); // a fine step stays one unit at any zoom
}

TEST(ReportDesigner, AnObjectDraggedIntoAnotherBandBecomesItsChildWhereDropped) {
    DesignerRun run;
    const std::string original = run.report.save();
    const QPoint from = run.centreOf("Memo1");
    // Down 110 px from the title (top 18.9) into the data band (top 120, height 30): the bottom edge
    // locks onto the band's bottom, 3.9 px short of the raw move, so Memo1 rests at 5 + 106.1 on the
    // title's terms, Top 10 in the data band. Right 20 px is two grid steps of 9.45.
    QTest::mousePress(&run.page(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&run.page(), from + QPoint(10, 50));
    QTest::mouseMove(&run.page(), from + QPoint(20, 110));
    // The page rectangle at the last move, taken before release, is what Memo1 must keep after it
    // is reparented.
    const QRectF dropped = run.page().rectOf(run.object("Memo1"));
    QTest::mouseRelease(&run.page(), Qt::LeftButton, {}, from + QPoint(20, 110));

    const std::string moved = run.report.save();
    Report reloaded;
    ASSERT_TRUE(reloaded.load(moved));
    const Component& memo = *reloaded.root().findByName("Memo1");
    const Component& band = *memo.parent();
    EXPECT_EQ(band.name(), "MasterData1");
    // The dropped object is appended as the last child of its new band.
    EXPECT_EQ(&band.child(band.childCount() - 1), &memo);
    // ReportTitle1 is left with one child after Memo1 leaves.
    EXPECT_EQ(reloaded.root().findByName("ReportTitle1")->childCount(), 1u);
    EXPECT_NEAR(memo.left(), 10 + 2 * 9.45, 0.02);
    EXPECT_NEAR(memo.top(), 10, 0.02);
    const QRectF after = run.page().rectOf(run.object("Memo1"));
    EXPECT_NEAR(after.left(), dropped.left(), 0.01);
    EXPECT_NEAR(after.top(), dropped.top(), 0.01);

    // One undo restores both the parent and the text, and redo reproduces the moved text exactly.
    run.designer->document().undo();
    EXPECT_EQ(run.report.save(), original);
    EXPECT_EQ(run.object("Memo1").parent()->name(), "ReportTitle1");
    run.designer->document().redo();
    EXPECT_EQ(run.report.save(), moved);
}

TEST(ReportDesigner, AnObjectDroppedBetweenBandsGoesBackWhereItWas) {
    DesignerRun run;
    const std::string original = run.report.save();
    const QPoint from = run.centreOf("Memo1");
    // 70 px down puts Memo1's top edge (raw 131.7 on the page, 127.8 on the grid) in the gap
    // between the title (ends at 116.7) and the data band (starts at 157.8).
    QTest::mousePress(&run.page(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&run.page(), from + QPoint(0, 70));
    QTest::mouseRelease(&run.page(), Qt::LeftButton, {}, from + QPoint(0, 70));
    // A drop in the gap puts everything back: no text change, no undo entry, no modified flag, and
    // Memo1 stays selected.
    EXPECT_EQ(run.report.save(), original);
    EXPECT_FALSE(run.designer->document().canUndo());
    EXPECT_FALSE(run.designer->document().modified());
    ASSERT_EQ(run.designer->document().selection().size(), 1u);
    EXPECT_EQ(run.designer->document().selection().front(), &run.object("Memo1"));

    // One that was in the gap already may still move about there, in its band.
    run.designer->document().setAttribute(run.object("Memo2"), "Top", "70");
    const QPoint gap = run.centreOf("Memo2");
    QTest::mousePress(&run.page(), Qt::LeftButton, {}, gap);
    QTest::mouseMove(&run.page(), gap + QPoint(30, 0));
    QTest::mouseRelease(&run.page(), Qt::LeftButton, {}, gap + QPoint(30, 0));
    // 30 px right is three grid steps; Top stays 70 and the parent stays ReportTitle1, since the
    // object started in the gap.
    EXPECT_NEAR(run.object("Memo2").left(), 300 + 3 * 9.45, 0.02);
    EXPECT_NEAR(run.object("Memo2").top(), 70, 0.02);
    EXPECT_EQ(run.object("Memo2").parent()->name(), "ReportTitle1");
}
