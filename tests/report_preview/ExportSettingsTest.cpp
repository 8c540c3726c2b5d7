// The PDF filter's stored settings reach the file written from the preview (quick PDF button and
// the export menu), through its options dialog when ShowDialog says so.
#include "PreviewTestSupport.h"

#include "report/preview/ExportFilters.h"
#include "report/preview/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace velkaro::report::preview {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts with three numbered pages, a report author of its own and a PDF filter whose
// stored author and subject differ from it. The preview setup points at `exports`, so windows
// offer that filter.
class ExportSettingsTest : public ::testing::Test {
protected:
    ExportSettingsTest() {
        // Test mode keeps any settings the window stores out of the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        pages.addNumberedPages(3);
        // This is the author the file should carry when the filter's own author is empty (see
        // EmptyAuthorIsTheReportsOwn).
        pages.report.information.author = "Autor del reporte";
        setup.exports = &exports;
        setup.options.maximized = false;
        pdf.settings.author = "Oficina Central";
        pdf.settings.subject = "Facturas de marzo";
        // A leftover file from an earlier run would let the cancel check pass or fail for the
        // wrong reason.
        std::filesystem::remove(path);
    }
    // Standard error is merged in, so if pdfinfo cannot read the file its message appears in the
    // failure output instead of an empty string.
    std::string info() { return testing::run("pdfinfo '" + path + "' 2>&1"); }

    testing::PagesFixture pages;
    ExportFilterList exports;
    // Members are built in declaration order, so `exports` exists before the filter is constructed
    // on it, and the filter is destroyed before the list.
    PdfExportFilter pdf{exports};
    PreviewSetup setup;
    // One file per test: ctest runs the tests of this fixture side by side.
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("velkaro-export-settings-" +
          std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pdf"))
            .string();
};

TEST_F(ExportSettingsTest, QuickPdfWritesTheStoredAuthorAndSubject) {
    // With the options dialog off, the save dialog is the only modal the quick button raises.
    pdf.showDialog = false;
    PreviewWindow window(pages.report, setup);
    window.show();
    testing::DialogAnswers answers({testing::saveAs(path)});
    window.findChild<QToolButton*>(QStringLiteral("PDF"))->click();
    // Exactly one dialog was answered, which shows no options dialog came up.
    EXPECT_EQ(answers.answered(), 1u);
    const std::string text = info();
    EXPECT_THAT(text, HasSubstr("Author:          Oficina Central"));
    EXPECT_THAT(text, HasSubstr("Subject:         Facturas de marzo"));
    // Three pages, as made by addNumberedPages(3).
    EXPECT_THAT(text, HasSubstr("Pages:           3"));
}

TEST_F(ExportSettingsTest, OptionsDialogChangesOneExportOnly) {
    PreviewWindow window(pages.report, setup);
    window.show();
    // Returning false for any other modal keeps DialogAnswers waiting on this step until the
    // options dialog appears.
    const auto changeAuthor = [](QWidget* modal) {
        if (modal->objectName() != QLatin1String("pdfOptions"))
            return false;
        const auto fields = modal->findChildren<QLineEdit*>();
        // The first line edit is the author field, since it holds the stored author.
        EXPECT_EQ(fields.at(0)->text(), "Oficina Central"); // the dialog starts from the stored ones
        fields.at(0)->setText("Sucursal Norte");
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return true;
    };
    {
        // The two handlers must match the order the dialogs appear: options first, then the save
        // dialog.
        testing::DialogAnswers answers({changeAuthor, testing::saveAs(path)});
        window.exportMenu().actions().at(0)->trigger(); // "Archivo PDF..."
        EXPECT_EQ(answers.answered(), 2u);
    }
    EXPECT_THAT(info(), HasSubstr("Author:          Sucursal Norte"));
    // The stored setting is untouched, so the typed author applied only to that one export.
    EXPECT_EQ(pdf.settings.author, "Oficina Central");

    // Cancelling the options dialog writes nothing.
    std::filesystem::remove(path);
    // Only one handler is given: after Cancel no save dialog is expected.
    testing::DialogAnswers cancel({[](QWidget* modal) {
        if (modal->objectName() != QLatin1String("pdfOptions"))
            return false;
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        return true;
    }});
    window.exportMenu().actions().at(0)->trigger();
    // The file was removed just before, so its absence shows the cancelled export wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ExportSettingsTest, EmptyAuthorIsTheReportsOwn) {
    // With the filter's author empty, the report's own author is expected in its place.
    pdf.settings.author.clear();
    ASSERT_TRUE(pdf.exportTo(pages.report, QString::fromStdString(path), nullptr));
    EXPECT_THAT(info(), HasSubstr("Author:          Autor del reporte"));
    // Each call to info() runs pdfinfo again on the same file.
    EXPECT_THAT(info(), Not(HasSubstr("Oficina Central")));
}

TEST_F(ExportSettingsTest, ProtectionFlagsReachTheFile) {
    // With default protection, the file comes out without encryption.
    ASSERT_TRUE(pdf.exportTo(pages.report, QString::fromStdString(path), nullptr));
    EXPECT_THAT(info(), HasSubstr("Encrypted:       no")); // all four allowed: a plain file

    pdf.settings.protection.copy = false;
    pdf.settings.protection.modify = false;
    // Exporting to the same path again overwrites the earlier file.
    ASSERT_TRUE(pdf.exportTo(pages.report, QString::fromStdString(path), nullptr));
    const std::string text = info();
    EXPECT_THAT(text, HasSubstr("print:yes"));
    EXPECT_THAT(text, HasSubstr("copy:no"));
    EXPECT_THAT(text, HasSubstr("change:no"));
    EXPECT_THAT(text, HasSubstr("addNotes:yes"));
    // pdfinfo is given no password, so the metadata can still be read from the protected file.
    EXPECT_THAT(text, HasSubstr("Author:          Oficina Central")); // still readable by anyone
}

} // namespace
} // namespace velkaro::report::preview
