/*
 * Keeps a report template as a component tree rooted at a TfrxReport element, and moves its
 * Variables and Datasets children into the report's own lists while loaded, writing them back as
 * elements on save. Reset and load first copy the component's own settings out of the root's
 * attributes, rebuild the tree, then merge those settings back in, so a template never changes
 * them. Load then binds the used datasets and reports the collected errors through the message
 * sink as the silent mode says. Dataset lookups combine the application-wide list, when the scope
 * allows it, with the offered list.
 */
#include "report/model/Report.h"

#include "base/AsciiCase.h"
#include "base/Error.h"
#include "report/model/Fr3Reader.h"
#include "report/model/Fr3Writer.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

namespace velkaro::report {

namespace {

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool isAnyOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (equalsIgnoreAsciiCase(name, candidate))
            return true;
    }
    return false;
}

// Settings of the component that a template does not change (see Report.h).
bool isComponentSetting(std::string_view name) {
    // "EngineOptions." is 14 characters and "PreviewOptions." 15, so substr leaves the bare option
    // name; matching ignores case, so "engineoptions.doublepass" stays a template setting.
    if (startsWithIgnoreCase(name, "EngineOptions."))
        return !isAnyOf(name.substr(14), {"ConvertNulls", "IgnoreDevByZero", "DoublePass"});
    if (startsWithIgnoreCase(name, "PreviewOptions."))
        return !isAnyOf(name.substr(15), {"OutlineVisible", "OutlineWidth", "OutlineExpand", "PagesInCache",
                                          "ThumbnailVisible"});
    return isAnyOf(name, {"IniFile", "OldStyleProgress", "ShowProgress", "StoreInDFM"});
}

std::unique_ptr<Component> emptyReportElement() {
    auto root = std::make_unique<Component>("TfrxReport");
    root->appendAttribute("Version", std::string(Report::kVersion));
    return root;
}

// Sets Version to kVersion where it already stands, or inserts it as the first attribute when the
// template has none.
void holdVersion(Component& root) {
    if (root.hasAttribute("Version"))
        root.setAttribute("Version", std::string(Report::kVersion));
    else
        root.insertAttribute(0, "Version", std::string(Report::kVersion));
}

} // namespace

Report::Report(ApplicationDatasets* applicationDatasets, CodePage codePage)
    : codePage_(codePage), root_(emptyReportElement()), applicationDatasets_(applicationDatasets) {}

Report::~Report() = default;

std::vector<Attribute> Report::componentSettings() const {
    std::vector<Attribute> settings;
    for (const Attribute& attribute : root_->attributes()) {
        if (isComponentSetting(attribute.name))
            settings.push_back(attribute);
    }
    return settings;
}

// Example: template attributes Name, ShowProgress=False, StoreInDFM=True and settings
// ShowProgress=True, IniFile=a give Name, ShowProgress=True, IniFile=a. ShowProgress keeps its
// place with the component's value, IniFile is appended and StoreInDFM is dropped. Names match
// without regard to case, and each setting is used at most once.
void Report::applyComponentSettings(std::vector<Attribute> settings) {
    // Where the template has the setting, the component's value takes its place; settings the
    // template lacks go at the end; the template's other component settings go.
    std::vector<bool> used(settings.size(), false);
    std::vector<Attribute> merged;
    merged.reserve(root_->attributes().size() + settings.size());
    for (const Attribute& attribute : root_->attributes()) {
        if (!isComponentSetting(attribute.name)) {
            merged.push_back(attribute);
            continue;
        }
        for (size_t i = 0; i < settings.size(); ++i) {
            if (!used[i] && equalsIgnoreAsciiCase(settings[i].name, attribute.name)) {
                used[i] = true;
                merged.push_back(settings[i]);
                break;
            }
        }
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        if (!used[i])
            merged.push_back(std::move(settings[i]));
    }
    // The root's attributes are rebuilt from scratch so that the merged order replaces the old
    // one.
    root_->clearAttributes();
    for (Attribute& attribute : merged)
        root_->appendAttribute(std::move(attribute.name), std::move(attribute.value));
}

