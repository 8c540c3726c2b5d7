/*
 * Tests DesignerDocument with no window. It checks that undo and redo of each kind of edit restore
 * the exact saved bytes, that the history keeps 300 steps and a new edit clears redo, how save
 * preparation writes the script and the last-change serial, and that alignment and z-order work
 * relative to the first selected object. It also tests the BandDrop helpers bandUnderTopEdge and
 * moveIntoBand. Each case loads a fresh Report from the sample template, so no case sees another
 * case's edits.
 */
#include "report/designer/DesignerDocument.h"
#include "DesignerSamples.h"
#include "report/designer/BandDrop.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velkaro::report;
using namespace velkaro::report::designer;

namespace {

// Pairs a label for SCOPED_TRACE with an edit applied to a document whose selection is Memo2 and
// Memo3.
struct EditCase {
    const char* name;
    std::function<void(DesignerDocument&)> edit;
};

} // namespace

TEST(DesignerDocument, UndoAndRedoOfEveryKindOfEditRestoreTheSavedBytes) {
    const std::vector<EditCase> edits = {
        {"move", [](DesignerDocument& d) { d.moveSelection(9.45, -3); }},
        {"resize", [](DesignerDocument& d) { d.resizeSelection(1, 2); }},
        {"resize below zero", [](DesignerDocument& d) { d.resizeSelection(-500, -500); }},
        {"delete", [](DesignerDocument& d) { d.deleteSelection(); }},
        {"attribute",
         [](DesignerDocument& d) { d.setAttribute(*d.selection().front(), "Text", "Nuevo [Date]"); }},
        {"new attribute",
         [](DesignerDocument& d) { d.setAttribute(*d.selection().front(), "Font.Height", "-20"); }},
        {"align right", [](DesignerDocument& d) { d.alignSelection(Alignment::Right); }},
        {"same height", [](DesignerDocument& d) { d.alignSelection(Alignment::SameHeight); }},
        {"to back", [](DesignerDocument& d) { d.sendSelectionToBack(); }},
    };
    // Each edit must change the saved bytes, be taken back by a single undo, and survive a redo
    // and a second undo; this includes a resize to below zero.
    for (const EditCase& edit : edits) {
        SCOPED_TRACE(edit.name);
        Report report;
        ASSERT_TRUE(report.load(samples::kSampleTemplate));
        DesignerDocument document(report);
        document.setSelection({report.root().findByName("Memo2"), report.root().findByName("Memo3")});
        const std::string before = report.save();

        edit.edit(document);
        const std::string after = report.save();
        // Requiring a change first keeps the undo check meaningful, since undoing a no-op would
        // always match.
        EXPECT_NE(after, before);
        EXPECT_TRUE(document.modified());

        document.undo();
        EXPECT_EQ(report.save(), before);
        // No undo left after one undo shows the edit was recorded as exactly one step, even when
        // it touched two objects.
        EXPECT_FALSE(document.canUndo());
        document.redo();
        EXPECT_EQ(report.save(), after);
        document.undo();
        EXPECT_EQ(report.save(), before);
        // The selection is found again in the restored tree.
        ASSERT_EQ(document.selection().size(), 2u);
        EXPECT_EQ(document.selection()[0], report.root().findByName("Memo2"));
    }
}

TEST(DesignerDocument, HistoryHasNoLimitAndANewEditDropsTheRedoSteps) {
    Report report;
    ASSERT_TRUE(report.load(samples::kSampleTemplate));
    DesignerDocument document(report);
    document.select(report.root().findByName("Memo1"));
    const std::string original = report.save();
    // Memo1 starts at Left 10, so 300 one-unit moves give 10 + 300 = 310.
    for (int step = 0; step < 300; ++step)
        document.moveSelection(1, 0);
    EXPECT_DOUBLE_EQ(report.root().findByName("Memo1")->left(), 310.0);
    for (int step = 0; step < 300; ++step)
        document.undo();
    EXPECT_EQ(report.save(), original);
    document.redo();
    // Editing after a redo discards whatever redo steps were still pending.
    document.moveSelection(0, 5);
    EXPECT_FALSE(document.canRedo());
}

TEST(DesignerDocument, SavePreparationTakesAnEditedScriptAndTheLastChangeTime) {
    Report report;
    ASSERT_TRUE(report.load(samples::kSampleTemplate));
    DesignerDocument document(report);
    // With no edited script, the script read back afterwards is the bare begin/end text, while the
    // last-change serial is still written.
    document.prepareForSave(std::nullopt, 46000.5);
    EXPECT_EQ(report.scriptText(), "begin\r\nend.");
    EXPECT_DOUBLE_EQ(report.information().lastChange.serial, 46000.5);
    document.prepareForSave(std::string("begin\r\n  ShowMessage('x');\r\nend."), 46000.75);
    EXPECT_EQ(report.scriptText(), "begin\r\n  ShowMessage('x');\r\nend.");
}

