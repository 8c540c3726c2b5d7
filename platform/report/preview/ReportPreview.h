#pragma once

#include "report/engine/Engine.h"
#include "report/preview/PreviewWindow.h"

#include <functional>
#include <optional>

class QWidget;

namespace velkaro::report::preview {

// Prepares the report again under the progress window "Preparando página %d" (Cancelar keeps the
// pages made so far).
[[nodiscard]] PreparationResult prepareWithProgress(ReportEngine& engine, QWidget* parent);

// The preview settings of a loaded report: its title and options, the settings store.
[[nodiscard]] PreviewSetup previewSetupOf(const Report& report);

// Configurar página for a preview of `report`: the page setup dialog over the first report page;
// what the user accepts goes to every report page of the template, and `prepareAgain` makes the
// pages shown (the caller's preparation, with its script and progress window; nullopt keeps the
// pages shown). nullopt when the dialog was cancelled. The report must outlive the action.
using PrepareAgain = std::function<std::optional<PreparedReport>(QWidget* parent)>;
[[nodiscard]] PrepareAgain pageSetupAction(Report& report, PrepareAgain prepareAgain);

// Shows the modal preview of the prepared pages; returns when the user closes it.
void showPreview(PreparedReport& report, PreviewSetup setup, QWidget* parent);

} // namespace velkaro::report::preview
