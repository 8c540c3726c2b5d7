/*
 * Lists a component's events, each with its handler procedure name, and lets the user edit the
 * names. showComponent fills the table with filling_ set, so the cellChanged signals raised while
 * filling are ignored. cellEdited rejects names that are not identifiers and restores the old
 * text. Otherwise it records one undo step, sets or removes the event attribute, and appends an
 * empty procedure to the script when it has none of that name.
 */
#include "report/designer/EventInspector.h"

#include "report/designer/PropertyCatalogue.h"
#include "report/designer/ScriptProcedures.h"

#include <QHeaderView>

namespace velkaro::report::designer {

namespace {

// The parameters a handler of that event is declared with.
std::string parametersOf(std::string_view event) {
    // Every event not named here gets a single Sender parameter.
    if (event == "OnManualBuild")
        return "Page: TfrxPage";
    if (event == "OnProgress" || event == "OnProgressStart" || event == "OnProgressStop")
        return "Sender: TfrxReport; ProgressType: Integer; Progress: Integer";
    return "Sender: TfrxComponent";
}

} // namespace

EventInspector::EventInspector(DesignerDocument& document, QWidget* parent)
    : QTableWidget(0, 2, parent), document_(document) {
    setHorizontalHeaderLabels({QStringLiteral("Evento"), QStringLiteral("Procedimiento")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTableWidget::cellChanged, this, &EventInspector::cellEdited);
}

void EventInspector::showComponent(Component* component) {
    shown_ = component;
    events_ = component != nullptr ? eventsOf(*component) : std::vector<std::string>{};
    filling_ = true;
    // Setting zero rows first discards the previous component's items before the new rows are
    // created.
    setRowCount(0);
    setRowCount(int(events_.size()));
    for (size_t i = 0; i < events_.size(); ++i) {
        auto* name = new QTableWidgetItem(QString::fromStdString(events_[i]));
        // Only the procedure column can be edited.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        setItem(int(i), 0, name);
        setItem(int(i), 1,
                new QTableWidgetItem(QString::fromStdString(std::string(component->attribute(events_[i])))));
    }
    filling_ = false;
}

int EventInspector::rowOf(const QString& event) const {
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, 0) != nullptr && item(row, 0)->text() == event)
            return row;
    return -1;
}

void EventInspector::cellEdited(int row, int column) {
    // Ignores edits made while filling, edits with no component shown, edits outside the handler
    // column, and rows beyond the event list.
    if (filling_ || shown_ == nullptr || column != 1 || row < 0 || size_t(row) >= events_.size() ||
        item(row, 1) == nullptr)
        return;
    const std::string event = events_[size_t(row)];
    const std::string handler = item(row, 1)->text().trimmed().toStdString();
    if (!handler.empty() && !isIdentifier(handler)) {
        message_ = QStringLiteral("Nombre de procedimiento no válido: %1").arg(item(row, 1)->text());
        // The text is reverted with filling_ set, so the revert does not trigger cellEdited again.
        filling_ = true;
        item(row, 1)->setText(QString::fromStdString(std::string(shown_->attribute(event))));
        filling_ = false;
        return;
    }
    message_.clear();
    // Nothing changes when the stored value equals the new name and the attribute's presence
    // matches whether the name is empty.
    if (shown_->attribute(event) == handler && shown_->hasAttribute(event) == !handler.empty())
        return;
    Report& report = document_.report();
    const std::string name(shown_->name());
    if (!handler.empty() && !hasProcedure(report.scriptText(), handler) && beforeScriptEdit)
        beforeScriptEdit(); // may replace the tree (an undo step): find the object again
    // The object is looked up again by name in case beforeScriptEdit replaced the tree. An unnamed
    // object falls back to the pointer already held.
    Component* component = name.empty() ? shown_ : report.root().findByName(name);
    if (component == nullptr)
        return;
    document_.recordUndoStep();
    if (handler.empty())
        component->removeAttribute(event);
    else
        component->setAttribute(event, handler);
    // The empty procedure is added after the attribute, so both changes belong to the single undo
    // step recorded above.
    if (!handler.empty() && !hasProcedure(report.scriptText(), handler))
        report.setScriptText(withEmptyProcedure(report.scriptText(), handler, parametersOf(event)));
    document_.changed();
}

} // namespace velkaro::report::designer
