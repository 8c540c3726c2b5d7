/*
 * Maps dialog control class names to kinds, lists the controls of a dialog page, and runs the
 * script handlers of the page and its controls as the window reports events. The constructor
 * flattens the page's component tree once into controls_, and every name lookup afterwards scans
 * that list. open, click, change and close must be called in that order of events. click and close
 * set result_. Once result_ is set, further clicks only answer it, and a later open clears it.
 */
#include "report/script/DialogForm.h"

#include "base/AsciiCase.h"

#include <array>

namespace velkaro::report {

namespace {

struct KindName {
    std::string_view className;
    DialogControlKind kind;
};

// Matched exactly and case-sensitively. Both button classes give Button, and any other class gives
// Unsupported.
constexpr std::array kKinds{
    KindName{"TfrxButtonControl", DialogControlKind::Button},
    KindName{"TfrxBitBtnControl", DialogControlKind::Button},
    KindName{"TfrxLabelControl", DialogControlKind::Label},
    KindName{"TfrxEditControl", DialogControlKind::Edit},
    KindName{"TfrxMemoControl", DialogControlKind::Memo},
    KindName{"TfrxDateEditControl", DialogControlKind::DateEdit},
    KindName{"TfrxComboBoxControl", DialogControlKind::ComboBox},
    KindName{"TfrxListBoxControl", DialogControlKind::ListBox},
    KindName{"TfrxCheckListBoxControl", DialogControlKind::CheckListBox},
    KindName{"TfrxCheckBoxControl", DialogControlKind::CheckBox},
    KindName{"TfrxRadioButtonControl", DialogControlKind::RadioButton},
    KindName{"TfrxGroupBoxControl", DialogControlKind::GroupBox},
    KindName{"TfrxPanelControl", DialogControlKind::Panel},
};

// Only these two kinds are walked into. Children of any other component are not listed as
// controls.
bool isContainer(DialogControlKind kind) {
    return kind == DialogControlKind::GroupBox || kind == DialogControlKind::Panel;
}

} // namespace

DialogControlKind dialogControlKind(std::string_view className) {
    for (const KindName& entry : kKinds) {
        if (entry.className == className)
            return entry.kind;
    }
    return DialogControlKind::Unsupported;
}

DialogForm::DialogForm(Component& page, Script* script) : page_(page), script_(script) {
    // Depth-first in document order; containers hold controls as children.
    std::vector<std::pair<Component*, Component*>> pending;
    // Children are pushed in reverse so that popping from the back yields them in document order.
    // For page children A and B, where A is a panel holding A1 and A2, the order is A, A1, A2, B.
    for (auto it = page.children().rbegin(); it != page.children().rend(); ++it)
        pending.emplace_back(it->get(), nullptr);
    while (!pending.empty()) {
        const auto [component, container] = pending.back();
        pending.pop_back();
        const DialogControlKind kind = dialogControlKind(component->className());
        // Unsupported components are listed too, so the window can leave a gap for them.
        controls_.push_back(Control{component, kind, container});
        if (isContainer(kind)) {
            for (auto it = component->children().rbegin(); it != component->children().rend(); ++it)
                pending.emplace_back(it->get(), component);
        }
    }
}

// The first match in controls_ order wins, so with duplicate names a container is found before the
// controls inside it.
Component* DialogForm::findControl(std::string_view name) const {
    for (const Control& control : controls_) {
        if (equalsIgnoreAsciiCase(control.component->name(), name))
            return control.component;
    }
    return nullptr;
}

// The event attribute holds the handler's name. The script gets the component's name along with
// it.
void DialogForm::runHandler(Component& component, std::string_view event) {
    const std::string handler(component.attribute(event));
    if (handler.empty() || !script_)
        return;
    script_->runHandler(handler, component.name());
}

void DialogForm::open() {
    // Clearing both the result and the page's ModalResult lets a closed form be opened again
    // without an old value ending it at once.
    result_.reset();
    page_.setInteger("ModalResult", kModalNone);
    runHandler(page_, "OnShow");
    runHandler(page_, "OnActivate");
}

std::optional<int> DialogForm::click(std::string_view controlName) {
    Component* control = findControl(controlName);
    // An unknown name, or a form that is already closed, answers the current result without
    // running any handler.
    if (!control || result_)
        return result_;
    // The value is reset so that only a ModalResult set by this OnClick counts.
    page_.setInteger("ModalResult", kModalNone);
    runHandler(*control, "OnClick");
    int result = static_cast<int>(page_.integer("ModalResult", kModalNone));
    // The page's value wins, and the control's own ModalResult is the fallback. For example, if
    // the page stays at 0 and the button has 1, the result is 1 and the form is accepted.
    if (result == kModalNone)
        result = static_cast<int>(control->integer("ModalResult", kModalNone));
    // When both are none the form stays open. result_ was empty to get here, so nullopt is
    // answered.
    if (result != kModalNone)
        result_ = result;
    return result_;
}

void DialogForm::change(std::string_view controlName) {
    // An unknown control name is ignored.
    if (Component* control = findControl(controlName))
        runHandler(*control, "OnChange");
}

std::vector<Component*> visibleDialogPages(Report& report) {
    std::vector<Component*> pages;
    // Only direct children of the report root are considered, and the class name is compared
    // exactly.
    for (const auto& child : report.root().children()) {
        if (child->className() == "TfrxDialogPage" && child->visible())
            pages.push_back(child.get());
    }
    return pages;
}

} // namespace velkaro::report
