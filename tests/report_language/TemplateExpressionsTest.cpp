// Checking every expression of a template, and the walk over the real templates of the corpus.
#include "report/language/TemplateExpressions.h"
#include "report/model/PropertyStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace velkaro::report {
namespace {

// One entry of each kind of expression source. Only GroupHeader2, Frob in Memo1, CallHbFunc in
// Memo4 and the unknown band in SysMemo1 fail. Memo2 turns expressions off. Memo3's delimiters are
// %, so its bracket is literal text. The barcode's Expression and Memo4's highlight condition
// compile.
constexpr const char* kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16">
  <Variables>
    <item Name=" Recibidas"/>
    <item Name="cliente" Value="'7'"/>
  </Variables>
  <TfrxReportPage Name="Page1">
    <TfrxGroupHeader Name="GroupHeader1" Condition="ds.&#34;GROUP&#34;"/>
    <TfrxGroupHeader Name="GroupHeader2" Condition="ds.&#34;GROUP&#34; +"/>
    <TfrxMasterData Name="MasterData1" DataSetName="ds">
      <TfrxMemoView Name="Memo1" Text="[ds.&#34;A&#34;] - [Frob(1)]&#13;&#10;[SUM(&#60;ds.&#34;B&#34;&#62;,MasterData1)]"/>
      <TfrxMemoView Name="Memo2" AllowExpressions="False" Text="[not an expression("/>
      <TfrxMemoView Name="Memo3" ExpressionDelimiters="%,%" Text="%Page#% [this is literal"/>
      <TfrxMemoView Name="Memo4" Highlight.Condition="&#60;Line&#62; mod 2 = 0" Text="[CallHbFunc('x')]"/>
      <TfrxSysMemoView Name="SysMemo1" Text="[SUM(&#60;ds.&#34;B&#34;&#62;,NoSuchBand)] [cliente]"/>
      <TfrxBarCodeView Name="BarCode1" Expression="&#60;ds.&#34;CODE&#34;&#62;" Text="12345"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)";

// Flattens each diagnostic to "object | expression | message" so a whole list compares in one
// assertion.
std::vector<std::string> describeAll(const std::vector<ReportDiagnostic>& diagnostics) {
    std::vector<std::string> lines;
    for (const ReportDiagnostic& d : diagnostics)
        lines.push_back(d.objectName + " | " + d.expression + " | " + d.message);
    return lines;
}

// The marker variable is left out of variableNames. Diagnostics come in template order. A property
// condition is named "Object.Property", and a memo text by its object name alone. Index 2 is
// Memo4's host-application function.
TEST(TemplateCheck, ReportsEveryTextThatDoesNotCompileWithItsObject) {
    const FunctionRegistry functions = standardFunctions();
    const TemplateExpressions collected = collectTemplateExpressions(kTemplate);
    EXPECT_EQ(collected.variableNames, std::vector<std::string>{"cliente"});
    const std::vector<ReportDiagnostic> diagnostics = checkExpressions(collected, functions);
    const std::vector<std::string> lines = describeAll(diagnostics);
    const std::vector<std::string> expected{
        "GroupHeader2.Condition | ds.\"GROUP\" + | La expresión está incompleta",
        "Memo1 | Frob(1) | Función desconocida: Frob",
        "Memo4 | CallHbFunc('x') | La función CallHbFunc la proporciona la aplicación para la que se "
        "escribió la "
        "plantilla y no está disponible aquí",
        "SysMemo1 | SUM(<ds.\"B\">,NoSuchBand) | SUM: la banda 'NoSuchBand' no existe",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(diagnostics[2].compileErrorKind, CompileErrorKind::HostApplicationFunction);
}

// Only what a running report of the template could name passes: its variables (those of older
// templates' binary property data too), datasets it names, its objects and their properties, the
// report and engine objects, system variables, and names its script uses.
TEST(TemplateCheck, UnknownNamesAreReportedAndTheTemplatesOwnNamesPass) {
    using namespace std::string_literals;
    // A binary property stream, hex-encoded into PropData below; the expectations show KD, which
    // it declares, passing as a known name.
    const std::string variablesStream = "\x09Variables\x01\x01\x06\x14 Name=\"KD\" Value=\"0\"\x00\x00"s;
    // Builds a template whose ScriptText.Text is the given script. The Known memo names only
    // things expected to pass, except Total, which only a script declares. Any field of the band's
    // dataset Clientes passes, Otro included. The Unknown memo names a variable, a dataset and an
    // object that nothing declares.
    const auto build = [&](const std::string& script) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.15\" PropData=\"" +
               encodeHex(variablesStream) + "\" ScriptText.Text=\"" + script +
               "\"><TfrxReportPage Name=\"Page1\">"
               "<TfrxMasterData Name=\"MasterData1\" DataSetName=\"Clientes\">"
               "<TfrxMemoView Name=\"Known\" Text=\"[KD] [kd] [Clientes.&#34;Nombre&#34;] [Known.Text] "
               "[Page1.Visible]"
               " [Engine.FinalPass] [Line#] [&#60;Clientes.&#34;Otro&#34;&#62;] [Total]\"/>"
               "<TfrxMemoView Name=\"Unknown\" Text=\"[NoSuchVariable] [Otros.&#34;Nombre&#34;] "
               "[NoObject.Text]\"/>"
               "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    };
    const FunctionRegistry functions = standardFunctions();
    const std::vector<std::string> withoutScript{
        "Known | Total | Identificador desconocido: Total",
        "Unknown | NoSuchVariable | Identificador desconocido: NoSuchVariable",
        "Unknown | Otros.\"Nombre\" | Campo desconocido: Otros.\"Nombre\"",
        "Unknown | NoObject.Text | Identificador desconocido: NoObject.Text",
    };
    EXPECT_EQ(describeAll(checkTemplateExpressions(build(""), functions)), withoutScript);
    // The script declares Total; NoSuchVariable stays unknown.
    const std::vector<std::string> withScript(withoutScript.begin() + 1, withoutScript.end());
    // Line breaks in the script are written as character references because it sits inside an XML
    // attribute.
    EXPECT_EQ(describeAll(checkTemplateExpressions(
                  build("var&#13;&#10;  Total: Extended;&#13;&#10;begin&#13;&#10;end."), functions)),
              withScript);
}

// Very deep element nesting is refused with velkaro::Error instead of recursing until the stack
// runs out.
TEST(TemplateCheck, DeepNestingIsRefusedNotACrash) {
    std::string deep = "<TfrxReport>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    EXPECT_THROW((void)collectTemplateExpressions(deep), velkaro::Error);
}

// Items can be built by hand without parsing a template. BracketedText is split on its delimiters,
// so "[1 +]" fails. WholeExpression compiles the whole text, so "Value > 0" passes. The diagnostic
// carries the item's object name.
TEST(TemplateCheck, ItemsFromAnyToolCanBeChecked) {
    TemplateExpressions items;
    items.items.push_back({"Memo9", "[1 +]", ExpressionSource::BracketedText, {}});
    items.items.push_back({"Memo9.Highlight.Condition", "Value > 0", ExpressionSource::WholeExpression, {}});
    const auto diagnostics = checkExpressions(items, standardFunctions());
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].objectName, "Memo9");
}

