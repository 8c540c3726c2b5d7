#pragma once

#include "report/pages/PreparedPage.h"
#include "report/render/RawFontCache.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <map>
#include <utility>

class QPainter;

namespace velkaro::report::render {

// Paints the pages of one prepared report on any paint device: screen, printer, image, SVG.
//
// On entry the painter's coordinates are page units (1/96 inch, origin at the paper's top-left
// corner); pageTransform() gives that mapping for a device resolution, and a preview adds its
// zoom on top. Items are painted in the page's order; only those reaching into `area` (page
// units; an empty area means the whole page) are painted, so a zoomed-in preview paints little.
// The page's background is not painted: the caller clears the device as it sees fit.
//
// Holds the faces and decoded pictures it has used (pictures up to 256 MB), so one painter serves
// many pages; the report (and its FontLibrary) must outlive it. Not thread-safe.
class PagePainter {
public:
    explicit PagePainter(const PreparedReport& report);
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    void paint(const PreparedPage& page, QPainter& painter, const QRectF& area = QRectF());

    [[nodiscard]] const PreparedReport& report() const { return report_; }

private:
    void paintItem(const PageItem& item, QPainter& painter, const QRectF& area);
    void paintText(const TextItem& item, QPainter& painter);
    void paintPicture(const PictureItem& item, QPainter& painter);
    void paintBarcode(const BarcodeItem& item, QPainter& painter);
    void paintLaidOutText(QPainter& painter, const QRectF& box, const text::LaidOutText& text, int32_t color,
                          bool clip);
    [[nodiscard]] const ItemAppearance& appearance(uint32_t index) const;
    const QImage& picture(uint32_t index, int32_t transparentColor);

    const PreparedReport& report_;
    RawFontCache rawFonts_;
    std::map<std::pair<uint32_t, int32_t>, QImage> pictures_; // by picture and transparent colour
    size_t cachedPictureBytes_ = 0;
};

// Page units to device pixels for a device of the given resolution.
[[nodiscard]] QTransform pageTransform(double dpiX, double dpiY);

} // namespace velkaro::report::render