// The settings must be read before the root is replaced, because they live only in the old root's
// attributes.
void Report::reset() {
    std::vector<Attribute> settings = componentSettings();
    root_ = emptyReportElement();
    variables_.clear();
    usedDatasets_.clear();
    loadErrors_.clear();
    applyComponentSettings(std::move(settings));
}

// The index only advances for children that stay; takeChild removes the Variables or Datasets
// element at i, and the next child moves into that slot.
void Report::takeListsFromTree() {
    for (size_t i = 0; i < root_->childCount();) {
        Component& child = root_->child(i);
        if (child.className() == "Variables") {
            for (const auto& item : child.children()) {
                Variable variable;
                bool hasValue = false;
                for (const Attribute& attribute : item->attributes()) {
                    if (equalsIgnoreAsciiCase(attribute.name, "Name")) {
                        variable.name = attribute.value;
                    } else if (equalsIgnoreAsciiCase(attribute.name, "Value") && !hasValue) {
                        variable.value = Variant(attribute.value);
                        hasValue = true;
                    } else {
                        variable.otherAttributes.push_back(attribute);
                    }
                }
                variables_.append(std::move(variable));
            }
        } else if (child.className() == "Datasets") {
            for (const auto& item : child.children()) {
                DatasetEntry entry;
                for (const Attribute& attribute : item->attributes()) {
                    // DataSet holds the component name and DataSetName the user name; save writes
                    // them back in that order, followed by the other attributes.
                    if (equalsIgnoreAsciiCase(attribute.name, "DataSet"))
                        entry.componentName = attribute.value;
                    else if (equalsIgnoreAsciiCase(attribute.name, "DataSetName"))
                        entry.storedUserName = attribute.value;
                    else
                        entry.otherAttributes.push_back(attribute);
                }
                usedDatasets_.add(std::move(entry));
            }
        } else {
            ++i;
            continue;
        }
        (void)root_->takeChild(i);
    }
}

bool Report::load(std::string_view bytes) {
    std::vector<Attribute> settings = componentSettings();
    root_ = emptyReportElement();
    variables_.clear();
    usedDatasets_.clear();

    ReadResult result = Fr3Reader(codePage_).read(bytes);
    loadErrors_ = std::move(result.errors);
    // A root of another class, or no root at all, leaves the empty TfrxReport element in place;
    // only a wrong class adds an error of its own.
    if (result.root && result.root->className() == "TfrxReport") {
        root_ = std::move(result.root);
        holdVersion(*root_);
        takeListsFromTree();
    } else if (result.root) {
        loadErrors_.push_back(
            {"", 0, 0,
             "el archivo no contiene un reporte (elemento raíz <" + result.root->className() + ">)"});
    }
    // Settings go back before binding and reporting, so the engine options that reportLoadErrors
    // reads come from the merged tree and not from the template.
    applyComponentSettings(std::move(settings));
    bindDatasets();
    reportLoadErrors();
    // In Rethrow mode reportLoadErrors throws instead, after the tree and the lists have already
    // been set.
    return loadErrors_.empty();
}

bool Report::load(std::istream& stream) {
    // Reads the whole stream into memory; the byte overload does all the parsing.
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return load(bytes);
}

void Report::reportLoadErrors() {
    if (loadErrors_.empty())
        return;
    std::string text = "Ha ocurrido el siguiente error:";
    for (const LoadError& error : loadErrors_) {
        text += '\n';
        text += error.describe();
    }
    switch (readEngineOptions(*root_).silentMode) {
    case SilentMode::MessageBoxes:
        sink_->show({MessageKind::Error, "Error", text});
        break;
    case SilentMode::Silent:
        break;
    case SilentMode::Rethrow:
        throw Error(text);
    }
}

