// The preview window offscreen: title, export entries, keys, find, zoom, and closing it the way a
// user does (Esc, the window's close button) while it runs modal.
#include "PreviewTestSupport.h"

#include "report/preview/PageView.h"
#include "report/preview/PreviewWindow.h"
#include "report/preview/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>
#include <QWheelEvent>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velkaro::report::preview {
namespace {

// Keys go to the window's focus widget when it has one, so they reach the page view; a release
// follows the press and pending events run before returning.
void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* receiver = target->focusWidget() ? target->focusWidget() : target;
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(receiver, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(receiver, &up);
    QApplication::processEvents();
}

// Captions are collected in menu order, so the checks compare order as well as text.
QStringList entries(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << action->text();
    return texts;
}

// A second filter, to see that the menu follows the list's order.
class TextFilter final : public ExportFilter {
public:
    using ExportFilter::ExportFilter;
    QString caption() const override { return QStringLiteral("Archivo de Texto"); }
    QString extension() const override { return QStringLiteral("txt"); }
    // The run always fails; the filter is only there to supply a menu entry.
    bool run(const PreparedReport&, const std::string&, QWidget*) override { return false; }
};

// Twelve numbered pages plus a thirteenth holding a longer text, which is the page find and the
// PDF checks look for.
class PreviewWindowTest : public ::testing::Test {
protected:
    PreviewWindowTest() {
        QStandardPaths::setTestModeEnabled(true); // settings go to a test folder
        pages.addNumberedPages(12);
        pages.addPage("Total general de la factura");
        setup.exports = &exports;
        setup.options.maximized = false;
    }

    testing::PagesFixture pages;
    ExportFilterList exports;
    PdfExportFilter pdf{exports};
    PreviewSetup setup;
};

TEST_F(PreviewWindowTest, TitleIsTheReportNameOrVistaPrevia) {
    // An empty report name gives the default title.
    const std::pair<QString, QString> cases[] = {{"Factura de venta", "Factura de venta"},
                                                 {"", "Vista Previa"}};
    for (const auto& [name, title] : cases) {
        setup.title = name;
        // The title is set at construction; the window is never shown.
        PreviewWindow window(pages.report, setup);
        EXPECT_EQ(window.windowTitle(), title);
    }
}

TEST_F(PreviewWindowTest, ExportEntriesFollowTheFiltersPresent) {
    {
        // The text filter is built after the PDF filter on the same list, so its entry comes
        // second. Each caption gets "..." appended, and the save menu adds the prepared-report
        // entry first.
        TextFilter text(exports);
        PreviewWindow window(pages.report, setup);
        EXPECT_EQ(entries(window.exportMenu()), (QStringList{"Archivo PDF...", "Archivo de Texto..."}));
        EXPECT_EQ(entries(window.saveMenu()),
                  (QStringList{"Guardar reporte preparado...", "Archivo PDF...", "Archivo de Texto..."}));
    }
    PreviewWindow window(pages.report, setup); // the text filter is gone with its object
    EXPECT_EQ(entries(window.exportMenu()), QStringList{"Archivo PDF..."});
}

TEST_F(PreviewWindowTest, KeysMoveThroughPages) {
    PreviewWindow window(pages.report, setup);
    window.show();
    // Focus goes to the page view so `press` delivers keys there.
    window.pageView().setFocus();
    QApplication::processEvents();
    EXPECT_EQ(window.statusText(), "Página 1 de 13");
    // Pages are zero-based: End reaches index 12, the thirteenth page.
    const std::pair<int, int> steps[] = {{Qt::Key_PageDown, 1},
                                         {Qt::Key_PageDown, 2},
                                         {Qt::Key_PageUp, 1},
                                         {Qt::Key_End, 12},
                                         {Qt::Key_Home, 0}};
    for (const auto& [key, page] : steps) {
        press(&window, key);
        EXPECT_EQ(window.pageView().currentPage(), page) << key;
    }
    press(&window, Qt::Key_End);
    // The status text counts pages from one.
    EXPECT_EQ(window.statusText(), "Página 13 de 13");
}

TEST_F(PreviewWindowTest, FindMovesToTheMatchingPage) {
    PreviewWindow window(pages.report, setup);
    window.show();
    QApplication::processEvents();
    // Without match case, "total GENERAL" finds the last page (index 12).
    EXPECT_TRUE(window.find("total GENERAL", false));
    EXPECT_EQ(window.pageView().currentPage(), 12);
    EXPECT_FALSE(window.find("total GENERAL", true)); // match case
    // "Página 1" is also in "Página 10..12": next and previous walk the matches.
    window.pageView().goToPage(0);
    // From page 0 the first search matches page 0 itself and the next moves on to index 9 ("Página
    // 10"). Searching backwards (third argument false) goes from 9 to 0, then wraps around to
    // index 11 ("Página 12").
    EXPECT_TRUE(window.find("Página 1", true));
    EXPECT_EQ(window.pageView().currentPage(), 0);
    EXPECT_TRUE(window.find("Página 1", true));
    EXPECT_EQ(window.pageView().currentPage(), 9);
    EXPECT_TRUE(window.find("Página 1", true, false));
    EXPECT_EQ(window.pageView().currentPage(), 0);
    EXPECT_TRUE(window.find("Página 1", true, false));
    EXPECT_EQ(window.pageView().currentPage(), 11);
}

TEST_F(PreviewWindowTest, ZoomStartsAtTheStoredOneAndChanges) {
    // The stored zoom is used when the window opens.
    setup.options.zoom = 1.5;
    PreviewWindow window(pages.report, setup);
    window.resize(900, 700);
    window.show();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(window.pageView().zoom(), 1.5);
    // The whole-page zoom fits the 1122.5-unit paper into the viewport height, which in a
    // 700-pixel window needs a zoom below 1.
    window.pageView().setZoom(window.pageView().zoomForWholePage());
    EXPECT_LT(window.pageView().zoom(), 1.0);
    EXPECT_LE(pages.report.pages[0].paperHeight * window.pageView().zoom(),
              window.pageView().viewport()->height());
    // Ctrl+wheel zooms in.
    const double before = window.pageView().zoom();
    // An angle delta of (0, 120) is one wheel notch forward; Ctrl makes it a zoom instead of a
    // scroll.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.pageView().viewport(), &wheel);
    EXPECT_GT(window.pageView().zoom(), before);
}

TEST_F(PreviewWindowTest, ModalPreviewEndsWithEscOrTheCloseButton) {
    for (const bool useEsc : {true, false}) {
        bool seen = false;
        // The lambda runs inside the modal loop of showPreview, so the locals captured by
        // reference are still alive.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            seen = window->isVisible();
            if (useEsc) {
                press(window, Qt::Key_Escape);
            } else {
                QCloseEvent close;
                QApplication::sendEvent(window, &close);
            }
        });
        showPreview(pages.report, setup, nullptr); // returns only when the window is closed
        EXPECT_TRUE(seen) << (useEsc ? "Esc" : "close button");
    }
}

