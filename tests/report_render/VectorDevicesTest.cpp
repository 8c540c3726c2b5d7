// The same paint function on vector devices: Qt's PDF engine (which QPrinter uses) at printer
// resolutions, and SVG. Rasterized back, the page shows what the image renderer shows.
#include "report/render/PageImages.h"
#include "report/render/PagePainter.h"
#include "report/text/TextLayout.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velkaro::report::render {
namespace {

// Bounding box of the dark pixels of an image.
QRect inkBox(const QImage& image) {
    // A null QRect grows to the union of the dark pixels. It stays null when there is no ink.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

int inkCount(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128;
    return count;
}

// One framed text item on an A4 page is painted to an image, to PDFs at two resolutions and to
// SVG. Each output is rasterised back at 96 dpi and compared with the image.
TEST(VectorDevices, OutputShowsWhatTheImageShows) {
    text::FontLibrary fonts;
    text::TextLayouter layouter(fonts);
    text::TextStyle style;
    style.face = fonts.resolve("Arial", 0);
    style.emSize = 16;
    PreparedReport report;
    report.fonts = &fonts;
    ItemAppearance framed;
    // All four sides are framed, so the ink box includes the frame as well as the text.
    framed.frame.sides = kFrameLeft | kFrameTop | kFrameRight | kFrameBottom;
    report.appearances.push_back(framed);
    PreparedPage page;
    // A4 in page units: 210 mm and 297 mm at 96 per inch give 793.7 and 1122.5.
    page.paperWidth = 793.7;
    page.paperHeight = 1122.5;
    TextItem item;
    item.box = {50, 50, 300, 60};
    // Index 0 of report.appearances, the framed appearance pushed above.
    item.appearance = 0;
    item.text = layouter.layout("Señor Núñez: saldo pendiente de pago", style, 300, 60);
    page.items.push_back(item);
    PagePainter painter(report);
    const QImage expected = renderPageImage(painter, page, 96);
    // Five units inside the 300 × 60 item box, so only text and no frame pixels are counted.
    const QRect inside(55, 55, 290, 50);
    ASSERT_GT(inkCount(expected.copy(inside)), 300);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (int dpi : {300, 1200}) {
        SCOPED_TRACE(dpi);
        const QString path = folder.filePath(QString("page-%1.pdf").arg(dpi));
        QPdfWriter writer(path);
        writer.setResolution(dpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Zero margins keep the PDF page origin at the paper's corner, as in the image.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter qpainter(&writer);
        // The transform is built from the writer's resolution on both axes, so the 300 and 1200
        // dpi passes are expected to land in the same place.
        qpainter.setTransform(pageTransform(dpi, dpi));
        painter.paint(page, qpainter);
        qpainter.end();

        // The faces are embedded: the words can be found and copied.
        const std::string words = "pdftotext '" + path.toStdString() +
                                  "' - 2>/dev/null | grep -q 'Señor Núñez: saldo pendiente de pago'";
        // grep -q exits with 0 only when pdftotext's output contains the whole phrase, accents
        // included.
        EXPECT_EQ(std::system(words.c_str()), 0);

        const QString raster = folder.filePath(QString("raster-%1").arg(dpi));
        const std::string command = "pdftoppm -r 96 -png -singlefile '" + path.toStdString() + "' '" +
                                    raster.toStdString() + "' 2>/dev/null";
        // Rendering back at 96 dpi makes one page unit one pixel, as in the reference image.
        // -singlefile writes raster + ".png" with no page suffix.
        ASSERT_EQ(std::system(command.c_str()), 0);
        const QImage printed(raster + ".png");
        ASSERT_FALSE(printed.isNull());
        // The top-left 400 × 150 pixels cover the whole item box (50–350, 50–110) at 96 dpi.
        const QRect want = inkBox(expected.copy(0, 0, 400, 150));
        const QRect got = inkBox(printed.copy(0, 0, 400, 150));
        EXPECT_NEAR(got.left(), want.left(), 1);
        EXPECT_NEAR(got.right(), want.right(), 1);
        EXPECT_NEAR(got.top(), want.top(), 1);
        EXPECT_NEAR(got.bottom(), want.bottom(), 1);
        // The text itself, inside the frame: as much ink, give or take the rasterizers' smoothing.
        EXPECT_NEAR(inkCount(printed.copy(inside)), inkCount(expected.copy(inside)),
                    inkCount(expected.copy(inside)) * 0.2);
    }

    // SVG draws the glyphs as outlines: read back, the same ink in the same place.
    const QString svgPath = folder.filePath("page.svg");
    writePageSvg(painter, page, svgPath);
    QSvgRenderer svg(svgPath);
    ASSERT_TRUE(svg.isValid());
    QImage drawn(expected.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter svgPainter(&drawn);
    // The SVG is drawn over the page size in units, which at 96 dpi equals the reference image's
    // pixels.
    svg.render(&svgPainter, QRectF(0, 0, page.paperWidth, page.paperHeight));
    svgPainter.end();
    const QRect want = inkBox(expected.copy(0, 0, 400, 150));
    const QRect got = inkBox(drawn.copy(0, 0, 400, 150));
    EXPECT_NEAR(got.left(), want.left(), 1);
    EXPECT_NEAR(got.right(), want.right(), 1);
    EXPECT_NEAR(inkCount(drawn.copy(inside)), inkCount(expected.copy(inside)),
                inkCount(expected.copy(inside)) * 0.2);
}

} // namespace
} // namespace velkaro::report::render
