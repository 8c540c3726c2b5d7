/*
 * Keeps the designer's editable state: a reference to the report, a selection of raw pointers into
 * its component tree, and undo and redo stacks of Steps. Each Step holds a full snapshot plus the
 * selected objects' names. Every edit follows the same order: return early when there is nothing
 * to do, call recordUndoStep to save the state before the change and clear redo, change the tree,
 * then call changed(), which sets the modified flag and calls onChanged. Undo and redo move Steps
 * between the two stacks. Because restoring a snapshot replaces the components, the selection is
 * rebuilt by looking up names.
 */
#include "report/designer/DesignerDocument.h"

#include "report/model/Layout.h"

#include <algorithm>
#include <cmath>

namespace velkaro::report::designer {

namespace {
// Two decimals, as templates write positions, so that steps do not pile up noise.
double rounded(double value) {
    // For example, 19.4567 becomes 1945.67, rounds to 1946, and gives 19.46.
    return std::round(value * 100.0) / 100.0;
}
} // namespace

DesignerDocument::DesignerDocument(Report& report) : report_(report) {}

// Only direct children of the root are considered. Other kinds found there, such as non-page
// components, are left out.
std::vector<Component*> DesignerDocument::pages() {
    std::vector<Component*> result;
    Component& root = report_.root();
    for (size_t i = 0; i < root.childCount(); ++i) {
        const ComponentKind kind = componentKind(root.child(i).className());
        if (kind == ComponentKind::ReportPage || kind == ComponentKind::DialogPage ||
            kind == ComponentKind::DataPage)
            result.push_back(&root.child(i));
    }
    return result;
}

// Only direct children are checked; bands nested deeper are not returned.
std::vector<Component*> DesignerDocument::bandsOf(Component& page) {
    std::vector<Component*> result;
    for (size_t i = 0; i < page.childCount(); ++i)
        if (bandKind(page.child(i).className()))
            result.push_back(&page.child(i));
    return result;
}

std::vector<Component*> DesignerDocument::objectsOf(Component& container) {
    std::vector<Component*> result;
    for (size_t i = 0; i < container.childCount(); ++i) {
        Component& child = container.child(i);
        // Only children with a place of their own are drawn and picked.
        if (!bandKind(child.className()) && child.hasAttribute("Name") &&
            (child.hasAttribute("Width") || child.hasAttribute("Left")))
            result.push_back(&child);
    }
    return result;
}

bool DesignerDocument::isSelected(const Component* component) const {
    return std::find(selection_.begin(), selection_.end(), component) != selection_.end();
}

// Replaces the whole selection with at most one object and always notifies, even when nothing
// changed.
void DesignerDocument::select(Component* component) {
    selection_.clear();
    if (component != nullptr)
        selection_.push_back(component);
    notify();
}

// Removes the object if it is selected, otherwise appends it; toggling nullptr leaves the
// selection as it was but still notifies.
void DesignerDocument::toggle(Component* component) {
    const auto found = std::find(selection_.begin(), selection_.end(), component);
    if (found != selection_.end())
        selection_.erase(found);
    else if (component != nullptr)
        selection_.push_back(component);
    notify();
}

// Takes the list as given, without removing duplicates or null pointers.
void DesignerDocument::setSelection(std::vector<Component*> components) {
    selection_ = std::move(components);
    notify();
}

// Unnamed components are stored as empty names, which restoreStep skips, so they are not
// reselected.
DesignerDocument::Step DesignerDocument::currentStep() const {
    Step step{report_.snapshot(), {}};
    for (const Component* component : selection_)
        step.selectedNames.emplace_back(component->name());
    return step;
}

// A new edit starts a new branch, so the redo history is no longer reachable and is dropped.
void DesignerDocument::recordUndoStep() {
    undo_.push_back(currentStep());
    redo_.clear();
}

void DesignerDocument::changed() {
    modified_ = true;
    notify();
}

// Positions are rounded after adding the delta, for example 10.5 + 0.333 gives 10.83.
void DesignerDocument::moveSelection(double dx, double dy) {
    if (selection_.empty())
        return;
    recordUndoStep();
    for (Component* component : selection_) {
        component->setLeft(rounded(component->left() + dx));
        component->setTop(rounded(component->top() + dy));
    }
    changed();
}

// Each size is clamped at zero before rounding, so a width of 5 shrunk by 8 becomes 0.
void DesignerDocument::resizeSelection(double dWidth, double dHeight) {
    if (selection_.empty())
        return;
    recordUndoStep();
    for (Component* component : selection_) {
        component->setWidth(rounded(std::max(0.0, component->width() + dWidth)));
        component->setHeight(rounded(std::max(0.0, component->height() + dHeight)));
    }
    changed();
}

// takeChild's returned owner is discarded, so each deleted component is destroyed. That is why the
// selection, whose pointers now dangle, is cleared. A selected object with no parent is skipped.
void DesignerDocument::deleteSelection() {
    if (selection_.empty())
        return;
    recordUndoStep();
    for (Component* component : selection_) {
        Component* parent = component->parent();
        if (parent == nullptr)
            continue;
        for (size_t i = 0; i < parent->childCount(); ++i) {
            if (&parent->child(i) == component) {
                (void)parent->takeChild(i);
                break;
            }
        }
    }
    selection_.clear();
    changed();
}

// The first selected object is the reference and the rest move relative to it. For Right with the
// first at left 10 and width 100, an object of width 30 gets left 80. For HorizontalCentre it gets
// 10 + (100 − 30) / 2 = 45.
void DesignerDocument::alignSelection(Alignment alignment) {
    if (selection_.size() < 2)
        return;
    recordUndoStep();
    const Component& first = *selection_.front();
    for (size_t i = 1; i < selection_.size(); ++i) {
        Component& other = *selection_[i];
        switch (alignment) {
        case Alignment::Left:
            other.setLeft(first.left());
            break;
        case Alignment::Right:
            other.setLeft(rounded(first.left() + first.width() - other.width()));
            break;
        case Alignment::Top:
            other.setTop(first.top());
            break;
        case Alignment::Bottom:
            other.setTop(rounded(first.top() + first.height() - other.height()));
            break;
        case Alignment::HorizontalCentre:
            other.setLeft(rounded(first.left() + (first.width() - other.width()) / 2));
            break;
        case Alignment::VerticalCentre:
            other.setTop(rounded(first.top() + (first.height() - other.height()) / 2));
            break;
        case Alignment::SameWidth:
            other.setWidth(first.width());
            break;
        case Alignment::SameHeight:
            other.setHeight(first.height());
            break;
        }
    }
    changed();
}

namespace {

// Moves `component` within its parent's children to the front (index 0) or the end.
void reorder(Component& component, bool toEnd) {
    Component* parent = component.parent();
    if (parent == nullptr)
        return;
    for (size_t i = 0; i < parent->childCount(); ++i) {
        if (&parent->child(i) != &component)
            continue;
        std::unique_ptr<Component> taken = parent->takeChild(i);
        if (toEnd)
            parent->appendChild(std::move(taken));
        else
            parent->insertChild(0, std::move(taken));
        return;
    }
}

} // namespace

// Moving each object to the end in selection order leaves the last selected object drawn on top,
// and keeps the selected objects in selection order among themselves.
void DesignerDocument::bringSelectionToFront() {
    if (selection_.empty())
        return;
    recordUndoStep();
    for (Component* component : selection_)
        reorder(*component, true);
    changed();
}

void DesignerDocument::sendSelectionToBack() {
    if (selection_.empty())
        return;
    recordUndoStep();
    // Going backwards keeps selection order at the front. With A, B selected, B goes to index 0
    // first and then A, giving A, B.
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it)
        reorder(**it, false);
    changed();
}

