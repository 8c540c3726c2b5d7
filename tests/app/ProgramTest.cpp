// The built program, run as the web page runs it (one argument), against a loopback server.
// Modal windows are answered through the program's one seam for that (VELKARO_ANSWER_MODALS),
// which also writes each of them to standard error.
#include "LoopbackHttpServer.h"
#include "ProgramRunner.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using velkaro::testing::commandUrl;
using velkaro::testing::LoopbackHttpServer;
using velkaro::testing::ModalWindow;
using velkaro::testing::ProgramRun;
using velkaro::testing::Reply;
using velkaro::testing::runProgram;

// Both an empty argument list and an argument made only of blanks and a tab must end with exit
// code 0 and no window. No server is started for this test.
TEST(Program, NoArgumentOrBlanksEndsWithoutRequestOrMessage) {
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("  \t ")}}) {
        const ProgramRun run = runProgram(arguments);
        ASSERT_TRUE(run.finished) << arguments.join(',').toStdString();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.modals.empty());
    }
}

TEST(Program, RequestsTheTemplateWithTheWholeQuery) {
    LoopbackHttpServer server;
    server.on("/erp/app/fr3.php", Reply::ok(""));
    // The query holds an already encoded blank (%20) and a raw non-ASCII letter. In the expected
    // request line, %20 is kept and á goes out as its UTF-8 bytes, %C3%A1.
    const std::string query = "?p=12&f=factura&show=1&printer=Almacen%202&zona=Cádiz";
    const ProgramRun run =
        runProgram({QString::fromStdString(commandUrl(server, "/erp/app/fr3.php" + query))});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    const auto requests = server.requests();
    // An empty template body leads to a later request for data, so only the first request, the
    // template's, is examined here.
    ASSERT_FALSE(requests.empty());
    // Blanks and bytes above 127 go out percent-encoded; nothing else of the query changes.
    EXPECT_EQ(requests[0].requestLine,
              "GET /erp/app/fr3.php?p=12&f=factura&show=1&printer=Almacen%202&zona=C%C3%A1diz HTTP/1.1");
    EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(requests[0].header("Accept"), "text/html, */*");
}

TEST(Program, FailedTemplateDownloadShowsTheReasonCaptionedWithTheJobTitle) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::status(404, "No Encontrado"));
    // Each case must end in exactly one QMessageBox captioned with the f value of the query,
    // factura.
    const struct {
        std::string name;
        std::string url;
        std::string text;
    } cases[] = {
        {"404", commandUrl(server, "/app/fr3.php?f=factura&show=1"), "HTTP/1.1 404 No Encontrado"},
        // The scheme in capitals stays as it is, and the client refuses it.
        {"capital scheme",
         "QLX3://127.0.0.1:" + std::to_string(server.port()) + "/app/fr3.php?f=factura&show=1", ""},
    };
    for (const auto& c : cases) {
        // The server is shared by both cases, so requests are counted from this point. The 404
        // case reaches the server once, and the capital-scheme case never reaches it.
        const size_t requestsBefore = server.requests().size();
        const ProgramRun run = runProgram({QString::fromStdString(c.url)});
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 0) << c.name;
        ASSERT_EQ(run.modals.size(), 1u) << c.name << "\n" << run.otherOutput;
        EXPECT_EQ(run.modals[0].className, "QMessageBox") << c.name;
        EXPECT_EQ(run.modals[0].caption, "factura") << c.name;
        // The refused scheme's wording is not pinned; it only has to be non-empty.
        if (!c.text.empty()) {
            EXPECT_EQ(run.modals[0].text, c.text) << c.name;
        } else {
            EXPECT_FALSE(run.modals[0].text.empty()) << c.name;
        }
        EXPECT_EQ(server.requests().size() - requestsBefore, c.name == "404" ? 1u : 0u) << c.name;
    }
}

TEST(Program, UnreadableTemplateIsReportedByTheReportItself) {
    LoopbackHttpServer server;
    // An HTML page in place of a template must end in the box captioned Error, not in the plain
    // box captioned with the job title.
    server.on("/app/fr3.php", Reply::ok("<html><body>Error interno</body></html>"));
    const ProgramRun run = runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php?f=factura"))});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.modals.empty()) << run.otherOutput;
    EXPECT_EQ(run.modals[0].caption, "Error");
    // rfind starting at position 0 can only match at the start, so comparing its result with 0
    // tests that the text begins with the prefix. The prefix ends in a backslash and n because
    // newlines are logged that way.
    EXPECT_EQ(run.modals[0].text.rfind("Ha ocurrido el siguiente error:\\n", 0), 0u) << run.modals[0].text;
}

