// Miniaturas on a long report: pictures are drawn for the rows the list shows, not for every page.
#include "PreviewTestSupport.h"

#include "report/preview/PageView.h"
#include "report/preview/PreviewWindow.h"
#include "report/preview/Thumbnails.h"

#include <QApplication>
#include <QListView>
#include <QStandardPaths>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velkaro::report::preview {
namespace {

TEST(ThumbnailsTest, DrawnAsTheyScrollIntoView) {
    QStandardPaths::setTestModeEnabled(true);
    testing::PagesFixture pages;
    pages.addNumberedPages(2000);
    PreviewSetup setup;
    setup.options.maximized = false;
    PreviewWindow window(pages.report, setup);
    window.resize(900, 700);
    window.show();
    window.findChild<QToolButton*>(QStringLiteral("Miniaturas"))->click();
    QApplication::processEvents();

    const ThumbnailModel& model = window.thumbnailModel();
    QListView& list = window.thumbnailList();
    ASSERT_TRUE(list.isVisible());
    EXPECT_EQ(model.rowCount(), 2000);
    EXPECT_TRUE(model.isDrawn(0));
    EXPECT_FALSE(model.isDrawn(1999));
    EXPECT_LT(model.picturesDrawn(), 40); // what fits in the list, not the report

    list.scrollToBottom();
    QApplication::processEvents();
    EXPECT_TRUE(model.isDrawn(1999));
    EXPECT_FALSE(model.isDrawn(1000));

    // Choosing a thumbnail shows its page.
    list.setCurrentIndex(model.index(1990));
    EXPECT_EQ(window.pageView().currentPage(), 1990);
}

} // namespace
} // namespace velkaro::report::preview
