// The time an OnBeforePrint handler of ten statements adds to the customer-list workload: the
// handler runs once per row of the data band, 100,000 rows, reading fields and setting properties
// of the band's texts; first alone through the engine's event interface, then inside the
// workload's whole preparation against the same preparation without a script.
#include "DocumentBinding.h"

#include "report/language/FunctionRegistry.h"
#include "report/script/ScriptEvents.h"
#include "report/script/ScriptedPreparation.h"
#include "report/script/TemplateObjects.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace velkaro::report;

// Processor time of this thread: the machine is shared, wall time says little.
double threadMilliseconds() {
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so work done on other threads is not
    // included.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The data band of the workload's template, with the handler wired to it.
constexpr const char* kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16" ScriptLanguage="PascalScript">
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="MasterData1" Height="18.67" DataSetName="clientes" OnBeforePrint="MasterData1OnBeforePrint">
      <TfrxMemoView Name="Dat_id" Width="53.33" Height="18.67" Text="[clientes.&#34;id&#34;]"/>
      <TfrxMemoView Name="Dat_nombre" Left="53.33" Width="280" Height="18.67" Text="[clientes.&#34;nombre&#34;]"/>
      <TfrxMemoView Name="Dat_ciudad" Left="333.33" Width="133.33" Height="18.67" Text="[clientes.&#34;ciudad&#34;]"/>
      <TfrxMemoView Name="Dat_saldo" Left="466.67" Width="133.33" Height="18.67" Text="[clientes.&#34;saldo&#34;]"/>
      <TfrxMemoView Name="Dat_alta" Left="600" Width="118.13" Height="18.67" Text="[clientes.&#34;alta&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)";

// Per row, the handler counts the row and adds the balance to a running total. A negative balance
// increments a counter and colours Dat_saldo red; otherwise it is black. Dat_alta is shown only
// when the row count is even, and the last city seen is recorded. The globals keep their values
// across calls within one Script.
constexpr const char* kTenStatements = R"(
var Total: Extended;
    Rows, Negatives: Integer;
    LastCity: String;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Rows := Rows + 1;
  Total := Total + <clientes."saldo">;
  if <clientes."saldo"> < 0 then
  begin
    Negatives := Negatives + 1;
    Dat_saldo.Font.Color := clRed;
  end
  else
    Dat_saldo.Font.Color := clBlack;
  Dat_alta.Visible := Rows mod 2 = 0;
  if <clientes."ciudad"> <> LastCity then
    LastCity := <clientes."ciudad">;
end;
begin
end.)";

// A handler with no statements, used as the baseline: the cost of raising the event and entering
// the procedure.
constexpr const char* kEmptyHandler = R"(
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
end;
begin
end.)";

// The rows of the workload's data document, in memory.
class CustomerHost final : public ExpressionHost {
public:
    // Builds every row before timing, so the timed loop only reads memory. The balance trace for r
    // = 0 gives (0 - 400000) / 100 = -4000.00. For r = 1 it gives (7919 - 400000) / 100 =
    // -3920.81. Cities repeat every six rows.
    explicit CustomerHost(size_t rows) {
        const char* const cities[] = {"Madrid", "Sevilla", "Málaga", "Córdoba", "Bilbao", "Zaragoza"};
        for (size_t r = 0; r < rows; ++r) {
            const double saldo = double(int64_t(r * 7919 % 2000000) - 400000) / 100.0;
            rows_.push_back({Variant(int64_t(r + 1)), Variant("Cliente " + std::to_string(r)),
                             Variant(cities[r % 6]), Variant(saldo), Variant("2024-01-01")});
        }
    }
    // Not bounds-checked: fieldValue indexes rows_[row_], so row must stay below the count given
    // to the constructor.
    void setRow(size_t row) { row_ = row; }

    // The handle id is the field's position in names, which matches the order each row's values
    // are built in. Any other dataset or field name stays unbound.
    std::optional<FieldHandle> bindField(std::string_view dataset, std::string_view field) override {
        const char* const names[] = {"id", "nombre", "ciudad", "saldo", "alta"};
        if (dataset != "clientes")
            return std::nullopt;
        for (uint64_t i = 0; i < 5; ++i) {
            if (field == names[i])
                return FieldHandle{i};
        }
        return std::nullopt;
    }
    // No names bind here, and nameValue answers an empty Variant.
    std::optional<NameHandle> bindName(std::string_view) override { return std::nullopt; }
    Variant fieldValue(FieldHandle field) override { return rows_[row_][field.id]; }
    Variant nameValue(NameHandle, EvaluationContext&) override { return Variant(); }

private:
    std::vector<std::vector<Variant>> rows_;
    size_t row_ = 0;
};