TEST(Program, EmptyBodyTakesTheBuiltInTemplateAndAsksForItsData) {
    // Both show mode and print mode must load the built-in template without an error box and then
    // ask for data.
    for (const std::string mode : {"show", "print"}) {
        LoopbackHttpServer server;
        server.on("/app/fr3.php", Reply::ok(""));
        server.on("/app/getdata.php", Reply::ok(R"({"params":[],"consts":{"empresa":"Ibérica"},"qry":[]})"));
        const std::string query = "?p=0&f=nuevo&" + mode + "=1";
        const ProgramRun run =
            runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php" + query))});
        ASSERT_TRUE(run.finished) << mode;
        EXPECT_EQ(run.exitCode, 0) << mode;
        // The built-in template loads without a complaint, and the data binding runs after it.
        for (const ModalWindow& modal : run.modals)
            EXPECT_NE(modal.caption, "Error") << mode << ": " << modal.text;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u) << mode;
        // The data request repeats the template request's query exactly, on getdata.php in place
        // of fr3.php. For show mode the target is /app/getdata.php?p=0&f=nuevo&show=1.
        EXPECT_EQ(requests[1].target, "/app/getdata.php" + query) << mode;
    }
}

TEST(Program, FailingDataScriptShowsNothing) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::ok(""));
    server.on("/app/getdata.php", Reply::status(500, "Internal Server Error", "Fallo de la base de datos"));
    const ProgramRun run = runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php?f=factura"))});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // Both requests are still made. Neither the 500 status nor the body of the data reply may
    // surface in any window that comes up.
    EXPECT_EQ(server.requests().size(), 2u);
    for (const ModalWindow& modal : run.modals) {
        EXPECT_EQ(modal.text.find("500"), std::string::npos) << modal.text;
        EXPECT_EQ(modal.text.find("Fallo"), std::string::npos) << modal.text;
    }
}

namespace {

// One text object that names a field of the query "lineas" and, optionally, something unknown.
std::string templateWithText(const std::string& text) {
    // The text is put into the Text attribute unescaped, so callers write quotes as &quot;.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<TfrxReport Version=\"5.3.16\"><TfrxDataPage Name=\"Data\"/>"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
           "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" Top=\"20\" Width=\"700\" "
           "DataSetName=\"lineas\">"
           "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"" +
           text + "\"/></TfrxMasterData></TfrxReportPage></TfrxReport>\r\n";
}

// Two rows of one string field, one of them with a non-ASCII letter.
const char* const kLines =
    R"({"qry":{"lineas":{"fields":["articulo"],"types":["S"],"data":[["Cuaderno"],["Lápiz"]]}}})";

} // namespace

TEST(Program, ModesThatNeedNoWindowOfTheirOwn) {
    const struct {
        std::string name;
        std::string query;
        std::string text;
        // boxes holds pairs of caption then text prefix, so a case that expects n windows lists 2n
        // strings.
        std::vector<std::string> boxes; // caption and the start of the text
    } cases[] = {
        {"no mode", "?f=lista", "[lineas.&quot;articulo&quot;]", {}},
        {"printer without print", "?f=lista&printer=Oficina_Ventas", "[lineas.&quot;articulo&quot;]", {}},
        {"preparation error",
         "?f=lista",
         "[lineas.&quot;articulo&quot;] [Desconocido]",
         {"Error", "Ha ocurrido el siguiente error:\\n"}},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        server.on("/app/fr3.php", Reply::ok(templateWithText(c.text)));
        server.on("/app/getdata.php", Reply::ok(kLines));
        const ProgramRun run =
            runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php" + c.query))});
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 0) << c.name;
        // An empty boxes list demands no window at all. In the preparation error case, the unknown
        // name must bring exactly one Error box.
        ASSERT_EQ(run.modals.size() * 2, c.boxes.size()) << c.name << "\n" << run.otherOutput;
        for (size_t i = 0; i < run.modals.size(); ++i) {
            EXPECT_EQ(run.modals[i].caption, c.boxes[2 * i]) << c.name;
            EXPECT_EQ(run.modals[i].text.rfind(c.boxes[2 * i + 1], 0), 0u)
                << c.name << ": " << run.modals[i].text;
        }
        // Every case makes both requests, template then data, even the one that fails in
        // preparation.
        EXPECT_EQ(server.requests().size(), 2u) << c.name;
    }
}