TEST_F(PreviewWindowTest, NextPageIsPaintedAheadWhileTheViewIsStill) {
    PreviewWindow window(pages.report, setup);
    window.resize(900, 700);
    window.show();
    PageView& view = window.pageView();
    QApplication::processEvents();
    // After the first round of events only the page on screen is cached.
    ASSERT_TRUE(view.isCached(0));
    EXPECT_FALSE(view.isCached(1));
    QElapsedTimer still;
    still.start();
    // Events are processed for up to 5 s, waking at least every 50 ms, until the idle view has
    // painted the next page ahead.
    while (!view.isCached(1) && still.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(view.isCached(1));
    // Paging on shows the page painted ahead without painting it again.
    const int painted = view.pagesPainted();
    view.goToPage(1);
    view.viewport()->repaint();
    // The paint counter is unchanged, so the cached image was shown.
    EXPECT_EQ(view.pagesPainted(), painted);
}

TEST_F(PreviewWindowTest, PdfFilterWritesThePages) {
    const QString path =
        QString::fromStdString((std::filesystem::temp_directory_path() / "velkaro-preview.pdf").string());
    // exportTo writes straight to the path, with no dialogs.
    ASSERT_TRUE(pdf.exportTo(pages.report, path, nullptr));
    EXPECT_THAT(testing::run("pdfinfo '" + path.toStdString() + "'"),
                ::testing::HasSubstr("Pages:           13"));
    // Page 13 is the last one, holding the extra page's text.
    EXPECT_THAT(testing::run("pdftotext -f 13 -l 13 '" + path.toStdString() + "' -"),
                ::testing::HasSubstr("Total general de la factura"));
}

} // namespace
} // namespace velkaro::report::preview
