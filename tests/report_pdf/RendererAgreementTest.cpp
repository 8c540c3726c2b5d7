// One layout, two outputs: the same prepared page painted by the renderer into an image and
// rasterized from our PDF by poppler, both at 150 dpi, agree in chosen regions.
#include "PdfTestSupport.h"

#include "report/pdf/ReportPdf.h"
#include "report/render/PageImages.h"
#include "report/render/PagePainter.h"
#include "report/text/TextLayout.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>

namespace velkaro::report::pdf {
namespace {

using testing::run;
using testing::temporaryPath;

// The renderer call and the pdftoppm command both use this resolution, so the painted and the
// rasterized images share one pixel grid.
constexpr double kDpi = 150;
// Template units are taken at 96 per inch, so at 150 dpi one unit is 1.5625 pixels. A box edge at
// 60 units falls at pixel 93, because 93.75 is truncated by the int casts in lookOf.
constexpr double kScale = kDpi / 96; // pixels per template unit

// The name goes to SCOPED_TRACE, so a failed expectation says which region differed.
struct Region {
    const char* what;
    Box box; // template units
};

// Share of dark pixels and the mean colour of a region.
struct Look {
    double dark = 0;
    double red = 0, green = 0, blue = 0;
};

// Averages every pixel from the truncated left and top up to, but not including, the truncated
// right and bottom. The title box {60, 60, 400, 40} becomes x 93 to 718 and y 93 to 156, which is
// 625 × 63 pixels.
Look lookOf(const QImage& image, const Box& box) {
    Look look;
    const int left = int(box.left * kScale), top = int(box.top * kScale);
    const int right = int(box.right() * kScale), bottom = int(box.bottom() * kScale);
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const QRgb pixel = image.pixel(x, y);
            look.red += qRed(pixel), look.green += qGreen(pixel), look.blue += qBlue(pixel);
            // Grey below 128 counts as dark. The boolean adds 0 or 1, so after the division dark
            // is a share between 0 and 1.
            look.dark += qGray(pixel) < 128;
            ++count;
        }
    look.dark /= count, look.red /= count, look.green /= count, look.blue /= count;
    return look;
}

// Builds a 20 × 20 picture whose left ten columns are opaque and whose right ten stay transparent,
// encoded as PNG. The test can then compare both an opaque region and a see-through region.
std::string halfTransparentPng() {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, qRgba(200, 40, 40, 255));
    QByteArray bytes;
    // The QBuffer writes into bytes, so saving through it leaves the encoded PNG in bytes for
    // toStdString to return.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Builds one page with a title, a framed and filled amount, a half-transparent picture and two
// check boxes. It paints the page in-process and also writes it as PDF for pdftoppm. Each chosen
// region must then match in dark share and in mean colour.
TEST(RendererAgreement, TextsFramesFillsAndPicturesLookAlike) {
    text::FontLibrary fonts;
    text::TextLayouter layouter(fonts);
    PreparedReport report;
    report.fonts = &fonts;
    // Picture index 0 below refers to this entry.
    report.pictures.push_back({"png", halfTransparentPng(), 20, 20});

    Frame frame;
    frame.sides = kFrameLeft | kFrameTop | kFrameRight | kFrameBottom;
    frame.top = frame.bottom = frame.left = frame.right = {0x000000, LineStyle::Solid, 3};
    Fill fill;
    fill.backColor = 0xE0C0A0;
    // Appearance index 0 is a black three-unit frame on all four sides with a back colour; the
    // amount uses it.
    report.appearances.push_back({frame, fill});

    PreparedPage page;
    text::TextStyle style;
    style.face = fonts.resolve("Arial", 0);
    style.emSize = fonts.emSizeFromFontHeight(style.face, -20);
    TextItem title;
    title.box = {60, 60, 400, 40};
    title.text = layouter.layout("Factura Nº 2024-0815 Ñandú", style, 400, 40);
    page.items.push_back(title);
    // The style is reused for the amount: only the alignment and the face change, so the em size
    // stays the one derived from the first face.
    style.horizontal = HorizontalAlign::Right;
    style.face = fonts.resolve("Times New Roman", kFontBold);
    TextItem amount;
    amount.box = {60, 120, 400, 40};
    amount.text = layouter.layout("1.234.567,89 €", style, 400, 40);
    amount.appearance = 0;
    page.items.push_back(amount);
    PictureItem picture;
    picture.box = {60, 200, 100, 100};
    // The picture is drawn over its whole 100 × 100 box. Its opaque half covers x 60 to 110 and
    // its transparent half covers x 110 to 160.
    picture.setDrawRectangle(picture.box);
    picture.picture = 0;
    page.items.push_back(picture);
    CheckBoxItem unticked; // shows its unticked mark, a cross
    unticked.box = {200, 200, 60, 60};
    unticked.kind = CheckKind::Check;
    unticked.uncheckedKind = CheckKind::Cross;
    page.items.push_back(unticked);
    CheckBoxItem ticked;
    ticked.box = {300, 200, 60, 60};
    ticked.checked = true;
    ticked.kind = CheckKind::Check;
    ticked.uncheckedKind = CheckKind::Cross;
    page.items.push_back(ticked);
    report.pages.push_back(page);

    // Both images are converted to RGB32, so the pixel reads in lookOf see the same format
    // whichever side they come from.
    render::PagePainter painter(report);
    const QImage painted =
        render::renderPageImage(painter, report.pages[0], kDpi).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(painted.isNull());

    const std::string path = temporaryPath("agreement.pdf");
    {
        // The inner scope closes the stream, so the file is complete before pdftoppm reads it.
        std::ofstream out(path, std::ios::binary);
        (void)writePdf(report, {}, out);
    }
    // pdftoppm is given no output root, so it writes page 1 as PPM to standard output, which run
    // returns.
    const std::string ppm = run("pdftoppm -r 150 -f 1 -l 1 '" + path + "'");
    const QImage rasterized = QImage::fromData(QByteArray(ppm.data(), qsizetype(ppm.size())), "PPM")
                                  .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(rasterized.isNull());
    // The two page sizes in pixels may differ by one because each side rounds the page size on its
    // own.
    EXPECT_NEAR(painted.width(), rasterized.width(), 1);
    EXPECT_NEAR(painted.height(), rasterized.height(), 1);

    // Several regions are inset by two units so they skip the frame's edges. The frame's top side,
    // three units wide on y = 120, lies inside the 118 to 122 strip. The picture halves sit inside
    // x 60 to 110 and x 110 to 160.
    const Region regions[] = {
        {"title text", {60, 60, 400, 40}},
        {"left part of the title", {60, 60, 120, 40}},
        {"amount with its fill", {62, 122, 396, 36}},
        {"right end of the amount", {330, 122, 128, 36}},
        {"top side of the frame", {70, 118, 380, 4}},
        {"opaque half of the picture", {65, 205, 40, 90}},
        {"transparent half of the picture", {115, 205, 40, 90}},
        {"unticked box's cross", {200, 200, 60, 60}},
        {"cross's centre", {220, 220, 20, 20}},
        {"ticked box's check", {300, 200, 60, 60}},
        {"check's upper left, empty", {305, 205, 20, 15}},
    };
    for (const Region& region : regions) {
        SCOPED_TRACE(region.what);
        const Look ours = lookOf(rasterized, region.box), theirs = lookOf(painted, region.box);
        // The allowed difference grows with the painted dark share. For a painted share of 0.20
        // the bound is 0.03 + 0.03 = 0.06.
        EXPECT_NEAR(ours.dark, theirs.dark, 0.03 + theirs.dark * 0.15);
        // Each mean channel, on the 0 to 255 scale, may differ by at most 12.
        EXPECT_NEAR(ours.red, theirs.red, 12);
        EXPECT_NEAR(ours.green, theirs.green, 12);
        EXPECT_NEAR(ours.blue, theirs.blue, 12);
    }
}

} // namespace
} // namespace velkaro::report::pdf
