#pragma once

#include "report/designer/DesignerDocument.h"

#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

namespace velkaro::report::designer {

// The "Eventos" table of the first selected object (or the page shown): each event it offers
// and the name of its handler in the script, editable. A name the script does not declare yet
// gets an empty procedure in the script, in the same undo step; an empty name removes the
// handler (the procedure stays). A name that is not an identifier changes nothing and is
// reported in message().
class EventInspector final : public QTableWidget {
    Q_OBJECT

public:
    explicit EventInspector(DesignerDocument& document, QWidget* parent = nullptr);

    void showComponent(Component* component);
    [[nodiscard]] Component* shownComponent() const { return shown_; }
    [[nodiscard]] int rowOf(const QString& event) const;
    [[nodiscard]] const QString& message() const { return message_; }

    // Called before an edit that adds to the script, so that the script editor's pending text
    // reaches the template first (as an undo step of its own).
    std::function<void()> beforeScriptEdit;

private:
    void cellEdited(int row, int column);

    DesignerDocument& document_;
    Component* shown_ = nullptr;
    std::vector<std::string> events_;
    QString message_;
    bool filling_ = false;
};

} // namespace velkaro::report::designer
