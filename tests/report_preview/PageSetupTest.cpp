// Configurar página driven as a user would: the dialog opens over the first report page, the
// choice goes into the template, and the preview shows the pages prepared again.
#include "report/engine/Engine.h"
#include "report/language/FunctionRegistry.h"
#include "report/model/BlankTemplate.h"
#include "report/model/Report.h"
#include "report/preview/PageSetupDialog.h"
#include "report/preview/PageView.h"
#include "report/preview/PreviewWindow.h"
#include "report/preview/ReportPreview.h"
#include "report/text/Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace velkaro::report::preview {
namespace {

constexpr double kUnitsPerMillimetre = 96 / 25.4;

// Runs `act` on the page setup dialog once it is up, then presses one of its buttons.
void whenDialogOpens(std::function<void(PageSetupDialog&)> act, QDialogButtonBox::StandardButton press) {
    // A zero-time single shot runs on the next turn of an event loop, which is the dialog's own
    // modal loop once it opens. A failed ASSERT here only leaves the lambda.
    QTimer::singleShot(0, [act = std::move(act), press] {
        auto* dialog = qobject_cast<PageSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        // The chosen standard button is pressed as a user would, closing the dialog.
        dialog->findChild<QDialogButtonBox*>()->button(press)->click();
    });
}

// A blank template is loaded and prepared once. The window's page setup action gets a callback
// that prepares the report again through the same engine. `engine` is declared after the report,
// fonts and functions it is built on, so they exist first.
class PageSetupTest : public ::testing::Test {
protected:
    PageSetupTest() {
        QStandardPaths::setTestModeEnabled(true);
        report.load(kBlankTemplate);
        // The checks below read `prepared` itself after the dialog, expecting the pages prepared
        // again there.
        prepared = engine.prepare().report;
        setup = previewSetupOf(report);
        setup.options.maximized = false;
        setup.pageSetup = pageSetupAction(
            report, [this](QWidget* parent) { return prepareWithProgress(engine, parent).report; });
    }

    void clickPageSetup(PreviewWindow& window) {
        // Pending events are run after the click, before the test checks the pages.
        window.findChild<QToolButton*>(QStringLiteral("Configurar página"))->click();
        QApplication::processEvents();
    }

    Report report;
    text::FontLibrary fonts;
    FunctionRegistry functions = standardFunctions();
    ReportEngine engine{report, fonts, functions};
    PreparedReport prepared;
    PreviewSetup setup;
};

TEST_F(PageSetupTest, LandscapeTurnsThePagesShown) {
    PreviewWindow window(prepared, setup);
    window.show();
    // The blank template starts in portrait.
    ASSERT_LT(prepared.pages.at(0).paperWidth, prepared.pages.at(0).paperHeight);
    whenDialogOpens([](PageSetupDialog& dialog) { dialog.findChild<QRadioButton*>("landscape")->click(); },
                    QDialogButtonBox::Ok);
    clickPageSetup(window);

    ASSERT_EQ(window.pageView().pageCount(), 1);
    // The pages are now 297 by 210 mm, converted to units.
    EXPECT_NEAR(prepared.pages[0].paperWidth, 297 * kUnitsPerMillimetre, 0.5);
    EXPECT_NEAR(prepared.pages[0].paperHeight, 210 * kUnitsPerMillimetre, 0.5);
    EXPECT_EQ(prepared.pages[0].orientation, Orientation::Landscape);
    const PageSetup stored = firstReportPageSetup(report);
    EXPECT_EQ(stored.orientation, Orientation::Landscape);
    // The template stores millimetres (297) and a paper-size code, while prepared pages hold
    // units.
    EXPECT_DOUBLE_EQ(stored.paperWidth, 297);
    EXPECT_EQ(stored.paperSize, 9);
}

TEST_F(PageSetupTest, PaperAndMarginsReachThePreparation) {
    PreviewWindow window(prepared, setup);
    window.show();
    whenDialogOpens(
        [](PageSetupDialog& dialog) {
            auto* paper = dialog.findChild<QComboBox*>("paper");
            // setCurrentIndex alone does not emit activated, which Qt sends only for user choices,
            // so it is emitted by hand to act like a pick from the list.
            paper->setCurrentIndex(paper->findText("Carta"));
            emit paper->activated(paper->currentIndex());
            // A 25 mm left margin is expected as about 94.5 units on the prepared page.
            dialog.findChild<QDoubleSpinBox*>("left")->setValue(25);
        },
        QDialogButtonBox::Ok);
    clickPageSetup(window);

    const PreparedPage& page = prepared.pages.at(0);
    EXPECT_NEAR(page.paperWidth, 215.9 * kUnitsPerMillimetre, 0.5);
    EXPECT_NEAR(page.paperHeight, 279.4 * kUnitsPerMillimetre, 0.5);
    EXPECT_NEAR(page.margins.left, 25 * kUnitsPerMillimetre, 0.5);
    EXPECT_EQ(page.paperSize, 1);
}

TEST_F(PageSetupTest, CustomSizeAndCancel) {
    PreviewWindow window(prepared, setup);
    window.show();
    // A size no paper has becomes "Personalizado".
    whenDialogOpens(
        [](PageSetupDialog& dialog) {
            // 80 by 200 mm matches no listed paper, so the combo switches to its custom entry.
            dialog.findChild<QDoubleSpinBox*>("width")->setValue(80);
            dialog.findChild<QDoubleSpinBox*>("height")->setValue(200);
            EXPECT_EQ(dialog.findChild<QComboBox*>("paper")->currentText(), "Personalizado");
        },
        QDialogButtonBox::Ok);
    clickPageSetup(window);
    EXPECT_NEAR(prepared.pages.at(0).paperWidth, 80 * kUnitsPerMillimetre, 0.5);
    // A custom size is stored with the code 256.
    EXPECT_EQ(firstReportPageSetup(report).paperSize, 256);

    // Cancelled: neither the template nor the pages change.
    whenDialogOpens([](PageSetupDialog& dialog) { dialog.findChild<QRadioButton*>("landscape")->click(); },
                    QDialogButtonBox::Cancel);
    clickPageSetup(window);
    // After the cancel the page keeps its earlier custom width and the template stays portrait.
    EXPECT_NEAR(prepared.pages.at(0).paperWidth, 80 * kUnitsPerMillimetre, 0.5);
    EXPECT_EQ(firstReportPageSetup(report).orientation, Orientation::Portrait);
}

} // namespace
} // namespace velkaro::report::preview
