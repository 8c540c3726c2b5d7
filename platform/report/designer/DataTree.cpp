/*
 * Shows the report's data for dragging onto pages: used datasets with their fields, user variables
 * under their category headings, the fixed system variables, and the standard functions with
 * signatures as tooltips. Each item carries its kind, dataset and name in custom data roles, and
 * only fields and variables can be dragged. mimeData encodes them as dataset and name lines under
 * the tree's own MIME type, plus a bracketed plain-text form. acceptDataDrops installs a filter on
 * a page view that takes only that MIME type. On a drop it calls dropData, which records an undo
 * step and adds a memo to the band under the point.
 */
#include "report/designer/DataTree.h"

#include "report/designer/PageView.h"
#include "report/language/FunctionRegistry.h"
#include "report/model/Dataset.h"
#include "report/model/PropertyText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>

namespace velkaro::report::designer {

namespace {

// Custom item data roles, numbered on from Qt::UserRole.
enum ItemRole { KindRole = Qt::UserRole, DatasetRole, NameRole };
enum class ItemKind { Heading, Dataset, Field, Variable };

QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& text, ItemKind kind,
                         const QString& dataset = {}, const QString& name = {}) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setData(0, KindRole, int(kind));
    item->setData(0, DatasetRole, dataset);
    item->setData(0, NameRole, name);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (kind == ItemKind::Field || kind == ItemKind::Variable)
        flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    return item;
}

constexpr const char* kSystemVariables[] = {"Date",        "Time", "Page",  "Page#",    "TotalPages",
                                            "TotalPages#", "Line", "Line#", "CopyName#"};

// The first free name counting from 1: with Memo1 and Memo2 taken, this gives Memo3.
std::string uniqueName(Component& root, std::string_view base) {
    for (int n = 1;; ++n) {
        std::string name = std::string(base) + std::to_string(n);
        if (root.findByName(name) == nullptr)
            return name;
    }
}

// Rounds to hundredths: 10.127 becomes 1012.7, then 1013, then 10.13.
double twoDecimals(double value) {
    return std::round(value * 100.0) / 100.0;
}

} // namespace

DataTree::DataTree(DesignerDocument& document, QWidget* parent) : QTreeWidget(parent), document_(document) {
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    refill();
}

std::vector<std::string> DataTree::datasetNames() const {
    std::vector<std::string> names;
    for (const DatasetEntry& entry : document_.report().usedDatasets())
        names.emplace_back(entry.userName());
    return names;
}

// Refills only when the variables or dataset names differ from those last shown. A refill clears
// the tree, so expansion and selection are lost.
void DataTree::refillIfChanged() {
    if (shownVariables_ != document_.report().variables() || shownDatasets_ != datasetNames())
        refill();
}

void DataTree::refill() {
    clear();
    Report& report = document_.report();
    shownVariables_ = report.variables();
    shownDatasets_ = datasetNames();
    auto* datasets = new QTreeWidgetItem(this, {QStringLiteral("Datos")});
    for (const DatasetEntry& entry : report.usedDatasets()) {
        const QString user = fromStd(entry.userName());
        QTreeWidgetItem* datasetItem = addItem(datasets, user, ItemKind::Dataset, user);
        if (entry.dataset != nullptr)
            for (const std::string& field : entry.dataset->fieldNames())
                addItem(datasetItem, QString::fromStdString(field), ItemKind::Field, user,
                        QString::fromStdString(field));
    }
    auto* variables = new QTreeWidgetItem(this, {QStringLiteral("Variables")});
    QTreeWidgetItem* category = variables;
    for (const Variable& variable : report.variables()) {
        // A category marker starts a heading, and the variables after it go under that heading
        // until the next marker. Variables before any marker sit directly under Variables.
        if (VariableList::isCategoryMarker(variable)) {
            category = addItem(variables, QString::fromStdString(variable.name).trimmed(), ItemKind::Heading);
            continue;
        }
        addItem(category, QString::fromStdString(variable.name), ItemKind::Variable, {},
                QString::fromStdString(variable.name));
    }
    auto* system = new QTreeWidgetItem(this, {QStringLiteral("Variables del sistema")});
    for (const char* name : kSystemVariables)
        addItem(system, QString::fromUtf8(name), ItemKind::Variable, {}, QString::fromUtf8(name));
    auto* functions = new QTreeWidgetItem(this, {QStringLiteral("Funciones")});
    const FunctionRegistry registry = standardFunctions();
    // Functions are added as headings, so they cannot be dragged.
    for (const FunctionDefinition* function : registry.functions()) {
        QTreeWidgetItem* item =
            addItem(functions, QString::fromStdString(function->name()), ItemKind::Heading);
        item->setToolTip(0, QString::fromStdString(function->signature()));
    }
    datasets->setExpanded(true);
    variables->setExpanded(true);
}

// Walks every item in the tree. The const_cast is there because the iterator takes a non-const
// tree.
QTreeWidgetItem* DataTree::fieldItem(const QString& dataset, const QString& field) const {
    for (QTreeWidgetItemIterator it(const_cast<DataTree*>(this)); *it; ++it)
        if ((*it)->data(0, KindRole).toInt() == int(ItemKind::Field) &&
            (*it)->data(0, DatasetRole) == dataset && (*it)->data(0, NameRole) == field)
            return *it;
    return nullptr;
}

