#include "report/designer/ObjectInspector.h"

#include <QHeaderView>

namespace velkaro::report::designer {

ObjectInspector::ObjectInspector(DesignerDocument& document, QWidget* parent)
    : QTableWidget(0, 2, parent), document_(document) {
    setHorizontalHeaderLabels({QStringLiteral("Propiedad"), QStringLiteral("Valor")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTableWidget::cellChanged, this, &ObjectInspector::cellEdited);
}

void ObjectInspector::showComponent(Component* component) {
    shown_ = component;
    filling_ = true;
    setRowCount(0);
    if (component != nullptr) {
        const std::vector<Attribute>& attributes = component->attributes();
        setRowCount(int(attributes.size()));
        for (size_t i = 0; i < attributes.size(); ++i) {
            auto* name = new QTableWidgetItem(QString::fromStdString(attributes[i].name));
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            setItem(int(i), 0, name);
            setItem(int(i), 1, new QTableWidgetItem(QString::fromStdString(attributes[i].value)));
        }
    }
    filling_ = false;
}

int ObjectInspector::rowOf(const QString& property) const {
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, 0) != nullptr && item(row, 0)->text() == property)
            return row;
    return -1;
}

void ObjectInspector::cellEdited(int row, int column) {
    if (filling_ || shown_ == nullptr || column != 1 || item(row, 0) == nullptr || item(row, 1) == nullptr)
        return;
    Component* component = shown_;
    // The edit re-fills the table through the document's change notice.
    document_.setAttribute(*component, item(row, 0)->text().toStdString(),
                           item(row, 1)->text().toStdString());
}

} // namespace velkaro::report::designer
