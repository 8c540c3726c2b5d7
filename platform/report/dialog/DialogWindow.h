#pragma once

#include "report/script/DialogForm.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace velkaro::report {

// The window of a template's dialog page: a modal Qt dialog with the page's controls at their
// Left/Top/Width/Height (containers hold theirs), filled from the components. What the user
// enters goes into the components at once, so handlers and the report read it (Edit1.Text);
// buttons go through DialogForm::click and close the window when the form closes. Closing the
// window cancels. A handler's failure closes it too and is kept in error().
class DialogWindow final : public QDialog {
    Q_OBJECT

public:
    // The form must outlive the window.
    explicit DialogWindow(DialogForm& form, QWidget* parent = nullptr);

    // Shows the window, runs OnShow/OnActivate, waits for it to close. True when accepted (mrOk).
    bool run();
    // Runs the open handlers and fills the controls, without waiting (run() does it itself).
    void start();
    // Presses a button as the user would.
    void press(const std::string& controlName);

    [[nodiscard]] const std::optional<std::string>& error() const { return error_; }
    [[nodiscard]] DialogForm& form() const { return form_; }

protected:
    void reject() override;

private:
    struct Bound {
        Component* component;
        DialogControlKind kind;
        QWidget* widget;
    };

    void build();
    QWidget* makeControl(const DialogForm::Control& control, QWidget* parent);
    void connectControl(const Bound& bound);
    // Control values from the components, after a handler may have changed them.
    void refresh();
    void edited(Component& component);
    void finishIfClosed();
    void fail(const std::string& message);

    DialogForm& form_;
    std::vector<Bound> bound_;
    std::optional<std::string> error_;
    bool refreshing_ = false;
};

} // namespace velkaro::report