// Memo2 is selected first, so Memo3 is the one that moves or resizes. Right: 300 + 100 − 150 =
// 250. Bottom: 5 + 20 − 18 = 7. Horizontal centre: 300 + 50 − 75 = 275. Vertical centre: 5 + 10 −
// 9 = 6.
TEST(DesignerDocument, AlignmentFollowsTheFirstSelectedObject) {
    // Memo2: left 300, top 5, 100 x 20. Memo3: left 20, top 4, 150 x 18.
    const struct {
        Alignment alignment;
        double left, top, width, height;
    } cases[] = {
        {Alignment::Left, 300, 4, 150, 18},
        {Alignment::Right, 250, 4, 150, 18},
        {Alignment::Top, 20, 5, 150, 18},
        {Alignment::Bottom, 20, 7, 150, 18},
        {Alignment::HorizontalCentre, 275, 4, 150, 18},
        {Alignment::VerticalCentre, 20, 6, 150, 18},
        {Alignment::SameWidth, 20, 4, 100, 18},
        {Alignment::SameHeight, 20, 4, 150, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        Report report;
        ASSERT_TRUE(report.load(samples::kSampleTemplate));
        DesignerDocument document(report);
        Component* memo3 = report.root().findByName("Memo3");
        document.setSelection({report.root().findByName("Memo2"), memo3});
        document.alignSelection(c.alignment);
        EXPECT_DOUBLE_EQ(memo3->left(), c.left);
        EXPECT_DOUBLE_EQ(memo3->top(), c.top);
        EXPECT_DOUBLE_EQ(memo3->width(), c.width);
        EXPECT_DOUBLE_EQ(memo3->height(), c.height);
    }
}

// Bringing an object to the front makes it its parent's last child, and sending it to the back
// makes it the first; it stays in the same parent.
TEST(DesignerDocument, FrontAndBackReorderWithinTheParent) {
    Report report;
    ASSERT_TRUE(report.load(samples::kSampleTemplate));
    DesignerDocument document(report);
    Component* memo1 = report.root().findByName("Memo1");
    Component& title = *memo1->parent();
    document.select(memo1);
    document.bringSelectionToFront();
    EXPECT_EQ(&title.child(title.childCount() - 1), memo1);
    document.sendSelectionToBack();
    EXPECT_EQ(&title.child(0), memo1);
}

TEST(DesignerDocument, TheBandUnderAnObjectsTopEdgeDecidesWhereItIsDropped) {
    // The title spans 18.9 to 78.9 on the page, the data band 120 to 150; Memo1's Top is relative
    // to the title.
    struct Case {
        const char* name;
        double memoTop;
        double dataBandTop;
        const char* band; // nullptr: none
    };
    // On the page the top edge is 18.9 + memoTop: 73.9 lies in the title, 88.9 in the gap, 128.9
    // in the data band, and 150 is exactly on the data band's bottom line, which counts as
    // outside. With the data band moved to 60, the edge at 68.9 lies in both bands, and the memo's
    // own band is chosen.
    const std::vector<Case> cases = {
        {"still in its own band", 5, 120, "ReportTitle1"},
        {"hanging below its band, top edge inside", 55, 120, "ReportTitle1"},
        {"in the gap", 70, 120, nullptr},
        {"in the data band", 110, 120, "MasterData1"},
        {"at the data band's bottom line: outside", 131.1, 120, nullptr},
        {"above every band", -25, 120, nullptr},
        {"bands overlapping: its own wins", 50, 60, "ReportTitle1"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        Report report;
        ASSERT_TRUE(report.load(samples::kSampleTemplate));
        Component& page = *report.root().findByName("Page1");
        Component& memo = *report.root().findByName("Memo1");
        memo.setTop(one.memoTop);
        report.root().findByName("MasterData1")->setTop(one.dataBandTop);
        const Component* band = bandUnderTopEdge(page, memo);
        if (one.band == nullptr)
            EXPECT_EQ(band, nullptr);
        else
            EXPECT_EQ(band, report.root().findByName(one.band));
    }
}

TEST(DesignerDocument, AnObjectMovedIntoABandKeepsItsPlaceOnThePageAndComesLast) {
    Report report;
    ASSERT_TRUE(report.load(samples::kSampleTemplate));
    Component& memo = *report.root().findByName("Memo2"); // Left 300, Top 5 in the title at 18.9
    Component& data = *report.root().findByName("MasterData1");
    data.setLeft(7.5);
    moveIntoBand(memo, data);
    EXPECT_EQ(memo.parent(), &data);
    EXPECT_EQ(&data.child(data.childCount() - 1), &memo);
    // The title held Memo1 and Memo2, so only Memo1 is left there.
    EXPECT_EQ(report.root().findByName("ReportTitle1")->childCount(), 1u);
    EXPECT_NEAR(memo.left(), 292.5, 1e-9);
    EXPECT_NEAR(memo.top(), 18.9 + 5 - 120, 1e-9);
    // Its unknown attribute goes along.
    EXPECT_EQ(memo.attribute("Unknown"), "x");
}
