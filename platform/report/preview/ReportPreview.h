#pragma once

#include "report/engine/Engine.h"
#include "report/preview/PreviewWindow.h"

class QWidget;

namespace velkaro::report::preview {

// Prepares the report again under the progress window "Preparando página %d" (Cancelar keeps the
// pages made so far).
[[nodiscard]] PreparationResult prepareWithProgress(ReportEngine& engine, QWidget* parent);

// The preview settings of a loaded report: its title and options, the settings store.
[[nodiscard]] PreviewSetup previewSetupOf(const Report& report);

// Shows the modal preview of the prepared pages; returns when the user closes it.
void showPreview(PreparedReport& report, PreviewSetup setup, QWidget* parent);

} // namespace velkaro::report::preview
