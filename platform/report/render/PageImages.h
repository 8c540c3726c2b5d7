#pragma once

#include "base/Error.h"
#include "report/pages/PreparedPage.h"

#include <QImage>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace velkaro::report::render {

class PagePainter;

// A page image could not be written (the message names the file, in Spanish: users see it).
class ImageExportError : public velkaro::Error {
public:
    using velkaro::Error::Error;
};

enum class ImageFormat { Png, Jpeg, Bmp, Tiff, Gif };

// "png", "jpg"/"jpeg", "bmp", "tif"/"tiff", "gif" in any case; nothing for anything else.
[[nodiscard]] std::optional<ImageFormat> imageFormatFromName(std::string_view name);

// The page painted on white at `dpi` (pixels per inch, both ways); the image carries that
// resolution. A null image when the resolution is not positive or the image would be too large.
[[nodiscard]] QImage renderPageImage(PagePainter& painter, const PreparedPage& page, double dpi);

// The page image written to `path`. JPEG quality is 0-100. Throws ImageExportError.
void writePageImage(PagePainter& painter, const PreparedPage& page, const QString& path, ImageFormat format,
                    double dpi, int jpegQuality = 95);

// Every page of the report as FOLDER/page-0001.png (the format's usual extension), numbered from 1
// with at least four digits; the folder is created when missing. Returns the files written. Throws
// ImageExportError at the first page that cannot be written.
std::vector<QString> writeReportImages(const PreparedReport& report, const QString& folder,
                                       ImageFormat format, double dpi, int jpegQuality = 95);

// The page as SVG: vectors for frames, lines and shapes, outlines for glyphs, embedded pictures.
// The document measures the paper in millimetres. Throws ImageExportError.
void writePageSvg(PagePainter& painter, const PreparedPage& page, const QString& path,
                  const QString& title = {});

} // namespace velkaro::report::render
