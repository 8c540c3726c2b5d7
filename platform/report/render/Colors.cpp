/*
 * Converts template colour values to Qt colours, with clNone mapped to a fully transparent colour.
 */
#include "report/render/Colors.h"

#include "report/model/Appearance.h"
#include "report/pages/PreparedPage.h"

namespace velkaro::report::render {

bool isTransparent(int32_t tcolor) {
    return isNoColor(tcolor);
}

QColor toQColor(int32_t tcolor) {
    if (isTransparent(tcolor))
        return QColor(Qt::transparent);
    return QColor::fromRgb(QRgb(toRgb(tcolor)));
}

} // namespace velkaro::report::render
