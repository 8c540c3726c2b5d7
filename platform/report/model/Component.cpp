/*
 * Implements the template tree node. Attributes are kept as text in read order and looked up by
 * name ignoring a-z case; typed getters parse on demand, and setters format back in place and bump
 * a revision counter. Children are owned through unique_ptr, with a parent back link set by every
 * insertion and cleared by takeChild(). Destruction, clone() and findByName() walk the tree with
 * explicit stacks instead of recursion, so depth is bounded only by memory.
 */
#include "report/model/Component.h"

#include "base/AsciiCase.h"
#include "report/model/PropertyText.h"

#include <utility>

namespace velkaro::report {

Component::Component(std::string className) : className_(std::move(className)) {}

Component::~Component() {
    // Tear deep trees down from a list instead of through nested destructors.
    std::vector<std::unique_ptr<Component>> pending = std::move(children_);
    // Each popped node hands its children to the list before it is destroyed at the end of the
    // iteration, so its own destructor finds no children: a chain 10,000 deep is freed one level
    // at a time.
    while (!pending.empty()) {
        std::unique_ptr<Component> last = std::move(pending.back());
        pending.pop_back();
        for (auto& grandChild : last->children_)
            pending.push_back(std::move(grandChild));
        last->children_.clear();
    }
}

std::unique_ptr<Component> Component::clone() const {
    auto copyOne = [](const Component& source) {
        // A copy takes the class, attributes and content; its revision starts at zero and its
        // parent is set only when it is appended.
        auto copy = std::make_unique<Component>(source.className_);
        copy->attributes_ = source.attributes_;
        copy->content_ = source.content_;
        copy->children_.reserve(source.children_.size());
        return copy;
    };
    std::unique_ptr<Component> root = copyOne(*this);
    std::vector<std::pair<const Component*, Component*>> pending{{this, root.get()}};
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        for (const auto& sourceChild : source->children_) {
            // Children are appended in source order within each parent, so the copy keeps document
            // order even though parents are processed last-in first-out; appendChild() sets each
            // parent link.
            Component& targetChild = target->appendChild(copyOne(*sourceChild));
            if (!sourceChild->children_.empty())
                pending.emplace_back(sourceChild.get(), &targetChild);
        }
    }
    return root;
}

const std::string* Component::findAttribute(std::string_view name) const {
    for (const Attribute& attribute : attributes_) {
        if (equalsIgnoreAsciiCase(attribute.name, name))
            return &attribute.value;
    }
    return nullptr;
}

std::string_view Component::attribute(std::string_view name, std::string_view fallback) const {
    const std::string* value = findAttribute(name);
    return value ? std::string_view(*value) : fallback;
}

void Component::setAttribute(std::string_view name, std::string value) {
    for (Attribute& attribute : attributes_) {
        if (equalsIgnoreAsciiCase(attribute.name, name)) {
            // Writing the same text again leaves revision unchanged; a match keeps the stored
            // name's spelling and position.
            if (attribute.value != value) {
                attribute.value = std::move(value);
                ++revision_;
            }
            return;
        }
    }
    attributes_.push_back({std::string(name), std::move(value)});
    ++revision_;
}

void Component::appendAttribute(std::string name, std::string value) {
    attributes_.push_back({std::move(name), std::move(value)});
    ++revision_;
}

void Component::insertAttribute(size_t index, std::string name, std::string value) {
    // An index past the end appends instead of failing.
    if (index > attributes_.size())
        index = attributes_.size();
    attributes_.insert(attributes_.begin() + std::ptrdiff_t(index),
                       Attribute{std::move(name), std::move(value)});
    ++revision_;
}

bool Component::removeAttribute(std::string_view name) {
    for (auto it = attributes_.begin(); it != attributes_.end(); ++it) {
        if (equalsIgnoreAsciiCase(it->name, name)) {
            // Only the first match goes; a later duplicate of the same name then becomes the one
            // findAttribute() returns.
            attributes_.erase(it);
            ++revision_;
            return true;
        }
    }
    return false;
}

