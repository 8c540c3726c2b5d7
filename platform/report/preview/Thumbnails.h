#pragma once

#include "report/pages/PreparedPage.h"
#include "report/render/PagePainter.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>

#include <memory>

namespace velkaro::report::preview {

// The pages as thumbnails for the preview's side panel. A page's picture is drawn the first time
// a view asks for it, which a list view does only for the rows it shows, so a report of thousands
// of pages lists at once; the last few hundred pictures are kept.
class ThumbnailModel final : public QAbstractListModel {
public:
    static constexpr int kWidth = 100, kHeight = 140; // the box a thumbnail fits in

    explicit ThumbnailModel(QObject* parent = nullptr);
    ~ThumbnailModel() override;

    // The report must outlive the model or be replaced before it goes; nullptr lists nothing.
    void setReport(const PreparedReport* report);
    // The page changed: its picture is drawn again when it is shown next.
    void pageChanged(int page);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    [[nodiscard]] bool isDrawn(int page) const { return pictures_.contains(page); }
    [[nodiscard]] int picturesDrawn() const { return picturesDrawn_; }

private:
    QPixmap draw(int page) const;

    const PreparedReport* report_ = nullptr;
    mutable std::unique_ptr<render::PagePainter> painter_;
    mutable QCache<int, QPixmap> pictures_;
    mutable int picturesDrawn_ = 0;
};

} // namespace velkaro::report::preview