std::string Report::save() const {
    std::string out;
    // One allocation for the whole text: templates are mostly one big picture value.
    size_t estimate = 256 + 64 * (usedDatasets_.size() + variables_.size());
    walkTree(*root_, [&](const Component& component, size_t) {
        estimate += 64 + component.className().size() + component.content().size();
        for (const Attribute& attribute : component.attributes())
            estimate += attribute.name.size() + attribute.value.size() + 8;
        return true;
    });
    out.reserve(estimate);
    Fr3Writer writer(out);
    writer.writeDeclaration();
    // Works on a copy so that save stays const. Version is rewritten wherever it appears, or put
    // first when it is missing.
    std::vector<Attribute> attributes = root_->attributes();
    bool hasVersion = false;
    for (Attribute& attribute : attributes) {
        if (equalsIgnoreAsciiCase(attribute.name, "Version")) {
            attribute.value = std::string(kVersion);
            hasVersion = true;
        }
    }
    if (!hasVersion)
        attributes.insert(attributes.begin(), Attribute{"Version", std::string(kVersion)});
    // Written as a self-closing element only when the root has no children and no content and both
    // lists are empty.
    if (root_->childCount() == 0 && root_->content().empty() && usedDatasets_.empty() && variables_.empty()) {
        writer.emptyElement(root_->className(), attributes);
        return out;
    }
    writer.startElement(root_->className(), attributes, root_->content());
    // Datasets, then Variables, are written before the tree's own children, so a reload finds them
    // as root children again.
    if (!usedDatasets_.empty()) {
        writer.startElement("Datasets", {});
        for (const DatasetEntry& entry : usedDatasets_) {
            std::vector<Attribute> item;
            // DataSet is left out for entries without a component name; DataSetName is always
            // written.
            if (!entry.datasetComponentName().empty())
                item.push_back({"DataSet", std::string(entry.datasetComponentName())});
            item.push_back({"DataSetName", std::string(entry.userName())});
            item.insert(item.end(), entry.otherAttributes.begin(), entry.otherAttributes.end());
            writer.emptyElement("item", item);
        }
        writer.endElement("Datasets");
    }
    if (!variables_.empty()) {
        writer.startElement("Variables", {});
        for (const Variable& variable : variables_) {
            std::vector<Attribute> item{{"Name", variable.name}};
            if (!variable.value.isNull())
                item.push_back({"Value", variableValueText(variable.value)});
            item.insert(item.end(), variable.otherAttributes.begin(), variable.otherAttributes.end());
            writer.emptyElement("item", item);
        }
        writer.endElement("Variables");
    }
    for (const auto& child : root_->children())
        writer.writeSubtree(*child);
    writer.endElement(root_->className());
    return out;
}

void Report::save(std::ostream& stream) const {
    const std::string text = save();
    stream.write(text.data(), std::streamsize(text.size()));
}

ReportSnapshot Report::snapshot() const {
    return {root_->clone(), variables_, usedDatasets_};
}

// Clones again so the snapshot can be restored more than once; load errors, the offered list and
// the file name are left as they are.
void Report::restore(const ReportSnapshot& snapshot) {
    root_ = snapshot.root->clone();
    variables_ = snapshot.variables;
    usedDatasets_ = snapshot.usedDatasets;
}

// Binds from the application list first, then from the offered list; because bound entries stay as
// they are, an application dataset wins over an offered one of the same name.
void Report::bindDatasets() {
    if (applicationDatasets_ && datasetScope_ == DatasetScope::Application)
        usedDatasets_.bindFrom(*applicationDatasets_);
    usedDatasets_.bindFrom(offeredDatasets_);
}

Dataset* Report::findUsedDataset(std::string_view userName) const {
    return usedDatasets_.find(userName);
}

Dataset* Report::findAvailableDataset(std::string_view userName) const {
    if (datasetScope_ == DatasetScope::Application && applicationDatasets_) {
        if (Dataset* found = applicationDatasets_->find(userName))
            return found;
    }
    return offeredDatasets_.find(userName);
}

// Application datasets come first, then offered ones. Unbound entries are skipped, and a dataset
// found in both lists appears once, at its first position.
std::vector<Dataset*> Report::availableDatasets() const {
    std::vector<Dataset*> out;
    auto take = [&](const DatasetList& list) {
        for (const DatasetEntry& entry : list) {
            if (entry.dataset && std::find(out.begin(), out.end(), entry.dataset) == out.end())
                out.push_back(entry.dataset);
        }
    };
    if (datasetScope_ == DatasetScope::Application && applicationDatasets_)
        take(*applicationDatasets_);
    take(offeredDatasets_);
    return out;
}

} // namespace velkaro::report
