/*
 * Lists a prepared report's pages as numbered rows whose decoration is a thumbnail of the page.
 * Pictures are drawn lazily inside data(), through one page painter created on the first draw, and
 * are kept in a cache keyed by page number. setReport drops both the painter and the cache, since
 * they belong to the old report. pageChanged evicts one page so that the next request draws it
 * again.
 */
#include "report/preview/Thumbnails.h"

#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace velkaro::report::preview {

ThumbnailModel::ThumbnailModel(QObject* parent) : QAbstractListModel(parent) {
    // Inserts use the default cost of 1, so the cache holds up to 300 pictures and evicts the
    // least recently used beyond that.
    pictures_.setMaxCost(300);
}

ThumbnailModel::~ThumbnailModel() = default;

void ThumbnailModel::setReport(const PreparedReport* report) {
    beginResetModel();
    report_ = report;
    // The painter was built for the previous report, so it must not survive into the new one.
    painter_.reset();
    pictures_.clear();
    endResetModel();
}

void ThumbnailModel::pageChanged(int page) {
    // Evict before signalling, so that a view repainting on dataChanged finds no stale picture and
    // makes data() draw anew.
    pictures_.remove(page);
    const QModelIndex changed = index(page);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !report_ ? 0 : int(report_->pages.size());
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::number(index.row() + 1);
    case Qt::SizeHintRole:
        // Given, so that measuring a row never draws its picture.
        return QSize(kWidth + 12, kHeight + 24);
    case Qt::DecorationRole:
        // A hit returns a copy of the cached pixmap. On a miss the cache takes ownership of a heap
        // copy, while the caller gets the local one.
        if (const QPixmap* picture = pictures_.object(index.row()))
            return *picture;
        {
            const QPixmap picture = draw(index.row());
            pictures_.insert(index.row(), new QPixmap(picture));
            return picture;
        }
    default:
        return {};
    }
}

QPixmap ThumbnailModel::draw(int page) const {
    // Created only when the first picture is drawn, so a model that is never shown builds no
    // painter.
    if (!painter_)
        painter_ = std::make_unique<render::PagePainter>(*report_);
    const PreparedPage& prepared = report_->pages[size_t(page)];
    // One scale for both axes keeps the page's proportions inside the 100x140 box; an A4 page of
    // about 794x1123 units gives min(0.126, 0.125), so about 99x140.
    const double scale = std::min(kWidth / prepared.paperWidth, kHeight / prepared.paperHeight);
    // The image gets ratio times more pixels but keeps the same logical size, so thumbnails stay
    // sharp on dense screens; without an application the ratio is 1.
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QImage image(int(std::ceil(prepared.paperWidth * scale * ratio)),
                 int(std::ceil(prepared.paperHeight * scale * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter onImage(&image);
    onImage.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    onImage.scale(scale, scale);
    painter_->paint(prepared, onImage);
    onImage.setPen(QColor(160, 160, 160));
    // The border is drawn in logical image coordinates, not page units, so it stays one logical
    // pixel thick at any page scale.
    onImage.resetTransform();
    onImage.drawRect(QRectF(0, 0, image.width() / ratio - 1, image.height() / ratio - 1));
    onImage.end();
    ++picturesDrawn_;
    return QPixmap::fromImage(std::move(image));
}

} // namespace velkaro::report::preview
