/*
 * Tests how the designer inserts objects: names for new and pasted objects, text objects placed by
 * a click in a band, data bands added after a dataset is chosen, a picture embedded from a file, a
 * subreport with its own page, dialog controls, and one-step undo of each canvas edit. Each GUI
 * test builds a Window, which loads the sample with a Datasets list and shows a ReportDesigner. A
 * tool is chosen by triggering the QAction named after its class, and the canvas is then driven
 * with QTest mouse and key events. Modal dialogs are answered by a zero-delay timer queued just
 * before the step that opens them, so the answer runs inside the dialog's own event loop.
 */
#include "report/designer/Inserting.h"
#include "DesignerSamples.h"
#include "FileDialogs.h"
#include "report/designer/DesignerClipboard.h"
#include "report/designer/PageView.h"
#include "report/designer/ReportDesigner.h"
#include "report/model/Picture.h"
#include "report/model/Report.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velkaro::report;
using namespace velkaro::report::designer;

namespace {

// The sample with two datasets the report uses.
std::string withDatasets() {
    std::string bytes = samples::kSampleTemplate;
    const std::string datasets = "<Datasets><item DataSet=\"qry0DS\" DataSetName=\"qry0\"/>"
                                 "<item DataSet=\"qry1DS\" DataSetName=\"qry1\"/></Datasets>";
    // rfind finds the last closing root tag, so the list becomes the root's last child, after the
    // dialog page; qry0 is the dataset MasterData1 already names, and qry1 is unused.
    bytes.insert(bytes.rfind("</TfrxReport>"), datasets);
    return bytes;
}

// Members are destroyed in reverse order, so the designer goes before the report it was built on.
struct Window {
    Report report;
    std::unique_ptr<ReportDesigner> designer;
    Window() {
        EXPECT_TRUE(report.load(withDatasets()));
        designer = std::make_unique<ReportDesigner>(report, DesignerHooks{});
        designer->show();
        // Band rectangles and mouse positions are only meaningful once the window is laid out and
        // on screen, which this wait ensures.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    }
    PageView& page(int index = 0) { return *designer->pageView(index); }
    Component* object(const char* name) { return report.root().findByName(name); }
    // An ASSERT here returns from this helper only, and the test goes on without the tool chosen.
    void choose(const char* className) {
        QAction* action = designer->findChild<QAction*>(QString::fromLatin1(className));
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
    // A point inside a band, `x`, `y` units from its top-left corner (zoom 1).
    QPoint inBand(const char* band, int x, int y) {
        // Always measured on page 0, the report page, in widget coordinates.
        return page().widgetRectOf(*object(band)).topLeft() + QPoint(x, y);
    }
};

// Answers the next modal dialog as a user would, once the event loop shows it.
template <typename Dialog, typename Answer> void answerNextDialog(Answer answer) {
    // A zero-delay timer fires the next time events are processed, which happens inside the modal
    // dialog's exec, so activeModalWidget is the dialog by then.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // A failure here leaves the lambda only; the dialog then stays open until the test times
        // out.
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

std::string pngBytes() {
    // A 3 by 2 blue image saved as PNG in memory; the same bytes are written to a file and
    // compared with what the picture object embeds.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

TEST(Inserting, NamesAreTheClassWithTheLowestFreeNumber) {
    Report report;
    ASSERT_TRUE(report.load(samples::kSampleTemplate)); // Memo1..Memo3, Button1, Page1, ReportTitle1...
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"TfrxMemoView", "Memo4"},           {"TfrxSysMemoView", "SysMemo1"},
        {"TfrxButtonControl", "Button2"},    {"TfrxMasterData", "MasterData2"},
        {"TfrxReportTitle", "ReportTitle2"}, {"TfrxBarCodeView", "BarCode1"},
    };
    // As the cases show, the base drops the Tfrx prefix and a View or Control suffix; Memo1 to
    // Memo3 are taken, so Memo4, while no bar code exists, so BarCode1.
    for (const auto& [className, expected] : cases)
        EXPECT_EQ(uniqueName(report.root(), baseNameOf(className)), expected) << className;

    // A pasted subtree: taken names get the lowest free number of their base, in order; "memo1"
    // is taken too (names compare ignoring case).
    Component pasted("DesignerObjects");
    for (const char* name : {"memo1", "Memo9", "Total", "Memo9"})
        pasted.appendChild("TfrxMemoView").setName(name);
    // Names given earlier in the same subtree count as taken: memo1 becomes memo4, the first Memo9
    // is free and stays, and the second Memo9 then clashes and takes the next free number, Memo5.
    giveFreshNames(report.root(), pasted);
    std::vector<std::string> names;
    for (const auto& child : pasted.children())
        names.emplace_back(child->name());
    EXPECT_EQ(names, (std::vector<std::string>{"memo4", "Memo9", "Total", "Memo5"}));
}

TEST(Inserting, ATextObjectWaitsForAClickInABandAndTakesTheDesignerDefaults) {
    Window window;
    window.choose("TfrxMemoView");
    // Between the bands there is no band: nothing yet, still waiting.
    const QRect title = window.page().widgetRectOf(*window.object("ReportTitle1"));
    // ReportTitle1 ends at 78.9 and MasterData1 starts at 120, so a point 15 pixels below the
    // title's bottom falls in the gap between the bands.
    QTest::mouseClick(&window.page(), Qt::LeftButton, {}, QPoint(title.left() + 50, title.bottom() + 15));
    EXPECT_EQ(window.object("Memo4"), nullptr);
    ASSERT_NE(window.page().pendingInsert(), nullptr);
    // 40 units in and 31 down: on the 2.5 mm grid, 37.8 and 28.35.
    QTest::mouseClick(&window.page(), Qt::LeftButton, {}, window.inBand("ReportTitle1", 41, 31));
    Component* memo = window.object("Memo4");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->parent()->name(), "ReportTitle1");
    EXPECT_NEAR(memo->left(), 37.8, 0.01);
    EXPECT_NEAR(memo->top(), 28.35, 0.01);
    // These font attributes are written on insert by the designer itself; the template's Memo1 to
    // Memo3 carry none of them.
    EXPECT_EQ(memo->attribute("Font.Name"), "Arial");
    EXPECT_EQ(memo->attribute("Font.Height"), "-13");
    EXPECT_EQ(memo->attribute("ParentFont"), "False");
    // A successful click ends the pending insert and selects only the new object.
    EXPECT_EQ(window.page().pendingInsert(), nullptr);
    ASSERT_EQ(window.designer->document().selection().size(), 1u);
    EXPECT_EQ(window.designer->document().selection()[0], memo);
    // Escape gives up a pending insert.
    window.choose("TfrxShapeView");
    QTest::keyClick(&window.page(), Qt::Key_Escape);
    // After Escape, a click inside the band no longer creates anything.
    QTest::mouseClick(&window.page(), Qt::LeftButton, {}, window.inBand("ReportTitle1", 300, 40));
    EXPECT_EQ(window.object("Shape1"), nullptr);
}

TEST(Inserting, ADataBandAsksWhichDatasetAndGoesUnderTheLowestBand) {
    Window window;
    // The answer is queued before choose because the dataset dialog opens while the action is
    // triggered.
    answerNextDialog<QInputDialog>([](QInputDialog& dialog) {
        // The list holds the Datasets entries by their DataSetName, in template order.
        EXPECT_EQ(dialog.comboBoxItems(), (QStringList{"qry0", "qry1"}));
        dialog.setTextValue("qry1");
        dialog.accept();
    });
    window.choose("TfrxDetailData");
    Component* band = window.object("DetailData1");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->datasetName(), "qry1");
    // The component name is the DataSet attribute of the chosen Datasets entry.
    EXPECT_EQ(band->datasetComponentName(), "qry1DS");
    // MasterData1 ends at 150; the new band leaves room for its caption.
    EXPECT_NEAR(band->top(), 150 + 18.9, 0.01);
    // 210 mm of paper minus two 10 mm margins is 190 mm, at 96 units per inch about 718.11.
    EXPECT_NEAR(band->width(), 190 * 96 / 25.4, 0.01);
    // Cancelled: no band.
    answerNextDialog<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
    window.choose("TfrxMasterData");
    EXPECT_EQ(window.object("MasterData2"), nullptr);
    // Other bands ask nothing.
    window.choose("TfrxPageFooter");
    EXPECT_NE(window.object("PageFooter1"), nullptr);
}

TEST(Inserting, APictureComesFromAFileAndIsEmbedded) {
    Window window;
    QTemporaryDir folder;
    const QString path = folder.filePath("logo.png");
    const std::string png = pngBytes();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png.data(), qint64(png.size()));
    }
    window.choose("TfrxPictureView");
    // Queued after choose and before the click, because the file dialog opens on the click in the
    // band.
    answerNextDialog<QFileDialog>([path](QFileDialog& dialog) {
        velkaro::testing::typeFileName(dialog, path);
        // QFileDialog declares its accept override protected; the cast reaches the public QDialog
        // declaration, and virtual dispatch still runs the file dialog's override.
        static_cast<QDialog&>(dialog).accept(); // as the Open button does
    });
    QTest::mouseClick(&window.page(), Qt::LeftButton, {}, window.inBand("MasterData1", 400, 5));
    Component* picture = window.object("Picture1");
    ASSERT_NE(picture, nullptr);
    const std::optional<Picture> stored = readPicture(*picture);
    ASSERT_TRUE(stored.has_value());
    // The embedded data is the file's bytes unchanged, and its format is recognised as PNG.
    EXPECT_EQ(stored->image, png);
    EXPECT_EQ(stored->format(), ImageFormat::Png);
}

