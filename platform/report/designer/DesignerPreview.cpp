/*
 * Runs a preview on the live template, then undoes whatever preparation changed. A
 * TemplateRestorer created first snapshots the template and the selected names. When it goes out
 * of scope, on every return path and on exceptions, it restores the snapshot and reselects by
 * name. Preparation uses the given function or the scripted preparation. The result is either
 * dropped silently, reported as an error, or shown.
 */
#include "report/designer/DesignerPreview.h"

#include "report/preview/ReportPreview.h"
#include "report/script/ScriptedPreparation.h"
#include "report/text/Fonts.h"

namespace velkaro::report::designer {

namespace {

// Puts the template back when the preview ends, also by an exception.
class TemplateRestorer {
public:
    // The snapshot is taken at construction, before any preparation runs.
    explicit TemplateRestorer(DesignerDocument& document)
        : document_(document), snapshot_(document.report().snapshot()) {
        for (const Component* component : document.selection())
            selectedNames_.emplace_back(component->name());
    }
    // The restored tree holds new components, so the old selection pointers are replaced by a name
    // lookup. setSelection also notifies the views.
    ~TemplateRestorer() {
        document_.report().restore(snapshot_);
        std::vector<Component*> selection;
        for (const std::string& name : selectedNames_)
            if (Component* found = name.empty() ? nullptr : document_.report().root().findByName(name))
                selection.push_back(found);
        document_.setSelection(std::move(selection)); // the views take the restored pages
    }
    TemplateRestorer(const TemplateRestorer&) = delete;
    TemplateRestorer& operator=(const TemplateRestorer&) = delete;

private:
    DesignerDocument& document_;
    ReportSnapshot snapshot_;
    std::vector<std::string> selectedNames_;
};

// Joins every diagnostic's description, one per line, under a single heading into one error
// message.
void reportProblems(Report& report, const DiagnosticList& diagnostics) {
    std::string text = "Ha ocurrido el siguiente error:";
    for (const ReportDiagnostic& diagnostic : diagnostics.entries())
        text += "\n" + diagnostic.describe();
    report.messageSink().show({MessageKind::Error, "Error", text});
}

} // namespace

void previewInDesigner(DesignerDocument& document, const PreparationFunction& prepare,
                       const PreviewFunction& show, QWidget* parent) {
    Report& report = document.report();
    // Declared before fonts and result, so it is destroyed after them and the template is restored
    // only once the prepared pages are gone.
    const TemplateRestorer restorer(document);
    // Declared before the result: the prepared pages refer to the fonts.
    text::FontLibrary fonts;
    PreparationResult result;
    if (prepare) {
        result = prepare(report, parent);
    } else {
        ScriptedPreparation preparation(report, fonts);
        result = preparation.prepare();
    }
    // A run that ends with no pages stops here. A cancelled or failed run that still made pages
    // falls through and shows them.
    if (result.outcome == PreparationOutcome::Cancelled && result.report.pages.empty())
        return; // the user closed a dialog page: nothing to show, nothing to report
    if (result.outcome == PreparationOutcome::Failed && result.report.pages.empty()) {
        reportProblems(report, result.diagnostics);
        return;
    }
    if (show)
        show(result.report, report, parent);
    else
        preview::showPreview(result.report, preview::previewSetupOf(report), parent);
}

} // namespace velkaro::report::designer
