// The template's events as the engine raises them: order, the template's own components, and
// what a listener changes.
#include "EngineFixture.h"

#include "report/language/ReportEvents.h"
#include "report/pages/TextDump.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// A page header plus a master band repeated twice by RowCount. It holds a visible memo A, whose
// text carries [Line#], and a memo B with Visible False, so the tests can see that hidden objects
// still get BeforePrint.
constexpr std::string_view kPage =
    R"(<TfrxPageHeader Name="PageHeader1" Left="0" Top="10" Width="718" Height="20">
         <TfrxMemoView Name="Head" Left="0" Top="0" Width="200" Height="20" Text="cabecera"/>
       </TfrxPageHeader>
       <TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" RowCount="2"
                       OnBeforePrint="MasterData1OnBeforePrint">
         <TfrxMemoView Name="A" Left="0" Top="0" Width="200" Height="20" Text="a[Line#]"/>
         <TfrxMemoView Name="B" Left="200" Top="0" Width="200" Height="20" Visible="False" Text="b"/>
       </TfrxMasterData>)";

// Logs StartReport, StopReport and BeforePrint in order. Through the component references it
// receives, it also changes the template during preparation: it hides A from its second row on and
// gives Head a new text.
class Recorder final : public ReportEvents {
public:
    explicit Recorder(Report& report) : report_(report) {}

    void raise(ReportEvent event, Component& component, std::string_view handlerName) override {
        // Report-level events must come with the report's root component, and they are logged as
        // start and stop.
        if (event == ReportEvent::StartReport || event == ReportEvent::StopReport) {
            EXPECT_EQ(&component, &report_.root());
            log.push_back(event == ReportEvent::StartReport ? "start" : "stop");
            return;
        }
        // Every event other than BeforePrint is ignored, so the log holds only start, stop and the
        // names of the printed components.
        if (event != ReportEvent::BeforePrint)
            return;
        // The template's own component, not a copy.
        EXPECT_EQ(report_.root().findByName(component.name()), &component);
        log.emplace_back(component.name());
        if (component.name() == "MasterData1")
            handlers.emplace_back(handlerName);
        // A handler hides A from the second row on, and gives Head a text with an expression.
        if (component.name() == "A")
            component.setBoolean("Visible", ++rowsOfA < 2);
        // The new text is set before Head prints, so its [Page#] is still evaluated and the dump
        // shows "página 1".
        if (component.name() == "Head")
            component.setText("página [Page#]");
    }

    std::vector<std::string> log;
    std::vector<std::string> handlers;
    int rowsOfA = 0;

private:
    Report& report_;
};

// Expected order: start, the header and then its memo, then for each master row the band followed
// by A and B (hidden B included), then stop.
TEST(EngineEvents, BeforePrintForBandsThenTheirObjectsHiddenOnesIncluded) {
    PreparedFixture fixture(reportXml(kPage));
    Recorder recorder(fixture.report);
    const PreparationResult result = fixture.prepare(&recorder);
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    const std::vector<std::string> expected = {"start", "PageHeader1", "Head", "MasterData1", "A",
                                               "B",     "MasterData1", "A",    "B",           "stop"};
    EXPECT_EQ(recorder.log, expected);
    // The handler name recorded for the master band is the template's OnBeforePrint value, once
    // per row.
    EXPECT_EQ(recorder.handlers,
              (std::vector<std::string>{"MasterData1OnBeforePrint", "MasterData1OnBeforePrint"}));

    const auto lines = parseDump(dumpText(result.report));
    const auto a = linesNamed(lines, "A");
    ASSERT_EQ(a.size(), 1u) << "hidden by the handler on the second row";
    EXPECT_EQ(a[0].text, "a1");
    EXPECT_TRUE(linesNamed(lines, "B").empty());
    const auto head = linesNamed(lines, "Head");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].text, "página 1");
}

// With DoublePass the whole sequence runs twice: two starts, and the master band's BeforePrint 2
// rows × 2 passes = 4 times.
TEST(EngineEvents, BothPassesRaiseThem) {
    PreparedFixture fixture(reportXml(kPage, "EngineOptions.DoublePass=\"True\""));
    Recorder recorder(fixture.report);
    const PreparationResult result = fixture.prepare(&recorder);
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "start"), 2);
    EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "MasterData1"), 4);
}

// Throws from A's BeforePrint, so the test can check that prepare returns a Failed result instead
// of letting the exception out.
class Failing final : public ReportEvents {
public:
    void raise(ReportEvent event, Component& component, std::string_view) override {
        if (event == ReportEvent::BeforePrint && component.name() == "A")
            throw Error("fallo del manejador");
    }
};

TEST(EngineEvents, AFailingHandlerEndsThePreparationWithADiagnostic) {
    PreparedFixture fixture(reportXml(kPage));
    Failing failing;
    const PreparationResult result = fixture.prepare(&failing);
    EXPECT_EQ(result.outcome, PreparationOutcome::Failed);
    ASSERT_FALSE(result.diagnostics.empty());
    EXPECT_NE(result.diagnostics.entries().front().describe().find("fallo del manejador"), std::string::npos);
    // The diagnostic names the object whose handler threw.
    EXPECT_EQ(result.diagnostics.entries().front().objectName, "A");
}

} // namespace
} // namespace velkaro::report::testing
