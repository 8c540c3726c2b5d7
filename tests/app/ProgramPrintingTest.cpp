// The built program printing for real: the command URL names a cups-pdf queue that the test run
// sets up (./run test), and the PDF that arrives in cups-pdf's output folder is read back with
// poppler's tools. The texts come back through the fonts' glyph ids (tests/support GlyphText).
#include "CupsPdfOutput.h"
#include "GlyphText.h"
#include "LoopbackHttpServer.h"
#include "ProgramRunner.h"

#include <cups/cups.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using velkaro::testing::commandUrl;
using velkaro::testing::cupsPdfFolder;
using velkaro::testing::LoopbackHttpServer;
using velkaro::testing::ProgramRun;
using velkaro::testing::Reply;
using velkaro::testing::runProgram;
using velkaro::testing::waitForJobFile;

namespace {

namespace fs = std::filesystem;

std::string outputOf(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while (pipe && (got = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        text.append(buffer.data(), got);
    return text;
}

bool queueInstalled(const char* queue) {
    cups_dest_t* destinations = nullptr;
    const int count = cupsGetDests(&destinations);
    const bool found = cupsGetDest(queue, nullptr, count, destinations) != nullptr;
    cupsFreeDests(count, destinations);
    return found;
}

// The ids of every CUPS job, finished or not, named `title`.
std::vector<int> jobsTitled(const std::string& title) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        if (jobs[i].title != nullptr && jobs[i].title == title)
            ids.push_back(jobs[i].id);
    cupsFreeJobs(count, jobs);
    return ids;
}

// What a PDF that came through cups-pdf prints, one line per word that pdftotext sees, in order.
std::string printedText(const fs::path& pdf) {
    std::string text;
    for (const auto& word : velkaro::testing::printedWords(
             outputOf("pdftotext -bbox '" + pdf.string() + "' -"), velkaro::testing::liberationSansFiles()))
        text += word.text + "\n";
    return text;
}

// A title no other run shares, so that the CUPS job and the file are this test's.
std::string uniqueTitle(const std::string& name) {
    return "velkaro_" + name + "_" + std::to_string(getpid());
}

// A report whose script runs as the report starts and in its events. The data band lists
// "lineas"; the title shows the script's global Titulo (and the dialog's edit). Without a dialog
// the main block sets the title and the band hides the row "Oculto"; with one, its OK button sets
// the title from the edit, whose text the band keeps; a failing dialog page fails in OnShow.
enum class Dialog { None, Asked, FailsOnShow };
std::string scriptedTemplate(Dialog dialogKind) {
    const bool withDialog = dialogKind != Dialog::None;
    const std::string common =
        "var Titulo: String;&#13;&#10;"
        "function Etiqueta(S: String): String;&#13;&#10;"
        "begin&#13;&#10;  Result := &#39;Articulo: &#39; + UpperCase(S);&#13;&#10;end;&#13;&#10;";
    const std::string script =
        withDialog
            ? common +
                  "procedure Button1OnClick(Sender: TfrxComponent);&#13;&#10;"
                  "begin&#13;&#10;  Titulo := &#39;Filtro: &#39; + Edit1.Text;&#13;&#10;end;&#13;&#10;"
                  "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;"
                  "begin&#13;&#10;  MasterData1.Visible := &#60;lineas.&#34;articulo&#34;&#62; = "
                  "Edit1.Text;&#13;&#10;end;&#13;&#10;"
                  "procedure DialogPage1OnShow(Sender: TfrxComponent);&#13;&#10;"
                  "begin&#13;&#10;  Edit1.Text := IntToStr(StrToInt(&#39;doce&#39;));&#13;&#10;end;&#13;&#10;"
                  "begin&#13;&#10;end."
            : common +
                  "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;"
                  "begin&#13;&#10;  MasterData1.Visible := &#60;lineas.&#34;articulo&#34;&#62; &#60;&#62; "
                  "&#39;Oculto&#39;;&#13;&#10;end;&#13;&#10;"
                  "begin&#13;&#10;  Titulo := &#39;Inventario &#39; + IntToStr(2026);&#13;&#10;end.";
    const std::string dialog =
        withDialog
            ? std::string("<TfrxDialogPage Name=\"DialogPage1\" Caption=\"Parametros\" Left=\"200\" ") +
                  (dialogKind == Dialog::FailsOnShow ? "OnShow=\"DialogPage1OnShow\" " : "") +
                  "Top=\"150\" Width=\"300\" Height=\"160\">"
                  "<TfrxEditControl Name=\"Edit1\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"21\" "
                  "Text=\"Regla\"/>"
                  "<TfrxButtonControl Name=\"Button1\" Left=\"20\" Top=\"80\" Width=\"75\" Height=\"25\" "
                  "Caption=\"Aceptar\" ModalResult=\"1\" OnClick=\"Button1OnClick\"/>"
                  "<TfrxButtonControl Name=\"Button2\" Left=\"120\" Top=\"80\" Width=\"75\" Height=\"25\" "
                  "Caption=\"Cancelar\" ModalResult=\"2\"/></TfrxDialogPage>"
            : "";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<TfrxReport Version=\"5.3.16\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"" +
           script + "\"><TfrxDataPage Name=\"Data\"/>" + dialog +
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
           "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"20\" Top=\"0\" Width=\"700\">"
           "<TfrxMemoView Name=\"Memo2\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"[Titulo]" +
           (withDialog ? " / [Edit1.Text]" : "") +
           "\"/>"
           "</TfrxReportTitle>"
           "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" Top=\"40\" Width=\"700\" "
           "DataSetName=\"lineas\" "
           "OnBeforePrint=\"MasterData1OnBeforePrint\">"
           "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" "
           "Text=\"[Etiqueta(&#60;lineas.&#34;articulo&#34;&#62;)]\"/>"
           "</TfrxMasterData></TfrxReportPage></TfrxReport>\r\n";
}

const char* const kScriptLines =
    R"({"qry":{"lineas":{"fields":["articulo"],"types":["S"],"data":[["Cuaderno"],["Oculto"],["Regla"]]}}})";

// A customer list: the variables of "params" and "consts" in the title, one band per row of "qry".
std::string listTemplate() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<TfrxReport Version=\"5.3.16\"><TfrxDataPage Name=\"Data\"/>"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
           "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"40\" Top=\"0\" Width=\"700\">"
           "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"18\" "
           "Text=\"Empresa: [empresa]\"/>"
           "<TfrxMemoView Name=\"Memo2\" Left=\"0\" Top=\"20\" Width=\"400\" Height=\"18\" "
           "Text=\"Zona: [zona]\"/></TfrxReportTitle>"
           "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" Top=\"60\" Width=\"700\" DataSetName=\"qry\">"
           "<TfrxMemoView Name=\"Memo3\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" "
           "Text=\"[qry.&#34;nombre&#34;] - [qry.&#34;ciudad&#34;]\"/>"
           "</TfrxMasterData></TfrxReportPage></TfrxReport>\r\n";
}

const char* const kCustomers =
    R"({"params":{"zona":"Norte"},"consts":{"empresa":"Ibérica S.L."},)"
    R"("qry":{"qry":{"fields":["nombre","ciudad"],"types":["S","S"],)"
    R"("data":[["Ana Gómez","Cádiz"],["Luis Peña","León"],["Sofía Ruiz","Ávila"]]}}})";

class ProgramPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* queue : {"Oficina_Ventas", "Almacen-2"})
            if (!queueInstalled(queue))
                GTEST_SKIP() << "the cups-pdf queue " << queue << " is not installed (./run test sets it up)";
    }

    // Runs the program on `query` (its f names the job), and answers the text printed by the one
    // CUPS job of that name, or "" with a failure when none arrived. modalClasses: the windows that
    // come up, all accepted (with a named printer that exists there is no print dialog).
    std::string printJob(LoopbackHttpServer& server, const std::string& query, const std::string& title,
                         const std::vector<std::string>& modalClasses = {}) {
        const ProgramRun run =
            runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php" + query))});
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        std::vector<std::string> seen, expected;
        for (const auto& modal : run.modals)
            seen.push_back(modal.className + ": " + modal.text);
        for (const std::string& className : modalClasses)
            expected.push_back(className + ": ");
        EXPECT_EQ(seen, expected);
        const std::vector<int> jobs = jobsTitled(title);
        if (jobs.size() != 1) {
            ADD_FAILURE() << jobs.size() << " CUPS jobs named " << title << "\n" << run.otherOutput;
            return "";
        }
        const fs::path arrived = waitForJobFile(jobs.front());
        if (arrived.empty()) {
            ADD_FAILURE() << "no PDF from cups-pdf in " << cupsPdfFolder();
            return "";
        }
        return printedText(arrived);
    }
};

} // namespace

