/*
 * Implements the base behaviour of report datasets and of the lists that hold them, keeping both
 * sides of each membership in step. Every DatasetList entry that points at a dataset is paired
 * with a pointer to that list in the dataset's memberships_: link() adds the pointer and unlink()
 * drops it. Copying, moving and clearing a list all maintain this pairing, and a dataset's
 * destructor tells each of its lists to drop its entries. UserDataset forwards each row operation
 * to a handler that its owner sets.
 */
#include "report/model/Dataset.h"

#include "base/AsciiCase.h"
#include "base/Error.h"
#include "report/model/DatasetList.h"

#include <algorithm>

namespace velkaro::report {

Dataset::Dataset(std::string componentName, DatasetList* applicationDatasets)
    : componentName_(std::move(componentName)), userName_(componentName_) {
    if (applicationDatasets)
        applicationDatasets->add(*this);
}

Dataset::~Dataset() {
    // The memberships are taken out first, so the loop walks a local vector and the dataset ends
    // with none. A list that holds this dataset in two entries appears here twice: its first
    // forgetDestroyed() call erases both entries and the second finds nothing.
    std::vector<DatasetList*> lists = std::move(memberships_);
    memberships_.clear();
    for (DatasetList* list : lists)
        list->forgetDestroyed(*this);
}

void Dataset::setComponentName(std::string name) {
    // Example: with component and user name both "Table1", renaming to "Orders" makes the user
    // name "Orders" too; a user name set to anything else is kept.
    if (userName_.empty() || userName_ == componentName_)
        userName_ = name;
    componentName_ = std::move(name);
}

void Dataset::setUserName(std::string name) {
    // The check runs before the assignment, so a rejected name leaves the old one in place.
    if (trimControls(name).empty())
        throw Error("Valor no válido");
    userName_ = std::move(name);
}

namespace {

// Returns the position of the first name equal to fieldName ignoring a-z case, so with duplicate
// spellings the earlier one wins.
std::optional<size_t> findField(const std::vector<std::string>& names, std::string_view fieldName) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (equalsIgnoreAsciiCase(names[i], fieldName))
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<size_t> Dataset::fieldIndex(std::string_view fieldName) const {
    return findField(fieldNames(), fieldName);
}

Variant Dataset::valueAt(size_t fieldIndex) {
    // fieldNames() returns a fresh vector, so each call builds the whole list; the position is
    // mapped back to its name and then read through value().
    const std::vector<std::string> names = fieldNames();
    return fieldIndex < names.size() ? value(names[fieldIndex]) : Variant();
}

void UserDataset::first() {
    if (onFirst)
        onFirst(*this);
}

void UserDataset::next() {
    if (onNext)
        onNext(*this);
}

void UserDataset::prior() {
    if (onPrior)
        onPrior(*this);
}

bool UserDataset::endOfData() {
    if (!onCheckEndOfData)
        return true;
    bool endOfData = false;
    onCheckEndOfData(*this, endOfData);
    return endOfData;
}

Variant UserDataset::value(std::string_view fieldName) {
    Variant value;
    if (onGetValue)
        onGetValue(*this, fieldName, value);
    return value;
}

std::optional<size_t> UserDataset::fieldIndex(std::string_view fieldName) const {
    return findField(fields_, fieldName);
}

Variant UserDataset::valueAt(size_t fieldIndex) {
    return fieldIndex < fields_.size() ? value(fields_[fieldIndex]) : Variant();
}

// --- DatasetList ---

DatasetList::~DatasetList() {
    for (DatasetEntry& entry : entries_) {
        if (entry.dataset)
            unlink(entry.dataset);
    }
}

DatasetList::DatasetList(const DatasetList& other) : entries_(other.entries_) {
    for (DatasetEntry& entry : entries_) {
        if (entry.dataset)
            link(entry.dataset);
    }
}

DatasetList& DatasetList::operator=(const DatasetList& other) {
    if (this != &other) {
        // Copying links the datasets to the temporary; the move assignment then unlinks this
        // list's old datasets and repoints the temporary's memberships to this list.
        DatasetList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DatasetList::DatasetList(DatasetList&& other) noexcept : entries_(std::move(other.entries_)) {
    // The moved-from vector is cleared so that the other list's destructor unlinks nothing.
    other.entries_.clear();
    for (DatasetEntry& entry : entries_) {
        // std::replace rewrites every pointer to the other list, so a dataset held in several
        // entries follows the move in each of them.
        if (entry.dataset)
            std::replace(entry.dataset->memberships_.begin(), entry.dataset->memberships_.end(), &other,
                         this);
    }
}

DatasetList& DatasetList::operator=(DatasetList&& other) noexcept {
    if (this == &other)
        return *this;
    clear();
    entries_ = std::move(other.entries_);
    other.entries_.clear();
    for (DatasetEntry& entry : entries_) {
        if (entry.dataset)
            std::replace(entry.dataset->memberships_.begin(), entry.dataset->memberships_.end(), &other,
                         this);
    }
    return *this;
}

void DatasetList::link(Dataset* dataset) {
    dataset->memberships_.push_back(this);
}

void DatasetList::unlink(Dataset* dataset) {
    auto& lists = dataset->memberships_;
    auto it = std::find(lists.begin(), lists.end(), this);
    if (it != lists.end())
        lists.erase(it);
}

void DatasetList::forgetDestroyed(const Dataset& dataset) {
    // No unlink here: the dataset being destroyed has already given up its memberships.
    std::erase_if(entries_, [&](const DatasetEntry& entry) { return entry.dataset == &dataset; });
}

void DatasetList::add(Dataset& dataset) {
    DatasetEntry entry;
    entry.dataset = &dataset;
    add(std::move(entry));
}

void DatasetList::add(DatasetEntry entry) {
    if (entry.dataset)
        link(entry.dataset);
    entries_.push_back(std::move(entry));
}

void DatasetList::remove(const Dataset& dataset) {
    // Every entry for the dataset is removed, and each removal drops one membership.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->dataset == &dataset) {
            unlink(it->dataset);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void DatasetList::clear() {
    for (DatasetEntry& entry : entries_) {
        if (entry.dataset)
            unlink(entry.dataset);
    }
    entries_.clear();
}

bool DatasetList::contains(const Dataset& dataset) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const DatasetEntry& e) { return e.dataset == &dataset; });
}

const DatasetEntry* DatasetList::findEntry(std::string_view userName) const {
    for (const DatasetEntry& entry : entries_) {
        if (equalsIgnoreAsciiCase(entry.userName(), userName))
            return &entry;
    }
    return nullptr;
}

Dataset* DatasetList::find(std::string_view userName) const {
    const DatasetEntry* entry = findEntry(userName);
    return entry ? entry->dataset : nullptr;
}

void DatasetList::bindFrom(const DatasetList& available) {
    // Only entries without a dataset are bound. A match is sought first by component name
    // (ignoring a-z case) among available's datasets, then by the stored user name through
    // available.find(). Entries that match neither stay unbound.
    for (DatasetEntry& entry : entries_) {
        if (entry.dataset)
            continue;
        Dataset* match = nullptr;
        if (!entry.componentName.empty()) {
            for (const DatasetEntry& candidate : available) {
                if (candidate.dataset &&
                    equalsIgnoreAsciiCase(candidate.dataset->componentName(), entry.componentName)) {
                    match = candidate.dataset;
                    break;
                }
            }
        }
        if (!match && !entry.storedUserName.empty())
            match = available.find(entry.storedUserName);
        if (match) {
            entry.dataset = match;
            link(match);
        }
    }
}

} // namespace velkaro::report
