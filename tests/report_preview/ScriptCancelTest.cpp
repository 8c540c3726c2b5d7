// Cancelar of the progress window stops a preparation whose script never returns: the window
// keeps answering while the script runs and the preparation ends as cancelled, not as failed.
#include "../report_engine/EngineFixture.h"

#include "report/preview/ProgressWindow.h"
#include "report/script/ScriptedPreparation.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace velkaro::report::preview {
namespace {

using testing::PreparedFixture;
using testing::TableDataset;

// Three rows fit on a page; the script loops for ever at the fifth row.
constexpr std::string_view kPage =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="300" DataSetName="filas"
                       OnBeforePrint="MasterData1OnBeforePrint">
         <TfrxMemoView Name="Numero" Left="0" Top="0" Width="200" Height="20" Text="[Numero(&#60;filas.&#34;n&#34;&#62;)]"/>
       </TfrxMasterData>)";

struct LoopingScript {
    const char* where;
    const char* script;
};

const LoopingScript kLoopingScripts[] = {
    {"OnBeforePrint", R"(
function Numero(n: Integer): Integer;
begin
  Result := n;
end;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  if <filas."n"> = 5 then
    while True do ;
end;
begin
end.)"},
    {"a function in a text", R"(
function Numero(n: Integer): Integer;
begin
  if n = 5 then
    while True do ;
  Result := n;
end;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
end;
begin
end.)"},
};

TEST(ScriptCancel, CancelarStopsALoopingScript) {
    for (const LoopingScript& looping : kLoopingScripts) {
        SCOPED_TRACE(looping.where);
        PreparedFixture fixture(testing::reportXml(kPage));
        std::vector<TableDataset::Row> rows;
        for (int n = 1; n <= 10; ++n)
            rows.push_back({Variant(int64_t(n))});
        fixture.addDataset(std::make_unique<TableDataset>("filas", std::vector<std::string>{"n"}, rows));
        fixture.report.setScriptText(looping.script);
        text::FontLibrary fonts;
        ScriptedPreparation preparation(fixture.report, fonts);
        ASSERT_NE(preparation.script(), nullptr);
        // A budget far beyond the click, so that only Cancelar can end the loop; still finite, so a
        // broken Cancelar fails the test instead of hanging it.
        preparation.script()->setStatementLimit(3'000'000'000);

        ProgressWindow window(nullptr, QStringLiteral("Preparando"), QStringLiteral("Preparando página %d"));
        preparation.setProgressSink(&window);
        bool clicked = false;
        QTimer clicker;
        clicker.setInterval(20);
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            // Only a window that shows itself and serves its events can be clicked.
            if (clicked || !window.isVisible())
                return;
            auto* cancel = window.findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancelar"));
            clicked = true;
            cancel->click();
        });
        clicker.start();
        const PreparationResult result = preparation.prepare();
        clicker.stop();

        EXPECT_TRUE(clicked);
        EXPECT_EQ(result.outcome, PreparationOutcome::Cancelled);
        for (const ReportDiagnostic& diagnostic : result.diagnostics.entries())
            ADD_FAILURE() << diagnostic.describe();
        // The rows before the loop stay printed.
        ASSERT_FALSE(result.report.pages.empty());
        EXPECT_FALSE(result.report.pages[0].items.empty());
    }
}

} // namespace
} // namespace velkaro::report::preview