// The designer wins over printing: it opens as the one modal window, and closing it unchanged
// uploads nothing.
TEST(Program, DesignModeOpensTheDesignerAndNothingElse) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::ok(templateWithText("[lineas.&quot;articulo&quot;]")));
    server.on("/app/getdata.php", Reply::ok(kLines));
    const ProgramRun run =
        runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php?f=lista&print=1&design=1"))});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.modals.size(), 1u) << run.otherOutput;
    EXPECT_EQ(run.modals[0].className, "velkaro::report::designer::ReportDesigner");
    // Its own caption from the file name, or already Timer2's.
    EXPECT_TRUE(run.modals[0].caption == "Diseñador de reportes - lista" ||
                run.modals[0].caption == "Editor - lista")
        << run.modals[0].caption;
    // Closing the designer unchanged adds no request beyond the template and the data, so the
    // count stays at two.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(Program, WithoutAnyDisplayTheBoxesAreAnsweredAndTheProgramEnds) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::status(503, "Service Unavailable"));
    // With nullptr as the answer, the display variables are stripped (see runProgram). The 503 box
    // is still recorded, its text the status line, and the program ends by itself.
    const ProgramRun run =
        runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php?f=factura&show=1"))}, nullptr);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.modals.size(), 1u) << run.otherOutput;
    EXPECT_EQ(run.modals[0].text, "HTTP/1.1 503 Service Unavailable");
}

