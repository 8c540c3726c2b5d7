// The fr3data tool as a user runs it: the data document it prints for a template.
#include "json/Parse.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>

namespace {

// Holds the exit status (-1 when popen fails or the tool dies) and standard output only.
struct ToolRun {
    int status = -1;
    std::string output;
};

// Reads the pipe to its end before pclose, which returns the wait status.
ToolRun runFr3data(const std::string& arguments) {
    // Standard error is discarded, so the output parses as the JSON document alone.
    const std::string command = std::string(VELKARO_BINARY_DIR "/fr3data ") + arguments + " 2>/dev/null";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Uses a fixed name in the temporary folder; a later call with the same name overwrites it.
std::string writeFixture(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A set, so the order and repeats of the names do not count.
std::set<std::string> memberNames(const velkaro::json::Value& object) {
    std::set<std::string> names;
    for (const auto member : object.members())
        names.emplace(member.name);
    return names;
}

// The text of each element, in order.
std::vector<std::string> texts(const velkaro::json::Value& array) {
    std::vector<std::string> out;
    for (size_t i = 0; i < array.size(); ++i)
        out.push_back(array.at(i).text());
    return out;
}

// A data document's query is usable as the data binding reads it: fields, parallel types, rows
// of one cell per field.
void expectWellFormedQuery(const velkaro::json::Value& query, size_t rows) {
    const auto fields = query.member("fields");
    // An ASSERT here leaves only this helper, not the calling test, and the checks after the call
    // still run.
    ASSERT_TRUE(fields.isArray());
    EXPECT_EQ(query.member("types").size(), fields.size());
    ASSERT_TRUE(query.member("data").isArray());
    EXPECT_EQ(query.member("data").size(), rows);
    for (size_t r = 0; r < query.member("data").size(); ++r)
        EXPECT_EQ(query.member("data").at(r).size(), fields.size());
}

// Escaped as the designer writes it: &#13;&#10; is CR LF, &#60; and &#62; are the angle brackets
// and &#34; a quote. The script declares Contador, Otro and Total, hides Comentado inside braces,
// sets Fijada and reads Clientes, a dataset nothing else names. Empresa and Auxiliar are declared
// datasets, and the variable Categoria, with a leading space, is used by no text.
const char* const kInvoices = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16" ScriptText.Text="var&#13;&#10;  Contador, Otro: Integer; { Comentado: Integer; }&#13;&#10;function Total: Integer;&#13;&#10;begin&#13;&#10;  Result := 1;&#13;&#10;end;&#13;&#10;begin&#13;&#10;  if &#60;Clientes.&#34;nif&#34;&#62; = '' then Contador := 0;&#13;&#10;  Set('Fijada', 'x');&#13;&#10;end.">
  <TfrxReportPage Name="Page1">
    <TfrxPageHeader Name="PageHeader1" Height="20">
      <TfrxMemoView Name="Titulo" Text="[titulo] [Periodo] [NoDeclarada] [Contador] [Otro] [Total] [Fijada] [Comentado] [Page#]"/>
      <TfrxPictureView Name="Logo" DataSetName="Empresa" DataField="logo"/>
    </TfrxPageHeader>
    <TfrxGroupHeader Name="GroupHeader1" Height="20" Condition="Facturas.&#34;serie&#34;"/>
    <TfrxMasterData Name="MasterData1" Height="20" DataSetName="Facturas">
      <TfrxMemoView Name="M1" Text="[Facturas.&#34;numero&#34;] [Facturas.&#34;cliente&#34;]"/>
      <TfrxMemoView Name="M2" DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd/mm/yyyy" Text="[&#60;Facturas.&#34;emitida&#34;&#62;]"/>
      <TfrxMemoView Name="M3" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Facturas.&#34;bruto&#34;]"/>
    </TfrxMasterData>
    <TfrxDetailData Name="DetailData1" Height="20" DataSetName="Lineas">
      <TfrxCheckBoxView Name="Pagada" DataSetName="Lineas" DataField="pagada"/>
    </TfrxDetailData>
    <TfrxFooter Name="Footer1" Height="20">
      <TfrxMemoView Name="M4" Text="[SUM(&#60;Lineas.&#34;unidades&#34;&#62;, DetailData1)]"/>
    </TfrxFooter>
  </TfrxReportPage>
  <Datasets>
    <item DataSetName="Empresa"/>
    <item DataSetName="Auxiliar"/>
  </Datasets>
  <Variables>
    <item Name=" Categoria"/>
    <item Name="Periodo" Value="'enero'"/>
  </Variables>
</TfrxReport>
)";

} // namespace

TEST(Fr3Data, WritesEveryDatasetFieldAndVariableTheTemplateUses) {
    const std::string file = writeFixture("fr3data-invoices.fr3", kInvoices);
    // Six rows, so the grouping below shows three groups of two.
    const ToolRun run = runFr3data("'" + file + "' --rows 6");
    ASSERT_EQ(run.status, 0) << run.output;
    const velkaro::json::Value document = velkaro::json::parse(run.output);
    ASSERT_TRUE(document.isObject()) << run.output;
    // titulo names the memo Titulo too, but the data supplies it; the script declares Contador, Otro
    // and Total; Fijada it only sets, as a report variable; Comentado is declared in a comment only.
    EXPECT_EQ(memberNames(document.member("params")),
              (std::set<std::string>{"titulo", "Periodo", "NoDeclarada", "Fijada", "Comentado"}));
    EXPECT_EQ(document.member("params").member("Periodo").text(), "enero"); // the template's own value
    // Categoria, a declared variable that no text uses, is not among the params expected above.
    EXPECT_TRUE(document.member("consts").isObject());
    const auto qry = document.member("qry");
    // Declared datasets (Empresa, Auxiliar), the bands' datasets (Facturas, Lineas) and one that
    // only the script reads (Clientes).
    EXPECT_EQ(memberNames(qry),
              (std::set<std::string>{"Empresa", "Auxiliar", "Facturas", "Lineas", "Clientes"}));
    // Every dataset, including Auxiliar with no fields, still gets six rows.
    for (const auto query : qry.members()) {
        SCOPED_TRACE(std::string(query.name));
        expectWellFormedQuery(query.value, 6);
    }

    const auto facturas = qry.member("Facturas");
    // Fields come in order of first use: serie, from the group condition, comes before the memo
    // fields.
    EXPECT_EQ(texts(facturas.member("fields")),
              (std::vector<std::string>{"serie", "numero", "cliente", "emitida", "bruto"}));
    // Kinds from the display formats (emitida, bruto) and the names (numero).
    EXPECT_EQ(texts(facturas.member("types")), (std::vector<std::string>{"S", "I", "S", "T", "N"}));
    const auto data = facturas.member("data");
    // Column 3 is emitida; dates come out as ISO text and the first row's date is fixed.
    EXPECT_EQ(data.at(0).at(3).text(), "2024-01-15");
    // Column 2, cliente, differs from row to row.
    EXPECT_NE(data.at(0).at(2).text(), data.at(1).at(2).text());
    // The group's field repeats: 6 rows make 3 groups of 2.
    EXPECT_EQ(data.at(0).at(0).text(), data.at(1).at(0).text());
    // Rows 1 and 2 straddle a group boundary.
    EXPECT_NE(data.at(1).at(0).text(), data.at(2).at(0).text());
    // Rows 4 and 5 form the third group.
    EXPECT_EQ(data.at(4).at(0).text(), data.at(5).at(0).text());

    const auto lineas = qry.member("Lineas");
    EXPECT_EQ(texts(lineas.member("fields")), (std::vector<std::string>{"pagada", "unidades"}));
    EXPECT_EQ(texts(lineas.member("types")), (std::vector<std::string>{"I", "N"})); // a flag; summed
    // Empresa's one field comes from the picture's DataField.
    EXPECT_EQ(texts(qry.member("Empresa").member("fields")), std::vector<std::string>{"logo"});
    EXPECT_EQ(qry.member("Empresa").member("data").at(0).at(0).text(), ""); // no picture, not junk
    // Clientes's field comes from the script alone.
    EXPECT_EQ(texts(qry.member("Clientes").member("fields")), std::vector<std::string>{"nif"});
    // A declared dataset that nothing reads has no fields.
    EXPECT_EQ(qry.member("Auxiliar").member("fields").size(), 0u);

    // The same document on every run; three rows by default.
    EXPECT_EQ(runFr3data("'" + file + "' --rows 6").output, run.output);
    const velkaro::json::Value small = velkaro::json::parse(runFr3data("'" + file + "'").output);
    EXPECT_EQ(small.member("qry").member("Facturas").member("data").size(), 3u);
}

// A barcode's field gets digits, as many as its symbology takes, different on every row.
TEST(Fr3Data, BarcodeFieldsGetDigitsTheirSymbologyTakes) {
    // Four barcodes on one band, each with its own field and symbology.
    const char* const fixture = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16"><TfrxReportPage Name="Page1">
  <TfrxMasterData Name="MasterData1" Height="40" DataSetName="Articulos">
    <TfrxBarCodeView Name="B1" BarType="bcCodeEAN8" DataSetName="Articulos" DataField="scancode"/>
    <TfrxBarCodeView Name="B2" BarType="bcCodeEAN13" DataSetName="Articulos" DataField="ean13"/>
    <TfrxBarCodeView Name="B3" BarType="bcCodeUPC_A" DataSetName="Articulos" DataField="upc"/>
    <TfrxBarCodeView Name="B4" BarType="bcCode_2_5_interleaved" DataSetName="Articulos" DataField="itf"/>
  </TfrxMasterData>
</TfrxReportPage></TfrxReport>
)";
    const std::string file = writeFixture("fr3data-barcodes.fr3", fixture);
    // Twelve rows, enough to catch repeats within a column.
    const ToolRun run = runFr3data("'" + file + "' --rows 12");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto query = velkaro::json::parse(run.output).member("qry").member("Articulos");
    EXPECT_EQ(texts(query.member("fields")), (std::vector<std::string>{"scancode", "ean13", "upc", "itf"}));
    // Expected digit counts per column in field order: one short of the full EAN-8, EAN-13 and
    // UPC-A symbols, and an even count for interleaved 2 of 5.
    const size_t lengths[] = {7, 12, 11, 12};
    const auto data = query.member("data");
    for (size_t column = 0; column < 4; ++column) {
        std::set<std::string> seen;
        for (size_t row = 0; row < data.size(); ++row) {
            const std::string value(data.at(row).at(column).text());
            EXPECT_EQ(value.size(), lengths[column]) << value;
            // Digits only: find_first_not_of gives npos.
            EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << value;
            seen.insert(value);
        }
        // As many distinct values as rows, so no value repeats within a column.
        EXPECT_EQ(seen.size(), data.size()) << "column " << column;
    }
}

// How the script uses a field decides its type over what the name suggests, and a routine's
// local variable is no name texts can see: the data supplies it.
TEST(Fr3Data, TheScriptsUseOfAFieldGivesItsType) {
    // Limite is a global Integer; Local and n are locals of the handler that M1 wires through
    // OnBeforePrint, and the memo prints Local and Limite.
    const std::string file =
        writeFixture("fr3data-script-types.fr3", R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16" ScriptText.Text="var Limite: Integer;&#13;&#10;procedure M1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;var Local: String;&#13;&#10;  n: Integer;&#13;&#10;begin&#13;&#10;  Local := IntToStr(&#60;Q.&#34;codigo&#34;&#62;) + ', ' + &#60;Q.&#34;nro&#34;&#62; + #13 + IntToStr(StrToInt(VarToStr(&#60;Q.&#34;paginas&#34;&#62;)));&#13;&#10;  if &#60;Q.&#34;marca&#34;&#62; &#62; 0 then n := &#60;Q.&#34;cuenta&#34;&#62;;&#13;&#10;  if Limite &#60;&#62; &#60;Q.&#34;tope&#34;&#62; then Local := '';&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="MasterData1" Height="20" DataSetName="Q">
      <TfrxMemoView Name="M1" Text="[Local] [Limite]" OnBeforePrint="M1OnBeforePrint"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)");
    const ToolRun run = runFr3data("'" + file + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const velkaro::json::Value document = velkaro::json::parse(run.output);
    // Only Local becomes a param; the declared global Limite needs none.
    EXPECT_EQ(memberNames(document.member("params")), std::set<std::string>{"Local"});
    const auto query = document.member("qry").member("Q");
    // Fields come in the order the script first reads them.
    EXPECT_EQ(texts(query.member("fields")),
              (std::vector<std::string>{"codigo", "nro", "paginas", "marca", "cuenta", "tope"}));
    // IntToStr and StrToInt: integers; joined to text: text, whatever "nro" suggests; compared with
    // a number: a number; given to or compared with Integer variables (local or global): integers.
    EXPECT_EQ(texts(query.member("types")), (std::vector<std::string>{"I", "S", "I", "N", "I", "I"}));
}

// Usage problems exit 2, an unreadable file included; a file that is not XML exits 1.
TEST(Fr3Data, RefusesBadArgumentsAndUnreadableFiles) {
    const std::string file = writeFixture("fr3data-arguments.fr3", kInvoices);
    EXPECT_EQ(runFr3data("").status, 2);
    // Negative and partly numeric row counts are refused.
    EXPECT_EQ(runFr3data("'" + file + "' --rows -1").status, 2);
    EXPECT_EQ(runFr3data("'" + file + "' --rows 3x").status, 2);
    EXPECT_EQ(runFr3data("/nonexistent/x.fr3").status, 2);
    EXPECT_EQ(runFr3data("'" + writeFixture("fr3data-not-xml.fr3", "no es XML") + "'").status, 1);
}

// Scripts are outside input of any length: a scan that recursed per character ran out of stack.
TEST(Fr3Data, LongScriptsWithoutReferencesAreNoProblem) {
    // Each start opens a construct the scan looks for, then never closes it across 300000 letters.
    for (const char* start : {"SUM(", "&#60;", "&#60;x.&#34;"}) {
        std::string script = start;
        script.append(300000, 'a');
        // The same file name on each pass, rewritten every time.
        const std::string file = writeFixture(
            "fr3data-long-script.fr3", "<?xml version=\"1.0\"?><TfrxReport ScriptText.Text=\"" + script +
                                           "\"><TfrxReportPage Name=\"Page1\"/></TfrxReport>");
        const ToolRun run = runFr3data("'" + file + "'");
        EXPECT_EQ(run.status, 0) << start;
        // The exact empty document, with no params, consts or queries, and a trailing newline.
        EXPECT_EQ(run.output, "{\"params\":{},\"consts\":{},\"qry\":{}}\n") << start;
    }
}

TEST(Fr3Data, EveryCorpusTemplateGetsAWellFormedDocument) {
    size_t files = 0;
    // Only .fr3 files count.
    for (const auto& entry : std::filesystem::directory_iterator(VELKARO_CORPUS_DIR)) {
        if (entry.path().extension() != ".fr3")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        const ToolRun run = runFr3data("'" + entry.path().string() + "' --rows 2");
        // ASSERT stops at the first failing template, and SCOPED_TRACE names it.
        ASSERT_EQ(run.status, 0);
        const velkaro::json::Value document = velkaro::json::parse(run.output);
        ASSERT_TRUE(document.isObject());
        EXPECT_TRUE(document.member("params").isObject());
        ASSERT_TRUE(document.member("qry").isObject());
        for (const auto query : document.member("qry").members())
            expectWellFormedQuery(query.value, 2);
    }
    // Fails on an empty corpus folder, which would otherwise pass with nothing checked.
    ASSERT_GT(files, 0u) << "no templates in " << VELKARO_CORPUS_DIR;
}
