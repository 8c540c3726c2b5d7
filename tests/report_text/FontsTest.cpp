#include "report/text/Fonts.h"
#include "report/model/Appearance.h"

#include <gtest/gtest.h>

#include <string>

namespace velkaro::report::text {
namespace {

struct ResolveCase {
    const char* windowsName;
    uint32_t styleBits;
    const char* fileName;
};

TEST(FontsTest, WindowsNamesResolveToMetricCompatibleFaces) {
    const ResolveCase cases[] = {
        {"Arial", 0, "LiberationSans-Regular.ttf"},
        {"Arial", kFontBold, "LiberationSans-Bold.ttf"},
        {"Arial", kFontItalic, "LiberationSans-Italic.ttf"},
        {"Arial", kFontBold | kFontItalic, "LiberationSans-BoldItalic.ttf"},
        {"arial", kFontUnderline | kFontStrikeOut, "LiberationSans-Regular.ttf"},
        {"Times New Roman", 0, "LiberationSerif-Regular.ttf"},
        {"Times New Roman", kFontBold, "LiberationSerif-Bold.ttf"},
        {"Courier New", 0, "LiberationMono-Regular.ttf"},
        {"Courier New", kFontItalic, "LiberationMono-Italic.ttf"},
        {"MS Sans Serif", 0, "LiberationSans-Regular.ttf"},
        {"Verdana", 0, "DejaVuSans.ttf"},
        {"Lucida Console", 0, "DejaVuSansMono.ttf"},
    };
    FontLibrary fonts;
    for (const ResolveCase& test : cases) {
        const Face& face = fonts.face(fonts.resolve(test.windowsName, test.styleBits));
        const std::string path = face.filePath;
        EXPECT_EQ(path.substr(path.rfind('/') + 1), test.fileName)
            << test.windowsName << " " << test.styleBits;
        EXPECT_FALSE(face.syntheticBold) << test.windowsName;
        EXPECT_FALSE(face.syntheticItalic) << test.windowsName;
    }
}

} // namespace
} // namespace velkaro::report::text