namespace {

// Picture1 in the data band of "lineas", its picture empty and its TagStr a web address.
std::string templateWithPicture(const std::string& address) {
    // The address is inserted raw into TagStr, so it must not contain XML quotes.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<TfrxReport Version=\"5.3.16\"><TfrxDataPage Name=\"Data\"/>"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
           "<TfrxMasterData Name=\"MasterData1\" Height=\"40\" Top=\"20\" Width=\"700\" "
           "DataSetName=\"lineas\">"
           "<TfrxPictureView Name=\"Picture1\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"30\" "
           "TagStr=\"" +
           address + "\"/></TfrxMasterData></TfrxReportPage></TfrxReport>\r\n";
}

// Encodes a small solid 8 by 6 image as PNG in memory; the resulting bytes serve as the picture
// reply.
std::string pngFile() {
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

// The form's OnBeforePrint hook runs in the job's preparation: the picture's address is asked for
// once, though the band prints twice, and a picture the server refuses ends the job the same way.
TEST(Program, PictureObjectFetchesItsAddressOnceDuringTheJob) {
    const struct {
        std::string name;
        Reply picture;
    } cases[] = {
        {"png", Reply::ok(pngFile(), {"Content-Type: image/png"})},
        {"refused", Reply::status(404, "Not Found")},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        // The template is built after the server exists because the picture's address embeds the
        // server's own port.
        server.on("/app/fr3.php", Reply::ok(templateWithPicture(server.url("/img/logo.png"))));
        server.on("/app/getdata.php", Reply::ok(kLines));
        server.on("/img/logo.png", c.picture);
        const ProgramRun run =
            runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php?f=lista"))});
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_TRUE(run.modals.empty()) << c.name << "\n" << run.otherOutput;
        const auto requests = server.requests();
        // Three requests are expected: template, data, then the picture once, although kLines has
        // two rows. A refused picture adds neither a request nor a window.
        ASSERT_EQ(requests.size(), 3u) << c.name;
        EXPECT_EQ(requests[2].requestLine, "GET /img/logo.png HTTP/1.1") << c.name;
    }
}

namespace {

// A report whose title band says, through the script's ShowMessage, each time it is printed and
// whether the engine is in its final pass.
std::string templateSayingEachPass(const std::string& doublePass) {
    // doublePass is written verbatim into EngineOptions.DoublePass, so callers pass True or False.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<TfrxReport Version=\"5.3.16\" EngineOptions.DoublePass=\"" +
           doublePass +
           "\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\""
           "procedure ReportTitle1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;"
           "begin&#13;&#10;  if Engine.FinalPass then ShowMessage(&#39;Pasada final&#39;) "
           "else ShowMessage(&#39;Primera pasada&#39;);&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.\">"
           "<TfrxDataPage Name=\"Data\"/>"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
           "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"20\" Top=\"0\" Width=\"700\" "
           "OnBeforePrint=\"ReportTitle1OnBeforePrint\"/></TfrxReportPage></TfrxReport>\r\n";
}

} // namespace

// Without a mode the report is prepared once, in the passes its template asks for: the script's
// message comes once per pass, as a plain box captioned with the job title, and the handler sees
// the engine's pass.
TEST(Program, FirstPreparationRunsWithTheTemplatesDoublePass) {
    const struct {
        std::string doublePass;
        std::vector<std::string> messages;
    } cases[] = {{"False", {"Pasada final"}}, {"True", {"Primera pasada", "Pasada final"}}};
    // With False, the handler runs only in the final pass and one box appears. With True, it runs
    // in the first pass and then in the final one, so two boxes come in that order.
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        server.on("/app/fr3.php", Reply::ok(templateSayingEachPass(c.doublePass)));
        // An empty qry object gives the report no datasets, so only the title band prints.
        server.on("/app/getdata.php", Reply::ok(R"({"qry":{}})"));
        const ProgramRun run =
            runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php?f=pasadas"))});
        ASSERT_TRUE(run.finished) << c.doublePass;
        EXPECT_EQ(run.exitCode, 0) << c.doublePass;
        std::vector<std::string> messages;
        for (const ModalWindow& modal : run.modals) {
            EXPECT_EQ(modal.className, "QMessageBox");
            // The script's ShowMessage boxes take the job title from f=pasadas, not the Error
            // caption.
            EXPECT_EQ(modal.caption, "pasadas");
            messages.push_back(modal.text);
        }
        EXPECT_EQ(messages, c.messages) << c.doublePass << "\n" << run.otherOutput;
    }
}

namespace {

// A one-band report with the given script; its title band runs ReportTitle1OnBeforePrint.
std::string templateWithScript(const std::string& script) {
    // The script goes into an attribute, so its line breaks are written as &#13;&#10;. That keeps
    // its line numbers, which the error texts report, counted from 1.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<TfrxReport Version=\"5.3.16\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"" +
           script +
           "\"><TfrxDataPage Name=\"Data\"/>"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
           "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"20\" Top=\"0\" Width=\"700\" "
           "OnBeforePrint=\"ReportTitle1OnBeforePrint\"/></TfrxReportPage></TfrxReport>\r\n";
}

} // namespace

// A script that fails, wherever it fails, is reported in the report's own error box with where it
// failed; the job still ends normally.
TEST(Program, ScriptFailuresGoToTheReportsErrorBox) {
    const struct {
        std::string name;
        std::string script;
        // In the main block case, the script's lines are procedure, begin, end;, begin, then the
        // failing assignment, which gives línea 5. In the handler case, the assignment is the
        // third line, after procedure and begin. The uncompilable script stops after begin, so
        // only the word línea is checked.
        std::string where; // in the box's text
    } cases[] = {
        {"does not compile",
         "procedure ReportTitle1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;", "línea"},
        {"main block fails",
         "procedure ReportTitle1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;end;"
         "&#13;&#10;begin&#13;&#10;  Nadie.Text := &#39;x&#39;;&#13;&#10;end.",
         "línea 5"},
        {"handler fails",
         "procedure ReportTitle1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;"
         "  Nadie.Text := &#39;x&#39;;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.",
         "ReportTitle1OnBeforePrint (línea 3"},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        server.on("/app/fr3.php", Reply::ok(templateWithScript(c.script)));
        server.on("/app/getdata.php", Reply::ok(R"({"qry":{}})"));
        const ProgramRun run =
            runProgram({QString::fromStdString(commandUrl(server, "/app/fr3.php?f=guion"))});
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 0) << c.name;
        // Each failure must produce exactly one box. A compile error must not also bring a second
        // box from the handler or the main block.
        ASSERT_EQ(run.modals.size(), 1u) << c.name << "\n" << run.otherOutput;
        EXPECT_EQ(run.modals[0].caption, "Error") << c.name;
        // The same starts-with check as for an unreadable template: the prefix is the report's
        // error wording with its logged backslash-n.
        EXPECT_EQ(run.modals[0].text.rfind("Ha ocurrido el siguiente error:\\n", 0), 0u) << c.name;
        EXPECT_NE(run.modals[0].text.find(c.where), std::string::npos)
            << c.name << ": " << run.modals[0].text;
    }
}
