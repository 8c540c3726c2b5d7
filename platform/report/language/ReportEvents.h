#pragma once

#include <string_view>
#include <vector>

namespace velkaro::report {

class Component;

// The moments of a preparation at which a template can run its own handlers.
enum class ReportEvent {
    StartReport,  // the report, before the first page (OnStartReport)
    StopReport,   // the report, after the last page (OnStopReport)
    BeforePrint,  // a page, band or object about to be printed, hidden ones too (OnBeforePrint)
    AfterData,    // an object after its data and expressions were evaluated (OnAfterData)
    AfterPrint,   // a band or object after it was placed on the page (OnAfterPrint)
    MasterDetail, // a master band's row, before its detail bands run (OnMasterDetail)
};

// The property that wires a handler to the event: "OnBeforePrint" and so on.
[[nodiscard]] std::string_view eventPropertyName(ReportEvent event);

// What the engine calls, synchronously and on its own thread, with the template's own component
// (never a copy) and the handler name the template wires to that event ("MasterData1OnBeforePrint";
// empty when none). The engine raises every event whether or not a handler is wired, so that a
// listener such as the report component's own OnBeforePrint sees every band and object. A
// listener may change the component (Visible, Text, Height...) and assign report variables; the
// engine reads the component again afterwards. A failure is thrown as velkaro::Error and ends the
// preparation with that message in its diagnostics.
class ReportEvents {
public:
    virtual ~ReportEvents() = default;
    virtual void raise(ReportEvent event, Component& component, std::string_view handlerName) = 0;
};

// Raises the event with the handler name read from the component's event property.
void raiseEvent(ReportEvents& events, ReportEvent event, Component& component);

// Nothing listens: the template's handlers are ignored silently until a script layer runs them.
class IgnoredReportEvents final : public ReportEvents {
public:
    void raise(ReportEvent, Component&, std::string_view) override {}
};

// Several listeners in order (the report component's hook, then the script). Listeners are not
// owned and must outlive the list; the first that throws stops the rest.
class ReportEventListeners final : public ReportEvents {
public:
    void add(ReportEvents& listener) { listeners_.push_back(&listener); }
    void raise(ReportEvent event, Component& component, std::string_view handlerName) override;

private:
    std::vector<ReportEvents*> listeners_;
};

} // namespace velkaro::report
