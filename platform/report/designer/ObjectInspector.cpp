/*
 * Shows the property table of the selected components and turns edits of it into document changes.
 * showComponents asks commonProperties for the rows and fills both columns with filling_ set, so
 * the cellChanged signals that filling raises are ignored. An edited value cell reaches
 * cellEdited, which converts the text with storedValue and applies it through changeShown. Font,
 * Frame and DisplayFormat rows are read-only and are edited in dialogs through editGroup, which
 * runs them with the replaceable runDialog. changeShown records one undo step, changes only the
 * objects that differ and then calls document_.changed().
 */
#include "report/designer/ObjectInspector.h"

#include "report/designer/PropertyEditors.h"
#include "report/model/Appearance.h"
#include "report/model/PropertyText.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

namespace velkaro::report::designer {

namespace {

// Editors by the kind of the row's property; a list choice is taken at once.
class PropertyDelegate final : public QStyledItemDelegate {
public:
    // Parented to the inspector, so Qt deletes it along with the inspector.
    explicit PropertyDelegate(ObjectInspector& inspector)
        : QStyledItemDelegate(&inspector), inspector_(inspector) {}

    // Choice and Boolean rows get a combo filled with the property's choices. Colour rows get a
    // ColourBox that starts at the cell's colour, or at 0 when the text does not parse. Text
    // containing a line break gets a plain-text editor, and every other row gets the default line
    // editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const PropertyDescription& property = inspector_.propertyAt(index.row());
        QComboBox* list = nullptr;
        if (property.kind == PropertyKind::Choice || property.kind == PropertyKind::Boolean) {
            list = new QComboBox(parent);
            for (const std::string& name : property.choices)
                list->addItem(QString::fromStdString(name));
        } else if (property.kind == PropertyKind::Colour) {
            list = new ColourBox(colourFromName(index.data().toString().toStdString()).value_or(0), parent);
        } else if (property.kind == PropertyKind::Text &&
                   index.data().toString().contains(QLatin1Char('\n'))) {
            return new QPlainTextEdit(parent);
        }
        if (list == nullptr)
            return QStyledItemDelegate::createEditor(parent, option, index);
        // Choosing an entry commits and closes the editor at once. The const_cast is needed
        // because createEditor is const, while emitting a signal needs a non-const object.
        connect(list, &QComboBox::activated, list, [this, list] {
            auto* self = const_cast<PropertyDelegate*>(this);
            emit self->commitData(list);
            emit self->closeEditor(list);
        });
        return list;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString shown = index.data().toString();
        if (auto* colour = qobject_cast<ColourBox*>(editor)) {
            if (const std::optional<int32_t> value = colourFromName(shown.toStdString()))
                colour->setColour(*value);
        } else if (auto* list = qobject_cast<QComboBox*>(editor)) {
            // findText gives -1 when the cell text is not one of the choices, for example the
            // blank shown when several objects disagree. The combo then starts with no entry
            // chosen.
            list->setCurrentIndex(list->findText(shown));
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
            text->setPlainText(shown);
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

    // Writing the model fires cellChanged, which makes every commit pass through cellEdited. A
    // colour is written as its name.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* colour = qobject_cast<ColourBox*>(editor))
            model->setData(index, QString::fromStdString(colourName(colour->colour())));
        else if (auto* list = qobject_cast<QComboBox*>(editor))
            model->setData(index, list->currentText());
        else if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
            model->setData(index, text->toPlainText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    ObjectInspector& inspector_;
};

// Kinds whose rows are never edited in place and open a dialog instead.
bool isGroup(PropertyKind kind) {
    return kind == PropertyKind::Font || kind == PropertyKind::Frame || kind == PropertyKind::DisplayFormat;
}

} // namespace

ObjectInspector::ObjectInspector(DesignerDocument& document, QWidget* parent)
    : QTableWidget(0, 2, parent), document_(document) {
    setHorizontalHeaderLabels({QStringLiteral("Propiedad"), QStringLiteral("Valor")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegateForColumn(1, new PropertyDelegate(*this));
    // Default: a modal exec, which returns the dialog's result code.
    runDialog = [](QDialog& dialog) { return dialog.exec(); };
    connect(this, &QTableWidget::cellChanged, this, &ObjectInspector::cellEdited);
    // A double click or Enter on a group row opens its dialog.
    connect(this, &QTableWidget::cellActivated, this, [this](int row, int) {
        // Only group rows react; every other row is edited in place through the delegate.
        if (row >= 0 && size_t(row) < properties_.size() && isGroup(properties_[size_t(row)].kind))
            editGroup(row);
    });
}

void ObjectInspector::showComponent(Component* component) {
    // A nullptr gives an empty vector, so the table shows no rows.
    showComponents(component != nullptr ? std::vector<Component*>{component} : std::vector<Component*>{});
}

void ObjectInspector::showComponents(std::vector<Component*> components) {
    shown_ = std::move(components);
    properties_ = commonProperties(shown_);
    // Set while filling, so the cellChanged signals raised by setItem are not taken as edits.
    filling_ = true;
    // Clearing to zero rows first drops every old item before the new rows are sized.
    setRowCount(0);
    setRowCount(int(properties_.size()));
    for (size_t i = 0; i < properties_.size(); ++i) {
        const PropertyDescription& property = properties_[i];
        auto* name = new QTableWidgetItem(QString::fromStdString(property.name));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        setItem(int(i), 0, name);
        // Several objects show a value only where they all agree.
        std::string value = shownValue(*shown_.front(), property);
        for (size_t j = 1; j < shown_.size(); ++j)
            if (shownValue(*shown_[j], property) != value)
                value.clear();
        auto* cell = new QTableWidgetItem(QString::fromStdString(value));
        if (isGroup(property.kind)) {
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            cell->setToolTip(QStringLiteral("Doble clic para editar"));
        }
        setItem(int(i), 1, cell);
    }
    filling_ = false;
}

// Linear search for an exact match on the first column's text.
int ObjectInspector::rowOf(const QString& property) const {
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, 0) != nullptr && item(row, 0)->text() == property)
            return row;
    return -1;
}

// Emits the signal on every call, even when the text has not changed.
void ObjectInspector::setMessage(const QString& message) {
    message_ = message;
    emit messageChanged(message_);
}

bool ObjectInspector::changeShown(const std::function<bool(const Component&)>& differs,
                                  const std::function<void(Component&)>& change) {
    // Every object is judged before any is changed. When none differ the method returns false
    // without an undo step, so an edit that changes nothing leaves the history alone.
    std::vector<Component*> changing;
    for (Component* component : shown_)
        if (differs(*component))
            changing.push_back(component);
    if (changing.empty())
        return false;
    document_.recordUndoStep();
    for (Component* component : changing)
        change(*component);
    // The change notice re-fills the table (afterwards, through the designer).
    document_.changed();
    return true;
}

void ObjectInspector::cellEdited(int row, int column) {
    // Ignores signals raised during filling, edits of the name column and rows outside the current
    // property list.
    if (filling_ || shown_.empty() || column != 1 || row < 0 || size_t(row) >= properties_.size() ||
        item(row, 1) == nullptr)
        return;
    // Held as a copy rather than a reference into properties_, which showComponents reassigns.
    const PropertyDescription property = properties_[size_t(row)];
    const QString shown = item(row, 1)->text();
    // nullopt means the text does not read as the property's kind.
    const std::optional<std::string> stored = storedValue(property, shown.toStdString());
    if (!stored) {
        setMessage(
            QStringLiteral("Valor no válido para %1: %2").arg(QString::fromStdString(property.name), shown));
        // Puts back the first shown object's value with filling_ set, so the restore does not
        // re-enter this method.
        filling_ = true;
        item(row, 1)->setText(QString::fromStdString(shownValue(*shown_.front(), property)));
        filling_ = false;
        return;
    }
    setMessage({});
    // Compares against the attribute with its fallback, so entering the fallback value on an
    // object that lacks the attribute writes nothing.
    changeShown([&](const Component& c) { return c.attribute(property.name, property.fallback) != *stored; },
                [&](Component& c) { c.setAttribute(property.name, *stored); });
}

// The dialog starts from the first shown object's values, and on acceptance they are applied to
// every shown object that differs. Returns false on a cancelled dialog, a row outside the list or
// a row that is not a group.
bool ObjectInspector::editGroup(int row) {
    if (shown_.empty() || row < 0 || size_t(row) >= properties_.size())
        return false;
    const PropertyKind kind = properties_[size_t(row)].kind;
    const Component& first = *shown_.front();
    if (kind == PropertyKind::Font) {
        FontEditor dialog(readFont(first), this);
        if (runDialog(dialog) != QDialog::Accepted)
            return false;
        const Font font = dialog.font();
        return changeShown([&](const Component& c) { return readFont(c) != font; },
                           [&](Component& c) { writeFont(c, font); });
    }
    if (kind == PropertyKind::Frame) {
        FrameEditor dialog(readFrame(first), this);
        if (runDialog(dialog) != QDialog::Accepted)
            return false;
        const Frame frame = dialog.frame();
        return changeShown([&](const Component& c) { return readFrame(c) != frame; },
                           [&](Component& c) { writeFrame(c, frame); });
    }
    if (kind == PropertyKind::DisplayFormat) {
        // The kind reads as "fkText" when the attribute is absent.
        DisplayFormatEditor dialog(std::string(first.attribute("DisplayFormat.Kind", "fkText")),
                                   std::string(first.attribute("DisplayFormat.FormatStr")), this);
        if (runDialog(dialog) != QDialog::Accepted)
            return false;
        const std::string kindName = dialog.kindName();
        const std::string format = dialog.formatString();
        // Only what differs is written, so an untouched part stays absent as it was.
        return changeShown(
            [&](const Component& c) {
                return c.attribute("DisplayFormat.Kind", "fkText") != kindName ||
                       c.attribute("DisplayFormat.FormatStr") != format;
            },
            [&](Component& c) {
                if (c.attribute("DisplayFormat.Kind", "fkText") != kindName)
                    c.setAttribute("DisplayFormat.Kind", kindName);
                if (c.attribute("DisplayFormat.FormatStr") != format)
                    c.setAttribute("DisplayFormat.FormatStr", format);
            });
    }
    return false;
}

} // namespace velkaro::report::designer
