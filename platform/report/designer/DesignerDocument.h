#pragma once

#include "report/model/Component.h"
#include "report/model/Report.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkaro::report::designer {

enum class Alignment { Left, Right, Top, Bottom, HorizontalCentre, VerticalCentre, SameWidth, SameHeight };

// What the designer edits: the report's template, the pages it shows, the selection, and the
// undo and redo history (a snapshot of the whole template per edit, without limit). No Qt, so
// the edits and their undo are tested without windows.
//
// Component pointers stay valid until the next undo, redo or deletion; after those the selection
// is found again by object name (an undo selects again what was selected before the edit).
class DesignerDocument {
public:
    // The report is not owned and must outlive the document.
    explicit DesignerDocument(Report& report);

    [[nodiscard]] Report& report() { return report_; }
    // Report pages, dialog pages and the data page, in template order.
    [[nodiscard]] std::vector<Component*> pages();
    // The bands of a report page, and the objects a page shows (in bands, or directly on it).
    [[nodiscard]] static std::vector<Component*> bandsOf(Component& page);
    [[nodiscard]] static std::vector<Component*> objectsOf(Component& container);

    // --- selection ---
    [[nodiscard]] const std::vector<Component*>& selection() const { return selection_; }
    [[nodiscard]] bool isSelected(const Component* component) const;
    void select(Component* component); // nullptr clears
    void toggle(Component* component);
    void setSelection(std::vector<Component*> components);

    // --- edits; each is one undo step and marks the template modified ---
    void moveSelection(double dx, double dy);
    void resizeSelection(double dWidth, double dHeight); // never below zero
    void deleteSelection();
    // Aligns the selection on its first object's edge or centre; with `sameWidth`/`sameHeight`
    // the others take its size. Positions are compared within one parent's coordinates.
    void alignSelection(Alignment alignment);
    // Moves each selected object to the end (drawn last) or the start of its parent's children.
    void bringSelectionToFront();
    void sendSelectionToBack();
    void setAttribute(Component& component, const std::string& name, const std::string& value);
    // For edits made in several moves (a mouse drag): record once, then change the tree.
    void recordUndoStep();
    void changed(); // after such raw changes
    // Gives up such an edit: the template and the selection go back exactly to the last recorded
    // step, which is dropped (the redo history that recording cleared stays cleared).
    void cancelEdit();

    [[nodiscard]] bool canUndo() const { return !undo_.empty(); }
    [[nodiscard]] bool canRedo() const { return !redo_.empty(); }
    void undo();
    void redo();

    [[nodiscard]] bool modified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    // Called after every change of the tree or the selection.
    std::function<void()> onChanged;

    // The template as the designer hands it to its save: the script text taken when given (the
    // editor's), the last-change time set to `lastChangeSerial` (days since 1899-12-30).
    void prepareForSave(const std::optional<std::string>& scriptText, double lastChangeSerial);

private:
    // A state of the template and what was selected in it.
    struct Step {
        ReportSnapshot snapshot;
        std::vector<std::string> selectedNames;
    };
    [[nodiscard]] Step currentStep() const;
    void restoreFrom(std::vector<Step>& from, std::vector<Step>& to);
    void restoreStep(const Step& step);
    void notify();

    Report& report_;
    std::vector<Component*> selection_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    bool modified_ = false;
};

} // namespace velkaro::report::designer
