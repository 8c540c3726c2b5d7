#pragma once

#include "report/language/Diagnostics.h"
#include "report/language/ReportEvents.h"
#include "report/script/Script.h"

namespace velkaro::report {

// The engine's events delivered to the template's script: the handler the template wires to the
// event (OnBeforePrint="Memo1OnBeforePrint") runs with the component as Sender. The main block
// is not an event: whoever prepares the report runs it first (Script::runMain), before dialogs.
// A handler name the script does not define runs nothing (missingHandlerNotes lists them); a
// failing handler throws ScriptError naming the object, the handler and the line, and the engine
// ends the preparation with it.
class ScriptEvents final : public ReportEvents {
public:
    explicit ScriptEvents(Script& script) : script_(script) {}

    void raise(ReportEvent event, Component& component, std::string_view handlerName) override;

private:
    Script& script_;
};

// One compile-stage note per event property of the template naming a routine the script lacks.
void addMissingHandlerNotes(const Component& root, const Script& script, DiagnosticList& notes);

} // namespace velkaro::report