// Setting the value the attribute already holds records nothing and does not notify.
void DesignerDocument::setAttribute(Component& component, const std::string& name, const std::string& value) {
    const std::string* current = component.findAttribute(name);
    if (current != nullptr && *current == value)
        return;
    recordUndoStep();
    component.setAttribute(name, value);
    changed();
}

// The current state goes onto the opposite stack before restoring, so the step can be reversed.
// changed() then marks the template modified.
void DesignerDocument::restoreFrom(std::vector<Step>& from, std::vector<Step>& to) {
    to.push_back(currentStep());
    const Step step = std::move(from.back());
    from.pop_back();
    restoreStep(step);
    changed();
}

// report_.restore replaces the tree, so selected objects are found again by name. Names no longer
// present are dropped.
void DesignerDocument::restoreStep(const Step& step) {
    report_.restore(step.snapshot);
    selection_.clear();
    for (const std::string& name : step.selectedNames)
        if (Component* found = name.empty() ? nullptr : report_.root().findByName(name))
            selection_.push_back(found);
}

// Unlike undo, this pushes nothing onto redo and calls notify rather than changed(), so the
// modified flag stays as it was.
void DesignerDocument::cancelEdit() {
    if (undo_.empty())
        return;
    const Step step = std::move(undo_.back());
    undo_.pop_back();
    restoreStep(step);
    notify();
}

void DesignerDocument::undo() {
    if (!undo_.empty())
        restoreFrom(undo_, redo_);
}

void DesignerDocument::redo() {
    if (!redo_.empty())
        restoreFrom(redo_, undo_);
}

// The script is replaced only when one is given and it differs. The last-change serial is always
// overwritten, with no undo step and no notification.
void DesignerDocument::prepareForSave(const std::optional<std::string>& scriptText, double lastChangeSerial) {
    if (scriptText && *scriptText != report_.scriptText())
        report_.setScriptText(*scriptText);
    ReportInformation information = report_.information();
    information.lastChange.serial = lastChangeSerial;
    report_.setInformation(information);
}

// Does nothing when no callback is set.
void DesignerDocument::notify() {
    if (onChanged)
        onChanged();
}

} // namespace velkaro::report::designer
