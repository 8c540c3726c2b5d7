#pragma once

#include "report/model/Component.h"
#include "report/model/Report.h"
#include "report/script/Script.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report {

enum class DialogControlKind {
    Button,
    Label,
    Edit,
    Memo,
    DateEdit,
    ComboBox,
    ListBox,
    CheckListBox,
    CheckBox,
    RadioButton,
    GroupBox,
    Panel,
    Unsupported, // a control of another application (database lookups...): shown as a gap
};

[[nodiscard]] DialogControlKind dialogControlKind(std::string_view className);

// Results of a dialog as templates set them (ModalResult := mrOk).
inline constexpr int kModalNone = 0;
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

// A dialog page of a template as a form, without any window: its controls, the handlers of the
// page and its controls run through the script, and when it closes. The window (Qt, elsewhere)
// shows the controls at their Left/Top/Width/Height, writes what the user enters into the
// components (Text, Checked, Date, ItemIndex) and calls open(), click(), change() and close();
// the script reads the components afterwards (Edit1.Text) and so does the report.
//
// Handler failures are ScriptError, as for any handler. The page and the script must outlive
// the form.
class DialogForm {
public:
    struct Control {
        Component* component;
        DialogControlKind kind;
        Component* container; // the group box or panel it sits in; nullptr on the page
    };

    // Without a script the handlers are not run (a template without one).
    DialogForm(Component& page, Script* script);

    [[nodiscard]] Component& page() const { return page_; }
    [[nodiscard]] std::string_view name() const { return page_.name(); }
    [[nodiscard]] std::string_view caption() const { return page_.attribute("Caption"); }
    // Controls in the template's order, containers before what they hold.
    [[nodiscard]] const std::vector<Control>& controls() const { return controls_; }
    [[nodiscard]] Component* findControl(std::string_view name) const;

    // The form is about to be shown: OnShow, then OnActivate of the page.
    void open();
    // The user pressed a button (or clicked another control): its OnClick runs, then the form
    // closes when the page's ModalResult (set by the handler) or the control's is not mrNone.
    // Answers the result when the form closed.
    std::optional<int> click(std::string_view controlName);
    // A control's value changed: its OnChange runs.
    void change(std::string_view controlName);
    // The window was closed without a button: mrCancel.
    void close() { result_ = kModalCancel; }

    [[nodiscard]] bool closed() const { return result_.has_value(); }
    [[nodiscard]] std::optional<int> result() const { return result_; }
    // Whether the report goes on: closed with mrOk.
    [[nodiscard]] bool accepted() const { return result_ == kModalOk; }

private:
    void runHandler(Component& component, std::string_view event);

    Component& page_;
    Script* script_;
    std::vector<Control> controls_;
    std::optional<int> result_;
};

// The dialog pages a report shows before it is prepared, in the template's order (those with
// Visible="False" are skipped).
[[nodiscard]] std::vector<Component*> visibleDialogPages(Report& report);

} // namespace velkaro::report
