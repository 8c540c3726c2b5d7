#include "report/preview/ReportPreview.h"

#include "report/preview/ProgressWindow.h"

namespace velkaro::report::preview {

PreparationResult prepareWithProgress(ReportEngine& engine, QWidget* parent) {
    ProgressWindow progress(parent, QStringLiteral("Preparando"), QStringLiteral("Preparando página %d"));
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
    setup.iniFile = std::string(report.iniFile());
    return setup;
}

void showPreview(PreparedReport& report, PreviewSetup setup, QWidget* parent) {
    PreviewWindow window(report, std::move(setup), parent);
    window.exec();
}

} // namespace velkaro::report::preview
