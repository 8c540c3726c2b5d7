// Fuzz target: objects pasted from the clipboard (any application may put bytes under our MIME
// type): read, renamed into a report, and made into the items the canvas draws.
#include "report/designer/CanvasItems.h"
#include "report/designer/DesignerClipboard.h"
#include "report/designer/Inserting.h"
#include "report/model/Report.h"

#include <QGuiApplication>

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro::report;
    static int argc = 1;
    static char name[] = "fuzz_designer_clipboard";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
    // Items are kept per object; a fresh canvas now and then keeps the long run's memory flat.
    static std::unique_ptr<designer::CanvasItems> canvas;
    static int runs = 0;
    if (!canvas || ++runs % 1000 == 0)
        canvas = std::make_unique<designer::CanvasItems>();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Report report;
    Component& band = report.root().appendChild("TfrxReportPage").appendChild("TfrxMasterData");
    band.setName("MasterData1");
    for (auto& object : designer::objectsFromFragment(bytes)) {
        designer::giveFreshNames(report.root(), *object);
        Component& pasted = band.appendChild(std::move(object));
        (void)canvas->itemFor({&pasted, &band, {pasted.left(), pasted.top()}});
    }
    return 0;
}
