#pragma once

#include "report/designer/DesignerDocument.h"

#include <QTreeWidget>

#include <string>
#include <vector>

class QMimeData;

namespace velkaro::report::designer {

class PageView;

// The data the report can print, as a tree: the report's datasets by their user names with their
// fields ("Datos"), the variables by category ("Variables"), the system variables and the
// functions. Fields and variables can be dragged; dropped on a band of a page (see
// acceptDataDrops) they become a text object that prints them.
class DataTree final : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr const char* kMimeType = "application/x-velkaro-report-data";

    explicit DataTree(DesignerDocument& document, QWidget* parent = nullptr);

    // Reads the report's datasets and variables again.
    void refill();
    // The same, only when they differ from what the tree shows.
    void refillIfChanged();
    // The item of a dataset's field, or of a variable; nullptr when there is none.
    [[nodiscard]] QTreeWidgetItem* fieldItem(const QString& dataset, const QString& field) const;
    [[nodiscard]] QTreeWidgetItem* variableItem(const QString& name) const;

    // What a drag of those items carries.
    [[nodiscard]] QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    [[nodiscard]] QStringList mimeTypes() const override;

private:
    [[nodiscard]] std::vector<std::string> datasetNames() const;

    DesignerDocument& document_;
    VariableList shownVariables_;
    std::vector<std::string> shownDatasets_;
};

// Lets the page take drops from the data tree: a field dropped on a band becomes a text object
// bound to it (DataSet, DataField, text [dataset."field"]) at the drop point, a variable a text
// object [variable]; one undo step, the new object selected.
void acceptDataDrops(PageView& view, DesignerDocument& document);

// The drop itself: the new object, or nullptr when the point is on no band or the data is not
// the tree's.
Component* dropData(PageView& view, DesignerDocument& document, const QMimeData& data, QPoint point);

} // namespace velkaro::report::designer
