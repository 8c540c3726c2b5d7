#pragma once

#include "report/designer/DesignerDocument.h"
#include "report/designer/PropertyCatalogue.h"

#include <QTableWidget>

#include <functional>
#include <vector>

class QDialog;

namespace velkaro::report::designer {

// The property/value table of the selection: one object's properties, or those that every
// selected object has (a value shown only where they agree), or the page shown when nothing is
// selected. Values are edited with editors of their kind: lists for enumerations and booleans,
// the colour box, numbers in centimetres for positions and sizes; a double click on Font, Frame
// or DisplayFormat (or Enter on it) opens its dialog. An edit changes every shown object in one undo step; a
// value that does not read as its kind changes nothing and is reported in message().
class ObjectInspector final : public QTableWidget {
    Q_OBJECT

public:
    explicit ObjectInspector(DesignerDocument& document, QWidget* parent = nullptr);

    void showComponent(Component* component); // nullptr: empty
    void showComponents(std::vector<Component*> components);
    [[nodiscard]] Component* shownComponent() const { return shown_.empty() ? nullptr : shown_.front(); }
    // The row of a property, or -1.
    [[nodiscard]] int rowOf(const QString& property) const;
    [[nodiscard]] const PropertyDescription& propertyAt(int row) const { return properties_[size_t(row)]; }

    // Opens the dialog of a Font, Frame or DisplayFormat row; true when it changed something.
    bool editGroup(int row);
    // Runs the group dialogs (QDialog::exec unless set; tests fill the dialog and accept it).
    std::function<int(QDialog& dialog)> runDialog;

    [[nodiscard]] const QString& message() const { return message_; }

signals:
    void messageChanged(const QString& message);

private:
    void cellEdited(int row, int column);
    void setMessage(const QString& message);
    // One undo step that changes the shown objects for which `differs` holds.
    bool changeShown(const std::function<bool(const Component&)>& differs,
                     const std::function<void(Component&)>& change);

    DesignerDocument& document_;
    std::vector<Component*> shown_;
    std::vector<PropertyDescription> properties_;
    QString message_;
    bool filling_ = false;
};

} // namespace velkaro::report::designer