double Component::number(std::string_view name, double fallback) const {
    const std::string* text = findAttribute(name);
    if (!text)
        return fallback;
    return parseNumber(*text).value_or(fallback);
}

int64_t Component::integer(std::string_view name, int64_t fallback) const {
    const std::string* text = findAttribute(name);
    if (!text)
        return fallback;
    // Plain integer text is tried first; only text that fails as an integer falls back to a number
    // truncated toward zero, so "2.7" gives 2 when parseNumber accepts it.
    if (auto value = parseInteger(*text))
        return *value;
    // Integer properties written as "2,0" or "2.0" by some writers.
    if (auto value = parseNumber(*text); value && *value >= -9.2e18 && *value <= 9.2e18)
        return int64_t(*value);
    return fallback;
}

bool Component::boolean(std::string_view name, bool fallback) const {
    const std::string* text = findAttribute(name);
    if (!text)
        return fallback;
    return parseBoolean(*text).value_or(fallback);
}

int32_t Component::color(std::string_view name, int32_t fallback) const {
    const std::string* text = findAttribute(name);
    if (!text)
        return fallback;
    return parseColor(*text).value_or(fallback);
}

void Component::setNumber(std::string_view name, double value) {
    setAttribute(name, formatNumber(value));
}

void Component::setInteger(std::string_view name, int64_t value) {
    setAttribute(name, std::to_string(value));
}

void Component::setBoolean(std::string_view name, bool value) {
    setAttribute(name, formatBoolean(value));
}

Component& Component::appendChild(std::unique_ptr<Component> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

Component& Component::insertChild(size_t index, std::unique_ptr<Component> child) {
    if (index > children_.size())
        index = children_.size();
    child->parent_ = this;
    auto it = children_.insert(children_.begin() + std::ptrdiff_t(index), std::move(child));
    return **it;
}

std::unique_ptr<Component> Component::takeChild(size_t index) {
    // The index must be below childCount(); the returned subtree is detached and has no parent.
    std::unique_ptr<Component> child = std::move(children_[index]);
    children_.erase(children_.begin() + std::ptrdiff_t(index));
    child->parent_ = nullptr;
    return child;
}

void Component::clearChildren() {
    // Through a temporary parent so that the teardown stays iterative.
    Component holder("");
    holder.children_ = std::move(children_);
    children_.clear();
}

Component* Component::findChild(std::string_view className) {
    for (auto& child : children_) {
        if (child->className_ == className)
            return child.get();
    }
    return nullptr;
}

const Component* Component::findChild(std::string_view className) const {
    return const_cast<Component*>(this)->findChild(className);
}

Component* Component::findByName(std::string_view name) {
    Component* found = nullptr;
    walkTree(*this, [&](Component& component, size_t) {
        // Once a match is found, every node still on the stack returns false at once, so the walk
        // stops descending.
        if (found)
            return false;
        const std::string* own = component.findAttribute("Name");
        if (own && equalsIgnoreAsciiCase(*own, name)) {
            found = &component;
            return false;
        }
        return true;
    });
    return found;
}

const Component* Component::findByName(std::string_view name) const {
    return const_cast<Component*>(this)->findByName(name);
}

std::string_view Component::text() const {
    // "Text" wins over "Memo.Text"; with neither, the empty fallback is returned.
    if (const std::string* text = findAttribute("Text"))
        return *text;
    return attribute("Memo.Text");
}

void Component::setText(std::string text) {
    // Memo.Text is written only when it exists and Text does not, so setText() and text() agree on
    // where the text lives.
    if (!hasAttribute("Text") && hasAttribute("Memo.Text"))
        setAttribute("Memo.Text", std::move(text));
    else
        setAttribute("Text", std::move(text));
}

} // namespace velkaro::report
