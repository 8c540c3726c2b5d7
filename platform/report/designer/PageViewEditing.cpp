// PageView: clipboard and inserting.
#include "report/designer/DesignerClipboard.h"
#include "report/designer/Inserting.h"
#include "report/designer/PageView.h"
#include "report/model/Layout.h"
#include "report/model/Picture.h"

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <cmath>
#include <set>

namespace velkaro::report::designer {

namespace {

// Insert positions snap to this step, about 9.45 template units; see placePendingInsert.
constexpr double kInsertGrid = 10.0 * PageView::kUnitsPerMillimetre / 4.0; // 2.5 mm

// The datasets a data band may take: the report's own, then those it is offered; by user name.
std::vector<std::pair<std::string, std::string>> datasetChoices(Report& report) {
    std::vector<std::pair<std::string, std::string>> choices; // component name, user name
    std::set<std::string> seen;
    // seen holds the user names already taken, so no user name is listed twice and entries with an
    // empty user name are left out.
    auto add = [&](std::string_view componentName, std::string_view userName) {
        if (!userName.empty() && seen.insert(std::string(userName)).second)
            choices.emplace_back(componentName, userName);
    };
    // The report's own datasets come first, so on a clash of user names their component name is
    // the one kept.
    for (const DatasetEntry& entry : report.usedDatasets())
        add(entry.datasetComponentName(), entry.userName());
    for (const Dataset* dataset : report.availableDatasets())
        add(dataset->componentName(), dataset->userName());
    return choices;
}

} // namespace

// A dialog page is its own container for any point. Bands are searched from the last to the first,
// so where two overlap the later one wins.
Component* PageView::containerAt(QPoint point) {
    if (componentKind(page_->className()) == ComponentKind::DialogPage)
        return page_;
    const std::vector<Component*> bands = DesignerDocument::bandsOf(*page_);
    for (auto it = bands.rbegin(); it != bands.rend(); ++it)
        if (widgetRectOf(**it).contains(point))
            return *it;
    return nullptr;
}

Component* PageView::pasteTarget() {
    const std::vector<Component*> objects = allObjects();
    // Only a selected object that lies on this page and has a parent counts; the first such one
    // decides.
    for (Component* selected : document_.selection())
        if (std::find(objects.begin(), objects.end(), selected) != objects.end() &&
            selected->parent() != nullptr)
            return selected->parent();
    // Otherwise the container under the last click, then the first band; with no band, paste does
    // nothing.
    if (Component* clicked = containerAt(lastClick_))
        return clicked;
    if (componentKind(page_->className()) == ComponentKind::DialogPage)
        return page_;
    const std::vector<Component*> bands = DesignerDocument::bandsOf(*page_);
    return bands.empty() ? nullptr : bands.front();
}

void PageView::copy() {
    copySelection(document_);
}

void PageView::cut() {
    cutSelection(document_);
}

void PageView::paste() {
    if (Component* target = pasteTarget())
        pasteInto(document_, *target);
}

void PageView::beginInsert(const InsertKind& kind) {
    // Objects and controls are not inserted here: they wait, under a cross cursor, for the click
    // that placePendingInsert handles.
    if (kind.group != InsertKind::Group::Band) {
        pendingInsert_ = &kind;
        setCursor(Qt::CrossCursor);
        return;
    }
    // A band that does not fit this page is dropped without a message.
    if (!fitsInto(kind, *page_))
        return;
    std::string componentName;
    std::string userName;
    const std::optional<BandKind> bandType = bandKind(kind.className);
    if (bandType && isDataBand(*bandType)) {
        const auto choices = datasetChoices(document_.report());
        // With no dataset to choose from, the band goes in with empty component and user names.
        if (!choices.empty()) {
            QStringList names;
            for (const auto& choice : choices)
                names << QString::fromStdString(choice.second);
            bool chosen = false;
            const QString name =
                QInputDialog::getItem(this, QStringLiteral("Banda de datos"),
                                      QStringLiteral("Conjunto de datos:"), names, 0, false, &chosen);
            if (!chosen)
                return;
            // The list is not editable, so the chosen name is one of names, and its index matches
            // choices, which keeps the same order.
            const auto& choice = choices[size_t(names.indexOf(name))];
            componentName = choice.first;
            userName = choice.second;
        }
    }
    insertBand(document_, kind, *page_, componentName, userName);
}

void PageView::cancelInsert() {
    pendingInsert_ = nullptr;
    unsetCursor();
}

void PageView::placePendingInsert(QPoint point) {
    const InsertKind& kind = *pendingInsert_;
    Component* container = containerAt(point);
    if (container == nullptr || !fitsInto(kind, *container))
        return; // stays pending until a click where it fits, or Escape
    // The pending insert ends here, before the file dialog, so cancelling that dialog or a failed
    // read drops the insert instead of leaving it pending.
    cancelInsert();
    std::string pictureBytes;
    if (kind.className == "TfrxPictureView") {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Abrir imagen"), QString(),
            QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.gif);;Todos los archivos (*)"), nullptr,
            QFileDialog::DontUseNativeDialog);
        if (path.isEmpty())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QMessageBox::warning(this, QStringLiteral("Imagen"),
                                 QStringLiteral("No se pudo leer el archivo %1.").arg(path));
            return;
        }
        pictureBytes = file.readAll().toStdString();
        // Nothing is inserted unless detectImageFormat recognises the bytes.
        if (detectImageFormat(pictureBytes) == ImageFormat::Unknown) {
            QMessageBox::warning(
                this, QStringLiteral("Imagen"),
                QStringLiteral("El archivo %1 no es una imagen PNG, JPEG, BMP ni GIF.").arg(path));
            return;
        }
    }
    // The click's place in the container, on the grid.
    const QRectF origin = container == page_ ? QRectF(contentOrigin(), QSizeF()) : rectOf(*container);
    // Widget pixels become template units by removing kPageOffset and dividing by zoom, then are
    // made relative to the container and clamped at 0. With x 234 at zoom 1 in a band whose left
    // is 37.8: 162.2 is 17.17 grid steps, rounded to 17, so Left is 160.63.
    const double left = std::max(0.0, (point.x() - kPageOffset) / zoom_ - origin.left());
    const double top = std::max(0.0, (point.y() - kPageOffset) / zoom_ - origin.top());
    insertObject(document_, kind, *container, std::round(left / kInsertGrid) * kInsertGrid,
                 std::round(top / kInsertGrid) * kInsertGrid, pictureBytes);
}

} // namespace velkaro::report::designer
