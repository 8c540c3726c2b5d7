#pragma once

#include "report/designer/DesignerDocument.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::designer {

// What the designer can insert: every band type, the report objects and the dialog controls.
struct InsertKind {
    enum class Group { Band, ReportObject, DialogControl };
    std::string_view className;
    std::string_view caption; // Spanish, for the menu
    Group group = Group::ReportObject;
    double width = 0; // template units; a band takes the page's width
    double height = 0;
};
[[nodiscard]] const std::vector<InsertKind>& insertKinds();
[[nodiscard]] const InsertKind* findInsertKind(std::string_view className);

// The name a designer gives a new component: its class name without "Tfrx" and the "View" or
// "Control" ending, followed by the lowest number no component of the report uses (Memo1, Memo2...).
[[nodiscard]] std::string baseNameOf(std::string_view className);
[[nodiscard]] std::string uniqueName(const Component& root, std::string_view base);
// Renames every named component of `subtree` (not yet in the report) that would clash with a name
// in `root`, or with one given before it, keeping its base: a pasted Memo3 becomes Memo7.
void giveFreshNames(const Component& root, Component& subtree);

// A new component with the designer's defaults: Arial height -13 for what shows text, the kind's
// size, a fresh name. Bands get the page's width and no place yet.
[[nodiscard]] std::unique_ptr<Component> makeComponent(const InsertKind& kind, const Component& root);

// Whether a component of that kind may go into the container (a band of a report page, a
// dialog page).
[[nodiscard]] bool fitsInto(const InsertKind& kind, const Component& container);

// The edits; each is one undo step and selects what it added.
//
// An object at (left, top) of the container, in its units; a picture object embeds `pictureBytes`
// when given. A subreport also adds its report page after the last one.
Component& insertObject(DesignerDocument& document, const InsertKind& kind, Component& container, double left,
                        double top, const std::string& pictureBytes = {});
// A band under the page's lowest band; a data band bound to the dataset (component and user name).
Component& insertBand(DesignerDocument& document, const InsertKind& kind, Component& page,
                      const std::string& datasetComponentName = {}, const std::string& datasetUserName = {});

} // namespace velkaro::report::designer
