/*
 * Checks toQColor on template colour numbers. Plain values are read as 0xBBGGRR and come out
 * opaque. Values whose top byte is 0xFF take a fixed system colour chosen by their low byte, with
 * black when the low byte has no entry. kNone gives alpha 0.
 */
#include "report/render/Colors.h"
#include "report/model/Appearance.h"

#include <gtest/gtest.h>

namespace velkaro::report::render {
namespace {

TEST(Colors, TemplateColoursReadBlueGreenRed) {
    struct Case {
        int32_t tcolor;
        QColor expected;
    };
    // The last case traces the byte order: 0x123456 gives red 0x56, green 0x34 and blue 0x12.
    const Case cases[] = {
        {0x000000, QColor(0, 0, 0)},          {0x0000FF, QColor(255, 0, 0)}, // clRed
        {0xFF0000, QColor(0, 0, 255)},                                       // clBlue
        {0x00FFFF, QColor(255, 255, 0)},                                     // clYellow
        {0xC0DCC0, QColor(192, 220, 192)},                                   // clMoneyGreen
        {0x123456, QColor(0x56, 0x34, 0x12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tcolor);
        EXPECT_EQ(toQColor(c.tcolor), c.expected);
        EXPECT_EQ(toQColor(c.tcolor).alpha(), 255);
    }
}

// Each of these numbers has top byte 0xFF, and its low byte picks the colour.
TEST(Colors, SystemColoursTakeTheWindowsDefaults) {
    EXPECT_EQ(toQColor(colors::kWindowText), QColor(0, 0, 0));
    EXPECT_EQ(toQColor(int32_t(0xFF000005)), QColor(255, 255, 255));    // clWindow
    EXPECT_EQ(toQColor(int32_t(0xFF00000F)), QColor(0xF0, 0xF0, 0xF0)); // clBtnFace
    EXPECT_EQ(toQColor(int32_t(0xFF00000D)), QColor(0x00, 0x78, 0xD7)); // clHighlight
    EXPECT_EQ(toQColor(int32_t(0xFF000018)), QColor(0xFF, 0xFF, 0xE1)); // clInfoBk
    EXPECT_EQ(toQColor(int32_t(0xFF0000FE)), QColor(0, 0, 0));          // out of the table
}

TEST(Colors, NoneIsTransparent) {
    EXPECT_TRUE(isTransparent(colors::kNone));
    EXPECT_EQ(toQColor(colors::kNone).alpha(), 0);
    EXPECT_FALSE(isTransparent(colors::kWhite));
}

} // namespace
} // namespace velkaro::report::render
