/*
 * Copies objects to the system clipboard and pastes them back. Copy writes the selected subtrees
 * under a single root element with Fr3Writer and puts that text on the clipboard under the objects
 * MIME type and as plain text. Paste reads the fragment back and keeps only named top-level
 * objects that fit the target container. It then records one undo step, renames each object
 * against the whole report, and nudges it off any same-class object at the same spot. Finally it
 * appends the objects and selects them.
 */
#include "report/designer/DesignerClipboard.h"

#include "report/designer/Inserting.h"
#include "report/model/Fr3Reader.h"
#include "report/model/Fr3Writer.h"
#include "report/model/Layout.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cmath>

namespace velkaro::report::designer {

namespace {

constexpr std::string_view kFragmentRoot = "DesignerObjects";
constexpr double kPasteOffset = 9.45; // one grid step

// Uses the insert-kind table when it knows the class; any other class counts as a dialog control
// only if its name ends in "Control".
bool isDialogControl(const Component& object) {
    const InsertKind* kind = findInsertKind(object.className());
    return kind != nullptr ? kind->group == InsertKind::Group::DialogControl
                           : object.className().ends_with("Control");
}

// A dialog page takes only dialog controls. Any other container must be a band, and it then takes
// anything that is neither a dialog control nor a band, so bands themselves are never pasted.
bool fits(const Component& object, const Component& container) {
    if (componentKind(container.className()) == ComponentKind::DialogPage)
        return isDialogControl(object);
    return bandKind(container.className()).has_value() && !isDialogControl(object) &&
           !bandKind(object.className());
}

// A twin is a child of the same class at exactly the same left and top; size and name do not
// matter.
bool occupiedByTwin(const Component& container, const Component& object) {
    for (const auto& sibling : container.children())
        if (sibling->className() == object.className() && sibling->left() == object.left() &&
            sibling->top() == object.top())
            return true;
    return false;
}

} // namespace

std::string objectsToFragment(const std::vector<Component*>& objects) {
    std::string out;
    Fr3Writer writer(out);
    writer.writeDeclaration();
    writer.startElement(kFragmentRoot, {});
    for (const Component* object : objects)
        writer.writeSubtree(*object);
    writer.endElement(kFragmentRoot);
    return out;
}

std::vector<std::unique_ptr<Component>> objectsFromFragment(const std::string& fragment) {
    std::vector<std::unique_ptr<Component>> objects;
    ReadResult read = Fr3Reader(CodePage::Windows1252).read(fragment);
    // Unparsable text, or a root other than the fragment root, gives an empty result rather than
    // an error.
    if (!read.root || read.root->className() != kFragmentRoot)
        return objects;
    // Taking index 0 until none remain moves every child out in document order. Children without a
    // Name attribute are dropped.
    while (read.root->childCount() > 0) {
        std::unique_ptr<Component> object = read.root->takeChild(0);
        if (object->hasAttribute("Name"))
            objects.push_back(std::move(object));
    }
    return objects;
}

void copySelection(const DesignerDocument& document) {
    if (document.selection().empty())
        return;
    const std::string fragment = objectsToFragment(document.selection());
    // The clipboard takes ownership of the QMimeData once it is set.
    auto* data = new QMimeData;
    data->setData(kObjectsMimeType, QByteArray::fromStdString(fragment));
    data->setText(QString::fromStdString(fragment));
    QApplication::clipboard()->setMimeData(data);
}

void cutSelection(DesignerDocument& document) {
    copySelection(document);
    document.deleteSelection();
}

bool clipboardHasObjects() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data != nullptr && data->hasFormat(kObjectsMimeType);
}

size_t pasteInto(DesignerDocument& document, Component& container) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasFormat(kObjectsMimeType))
        return 0;
    std::vector<std::unique_ptr<Component>> objects =
        objectsFromFragment(data->data(kObjectsMimeType).toStdString());
    // Filtering happens before the undo step, so a paste where nothing fits leaves the history and
    // the modified flag untouched.
    std::erase_if(objects, [&container](const auto& object) { return !fits(*object, container); });
    if (objects.empty())
        return 0;
    document.recordUndoStep();
    std::vector<Component*> pasted;
    for (std::unique_ptr<Component>& object : objects) {
        giveFreshNames(document.report().root(), *object);
        // Each pass moves the object by the offset on both axes and rounds to two decimals, for
        // example (10, 20) becomes (19.45, 29.45). Objects are appended inside this loop, so
        // pasting the same object again steps past the earlier copies as well.
        while (occupiedByTwin(container, *object)) {
            object->setLeft(std::round((object->left() + kPasteOffset) * 100) / 100);
            object->setTop(std::round((object->top() + kPasteOffset) * 100) / 100);
        }
        pasted.push_back(&container.appendChild(std::move(object)));
    }
    document.setSelection(std::move(pasted));
    document.changed();
    // The count is read from the selection that was just set to the pasted objects.
    return document.selection().size();
}

} // namespace velkaro::report::designer
