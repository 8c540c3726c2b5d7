// Which queue a requested printer name prints on, and printing on a system without printers.
#include "PreviewTestSupport.h"

#include "report/preview/ReportPrinting.h"
#include "report/preview/SystemPrinters.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace velkaro::report::preview {
namespace {

TEST(PrinterChoiceTest, RequestedNameDefaultOrFirst) {
    const PrinterList office{{"Oficina_Ventas", "Almacen-2"}, "Almacen-2"};
    const PrinterList noDefault{{"Oficina_Ventas", "Almacen-2"}, ""};
    const struct {
        std::string requested;
        const PrinterList& printers;
        std::string chosen;
    } cases[] = {
        {"Oficina_Ventas", office, "Oficina_Ventas"},
        {"oficina_ventas", office, "Oficina_Ventas"}, // names compare without case
        {"Default", office, "Almacen-2"},
        {"", office, "Almacen-2"},
        {"Impresora que no existe", office, "Almacen-2"},
        {"Impresora que no existe", noDefault, "Oficina_Ventas"},
        {"Oficina_Ventas", PrinterList{}, ""},
    };
    for (const auto& [requested, printers, chosen] : cases)
        EXPECT_EQ(choosePrinter(requested, printers), chosen) << requested;
}

TEST(PrinterChoiceTest, NoPrinterGivesFalseAndTheMessage) {
    testing::PagesFixture pages;
    pages.addNumberedPages(2);
    for (const bool showDialog : {false, true}) {
        CollectingMessageSink messages;
        PrintRequest request;
        request.options.showDialog = showDialog; // no print dialog comes up either way
        request.jobName = "factura";
        request.messages = &messages;
        request.printers = [] { return PrinterList{}; };
        // A dialog that came up anyway is closed and noted, so that the test ends.
        bool dialogShown = false;
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget())
                dialogShown = true, modal->close();
        });
        guard.start(200);
        EXPECT_FALSE(printPreparedReport(pages.report, request));
        EXPECT_FALSE(dialogShown);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, "No hay impresoras instaladas en su sistema");
    }
}

} // namespace
} // namespace velkaro::report::preview