// The server's data reaches the paper: every row of "qry", a "params" value that the command URL
// overrides, and a " Internas" const, printed on the queue the URL names.
TEST_F(ProgramPrinting, ListOfTheServersRowsOnTheNamedPrinter) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::ok(listTemplate()));
    server.on("/app/getdata.php", Reply::ok(kCustomers));
    const std::string title = uniqueTitle("clientes");
    const std::string text =
        printJob(server, "?p=0&f=" + title + "&print=1&printer=Oficina_Ventas&zona=Sur", title);
    for (const char* expected : {"Empresa: Ibérica S.L.", "Zona: Sur", "Ana Gómez - Cádiz",
                                 "Luis Peña - León", "Sofía Ruiz - Ávila"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
    EXPECT_EQ(text.find("Norte"), std::string::npos) << text;
}

// An empty body prints the built-in template: its blank page with the page number in the footer.
TEST_F(ProgramPrinting, EmptyBodyPrintsTheBuiltInTemplate) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::ok(""));
    server.on("/app/getdata.php", Reply::ok(R"({"params":[],"consts":[],"qry":[]})"));
    const std::string title = uniqueTitle("nuevo");
    const std::string text = printJob(server, "?p=0&f=" + title + "&print=1&printer=Almacen-2", title);
    EXPECT_EQ(text, "1\n");
}

