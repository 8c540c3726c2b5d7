/*
 * Exports prepared pages as raster image files or as SVG. renderPageImage paints one page on white
 * at a given resolution, and writePageImage encodes that image either with the GIF encoder or with
 * Qt's image writer. writeReportImages runs writePageImage over every page with one shared page
 * painter. Every failure is raised as an ImageExportError whose message names the file.
 */
#include "report/render/PageImages.h"

#include "base/AsciiCase.h"
#include "report/render/GifEncoder.h"
#include "report/render/PagePainter.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include <cmath>

namespace velkaro::report::render {

namespace {

[[noreturn]] void failWriting(const QString& path, const QString& reason) {
    throw ImageExportError(
        QStringLiteral("No se pudo escribir la imagen \"%1\": %2").arg(path, reason).toStdString());
}

// Images larger than this are refused rather than allocated (a 1200 dpi A0 page is about 2.3e9).
constexpr double kMaximumPixels = 400e6;

} // namespace

std::optional<ImageFormat> imageFormatFromName(std::string_view name) {
    if (equalsIgnoreAsciiCase(name, "png"))
        return ImageFormat::Png;
    if (equalsIgnoreAsciiCase(name, "jpg") || equalsIgnoreAsciiCase(name, "jpeg"))
        return ImageFormat::Jpeg;
    if (equalsIgnoreAsciiCase(name, "bmp"))
        return ImageFormat::Bmp;
    if (equalsIgnoreAsciiCase(name, "tif") || equalsIgnoreAsciiCase(name, "tiff"))
        return ImageFormat::Tiff;
    if (equalsIgnoreAsciiCase(name, "gif"))
        return ImageFormat::Gif;
    return std::nullopt;
}

QImage renderPageImage(PagePainter& pagePainter, const PreparedPage& page, double dpi) {
    const double scale = dpi / 96.0;
    const double width = std::ceil(page.paperWidth * scale);
    const double height = std::ceil(page.paperHeight * scale);
    // The negated comparisons also reject a NaN resolution. The size is checked before anything is
    // allocated; at 300 dpi a 794-unit-wide page needs ceil(2481.25) = 2482 pixels.
    if (!(dpi > 0) || !(width >= 1 && height >= 1) || width * height > kMaximumPixels)
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Stores the resolution in the file: 300 dpi is about 11811 dots per metre.
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QPainter painter(&image);
    painter.setTransform(pageTransform(dpi, dpi));
    pagePainter.paint(page, painter);
    painter.end();
    return image;
}

void writePageImage(PagePainter& pagePainter, const PreparedPage& page, const QString& path,
                    ImageFormat format, double dpi, int jpegQuality) {
    const QImage image = renderPageImage(pagePainter, page, dpi);
    if (image.isNull())
        failWriting(path, QStringLiteral("la resolución %1 ppp no sirve para esta página").arg(dpi));
    // Qt's image writer does not produce GIF, so GIF bytes come from encodeGif and are written
    // directly.
    if (format == ImageFormat::Gif) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(encodeGif(image)) < 0 || !file.flush())
            failWriting(path, file.errorString());
        return;
    }
    // Indexed by the enum's value, so this list must follow the order of ImageFormat.
    static constexpr const char* kWriterNames[] = {"png", "jpeg", "bmp", "tiff", "gif"};
    QImageWriter writer(path, kWriterNames[int(format)]);
    if (format == ImageFormat::Jpeg)
        writer.setQuality(std::clamp(jpegQuality, 0, 100));
    if (!writer.write(image))
        failWriting(path, writer.errorString());
}

std::vector<QString> writeReportImages(const PreparedReport& report, const QString& folder,
                                       ImageFormat format, double dpi, int jpegQuality) {
    static constexpr const char* kExtensions[] = {"png", "jpg", "bmp", "tif", "gif"};
    if (!QDir().mkpath(folder))
        throw ImageExportError(
            QStringLiteral("No se pudo crear la carpeta \"%1\"").arg(folder).toStdString());
    // One painter serves every page of the report.
    PagePainter painter(report);
    std::vector<QString> files;
    files.reserve(report.pages.size());
    for (size_t index = 0; index < report.pages.size(); ++index) {
        // The zero-padded width is a minimum: page 7 gives page-0007, and page 12345 takes five
        // digits.
        const QString name = QStringLiteral("page-%1.%2")
                                 .arg(qulonglong(index + 1), 4, 10, QChar('0'))
                                 .arg(kExtensions[int(format)]);
        const QString path = QDir(folder).filePath(name);
        // A failure throws here, leaving the files already written for earlier pages in the
        // folder.
        writePageImage(painter, report.pages[index], path, format, dpi, jpegQuality);
        files.push_back(path);
    }
    return files;
}

void writePageSvg(PagePainter& pagePainter, const PreparedPage& page, const QString& path,
                  const QString& title) {
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setTitle(title);
    // A resolution of 96 with the size and view box in page units means the painter draws directly
    // in page units, without a transform.
    generator.setResolution(96);
    generator.setSize(QSize(int(std::ceil(page.paperWidth)), int(std::ceil(page.paperHeight))));
    generator.setViewBox(QRectF(0, 0, page.paperWidth, page.paperHeight));
    QPainter painter;
    if (!painter.begin(&generator))
        failWriting(path, QStringLiteral("no se puede crear el archivo"));
    painter.fillRect(QRectF(0, 0, page.paperWidth, page.paperHeight), Qt::white);
    pagePainter.paint(page, painter);
    painter.end();
    // The check after end() reports a write that failed to leave a file behind.
    if (!QFile::exists(path))
        failWriting(path, QStringLiteral("no se puede crear el archivo"));
}

} // namespace velkaro::report::render