TEST(Inserting, ASubreportAddsItsPageAndTabAndDialogControlsGoOnDialogPages) {
    Window window;
    window.choose("TfrxSubreport");
    QTest::mouseClick(&window.page(), Qt::LeftButton, {}, window.inBand("ReportTitle1", 450, 30));
    Component* subreport = window.object("Subreport1");
    ASSERT_NE(subreport, nullptr);
    // The subreport refers to its new page by that page's name.
    EXPECT_EQ(subreport->attribute("Page"), "Page2");
    ASSERT_NE(window.object("Page2"), nullptr);
    QTabWidget* tabs = window.designer->tabs();
    // Tabs are Page1, Page2, DialogPage1 and the script tab.
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(1), "Page2"); // after the last report page, before the dialog page
    EXPECT_EQ(tabs->tabText(3), "Código");
    window.designer->document().undo();
    // One undo removes the subreport, its page and its tab together.
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(window.object("Page2"), nullptr);

    // On the dialog page: a report object does not go, a control does.
    tabs->setCurrentIndex(1);
    PageView& dialog = window.page(1);
    window.choose("TfrxMemoView");
    QTest::mouseClick(&dialog, Qt::LeftButton, {},
                      QPoint(PageView::kPageOffset + 150, PageView::kPageOffset + 100));
    EXPECT_EQ(window.object("Memo4"), nullptr);
    dialog.cancelInsert();
    window.choose("TfrxCheckBoxControl");
    QTest::mouseClick(&dialog, Qt::LeftButton, {},
                      QPoint(PageView::kPageOffset + 150, PageView::kPageOffset + 100));
    Component* box = window.object("CheckBox1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parent()->name(), "DialogPage1");
    // A new control's caption is its own name.
    EXPECT_EQ(box->attribute("Caption"), "CheckBox1");
}

