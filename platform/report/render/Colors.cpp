#include "report/render/Colors.h"

#include "report/model/Appearance.h"

#include <array>

namespace velkaro::report::render {

namespace {

// Windows' default system colours, 0xRRGGBB, indexed by COLOR_* value.
constexpr std::array<uint32_t, 31> kSystemColors{
    0xC8C8C8, // scroll bar
    0x000000, // desktop
    0x99B4D1, // active caption
    0xBFCDDB, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xF4F7FC, // inactive border
    0xABABAB, // application workspace
    0x0078D7, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // grey text
    0x000000, // button text
    0x000000, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3D dark shadow
    0xE3E3E3, // 3D light
    0x000000, // tooltip text
    0xFFFFE1, // tooltip background
    0x000000, // unused index
    0x0066CC, // hot-tracked item
    0xB9D1EA, // gradient active caption
    0xD7E4F2, // gradient inactive caption
    0x3399FF, // menu highlight
    0xF0F0F0, // menu bar
};

} // namespace

bool isTransparent(int32_t tcolor) {
    return tcolor == colors::kNone;
}

QColor toQColor(int32_t tcolor) {
    if (isTransparent(tcolor))
        return QColor(Qt::transparent);
    const uint32_t value = uint32_t(tcolor);
    if (tcolor < 0) {
        const uint32_t index = value & 0xFF;
        const uint32_t rgb = index < kSystemColors.size() ? kSystemColors[index] : 0;
        return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace velkaro::report::render
