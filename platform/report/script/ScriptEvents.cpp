#include "report/script/ScriptEvents.h"

#include "report/model/Component.h"

#include <array>

namespace velkaro::report {

void ScriptEvents::raise(ReportEvent, Component& component, std::string_view handlerName) {
    if (handlerName.empty())
        return;
    // Real templates keep handler names whose routine was deleted from the script; they printed
    // where they were made, so such an event runs nothing (the preparation notes it once).
    if (!script_.hasRoutine(handlerName))
        return;
    script_.runHandler(handlerName, std::string(component.name()));
}

void addMissingHandlerNotes(const Component& root, const Script& script, DiagnosticList& notes) {
    constexpr std::array events{ReportEvent::StartReport, ReportEvent::StopReport, ReportEvent::BeforePrint,
                                ReportEvent::AfterData,   ReportEvent::AfterPrint, ReportEvent::MasterDetail};
    walkTree(root, [&](const Component& component, size_t) {
        for (ReportEvent event : events) {
            const std::string_view handler = component.attribute(eventPropertyName(event));
            if (handler.empty() || script.hasRoutine(handler))
                continue;
            ReportDiagnostic note;
            note.objectName = std::string(component.name());
            note.message = note.objectName + "." + std::string(eventPropertyName(event)) + " nombra " +
                           std::string(handler) + ", que no existe en el guion; el evento no hace nada";
            note.stage = DiagnosticStage::Compile;
            notes.add(std::move(note));
        }
        return true;
    });
}

} // namespace velkaro::report
