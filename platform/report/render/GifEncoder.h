#pragma once

#include <QByteArray>
#include <QImage>

namespace velkaro::report::render {

// The image as a GIF file (Qt reads GIF but does not write it). An image of at most 256 colours
// keeps them exactly; otherwise colours map to a fixed palette of a 6x6x6 colour cube and 40
// extra greys, which keeps black text on white (the common page) close to what was painted.
[[nodiscard]] QByteArray encodeGif(const QImage& image);

} // namespace velkaro::report::render
