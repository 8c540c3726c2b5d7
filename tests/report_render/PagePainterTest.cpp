/*
 * Builds a PreparedReport whose appearances table is shared by index with the items of a
 * PreparedPage, paints the page through PagePainter, and measures regions of the result with
 * shareOf. Pages are painted whole with renderPageImage or limited to an area with paint. Pictures
 * come from the report's pictures list. Files are written by writePageImage, writePageSvg and
 * writeReportImages, and their names, sizes, formats and failures are checked. The small page is
 * 200 by 100 units, one unit per pixel at 96 dpi.
 */
#include "report/render/PagePainter.h"
#include "RenderTestSupport.h"
#include "report/render/PageImages.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velkaro::report::render {
namespace {

using testing::deviceRegion;
using testing::shareOf;

constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kGreen = 0x00FF00;

// Appends an appearance with the given fill and a solid 1-unit frame line on each side in the
// frame colour. It returns the appearance's index, which items store as their appearance.
uint32_t addAppearance(PreparedReport& report, int32_t fillColor, uint32_t sides = 0,
                       int32_t frameColor = 0) {
    ItemAppearance look;
    look.fill.backColor = fillColor;
    look.frame.sides = sides;
    look.frame.color = frameColor;
    look.frame.left = look.frame.top = look.frame.right = look.frame.bottom =
        FrameLine{frameColor, LineStyle::Solid, 1};
    report.appearances.push_back(look);
    return uint32_t(report.appearances.size() - 1);
}

PreparedPage smallPage() {
    PreparedPage page;
    page.paperWidth = 200;
    page.paperHeight = 100;
    return page;
}

// Encodes the image as PNG bytes, the form a PictureResource holds.
std::string pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

// At 300 dpi the 200-unit page is 200 × 300 / 96 = 625 pixels wide. The ellipse leaves its box's
// corner empty. The barcode's bars at 140 and 160 leave the gap from 150 to 160 blank. The check
// box takes its blue frame from its appearance and its red cross from its own color.
TEST(PagePainter, EachItemKindDrawsInItsBox) {
    PreparedReport report;
    PreparedPage page = smallPage();
    page.items.push_back(FrameFillItem{{10, 10, 30, 30}, addAppearance(report, kRed)});
    ShapeItem shape;
    shape.box = {50, 10, 30, 30};
    shape.kind = ShapeKind::Ellipse;
    shape.appearance = addAppearance(report, kBlue, 0, colors::kNone);
    page.items.push_back(shape);
    LineItem line;
    line.from = {100, 25};
    line.to = {130, 25};
    line.width = 4;
    line.color = kGreen;
    page.items.push_back(line);
    BarcodeItem barcode;
    barcode.box = {140, 10, 50, 30};
    barcode.drawing = std::make_shared<const BarcodeDrawing>(
        BarcodeDrawing{{{140, 10, 10, 30}, {160, 10, 5, 30}}, colors::kBlack, {}, {}, kNoIndex});
    page.items.push_back(barcode);
    CheckBoxItem check;
    check.box = {10, 50, 30, 30};
    check.checked = true;
    check.color = kRed;
    check.appearance =
        addAppearance(report, colors::kNone, kFrameLeft | kFrameRight | kFrameTop | kFrameBottom, kBlue);
    page.items.push_back(check);

    PagePainter painter(report);
    for (double dpi : {96.0, 300.0}) {
        SCOPED_TRACE(dpi);
        const QImage image = renderPageImage(painter, page, dpi);
        ASSERT_EQ(image.width(), int(std::ceil(200 * dpi / 96)));
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 12, 12, 26, 26), QColor(255, 0, 0), 2), 0.99);
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 60, 20, 10, 10), QColor(0, 0, 255), 2), 0.99);
        EXPECT_EQ(shareOf(image, deviceRegion(dpi, 50, 10, 3, 3), QColor(0, 0, 255)), 0.0); // ellipse corner
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 102, 24, 26, 2), QColor(0, 255, 0), 2), 0.99);
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 141, 11, 8, 28), Qt::black, 2), 0.99);
        EXPECT_EQ(shareOf(image, deviceRegion(dpi, 151, 11, 8, 28), Qt::black, 100), 0.0); // between bars
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 160, 11, 5, 28), Qt::black, 2), 0.95);
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 9.5, 60, 1, 10), QColor(0, 0, 255)),
                  0.9);                                                                     // check box frame
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 22, 62, 6, 6), QColor(255, 0, 0)), 0.3); // its cross
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 50, 50, 150, 50), Qt::white, 0), 0.99);
    }
}

