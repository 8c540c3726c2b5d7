#pragma once

#include "report/designer/DesignerDocument.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace velkaro::report::designer {

// Cut, copy and paste of objects through the system clipboard, so that they travel between pages,
// designer windows and reports. The clipboard holds the objects' fr3 XML under a MIME type of our
// own (and as plain text); pasted objects get fresh names where theirs are taken.
inline const QString kObjectsMimeType = QStringLiteral("application/x-velkaro-fr3-objects");

// The fr3 fragment of the objects (each subtree whole, in order), and back. Reading bad input
// gives no objects, never a crash.
[[nodiscard]] std::string objectsToFragment(const std::vector<Component*>& objects);
[[nodiscard]] std::vector<std::unique_ptr<Component>> objectsFromFragment(const std::string& fragment);

void copySelection(const DesignerDocument& document);
// Copy, then delete (one undo step).
void cutSelection(DesignerDocument& document);
// Whether the clipboard holds objects.
[[nodiscard]] bool clipboardHasObjects();
// Pastes into the container the objects that fit there (report objects into bands, dialog controls
// onto dialog pages) as one undo step, and selects them. An object landing exactly on one of the
// same class moves a little aside, so that the copy shows. The number of objects pasted.
size_t pasteInto(DesignerDocument& document, Component& container);

} // namespace velkaro::report::designer