QTreeWidgetItem* DataTree::variableItem(const QString& name) const {
    for (QTreeWidgetItemIterator it(const_cast<DataTree*>(this)); *it; ++it)
        if ((*it)->data(0, KindRole).toInt() == int(ItemKind::Variable) && (*it)->data(0, NameRole) == name)
            return *it;
    return nullptr;
}

QStringList DataTree::mimeTypes() const {
    return {QString::fromUtf8(kMimeType), QStringLiteral("text/plain")};
}

QMimeData* DataTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // Only the first dragged item counts; headings and datasets give no drag data.
    if (items.isEmpty())
        return nullptr;
    const QTreeWidgetItem& item = *items.front();
    const auto kind = ItemKind(item.data(0, KindRole).toInt());
    if (kind != ItemKind::Field && kind != ItemKind::Variable)
        return nullptr;
    const QString dataset = item.data(0, DatasetRole).toString();
    const QString name = item.data(0, NameRole).toString();
    auto* data = new QMimeData;
    // Lines: dataset (empty for a variable), then the field or variable.
    data->setData(QString::fromUtf8(kMimeType), (dataset + QLatin1Char('\n') + name).toUtf8());
    data->setText(kind == ItemKind::Field ? QStringLiteral("[%1.\"%2\"]").arg(dataset, name)
                                          : QStringLiteral("[%1]").arg(name));
    return data;
}

// Returns nullptr, changing nothing, when the format is missing, the payload is not exactly two
// lines, the name is empty, or the point is over no band. The widget point becomes page units by
// subtracting the page offset and dividing by zoom.
Component* dropData(PageView& view, DesignerDocument& document, const QMimeData& data, QPoint point) {
    if (!data.hasFormat(QString::fromUtf8(DataTree::kMimeType)))
        return nullptr;
    const QStringList parts =
        QString::fromUtf8(data.data(QString::fromUtf8(DataTree::kMimeType))).split('\n');
    if (parts.size() != 2 || parts[1].isEmpty())
        return nullptr;
    const QPointF units((point.x() - PageView::kPageOffset) / view.zoom(),
                        (point.y() - PageView::kPageOffset) / view.zoom());
    Component* target = nullptr;
    for (Component* band : DesignerDocument::bandsOf(view.page()))
        if (view.rectOf(*band).contains(units))
            target = band; // the last drawn wins where bands overlap
    if (target == nullptr)
        return nullptr;
    const std::string dataset = parts[0].toStdString();
    const std::string field = parts[1].toStdString();
    const QRectF bandRect = view.rectOf(*target);

    // The undo step is recorded only once the drop is known to succeed, so a refused drop leaves
    // no undo step.
    document.recordUndoStep();
    auto object = std::make_unique<Component>("TfrxMemoView");
    object->setName(uniqueName(document.report().root(), "Memo"));
    // Left and Top are relative to the band, clamped at zero and rounded to two decimals.
    object->setAttribute("Left", formatNumber(twoDecimals(std::max(0.0, units.x() - bandRect.left()))));
    object->setAttribute("Top", formatNumber(twoDecimals(std::max(0.0, units.y() - bandRect.top()))));
    object->setAttribute("Width", "94.49");
    object->setAttribute("Height", "18.9");
    if (!dataset.empty()) {
        const DatasetEntry* entry = document.report().usedDatasets().findEntry(dataset);
        object->setAttribute("DataField", field);
        // DataSet holds the entry's component name when the dataset is found, and the dropped name
        // otherwise.
        object->setAttribute("DataSet",
                             entry != nullptr ? std::string(entry->datasetComponentName()) : dataset);
        object->setAttribute("DataSetName", dataset);
    }
    // The designer's default font: Arial, height -13, default charset, window text colour.
    object->setAttribute("Font.Charset", "1");
    object->setAttribute("Font.Color", "-16777208");
    object->setAttribute("Font.Height", "-13");
    object->setAttribute("Font.Name", "Arial");
    object->setAttribute("Font.Style", "0");
    // A field becomes [Orders."Name"] and a variable becomes [Name].
    object->setAttribute("Text", dataset.empty() ? "[" + field + "]" : "[" + dataset + ".\"" + field + "\"]");
    // The memo is added as the band's last child, then selected, and the document is told it
    // changed.
    Component& added = target->appendChild(std::move(object));
    document.setSelection({&added});
    document.changed();
    return &added;
}

namespace {

class DropFilter final : public QObject {
public:
    DropFilter(PageView& view, DesignerDocument& document)
        : QObject(&view), view_(view), document_(document) {}

    // Drag enter, move and drop are consumed here whether accepted or not, so the view never
    // handles them itself. Other events pass through.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasFormat(QString::fromUtf8(DataTree::kMimeType)))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (dropData(view_, document_, *drop->mimeData(), drop->position().toPoint()) != nullptr)
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            return false;
        }
    }

private:
    PageView& view_;
    DesignerDocument& document_;
};

} // namespace

void acceptDataDrops(PageView& view, DesignerDocument& document) {
    view.setAcceptDrops(true);
    // The filter is parented to the view and is deleted with it.
    view.installEventFilter(new DropFilter(view, document));
}

} // namespace velkaro::report::designer
