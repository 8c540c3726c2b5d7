// Design mode end to end in the process: the form runs the job against a loopback server on port
// 80 of its own address, and the test works the designer with keys, mouse and the inspector.
#include "LoopbackHttpServer.h"
#include "app/TForm1.h"
#include "job/CommandUrl.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PageView.h"
#include "report/designer/ReportDesigner.h"
#include "report/preview/PreviewWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using velkaro::report::designer::ReportDesigner;
using velkaro::testing::LoopbackHttpServer;
using velkaro::testing::RecordedRequest;
using velkaro::testing::Reply;

namespace {

// Answers with no installed printers, so the test does not depend on the machine's printers.
class NoPrinters final : public PrinterList {
public:
    std::vector<std::string> installedPrinterNames() const override { return {}; }
};

// One page, one title band and Memo1 at left 10, top 5 reading "Listado"; the closing checks
// compare the uploaded template against these values.
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"5.3.16\">"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
    "<TfrxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"20\" Width=\"718\" Height=\"40\">"
    "<TfrxMemoView Name=\"Memo1\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"20\" Text=\"Listado\"/>"
    "</TfrxReportTitle></TfrxReportPage></TfrxReport>\r\n";

// One shown message box as the form's messageBoxes hook received it; the caption is dropped.
struct Box {
    MessageIcon icon;
    QString text;
};

// Clicks Yes on the question box once it is up.
void answerYesSoon() {
    // The delay lets close() put up its question box first; if no message box is the active modal
    // widget when the timer fires, nothing is clicked.
    QTimer::singleShot(50, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
}

} // namespace

TEST(DesignMode, EditSaveRepliesAndTheClosePromptAgainstPort80) {
    // Port 80 because the upload address carries no port; each test binds its own loopback
    // address.
    LoopbackHttpServer server("127.0.0.7", 80);
    server.on("/app/fr3.php", Reply::ok(kTemplate));
    server.on("/app/getdata.php", Reply::ok("{}"));
    std::vector<Box> boxes;
    TForm1::Environment environment;
    // The qlx3 scheme becomes http for the fetch; f=lista is the value the title, the file name
    // and the uploaded "f" field are checked against.
    environment.commandUrl = "qlx3://127.0.0.7/app/fr3.php?f=lista&p=3&design=1";
    environment.screenSize = [] { return QSize(1600, 1000); };
    environment.printers = std::make_shared<NoPrinters>();
    environment.messageBoxes = [&boxes](MessageIcon icon, const QString&, const QString& text) {
        boxes.push_back({icon, text});
    };
    TForm1 form(std::move(environment));

    bool driven = false;
    // The designer is modal, so drive runs from inside its event loop: it is queued before the job
    // starts and re-queues itself every 10 ms until a ReportDesigner is the active modal widget.
    std::function<void()> drive = [&] {
        auto* designer = qobject_cast<ReportDesigner*>(QApplication::activeModalWidget());
        if (designer == nullptr) {
            QTimer::singleShot(10, drive);
            return;
        }
        driven = true;
        EXPECT_TRUE(form.isVisible()); // the splash stays up
        EXPECT_TRUE(QTest::qWaitFor([&] { return designer->windowTitle() == "Editor - lista"; }, 250));
        EXPECT_EQ(form.frxReport1.fileName(), "lista");

        velkaro::report::designer::PageView& page = *designer->pageView(0);
        // Clicking Memo1's centre selects it, and Ctrl+Right then nudges it one step right.
        const QPoint memo = page.widgetRectOf(*form.frxReport1.root().findByName("Memo1")).center();
        QTest::mouseClick(&page, Qt::LeftButton, {}, memo);
        QTest::keyClick(&page, Qt::Key_Right, Qt::ControlModifier);
        QApplication::processEvents();
        velkaro::report::designer::ObjectInspector& inspector = *designer->inspector();
        // Editing the inspector's value cell for Text changes Memo1's text, which the final upload
        // is checked for.
        inspector.item(inspector.rowOf("Text"), 1)->setText("Listado de [Date]");

        // A lower-case "ok" is not the exact "OK", so it gets the hook's box; the 500 escapes the
        // hook as an error and reaches the error report with the Error icon; only "OK" clears the
        // modified flag.
        const struct {
            const char* name;
            Reply reply;
            bool saved;
            MessageIcon icon;
            QString text;
        } saves[] = {
            {"ok", Reply::ok("ok"), false, MessageIcon::None,
             "No se pudo guardar el reporte. Intente de nuevo\r\nok"},
            {"500", Reply::status(500, "Internal Server Error"), false, MessageIcon::Error,
             "HTTP/1.1 500 Internal Server Error"},
            {"OK", Reply::ok("OK"), true, MessageIcon::None, {}},
        };
        for (const auto& save : saves) {
            SCOPED_TRACE(save.name);
            server.on("/orvane/savefr3.php", save.reply);
            boxes.clear();
            // Ctrl+S returns only after the upload, so the reply registered just above is the one
            // it gets.
            QTest::keyClick(designer, Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(designer->document().modified(), !save.saved);
            if (save.saved) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return designer->windowTitle() == "Editor - lista"; }, 250));
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].icon, save.icon);
                EXPECT_EQ(boxes[0].text, save.text);
            }
        }

        // Another edit, then close: the upload from the prompt fails and the designer stays.
        QTest::keyClick(&page, Qt::Key_Down, Qt::ControlModifier);
        // Closing a modified designer asks a question; Yes saves, and a failed save keeps the
        // designer open and modified.
        server.on("/orvane/savefr3.php", Reply::status(500, "Internal Server Error"));
        answerYesSoon();
        designer->close();
        EXPECT_TRUE(designer->isVisible());
        EXPECT_TRUE(designer->document().modified());
        // This save succeeds, so the designer closes and the job can finish.
        server.on("/orvane/savefr3.php", Reply::ok("OK"));
        answerYesSoon();
        designer->close();
    };
    QTimer::singleShot(0, drive);
    for (int tick = 0; tick < 100 && !form.jobStarted(); ++tick)
        form.tmrShowTimer(); // the last tick runs the job, designer included

    EXPECT_TRUE(driven);
    std::vector<RecordedRequest> uploads;
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/orvane/savefr3.php")
            uploads.push_back(request);
    // Three Ctrl+S saves plus the two uploads from the close prompts.
    ASSERT_EQ(uploads.size(), 5u);
    EXPECT_EQ(uploads.back().version, "HTTP/1.0");
    const std::string& body = uploads.back().body;
    // The fr3 field is the last one, so its value runs from after its part header to the closing
    // boundary's "\r\n--".
    const size_t start = body.find("name=\"fr3\"\r\n\r\n");
    ASSERT_NE(start, std::string::npos);
    const size_t fr3Start = start + std::string("name=\"fr3\"\r\n\r\n").size();
    const std::string fr3 = body.substr(fr3Start, body.rfind("\r\n--") - fr3Start);
    velkaro::report::Report saved;
    ASSERT_TRUE(saved.load(fr3));
    const velkaro::report::Component* memo = saved.root().findByName("Memo1");
    ASSERT_NE(memo, nullptr);
    // Memo1's 10 and 5 plus one nudge each from Ctrl+Right and Ctrl+Down.
    EXPECT_DOUBLE_EQ(memo->left(), 11);
    EXPECT_DOUBLE_EQ(memo->top(), 6);
    EXPECT_EQ(memo->text(), "Listado de [Date]");
    // The first "f" part is followed by the value "lista".
    EXPECT_EQ(body.find("name=\"f\"\r\n\r\nlista\r\n"), body.find("name=\"f\""));
}