// The image is painted with no transform, so the checked rectangles are in units.
TEST(PagePainter, PaintsOnlyWhatReachesTheArea) {
    PreparedReport report;
    PreparedPage page = smallPage();
    page.items.push_back(FrameFillItem{{10, 10, 30, 30}, addAppearance(report, kRed)});
    page.items.push_back(FrameFillItem{{150, 60, 30, 30}, addAppearance(report, kBlue)});
    // A frame side sticking out of its box still counts: this one reaches the area by its line.
    page.items.push_back(
        FrameFillItem{{100, 10, 20, 20}, addAppearance(report, colors::kNone, kFrameLeft, kGreen)});
    PagePainter painter(report);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter qpainter(&image);
    // The area ends at x 99.8. The green left side at x 100 is 1 unit wide and covers 99.5 to
    // 100.5, so it reaches the area, while the blue box starting at 150 does not.
    painter.paint(page, qpainter, QRectF(0, 0, 99.8, 50));
    qpainter.end();
    EXPECT_GT(shareOf(image, QRect(12, 12, 26, 26), QColor(255, 0, 0), 2), 0.99);
    EXPECT_EQ(shareOf(image, QRect(152, 62, 26, 26), QColor(0, 0, 255), 100), 0.0);
    EXPECT_GT(shareOf(image, QRect(100, 12, 1, 16), QColor(0, 255, 0), 2), 0.99);
}

// The 40 by 20 source is drawn into an 80 by 40 rectangle, twice its size. For the centred item,
// the yellow quarter lands at 70 to 90 across and 30 to 50 down, and is dropped as the transparent
// colour 0x00FFFF. For the overflowing item it lands at 160 to 180 across, outside the box that
// ends at 160, so only red shows inside and nothing shows past the box edges.
TEST(PagePainter, PicturesFillTheirDrawRectangleInsideTheBox) {
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(QColor(255, 0, 0));
    for (int y = 0; y < 10; ++y) // the transparent colour in the top-right quarter
        for (int x = 30; x < 40; ++x)
            source.setPixelColor(x, y, QColor(255, 255, 0));
    PreparedReport report;
    report.pictures.push_back(PictureResource{"png", pngBytes(source), 40, 20});
    PreparedPage page = smallPage();
    PictureItem centred; // kept aspect, centred vertically: bands above and below stay empty
    centred.box = {10, 10, 80, 80};
    centred.setDrawRectangle({10, 30, 80, 40});
    centred.picture = 0;
    centred.setTransparentColor(0x00FFFF); // clYellow
    page.items.push_back(centred);
    PictureItem overflowing; // larger than its box: cut at the box
    overflowing.box = {120, 10, 40, 40};
    overflowing.setDrawRectangle({100, 0, 80, 40});
    overflowing.picture = 0;
    page.items.push_back(overflowing);
    PictureItem missing; // no such picture: nothing but its frame and fill
    missing.box = {170, 60, 20, 20};
    // Index 7 has no entry, since the report holds only picture 0.
    missing.picture = 7;
    page.items.push_back(missing);

    PagePainter painter(report);
    const QImage image = renderPageImage(painter, page, 96);
    const QColor red(255, 0, 0);
    EXPECT_GT(shareOf(image, QRect(12, 32, 50, 15), red, 2), 0.99);
    EXPECT_EQ(shareOf(image, QRect(12, 12, 76, 16), red, 100), 0.0);
    EXPECT_EQ(shareOf(image, QRect(12, 72, 76, 16), red, 100), 0.0);
    EXPECT_GT(shareOf(image, QRect(72, 32, 16, 16), Qt::white, 2), 0.99); // transparent corner
    EXPECT_GT(shareOf(image, QRect(121, 21, 38, 18), red, 2), 0.99);
    EXPECT_GT(shareOf(image, QRect(121, 11, 38, 8), red, 2), 0.99); // yellow starts at x 160
    EXPECT_EQ(shareOf(image, QRect(100, 0, 18, 40), red, 100), 0.0);
    EXPECT_EQ(shareOf(image, QRect(162, 0, 18, 40), red, 100), 0.0);
}

// The 40-unit box is 40 pixels at 96 dpi and 20 at 48, which shrinks the 400 columns tenfold and
// twentyfold. Either way the result must be grey 128, within 30.
TEST(PagePainter, ShrunkPicturesAverageTheirPixels) {
    // Black and white columns one pixel wide: shrunk tenfold they must read as an even grey, not
    // as whichever columns the sampling happened to hit.
    QImage stripes(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    PreparedReport report;
    report.pictures.push_back(PictureResource{"png", pngBytes(stripes), 400, 400});
    PreparedPage page = smallPage();
    PictureItem item;
    item.box = {10, 10, 40, 40};
    item.setDrawRectangle(item.box);
    item.picture = 0;
    page.items.push_back(item);
    PagePainter painter(report);
    for (double dpi : {96.0, 48.0}) {
        SCOPED_TRACE(dpi);
        const QImage image = renderPageImage(painter, page, dpi);
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 12, 12, 36, 36), QColor(128, 128, 128), 30), 0.99);
    }
}

