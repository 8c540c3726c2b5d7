/*
 * Checks DesignerCaption, whose Timer2Timer tick sets the report's file name from a title
 * callback, and also the designer window's caption once a designer is set. A last test checks that
 * IdHTTP1Work, installed as an HTTP client's work handler, lets a Qt timer keep firing during a
 * blocking download.
 */
#include "hooks/DesignerCaption.h"
#include "LoopbackHttpServer.h"
#include "report/model/Report.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using velkaro::testing::LoopbackHttpServer;
using velkaro::testing::Reply;
using velkaro::testing::ReplyWriter;

TEST(DesignerCaption, WithoutDesignerEveryTickSetsTheFileNameToTheTitle) {
    velkaro::report::Report report;
    QString title = QStringLiteral("Velkaro");
    DesignerCaption caption(report, [&] { return title; });
    caption.Timer2Timer();
    EXPECT_EQ(report.fileName(), "Velkaro");
    title = QStringLiteral("Factura Nº 12");
    report.setFileName("otro");
    caption.Timer2Timer();
    EXPECT_EQ(report.fileName(), "Factura Nº 12");
}

TEST(DesignerCaption, ReplacesTheDesignersOwnCaptionAndLeavesARightOneAlone) {
    velkaro::report::Report report;
    QString title; // the empty title still gives the prefix with its blank
    DesignerCaption caption(report, [&] { return title; });
    auto designer = std::make_unique<QWidget>();
    designer->setWindowTitle(QStringLiteral("Diseñador - informe.fr3"));
    report.setFileName("informe.fr3");
    caption.setDesignerWindow(designer.get());

    caption.Timer2Timer();
    // The caption becomes "Editor - " plus the title, and the file name becomes the title, which
    // is empty here.
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Editor - "));
    EXPECT_EQ(report.fileName(), "");

    report.setFileName("tocado");
    caption.Timer2Timer(); // caption already right: nothing changes
    EXPECT_EQ(report.fileName(), "tocado");

    title = QStringLiteral("Ventas");
    caption.Timer2Timer();
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Editor - Ventas"));
    EXPECT_EQ(report.fileName(), "Ventas");

    designer.reset(); // a closed designer counts as none
    report.setFileName("tocado");
    // Once the widget is destroyed, the tick goes back to setting the file name to the title on
    // every call.
    caption.Timer2Timer();
    EXPECT_EQ(report.fileName(), "Ventas");
}

TEST(DesignerCaption, TheWorkHandlerLetsTimersRunDuringATransfer) {
    LoopbackHttpServer server("127.0.0.1");
    Reply slow = Reply::ok("");
    slow.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n";
    // Eight one-byte parts sent 40 ms apart keep the download running for over 300 ms. The writer
    // returns early once a pause or a write fails.
    slow.writer = [](ReplyWriter& writer) {
        for (int part = 0; part < 8; ++part) {
            if (!writer.pause(std::chrono::milliseconds(40)) || !writer.write("x"))
                return;
        }
    };
    server.on("/lento", slow);
    velkaro::http::HttpClient client;
    client.setWorkHandler(IdHTTP1Work); // no idle hook: only the work events pump
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    EXPECT_EQ(client.get(server.url("/lento")), "xxxxxxxx");
    // The timer can only fire if events are processed during the blocking get, and here only the
    // work handler processes them.
    EXPECT_GT(ticks, 0);
}