// The template's script decides what prints: the main block sets a global that the title shows,
// a function of the script formats each row's text, and a handler hides the band of one row.
TEST_F(ProgramPrinting, TheTemplatesScriptDecidesWhatPrints) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::ok(scriptedTemplate(Dialog::None)));
    server.on("/app/getdata.php", Reply::ok(kScriptLines));
    const std::string title = uniqueTitle("inventario");
    const std::string text = printJob(server, "?p=0&f=" + title + "&print=1&printer=Oficina_Ventas", title);
    EXPECT_EQ(text, "Inventario 2026\nArticulo: CUADERNO\nArticulo: REGLA\n");
}

// The template's dialog page comes before the report is prepared; accepted with its OK button, the
// button's handler and the edit's text decide what prints, in both of print mode's preparations.
TEST_F(ProgramPrinting, AcceptedDialogPageDecidesWhatPrints) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::ok(scriptedTemplate(Dialog::Asked)));
    server.on("/app/getdata.php", Reply::ok(kScriptLines));
    const std::string title = uniqueTitle("filtro");
    const std::string text = printJob(server, "?p=0&f=" + title + "&print=1&printer=Oficina_Ventas", title,
                                      {"velkaro::report::DialogWindow"});
    EXPECT_EQ(text, "Filtro: Regla / Regla\nArticulo: REGLA\n");
}

// Closing the template's dialog page, or the print dialog, prints nothing and shows no preview;
// nor does a dialog page whose handler fails, which the report's error box tells. The program
// ends normally.
TEST_F(ProgramPrinting, CancelledDialogsPrintNothing) {
    const struct {
        std::string name;
        Dialog dialog;
        std::string mode;
        std::string modalClass; // the one modal window, which the user closes
        std::string caption;
        std::string text; // in the window's text
    } cases[] = {
        {"template's dialog page", Dialog::Asked, "&print=1&show=1&printer=Oficina_Ventas",
         "velkaro::report::DialogWindow", "Parametros", ""},
        {"print dialog", Dialog::None, "&print=1&show=1", "QPrintDialog", "", ""},
        {"failing dialog handler", Dialog::FailsOnShow, "&print=1&show=1&printer=Oficina_Ventas",
         "QMessageBox", "Error", "DialogPage1OnShow"},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        server.on("/app/fr3.php", Reply::ok(scriptedTemplate(c.dialog)));
        server.on("/app/getdata.php", Reply::ok(kScriptLines));
        const std::string title = uniqueTitle("cancelado" + std::to_string(&c - cases));
        const ProgramRun run = runProgram(
            {QString::fromStdString(commandUrl(server, "/app/fr3.php?p=0&f=" + title + c.mode))}, "reject");
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 0) << c.name;
        ASSERT_EQ(run.modals.size(), 1u) << c.name << "\n" << run.otherOutput;
        EXPECT_EQ(run.modals[0].className, c.modalClass) << c.name;
        if (!c.caption.empty()) {
            EXPECT_EQ(run.modals[0].caption, c.caption) << c.name;
        }
        EXPECT_NE(run.modals[0].text.find(c.text), std::string::npos) << c.name << ": " << run.modals[0].text;
        EXPECT_TRUE(jobsTitled(title).empty()) << c.name;
    }
}
