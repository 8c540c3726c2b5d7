#pragma once

#include "report/designer/DesignerDocument.h"

#include <QTableWidget>

namespace velkaro::report::designer {

// The property/value table of the first selected object (or of the page shown when nothing is
// selected): every attribute in template order, values editable in place; an edit is one undo step.
class ObjectInspector final : public QTableWidget {
    Q_OBJECT

public:
    explicit ObjectInspector(DesignerDocument& document, QWidget* parent = nullptr);

    // Shows `component`'s attributes (nullptr: empty).
    void showComponent(Component* component);
    [[nodiscard]] Component* shownComponent() const { return shown_; }
    // The row of a property, or -1.
    [[nodiscard]] int rowOf(const QString& property) const;

private:
    void cellEdited(int row, int column);

    DesignerDocument& document_;
    Component* shown_ = nullptr;
    bool filling_ = false;
};

} // namespace velkaro::report::designer
