// The program's preparation with a progress window (the preview's and the designer's): the
// template's script, compiled by TemplateScript, stops at Cancelar while its handler loops.
#include "../report_engine/EngineFixture.h"

#include "app/TemplateScript.h"
#include "report/preview/ProgressWindow.h"
#include "report/preview/ReportPreview.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using velkaro::report::testing::PreparedFixture;
using velkaro::report::testing::TableDataset;
namespace report = velkaro::report;

// One master band over the dataset filas that prints its n column and calls the script's handler
// before each row.
constexpr std::string_view kPage =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="300" DataSetName="filas"
                       OnBeforePrint="MasterData1OnBeforePrint">
         <TfrxMemoView Name="Numero" Left="0" Top="0" Width="200" Height="20" Text="[filas.&#34;n&#34;]"/>
       </TfrxMasterData>)";

// The handler spins forever once n is 5, so the preparation cannot end on its own.
constexpr const char* kScript = R"(
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  if <filas."n"> = 5 then
    while True do ;
end;
begin
end.)";

// Ten rows, 1 to 10, of which only row 5 makes the handler loop.
TEST(TemplateScriptCancel, CancelarOfThePreparationWindowStopsALoopingHandler) {
    PreparedFixture fixture(report::testing::reportXml(kPage));
    std::vector<TableDataset::Row> rows;
    for (int n = 1; n <= 10; ++n)
        rows.push_back({report::Variant(int64_t(n))});
    fixture.addDataset(std::make_unique<TableDataset>("filas", std::vector<std::string>{"n"}, rows));
    fixture.report.setScriptText(kScript);
    TemplateScript script(fixture.report, {});
    script.compile();
    ASSERT_NE(script.script(), nullptr);
    // Only Cancelar is to end the loop; the budget is finite so that a broken Cancelar fails.
    script.script()->setStatementLimit(3'000'000'000);
    report::DiagnosticList problems;
    ASSERT_TRUE(script.start(problems));

    report::text::FontLibrary fonts;
    report::ReportEngine engine(fixture.report, fonts, script.functions());
    // The engine takes the compiled script as its event handler and shares its globals and control
    // listener, so OnBeforePrint runs in the script.
    engine.setEvents(&script);
    engine.setScriptGlobals(script.globals());
    engine.setControlListener(script.controlListener());
    bool clicked = false;
    // prepareWithProgress blocks inside the modal progress window, so this timer polls every 20 ms
    // for that window and clicks its button once; clicked prevents a second click.
    QTimer clicker;
    clicker.setInterval(20);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* window = dynamic_cast<report::preview::ProgressWindow*>(QApplication::activeModalWidget());
        if (clicked || !window)
            return;
        auto* cancel = window->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        clicked = true;
        cancel->click();
    });
    clicker.start();
    const report::PreparationResult result = report::preview::prepareWithProgress(engine, nullptr);
    clicker.stop();

    EXPECT_TRUE(clicked);
    EXPECT_EQ(result.outcome, report::PreparationOutcome::Cancelled);
    // A cancelled preparation should report no diagnostics; each one becomes a test failure.
    for (const report::ReportDiagnostic& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();
    // Pages made before the cancel are kept: the result holds at least one page with items.
    ASSERT_FALSE(result.report.pages.empty());
    EXPECT_FALSE(result.report.pages[0].items.empty());
}

} // namespace
