#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>

namespace velkaro::report::render::testing {

// A white image of `width` x `height` page units painted at `dpi`, the painter scaled so that the
// drawing code works in page units (1/96 inch) as it does on every device.
inline QImage paintAt(double dpi, int width, int height, const std::function<void(QPainter&)>& draw) {
    const double scale = dpi / 96.0;
    QImage image(int(width * scale + 0.5), int(height * scale + 0.5), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
    return image;
}

// Share of the pixels of `region` (device pixels) that are close to `color`.
inline double shareOf(const QImage& image, const QRect& region, const QColor& color, int tolerance = 40) {
    int matching = 0;
    int total = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            ++total;
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance &&
                std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance)
                ++matching;
        }
    }
    return total ? double(matching) / total : 0.0;
}

// The region `x, y, w, h` in page units as device pixels at `dpi`.
inline QRect deviceRegion(double dpi, double x, double y, double w, double h) {
    const double s = dpi / 96.0;
    return QRect(int(x * s + 0.5), int(y * s + 0.5), std::max(1, int(w * s + 0.5)),
                 std::max(1, int(h * s + 0.5)));
}

} // namespace velkaro::report::render::testing
