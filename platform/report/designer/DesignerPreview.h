#pragma once

#include "report/designer/DesignerDocument.h"
#include "report/engine/Engine.h"

#include <functional>

class QWidget;

namespace velkaro::report::designer {

// Prepares the report as the program would (its script, its hooks); the pages must stay valid
// while the preview shows them.
using PreparationFunction = std::function<PreparationResult(Report& report, QWidget* parent)>;
// Shows prepared pages; returns when the preview is closed.
using PreviewFunction = std::function<void(PreparedReport& pages, Report& report, QWidget* parent)>;

// The designer's own preview: prepares the template being edited and shows its pages, then puts
// the template back exactly as it was before the preview (what the script or the picture hooks
// changed while preparing is gone, so the next preview starts from the same template). The
// selection is found again by name; the modified state and the undo history stay.
//
// Without `prepare`, the template's script and the standard functions prepare it; without
// `show`, the preview window shows it. A preparation that fails before making a page reports
// its problems through the report's message sink and shows nothing.
void previewInDesigner(DesignerDocument& document, const PreparationFunction& prepare,
                       const PreviewFunction& show, QWidget* parent);

} // namespace velkaro::report::designer