// The designer's preview prepares as the job does and offers the form's export filters; closing
// it leaves the designer as it was.
TEST(DesignMode, DesignersPreviewUsesTheFormsPreparationAndExports) {
    LoopbackHttpServer server("127.0.0.8", 80);
    server.on("/app/fr3.php", Reply::ok(kTemplate));
    server.on("/app/getdata.php", Reply::ok("{\"qry\":{}}"));
    TForm1::Environment environment;
    environment.commandUrl = "qlx3://127.0.0.8/app/fr3.php?f=lista&design=1";
    environment.screenSize = [] { return QSize(1600, 1000); };
    environment.printers = std::make_shared<NoPrinters>();
    std::vector<QString> boxes;
    environment.messageBoxes = [&boxes](MessageIcon, const QString&, const QString& text) {
        boxes.push_back(text);
    };
    TForm1 form(std::move(environment));

    bool driven = false;
    QStringList exports;
    std::function<void()> drive = [&] {
        auto* designer = qobject_cast<ReportDesigner*>(QApplication::activeModalWidget());
        if (designer == nullptr) {
            QTimer::singleShot(10, drive);
            return;
        }
        driven = true;
        QAction* preview = designer->command("Vista previa");
        ASSERT_NE(preview, nullptr);
        // The preview is modal as well, so this is queued before trigger() and polls until a
        // PreviewWindow is active, records its export entries and closes it with Escape.
        std::function<void()> closePreview = [&] {
            auto* window =
                qobject_cast<velkaro::report::preview::PreviewWindow*>(QApplication::activeModalWidget());
            if (window == nullptr) {
                QTimer::singleShot(10, closePreview);
                return;
            }
            for (QAction* action : window->exportMenu().actions())
                exports << action->text();
            QTest::keyClick(window, Qt::Key_Escape);
        };
        QTimer::singleShot(0, closePreview);
        preview->trigger();
        // trigger() returns once the preview is closed; previewing leaves the template unmodified.
        EXPECT_TRUE(designer->isVisible());
        EXPECT_FALSE(designer->document().modified());
        designer->close();
    };
    QTimer::singleShot(0, drive);
    for (int tick = 0; tick < 100 && !form.jobStarted(); ++tick)
        form.tmrShowTimer();

    EXPECT_TRUE(driven);
    // Any box would carry an error from the job; the first one's text is printed on failure.
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].toStdString());
    EXPECT_TRUE(exports.contains("Archivo PDF...")) << exports.join(", ").toStdString();
}
