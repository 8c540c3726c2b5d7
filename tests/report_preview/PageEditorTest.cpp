// Editar, driven as a user would: pick an item on the page, drag it, nudge it with the arrows,
// retype its text, delete another; the edited pages are what Guardar and the PDF export write.
#include "PreviewTestSupport.h"

#include "report/pages/PreparedReportFile.h"
#include "report/preview/PageEditing.h"
#include "report/preview/PageView.h"
#include "report/preview/PreviewWindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace velkaro::report::preview {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The changing button is always the left one; `held` is the button state after the event:
// LeftButton for press and move, NoButton for release. The event is delivered at once, without the
// event loop.
void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Only a key press is sent, straight to `target` rather than to its focus widget.
void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(target, &down);
}

// std::get throws if the item is not a TextItem, and at() throws if the index is out of range, so
// a wrong item fails the test loudly.
const TextItem& textOf(const PreparedPage& page, size_t item) {
    return std::get<TextItem>(page.items.at(item));
}

// Three numbered pages; the second (index 1) also gets a horizontal rule at y 300, from x 100 to
// 500, as its item 1 after the text.
class PageEditorTest : public ::testing::Test {
protected:
    PageEditorTest() {
        QStandardPaths::setTestModeEnabled(true);
        pages.addNumberedPages(3);
        // A rule under the text of page 2, to delete.
        LineItem rule;
        rule.from = {100, 300};
        rule.to = {500, 300};
        pages.report.pages[1].items.emplace_back(rule);
        setup.exports = &exports;
        setup.options.maximized = false;
        windowHolder = std::make_unique<PreviewWindow>(pages.report, setup);
        window().resize(900, 700);
        window().show();
        // The window is put into editing before each test, and pending events run so the shown
        // window is laid out before any page point is mapped to the screen.
        window().findChild<QToolButton*>(QStringLiteral("Editar"))->click();
        QApplication::processEvents();
    }
    PageView& view() { return window().pageView(); }
    // `page` is zero-based; the result is in viewport pixels at the current zoom and scroll.
    QPoint onScreen(int page, Point point) { return view().viewportPoint(page, point); }
    // A press and release at the same point, with no move between.
    void click(QPoint at) {
        mouse(view().viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(view().viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    testing::PagesFixture pages;
    ExportFilterList exports;
    PdfExportFilter pdf{exports};
    PreviewSetup setup;
    std::unique_ptr<PreviewWindow> windowHolder; // made once the setup is complete
    PreviewWindow& window() { return *windowHolder; }
};

TEST_F(PageEditorTest, ClickSelectsDragAndArrowsMove) {
    // numberedTop(1) is 100, so the text box spans x 100 to 280 and y 100 to 130; the point (150,
    // 110) lies inside it.
    const float top = testing::PagesFixture::numberedTop(1);
    click(onScreen(0, {150, top + 10}));
    EXPECT_EQ(view().selection().page, 0);
    EXPECT_EQ(view().selection().item, 0u);
    // x 600 is right of the text box, so the click lands on nothing and clears the selection.
    click(onScreen(0, {600, 900})); // bare paper
    EXPECT_FALSE(view().selection().valid());

    // Drag 60 by 30 screen pixels.
    const QPoint from = onScreen(0, {150, top + 10});
    // The drag goes through two moves; only the final offset of 60 by 30 pixels matters.
    mouse(view().viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(view().viewport(), QEvent::MouseMove, from + QPoint(30, 10), Qt::LeftButton);
    mouse(view().viewport(), QEvent::MouseMove, from + QPoint(60, 30), Qt::LeftButton);
    mouse(view().viewport(), QEvent::MouseButtonRelease, from + QPoint(60, 30), Qt::NoButton);
    const Box moved = textOf(pages.report.pages[0], 0).box;
    // Screen pixels divide by the zoom to give page units: at zoom 1.5 the 60 pixels would be 40
    // units.
    EXPECT_NEAR(moved.left, 100 + 60 / view().zoom(), 0.01);
    EXPECT_NEAR(moved.top, top + 30 / view().zoom(), 0.01);

    // Shift+Right moves 10 units and a plain Up moves 1, as the checks below show.
    key(view().viewport(), Qt::Key_Right, Qt::ShiftModifier);
    key(view().viewport(), Qt::Key_Up);
    EXPECT_NEAR(textOf(pages.report.pages[0], 0).box.left, moved.left + 10, 0.01);
    EXPECT_NEAR(textOf(pages.report.pages[0], 0).box.top, moved.top - 1, 0.01);
    EXPECT_EQ(textOf(pages.report.pages[0], 0).text.text(), "Página 1"); // moving keeps the text

    // Ctrl+Z takes back each arrow press, then the whole drag.
    key(view().viewport(), Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes back only the Up press: top returns, left stays 10 to the right.
    EXPECT_NEAR(textOf(pages.report.pages[0], 0).box.top, moved.top, 0.01);
    EXPECT_NEAR(textOf(pages.report.pages[0], 0).box.left, moved.left + 10, 0.01);
    key(view().viewport(), Qt::Key_Z, Qt::ControlModifier);
    // The second undo takes back the Shift+Right, returning exactly to the box after the drag.
    EXPECT_EQ(textOf(pages.report.pages[0], 0).box, moved);
    key(view().viewport(), Qt::Key_Z, Qt::ControlModifier);
    // The third undo restores the original place at x 100: the drag's two move events count as one
    // step.
    EXPECT_NEAR(textOf(pages.report.pages[0], 0).box.left, 100, 0.01);
    EXPECT_NEAR(textOf(pages.report.pages[0], 0).box.top, top, 0.01);
    // Three edits, three undos, nothing left.
    EXPECT_FALSE(view().canUndo());
}

TEST_F(PageEditorTest, UndoBringsBackADeletedItemAndTheTextBeforeARetype) {
    // Index 1 is the second page; events are processed so the view has moved there before points
    // are mapped.
    view().goToPage(1);
    QApplication::processEvents();
    // One unit below the rule and right of the text box, so only the rule is near enough to be
    // picked.
    click(onScreen(1, {300, 301})); // on the rule
    key(view().viewport(), Qt::Key_Delete);
    // The page had the text and the rule; one item is left.
    ASSERT_EQ(pages.report.pages[1].items.size(), 1u);
    // numberedTop(2) is 140, so this point falls inside the second page's text.
    click(onScreen(1, {150, testing::PagesFixture::numberedTop(2) + 10}));
    {
        // Any modal that is not an input dialog is left for later.
        testing::DialogAnswers answers({[](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            if (!dialog)
                return false;
            dialog->setTextValue("Otro texto");
            dialog->accept();
            return true;
        }});
        // F2 on the selected text opens the input dialog that the handler fills in.
        key(view().viewport(), Qt::Key_F2);
        ASSERT_EQ(answers.answered(), 1u);
    }
    ASSERT_EQ(textOf(pages.report.pages[1], 0).text.text(), "Otro texto");
    // Undo goes back in reverse order: first the retype, then the delete, which puts the rule back
    // at index 1.
    key(view().viewport(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(pages.report.pages[1], 0).text.text(), "Página 2");
    key(view().viewport(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(pages.report.pages[1].items.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<LineItem>(pages.report.pages[1].items[1]));
    // undoEdit reports false once there is nothing left to take back.
    EXPECT_FALSE(view().undoEdit()); // nothing more to take back
}

TEST_F(PageEditorTest, RetypeAndDeleteReachSavedAndExportedPages) {
    view().goToPage(1);
    QApplication::processEvents();
    const float top = testing::PagesFixture::numberedTop(2);
    const QPoint text = onScreen(1, {150, top + 10});
    {
        testing::DialogAnswers answers({[](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            if (!dialog)
                return false;
            EXPECT_EQ(dialog->textValue(), "Página 2");
            dialog->setTextValue("Página corregida a mano");
            dialog->accept();
            return true;
        }});
        // The press and release come before the double-click event, the order Qt delivers them in;
        // the double click opens the text dialog.
        mouse(view().viewport(), QEvent::MouseButtonPress, text, Qt::LeftButton);
        mouse(view().viewport(), QEvent::MouseButtonRelease, text, Qt::NoButton);
        mouse(view().viewport(), QEvent::MouseButtonDblClick, text, Qt::LeftButton);
        EXPECT_EQ(answers.answered(), 1u);
    }
    const TextItem& retyped = textOf(pages.report.pages[1], 0);
    EXPECT_EQ(retyped.text.text(), "Página corregida a mano");
    // The new text has been laid out again, not only stored.
    EXPECT_GT(retyped.text.lineCount(), 0u);

    click(onScreen(1, {300, 301})); // on the rule
    // The text keeps index 0, so the rule is item 1.
    ASSERT_EQ(view().selection().item, 1u);
    key(view().viewport(), Qt::Key_Delete);
    EXPECT_EQ(pages.report.pages[1].items.size(), 1u);
    // Deleting the selected item leaves nothing selected.
    EXPECT_FALSE(view().selection().valid());

    // Guardar writes the edited pages.
    const std::string saved = (std::filesystem::temp_directory_path() / "velkaro-edited.fp3").string();
    // A file from an earlier run is removed so the load below reads what this test saved.
    std::filesystem::remove(saved);
    {
        testing::DialogAnswers answers({testing::saveAs(saved)});
        window().findChild<QToolButton*>(QStringLiteral("Guardar"))->click();
        ASSERT_EQ(answers.answered(), 1u);
    }
    std::ifstream in(saved, std::ios::binary);
    // The whole file is read as one string for loadPreparedReport, which lays the texts out again
    // with the fixture's fonts.
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text::TextLayouter layouter(pages.fonts);
    const PreparedReport loaded = loadPreparedReport(xml, layouter);
    ASSERT_EQ(loaded.pages.size(), 3u);
    EXPECT_EQ(textOf(loaded.pages[1], 0).text.text(), "Página corregida a mano");
    // Page 2 holds only the retyped text, so the delete was saved too.
    EXPECT_EQ(loaded.pages[1].items.size(), 1u);

    // And so does the PDF export.
    const std::string exported = (std::filesystem::temp_directory_path() / "velkaro-edited.pdf").string();
    // The options dialog is skipped so the only modal is the save dialog.
    pdf.showDialog = false;
    {
        testing::DialogAnswers answers({testing::saveAs(exported)});
        window().findChild<QToolButton*>(QStringLiteral("PDF"))->click();
        ASSERT_EQ(answers.answered(), 1u);
    }
    // The trailing "-" makes pdftotext print the second page's text to standard output.
    const std::string page2 = testing::run("pdftotext -f 2 -l 2 '" + exported + "' -");
    EXPECT_THAT(page2, HasSubstr("Página corregida a mano"));
    EXPECT_THAT(page2, Not(HasSubstr("Página 2")));
}

// Boxes are left, top, width, height. (60,60) is inside both shapes and picks the later one, index
// 1; (10,10) is only in the lower one. (350,352) is about 1.4 units from the diagonal y = x and
// picks it, while (350,360) is about 7.1 units away and picks nothing; (250,250) touches no item.
TEST(PageEditingTest, ItemAtPicksTheTopmostAndNearLines) {
    PreparedPage page;
    ShapeItem below;
    below.box = {0, 0, 200, 200};
    ShapeItem above;
    above.box = {50, 50, 20, 20};
    LineItem diagonal;
    diagonal.from = {300, 300};
    diagonal.to = {400, 400};
    page.items = {below, above, diagonal};
    const std::pair<Point, std::optional<size_t>> cases[] = {
        {{60, 60}, 1}, {{10, 10}, 0}, {{350, 352}, 2}, {{350, 360}, std::nullopt}, {{250, 250}, std::nullopt},
    };
    for (const auto& [point, expected] : cases)
        EXPECT_EQ(itemAt(page, point), expected) << point.x << "," << point.y;
}

TEST(PageEditingTest, MovingABarcodeMovesItsBarsAndCaption) {
    BarcodeItem barcode;
    barcode.box = {10, 10, 100, 40};
    auto drawing = std::make_shared<BarcodeDrawing>();
    drawing->bars = {{12, 10, 2, 30}, {16, 10, 1, 30}};
    drawing->textBox = {10, 40, 100, 10};
    barcode.drawing = drawing;
    // The moved copy must get shifted bars of its own, since the drawing it started with is still
    // the original's.
    PageItem item = barcode; // a copy shares the drawing
    moveItem(item, 5, -3);
    const auto& moved = std::get<BarcodeItem>(item);
    // Moving by (5, -3): the box goes from (10,10) to (15,7), bar 1 from (16,10) to (21,7) and the
    // caption from (10,40) to (15,37); sizes stay the same.
    EXPECT_EQ(moved.box, (Box{15, 7, 100, 40}));
    EXPECT_EQ(moved.content().bars[1], (Box{21, 7, 1, 30}));
    EXPECT_EQ(moved.content().textBox, (Box{15, 37, 100, 10}));
    // The copy that was not moved keeps its bars where they were.
    EXPECT_EQ(barcode.content().bars[1], (Box{16, 10, 1, 30}));
    EXPECT_EQ(barcode.content().textBox, (Box{10, 40, 100, 10}));
}

} // namespace
} // namespace velkaro::report::preview
