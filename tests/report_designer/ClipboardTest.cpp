#include "DesignerSamples.h"
#include "report/designer/DesignerClipboard.h"
#include "report/designer/PageView.h"
#include "report/designer/ReportDesigner.h"
#include "report/model/Report.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace velkaro::report;
using namespace velkaro::report::designer;

namespace {

struct Window {
    Report report;
    std::unique_ptr<ReportDesigner> designer;
    explicit Window(const std::string& bytes = samples::kSampleTemplate) {
        EXPECT_TRUE(report.load(bytes));
        designer = std::make_unique<ReportDesigner>(report, DesignerHooks{});
        designer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    }
    PageView& page(int index = 0) { return *designer->pageView(index); }
    Component* object(const char* name) { return report.root().findByName(name); }
    void click(const char* name, int page = 0) {
        QTest::mouseClick(&this->page(page), Qt::LeftButton, {},
                          this->page(page).widgetRectOf(*object(name)).center());
    }
};

} // namespace

TEST(Clipboard, CopyAndPasteBetweenDesignerWindowsGivesFreshNames) {
    Window from;
    Window to;
    from.click("Memo1");
    QTest::keyClick(&from.page(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(clipboardHasObjects());
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->text().contains("Factura"));

    // Into the other report's data band, selected by clicking its Memo3.
    to.click("Memo3");
    QTest::keyClick(&to.page(), Qt::Key_V, Qt::ControlModifier);
    Component* pasted = to.object("Memo4"); // Memo1 to Memo3 are taken there
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->parent()->name(), "MasterData1");
    EXPECT_EQ(pasted->text(), "Factura [qry0.\"num\"]");
    EXPECT_DOUBLE_EQ(pasted->left(), 10);
    ASSERT_EQ(to.designer->document().selection().size(), 1u);
    EXPECT_EQ(to.designer->document().selection()[0], pasted);
    EXPECT_EQ(std::string(to.object("Memo1")->text()), "Factura [qry0.\"num\"]"); // the original stays

    // The edited report saves and loads back with it.
    Report reloaded;
    ASSERT_TRUE(reloaded.load(to.report.save()));
    EXPECT_NE(reloaded.root().findByName("Memo4"), nullptr);
}

TEST(Clipboard, CutAndPasteMovesBetweenBandsAndAPasteOnTheSamePlaceMovesAside) {
    Window window;
    window.click("Memo2");
    QTest::keyClick(&window.page(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(window.object("Memo2"), nullptr);
    // Nothing selected now: the band last clicked takes it (a click on empty data band space).
    const QRect band = window.page().widgetRectOf(*window.object("MasterData1"));
    QTest::mouseClick(&window.page(), Qt::LeftButton, {}, QPoint(band.right() - 20, band.center().y()));
    QTest::keyClick(&window.page(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(window.object("Memo2"), nullptr); // the name was free again
    EXPECT_EQ(window.object("Memo2")->parent()->name(), "MasterData1");
    EXPECT_EQ(window.object("Memo2")->attribute("Unknown"), "x"); // every property travels

    // Pasted again where it lies: a copy one grid step aside.
    QTest::keyClick(&window.page(), Qt::Key_V, Qt::ControlModifier);
    Component* copy = window.object("Memo4");
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->left(), window.object("Memo2")->left() + 9.45, 1e-9);
    EXPECT_NEAR(copy->top(), window.object("Memo2")->top() + 9.45, 1e-9);
}

TEST(Clipboard, ObjectsGoOnlyWhereTheyFit) {
    Window window;
    window.click("Memo1");
    QTest::keyClick(&window.page(), Qt::Key_C, Qt::ControlModifier);
    // A text object does not go onto a dialog page.
    window.designer->tabs()->setCurrentIndex(1);
    PageView& dialog = window.page(1);
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, dialog.widgetRectOf(*window.object("Button1")).center());
    const std::string before = window.report.save();
    QTest::keyClick(&dialog, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.report.save(), before);
    EXPECT_FALSE(window.designer->document().canUndo());
    // A button does, with a fresh name.
    QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&dialog, Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(window.object("Button2"), nullptr);
    EXPECT_EQ(window.object("Button2")->attribute("Caption"), "OK");
}

TEST(Clipboard, FragmentsReadBackAndBadInputGivesNothing) {
    Report report;
    ASSERT_TRUE(report.load(samples::kSampleTemplate));
    const std::string fragment =
        objectsToFragment({report.root().findByName("Memo1"), report.root().findByName("Memo3")});
    const auto objects = objectsFromFragment(fragment);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->name(), "Memo1");
    EXPECT_EQ(objects[1]->text(), "[qry0.\"nombre\"]");
    for (const std::string& bad : {std::string(), std::string("<not xml"), samples::kSampleTemplate,
                                   fragment.substr(0, fragment.size() / 2), std::string("\0\xff\xfe<", 4)}) {
        SCOPED_TRACE(bad.substr(0, 20));
        const auto read = objectsFromFragment(bad);
        // A cut-off fragment may still hold its first whole object; never more than was written.
        EXPECT_LE(read.size(), bad == fragment.substr(0, fragment.size() / 2) ? 1u : 0u);
    }
}
