/*
 * Links a loaded report to the preview: preparation under a progress window, a PreviewSetup filled
 * from the report, the Configurar página action and the modal preview itself.
 */
#include "report/preview/ReportPreview.h"

#include "report/preview/PageSetupDialog.h"
#include "report/preview/ProgressWindow.h"

namespace velkaro::report::preview {

PreparationResult prepareWithProgress(ReportEngine& engine, QWidget* parent) {
    ProgressWindow progress(parent, QStringLiteral("Preparando"), QStringLiteral("Preparando página %d"));
    // The sink is a local of this function, so both the normal and the throwing path detach it
    // before the window is destroyed. Otherwise the engine would keep a dangling pointer.
    engine.setProgressSink(&progress);
    try {
        PreparationResult result = engine.prepare();
        engine.setProgressSink(nullptr);
        return result;
    } catch (...) {
        engine.setProgressSink(nullptr);
        throw;
    }
}

PreviewSetup previewSetupOf(const Report& report) {
    PreviewSetup setup;
    setup.title = QString::fromStdString(report.information().name);
    setup.options = report.previewOptions();
    setup.printOptions = report.printOptions();
    setup.fileName = report.fileName();
    // exports, messages and pageSetup stay empty here, so Configurar página stays disabled until
    // pageSetup is set.
    setup.iniFile = std::string(report.iniFile());
    return setup;
}

PrepareAgain pageSetupAction(Report& report, PrepareAgain prepareAgain) {
    return
        [&report, prepareAgain = std::move(prepareAgain)](QWidget* parent) -> std::optional<PreparedReport> {
            PageSetupDialog dialog(firstReportPageSetup(report), parent);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            // The setup is written into the template before preparing again, so a nullopt from
            // prepareAgain still leaves the new setup in the report.
            applyPageSetup(report, dialog.pageSetup());
            return prepareAgain(parent);
        };
}

void showPreview(PreparedReport& report, PreviewSetup setup, QWidget* parent) {
    PreviewWindow window(report, std::move(setup), parent);
    window.exec();
}

} // namespace velkaro::report::preview
