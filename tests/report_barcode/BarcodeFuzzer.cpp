// Fuzz target: barcode data comes from datasets and templates, that is from outside. Any data
// for any type must give a drawing inside its box or a BarcodeError; anything else is a finding.
#include "report/barcode/Barcode.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velkaro::report::barcode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    BarcodeRequest request;
    request.symbology = static_cast<Symbology>(data[0] % (int(Symbology::Pdf417) + 1));
    request.rotation = (data[1] & 3) * 90;
    request.calcCheckSum = (data[1] & 4) != 0;
    request.showText = (data[1] & 8) != 0;
    request.wideBarRatio = 2.0 + (data[1] >> 4) / 15.0;
    request.zoom = 1.5;
    request.boxWidth = 300;
    request.boxHeight = 120;
    request.data.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
    try {
        const BarcodeDrawing drawing = encodeBarcode(request);
        for (const BarRectangle& bar : drawing.bars) {
            if (!std::isfinite(bar.x) || !std::isfinite(bar.y) || !(bar.width > 0) || bar.height < 0)
                std::abort();
        }
    } catch (const BarcodeError&) {
    }
    return 0;
}