// Every kind of canvas edit, undone, gives back the template byte for byte; redone, the edit.
TEST(Inserting, UndoAndRedoOfEveryCanvasEditRestoreTheSavedBytes) {
    struct Case {
        const char* name;
        std::function<void(Window&)> edit;
    };
    const std::vector<Case> cases = {
        {"insert text",
         [](Window& w) {
             w.choose("TfrxMemoView");
             QTest::mouseClick(&w.page(), Qt::LeftButton, {}, w.inBand("ReportTitle1", 450, 30));
         }},
        {"insert band", [](Window& w) { w.choose("TfrxReportSummary"); }},
        {"insert data band",
         [](Window& w) {
             // Accepted without setting a value, so the dialog's preselected dataset is taken.
             answerNextDialog<QInputDialog>([](QInputDialog& dialog) { dialog.accept(); });
             w.choose("TfrxMasterData");
         }},
        {"insert subreport and its page",
         [](Window& w) {
             w.choose("TfrxSubreport");
             QTest::mouseClick(&w.page(), Qt::LeftButton, {}, w.inBand("ReportTitle1", 450, 30));
         }},
        {"insert dialog control",
         [](Window& w) {
             // In the unchanged template, tab 1 is the dialog page.
             w.designer->tabs()->setCurrentIndex(1);
             w.choose("TfrxComboBoxControl");
             QTest::mouseClick(&w.page(1), Qt::LeftButton, {},
                               QPoint(PageView::kPageOffset + 100, PageView::kPageOffset + 80));
         }},
        {"cut",
         [](Window& w) {
             // The click selects Memo3 so that Ctrl+X cuts it.
             QTest::mouseClick(&w.page(), Qt::LeftButton, {},
                               w.page().widgetRectOf(*w.object("Memo3")).center());
             QTest::keyClick(&w.page(), Qt::Key_X, Qt::ControlModifier);
         }},
        {"paste",
         [](Window& w) {
             QTest::mouseClick(&w.page(), Qt::LeftButton, {},
                               w.page().widgetRectOf(*w.object("Memo1")).center());
             // Copying does not change the report; only the paste that follows does, so the case
             // still leaves a single undo step.
             copySelection(w.designer->document());
             QTest::keyClick(&w.page(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"snapped drag",
         [](Window& w) {
             const QPoint from = w.page().widgetRectOf(*w.object("Memo2")).center();
             QTest::mousePress(&w.page(), Qt::LeftButton, {}, from);
             // The drag passes through an intermediate point before reaching its final position.
             QTest::mouseMove(&w.page(), from + QPoint(-30, 40));
             QTest::mouseMove(&w.page(), from + QPoint(-87, 40));
             QTest::mouseRelease(&w.page(), Qt::LeftButton, {}, from + QPoint(-87, 40));
         }},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        Window window;
        // Saved before the edit so that the undo can be compared byte for byte; ASSERT_NE then
        // proves the edit changed something.
        const std::string before = window.report.save();
        one.edit(window);
        const std::string after = window.report.save();
        ASSERT_NE(after, before);
        ASSERT_TRUE(window.designer->document().canUndo());
        QApplication::setActiveWindow(window.designer.get()); // a dialog may have had the focus
        QTest::keyClick(window.designer.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(window.report.save(), before);
        EXPECT_FALSE(window.designer->document().canUndo()); // one step each
        window.designer->document().redo();
        // Redo must give exactly the bytes the edit produced.
        EXPECT_EQ(window.report.save(), after);
    }
}
