// Fuzz target: reading arbitrary bytes as a rich text object's RTF.
#include "report/text/RichText.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto paragraphs =
        velkaro::report::text::readRichText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& paragraph : paragraphs)
        if (paragraph.font.height >= 0)
            __builtin_trap();
    return 0;
}