// Loads the one-band template, builds a host with that many rows, compiles the script against the
// host, functions, template objects and system variables, and finds MasterData1. Only the loop is
// timed. Before each BeforePrint is raised, the host is pointed at that row. A template that fails
// to load aborts the process.
double runRows(const char* source, size_t rows) {
    Report report;
    if (!report.load(std::string(kTemplate)))
        std::abort();
    TemplateObjects objects(report);
    CustomerHost host(rows);
    const FunctionRegistry functions = standardFunctions();
    FixedSystemVariables system;
    Script script(source, ScriptEnvironment{host, functions, objects, system});
    ScriptEvents events(script);
    Component& band = *report.root().findByName("MasterData1");
    const double start = threadMilliseconds();
    for (size_t row = 0; row < rows; ++row) {
        host.setRow(row);
        raiseEvent(events, ReportEvent::BeforePrint, band);
    }
    return threadMilliseconds() - start;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// prepared is true only when the outcome is PreparationOutcome::Prepared; pages counts the
// prepared report's pages.
struct Preparation {
    double wallMilliseconds = 0;
    double threadMilliseconds = 0;
    size_t pages = 0;
    bool prepared = false;
};

// The whole workload (listado.fr3, two passes) prepared with its data document, the handler
// wired to the data band when there is one: what the script costs inside a real preparation,
// the changes it makes to the texts read back on the rows where they change.
Preparation prepareWorkload(const std::string& workload, const std::string& document, const char* handler) {
    Report report;
    report.setDatasetScope(DatasetScope::ReportLists);
    if (!report.load(readFile(workload + "/listado.fr3")))
        std::abort();
    std::vector<std::unique_ptr<TUserDataset>> datasets;
    std::vector<std::string> messages;
    bindDataDocument(report, document, datasets, messages);
    // A null handler leaves the loaded template's band and script as they are. Otherwise the
    // band's OnBeforePrint attribute is set and the report's script text is replaced with the
    // handler.
    if (handler != nullptr) {
        report.root().findByName("MasterData1")->setAttribute("OnBeforePrint", "MasterData1OnBeforePrint");
        report.setScriptText(handler);
    }
    text::FontLibrary fonts;
    ScriptedPreparation preparation(report, fonts);
    // Only prepare() is timed; loading, binding and setup fall outside both clocks.
    const auto wallStart = std::chrono::steady_clock::now();
    const double threadStart = threadMilliseconds();
    const PreparationResult result = preparation.prepare();
    Preparation measured;
    measured.threadMilliseconds = threadMilliseconds() - threadStart;
    measured.wallMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    measured.pages = result.report.pages.size();
    measured.prepared = result.outcome == PreparationOutcome::Prepared;
    return measured;
}

int measureWorkload(size_t rows) {
    const std::string workload = VELKARO_BENCH_WORKLOAD_DIR;
    const std::string data = "/tmp/bench_script_" + std::to_string(getpid()) + ".json";
    const std::string command =
        "python3 '" + workload + "/gen_data.py' " + std::to_string(rows) + " '" + data + "' > /dev/null";
    // When workload is empty, || skips running the command and the same error is reported.
    if (workload.empty() || std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "no se pudo generar la carga de prueba\n");
        return 1;
    }
    const std::string document = readFile(data);
    std::remove(data.c_str());
    // The document is already in memory, so the generated file and its .meta.json side file are
    // removed before preparing.
    std::remove((data.substr(0, data.size() - 5) + ".meta.json").c_str());
    std::printf("the workload through the engine (two passes, so the handler runs twice per row)\n");
    struct Run {
        const char* name;
        const char* handler;
    };
    // Set by the "no script" run. Because that run is first in the list, every later line is
    // compared against it; the first line itself shows +0.0.
    double without = 0;
    for (const Run& run : {Run{"no script", nullptr}, Run{"empty handler", kEmptyHandler},
                           Run{"ten-statement handler", kTenStatements}}) {
        const Preparation measured = prepareWorkload(workload, document, run.handler);
        // Any run that does not reach the Prepared outcome ends the benchmark with status 1.
        if (!measured.prepared) {
            std::fprintf(stderr, "%s: la preparación falló\n", run.name);
            return 1;
        }
        if (run.handler == nullptr)
            without = measured.threadMilliseconds;
        std::printf("%s: %zu pages, %.1f ms wall, %.1f ms processor (%+.1f ms against no script)\n", run.name,
                    measured.pages, measured.wallMilliseconds, measured.threadMilliseconds,
                    measured.threadMilliseconds - without);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The same row count sizes both the handler-only loop and the generated workload; without an
    // argument it is 100,000.
    const size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100'000;
    // Both handler-only runs finish before the workload part begins, and that part's status
    // becomes the process's exit status.
    const double empty = runRows(kEmptyHandler, rows);
    const double ten = runRows(kTenStatements, rows);
    std::printf("rows: %zu\n", rows);
    std::printf("the handler alone, processor time of the thread\n");
    std::printf("empty handler: %.1f ms (%.0f ns per row)\n", empty, empty * 1e6 / double(rows));
    std::printf("ten-statement handler: %.1f ms (%.0f ns per row)\n", ten, ten * 1e6 / double(rows));
    return measureWorkload(rows);
}
