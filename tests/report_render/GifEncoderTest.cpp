/*
 * Round-trips images through encodeGif and Qt's gif reader and compares the decoded pixels channel
 * by channel. Images of up to 256 colours must come back exactly, and richer ones within a fixed
 * error.
 */
#include "report/render/GifEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace velkaro::report::render {
namespace {

// Converting to RGB32 puts decoded pixels in the same format as the sources, so pixel values
// compare directly.
QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "gif");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Returns the largest per-channel difference over all pixels. It reads b at a's coordinates, so
// callers check that the sizes match first.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

TEST(GifEncoder, ImagesOfFewColoursReadBackExactly) {
    struct Case {
        const char* name;
        int width, height, colours;
    };
    // Noise of many colours fills the code table several times over, so the clear codes and
    // code-size steps are all exercised.
    const Case cases[] = {
        {"one pixel", 1, 1, 1}, {"two colours", 37, 11, 2}, {"noise", 700, 500, 256}, {"odd", 255, 3, 17}};
    // A fixed seed makes the noise the same on every run.
    QRandomGenerator random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int k = int(random.bounded(c.colours));
                // Red is k itself, so each k gives a distinct colour and the image holds at most
                // the case's count of colours.
                image.setPixel(x, y, qRgb(k, 255 - k, (k * 7) % 256));
            }
        const QImage decoded = decode(encodeGif(image));
        ASSERT_EQ(decoded.size(), image.size());
        EXPECT_EQ(largestDifference(decoded, image), 0);
    }
}

TEST(GifEncoder, ManyColoursMapToTheNearestOfAFixedPalette) {
    QImage image(300, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           y < 60 ? qRgb(x * 255 / 299, y * 4, 255 - x * 255 / 299)
                                  : qRgb(x * 255 / 299, x * 255 / 299, x * 255 / 299));
    const QImage decoded = decode(encodeGif(image));
    ASSERT_EQ(decoded.size(), image.size());
    // The upper 60 rows mix red, green and blue freely, far beyond 256 colours, and may differ by
    // up to 26 per channel.
    EXPECT_LE(largestDifference(decoded.copy(0, 0, 300, 60), image.copy(0, 0, 300, 60)), 26);
    // Greys have a finer scale than the colour cube.
    EXPECT_LE(largestDifference(decoded.copy(0, 60, 300, 60), image.copy(0, 60, 300, 60)), 7);
}

} // namespace
} // namespace velkaro::report::render