// The byte that is not valid UTF-8 comes out as a two-byte UTF-8 sequence, and the bare & is kept
// as written. Text that is not well-formed XML throws.
TEST(TemplateCheck, ReadsMixedEncodingsAndStrayAmpersandsAndRefusesNonXml) {
    // A cp1252 byte and a bare "&" as templates written on Windows carry them.
    const std::string bytes =
        "<TfrxReport><TfrxMemoView Name=\"M\" Text=\"Ca\xE7\x61 & [Page#]\"/></TfrxReport>";
    const TemplateExpressions collected = collectTemplateExpressions(bytes);
    ASSERT_EQ(collected.items.size(), 1u);
    EXPECT_EQ(collected.items[0].text, "Ca\xC3\xA7\x61 & [Page#]");
    EXPECT_THROW((void)collectTemplateExpressions("<TfrxReport><unclosed"), velkaro::Error);
}

// Real templates may name what the template does not declare: variables and datasets the
// application supplies while the report runs (here, the data document). Those are reported as
// unknown names; anything else (syntax, functions, arguments, bands) must compile.
TEST(Corpus, EveryExpressionOfEveryTemplateCompiles) {
    // The corpus directory must exist, or the walk below would count nothing.
    const std::filesystem::path corpus(VELKARO_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    const FunctionRegistry functions = standardFunctions();
    size_t files = 0;
    size_t items = 0;
    size_t expressions = 0;
    size_t undeclared = 0;
    // Only .fr3 files directly in the directory are read; directory_iterator does not descend into
    // subdirectories.
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".fr3")
            continue;
        // Read in binary so the collector receives the raw bytes and handles their encoding
        // itself.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TemplateExpressions collected;
        ASSERT_NO_THROW(collected = collectTemplateExpressions(bytes)) << entry.path();
        ++files;
        items += collected.items.size();
        for (const ExpressionItem& item : collected.items) {
            // A whole expression counts as one. Bracketed text counts each Expression part that
            // the item's own delimiters split out.
            if (item.source == ExpressionSource::WholeExpression) {
                ++expressions;
                continue;
            }
            for (const TextPart& part : splitExpressionText(item.text, item.options.delimiters))
                expressions += part.kind == TextPart::Kind::Expression;
        }
        // Allowed: UnknownName for an undeclared identifier or field, which the application
        // supplies at run time, and functions of the host application. Anything else fails with
        // the file name, including an UnknownName for a missing band, whose message starts
        // differently.
        for (const ReportDiagnostic& diagnostic : checkExpressions(collected, functions)) {
            const bool suppliedName = diagnostic.compileErrorKind == CompileErrorKind::UnknownName &&
                                      (diagnostic.message.starts_with("Identificador desconocido") ||
                                       diagnostic.message.starts_with("Campo desconocido"));
            undeclared += suppliedName;
            EXPECT_TRUE(suppliedName ||
                        diagnostic.compileErrorKind == CompileErrorKind::HostApplicationFunction)
                << entry.path().filename() << ": " << diagnostic.describe();
        }
    }
    // Guards against an empty corpus letting every loop pass vacuously.
    ASSERT_GT(files, 0u) << "no templates in " << corpus;
    EXPECT_GT(expressions, 0u);
    std::printf(
        "corpus: %zu files, %zu texts and conditions, %zu expressions compiled, %zu undeclared names\n",
        files, items, expressions, undeclared);
}

} // namespace
} // namespace velkaro::report
