// The events interface the engine raises the template's handlers through.
#include "report/language/ReportEvents.h"
#include "base/Error.h"
#include "report/model/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro::report {
namespace {

// Records each call; may hide the component or fail, as handlers do.
class RecordingEvents final : public ReportEvents {
public:
    // The label prefixes every recorded call, so two recorders raised together can be told apart.
    explicit RecordingEvents(std::string label) : label_(std::move(label)) {}
    // Records "label event component handler"; an unwired handler leaves a trailing space. The
    // hide runs before the throw, so a failing handler can still hide the component.
    void raise(ReportEvent event, Component& component, std::string_view handlerName) override {
        calls.push_back(label_ + " " + std::string(eventPropertyName(event)) + " " +
                        std::string(component.name()) + " " + std::string(handlerName));
        if (hide)
            component.setBoolean("Visible", false);
        if (fail)
            throw velkaro::Error("el manejador falló");
    }
    // The test reads calls and sets hide and fail directly.
    std::vector<std::string> calls;
    bool hide = false;
    bool fail = false;

private:
    std::string label_;
};

// raiseEvent passes as handler the value of the component's attribute named by eventPropertyName
// of the event. When the attribute is absent, the handler name is empty, but the event is still
// raised.
TEST(ReportEvents, RaisedWithTheComponentAndTheHandlerItWires) {
    Component band("TfrxMasterData");
    band.setName("MasterData1");
    band.setAttribute("OnBeforePrint", "MasterData1OnBeforePrint");
    Component memo("TfrxMemoView");
    memo.setName("Memo1");
    RecordingEvents events("a");
    raiseEvent(events, ReportEvent::BeforePrint, band);
    raiseEvent(events, ReportEvent::AfterPrint, band); // not wired: raised with no handler
    raiseEvent(events, ReportEvent::BeforePrint, memo);
    EXPECT_EQ(events.calls,
              (std::vector<std::string>{"a OnBeforePrint MasterData1 MasterData1OnBeforePrint",
                                        "a OnAfterPrint MasterData1 ", "a OnBeforePrint Memo1 "}));
}

// Listeners run in the order they were added, on the same Component object, so the first one's
// hide is visible afterwards. A throw from the first propagates, and the second never runs: the
// script's calls stay at 1. IgnoredReportEvents accepts any event without error.
TEST(ReportEvents, ListenersRunInOrderOnTheSameComponentAndAFailureStopsTheRest) {
    Component band("TfrxMasterData");
    band.setName("MasterData1");
    RecordingEvents component("hook");
    RecordingEvents script("script");
    ReportEventListeners listeners;
    listeners.add(component);
    listeners.add(script);
    component.hide = true; // the report component's hook hides the band...
    listeners.raise(ReportEvent::BeforePrint, band, "MasterData1OnBeforePrint");
    EXPECT_FALSE(band.visible()); // ...and the engine sees it on the template's own object
    EXPECT_EQ(script.calls,
              std::vector<std::string>{"script OnBeforePrint MasterData1 MasterData1OnBeforePrint"});

    component.fail = true;
    EXPECT_THROW(listeners.raise(ReportEvent::AfterData, band, ""), velkaro::Error);
    EXPECT_EQ(script.calls.size(), 1u);

    IgnoredReportEvents ignored;
    EXPECT_NO_THROW(raiseEvent(ignored, ReportEvent::StartReport, band));
    EXPECT_EQ(eventPropertyName(ReportEvent::StartReport), "OnStartReport");
    EXPECT_EQ(eventPropertyName(ReportEvent::StopReport), "OnStopReport");
    EXPECT_EQ(eventPropertyName(ReportEvent::AfterData), "OnAfterData");
    EXPECT_EQ(eventPropertyName(ReportEvent::MasterDetail), "OnMasterDetail");
}

} // namespace
} // namespace velkaro::report
