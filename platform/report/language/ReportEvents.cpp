/*
 * Maps each report event to the component property that names its handler, and dispatches events
 * with that name read from the component, either to one listener or to an ordered list of them.
 */
#include "report/language/ReportEvents.h"

#include "report/model/Component.h"

namespace velkaro::report {

// A value outside the enumeration gets an empty property name.
std::string_view eventPropertyName(ReportEvent event) {
    switch (event) {
    case ReportEvent::StartReport:
        return "OnStartReport";
    case ReportEvent::StopReport:
        return "OnStopReport";
    case ReportEvent::BeforePrint:
        return "OnBeforePrint";
    case ReportEvent::AfterData:
        return "OnAfterData";
    case ReportEvent::AfterPrint:
        return "OnAfterPrint";
    case ReportEvent::MasterDetail:
        return "OnMasterDetail";
    }
    return {};
}

void raiseEvent(ReportEvents& events, ReportEvent event, Component& component) {
    // Copied: a handler may rewire or rename the component while it runs.
    const std::string handler(component.attribute(eventPropertyName(event)));
    events.raise(event, component, handler);
}

// Listeners are called in the order they were added; an exception from one propagates and skips
// those after it.
void ReportEventListeners::raise(ReportEvent event, Component& component, std::string_view handlerName) {
    for (ReportEvents* listener : listeners_)
        listener->raise(event, component, handlerName);
}

} // namespace velkaro::report
