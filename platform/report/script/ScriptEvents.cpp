#include "report/script/ScriptEvents.h"

#include "report/model/Component.h"

namespace velkaro::report {

void ScriptEvents::raise(ReportEvent event, Component& component, std::string_view handlerName) {
    if (handlerName.empty())
        return;
    const std::string sender(component.name());
    if (!script_.hasRoutine(handlerName))
        throw ScriptError(ScriptErrorKind::Runtime,
                          sender + "." + std::string(eventPropertyName(event)) + " nombra " +
                              std::string(handlerName) + ", que no existe en el guion",
                          std::string(handlerName), {});
    script_.runHandler(handlerName, sender);
}

} // namespace velkaro::report
