// Saved prepared reports come from users' disks: any bytes are refused cleanly or read.
#include "report/pages/PreparedReportFile.h"
#include "report/text/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Font lookups are the slow part; one library serves every input.
    static velkaro::report::text::FontLibrary fonts;
    static velkaro::report::text::TextLayouter layouter(fonts);
    try {
        (void)velkaro::report::loadPreparedReport(std::string_view(reinterpret_cast<const char*>(data), size),
                                                  layouter);
    } catch (const velkaro::report::PreparedReportError&) {
    }
    return 0;
}