// Sizes round up: 200 by 100 units at 150 dpi is 312.5 by 156.25, which gives 313 by 157. Dots per
// metre times 0.0254 metres per inch gives back the dpi. A dpi of 0, a negative one or 1e7 yields
// a null image. A file in a folder that does not exist throws ImageExportError.
TEST(PagePainter, PageImagesCarryTheirResolutionAndRefuseImpossibleOnes) {
    PreparedReport report;
    PagePainter painter(report);
    const PreparedPage page = smallPage();
    const QImage image = renderPageImage(painter, page, 150);
    EXPECT_EQ(image.size(), QSize(313, 157));
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 150, 0.1);
    EXPECT_TRUE(renderPageImage(painter, page, 0).isNull());
    EXPECT_TRUE(renderPageImage(painter, page, -5).isNull());
    EXPECT_TRUE(renderPageImage(painter, page, 1e7).isNull());
    EXPECT_THROW(writePageImage(painter, page, "/nonexistent-folder/page.png", ImageFormat::Png, 96),
                 ImageExportError);
}

TEST(PagePainter, PageFilesReadBackInEveryFormat) {
    PreparedReport report;
    PreparedPage page = smallPage();
    page.items.push_back(FrameFillItem{{10, 10, 30, 30}, addAppearance(report, kRed)});
    PagePainter painter(report);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // At 192 dpi the page is 400 by 200 pixels and the red box spans 20 to 80. The tolerance of 10
    // leaves room for lossy JPEG.
    for (const char* name : {"png", "jpeg", "bmp", "tiff", "gif"}) {
        SCOPED_TRACE(name);
        const auto format = imageFormatFromName(name);
        ASSERT_TRUE(format.has_value());
        const QString path = folder.filePath(QStringLiteral("page.") + name);
        writePageImage(painter, page, path, *format, 192);
        const QImage image(path);
        ASSERT_EQ(image.size(), QSize(400, 200));
        EXPECT_GT(shareOf(image, QRect(24, 24, 52, 52), QColor(255, 0, 0), 10), 0.99);
        EXPECT_GT(shareOf(image, QRect(100, 100, 100, 100), Qt::white, 10), 0.99);
    }
    // Names are matched without regard to case, and "JPG" and "Tif" are taken as JPEG and TIFF. A
    // name that is no image format, or an empty name, gives no value.
    EXPECT_EQ(imageFormatFromName("JPG"), ImageFormat::Jpeg);
    EXPECT_EQ(imageFormatFromName("Tif"), ImageFormat::Tiff);
    EXPECT_FALSE(imageFormatFromName("pdf").has_value());
    EXPECT_FALSE(imageFormatFromName("").has_value());

    // The SVG keeps page units, so its viewBox is 200 by 100. It carries the given title and the
    // red fill.
    const QString svgPath = folder.filePath("page.svg");
    writePageSvg(painter, page, svgPath, "Factura");
    QFile svg(svgPath);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(svg.readAll());
    EXPECT_TRUE(document.contains("<title>Factura</title>"));
    EXPECT_TRUE(document.contains("viewBox=\"0 0 200 100\""));
    EXPECT_TRUE(document.contains("fill=\"#ff0000\""));
}

// The folder made/here does not exist yet and is created. Files are numbered with four digits from
// one, in page order. At 48 dpi a page is 100 by 50 pixels, so the blue page fills the checked 100
// by 50. A target under /proc throws ImageExportError.
TEST(PagePainter, ReportImagesAreNumberedFromOne) {
    PreparedReport report;
    report.pages.assign(3, smallPage());
    report.pages[1].items.push_back(FrameFillItem{{0, 0, 200, 100}, addAppearance(report, kBlue)});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("made/here");
    const std::vector<QString> files = writeReportImages(report, target, ImageFormat::Jpeg, 48);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], target + "/page-0001.jpg");
    EXPECT_EQ(files[2], target + "/page-0003.jpg");
    EXPECT_EQ(QImage(files[0]).pixelColor(50, 25), QColor(255, 255, 255));
    EXPECT_GT(shareOf(QImage(files[1]), QRect(0, 0, 100, 50), QColor(0, 0, 255), 10), 0.99);
    EXPECT_THROW(writeReportImages(report, "/proc/no-such-folder", ImageFormat::Png, 48), ImageExportError);
}

} // namespace
} // namespace velkaro::report::render
