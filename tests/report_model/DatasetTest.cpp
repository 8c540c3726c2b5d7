/*
 * Tests the dataset layer. UserDataset forwards navigation and value reads to optional handler
 * callbacks, and the Dataset base maps field names to positions. DatasetList finds datasets by
 * user name and drops entries when a dataset is destroyed. The lifetime tests rely on datasets and
 * lists unlinking each other whichever side is destroyed first, including copied and moved lists
 * and the ApplicationDatasets registry a dataset joins at construction.
 */
#include "base/Error.h"
#include "report/model/DatasetList.h"

#include <gtest/gtest.h>

#include <memory>

namespace velkaro::report {
namespace {

TEST(UserDataset, RefusesEmptyAndBlankUserNames) {
    // The constructor argument also becomes the initial user name.
    UserDataset dataset("qry0");
    EXPECT_EQ(dataset.userName(), "qry0");
    // A name made only of whitespace or control characters is refused with an Error, and the
    // previous name stays. Surrounding spaces are kept once other characters are present.
    for (const char* bad : {"", " ", "\t\r\n", " \x01 "}) {
        try {
            dataset.setUserName(bad);
            ADD_FAILURE() << "accepted [" << bad << "]";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Valor no válido");
        }
        EXPECT_EQ(dataset.userName(), "qry0");
    }
    dataset.setUserName(" clientes ");
    EXPECT_EQ(dataset.userName(), " clientes ");
}

// With no handlers, the dataset reports end of data and null values. first, next and prior call
// the matching handlers. endOfData presets eof to false, lets onCheckEndOfData change it, and uses
// what it leaves. value passes a null Variant to onGetValue and returns whatever the handler
// leaves in it, null if untouched.
TEST(UserDataset, RaisesItsHandlersAndUsesWhatTheyLeave) {
    UserDataset dataset("qry0");
    EXPECT_TRUE(dataset.endOfData()); // no handler: no data
    EXPECT_TRUE(dataset.value("x").isNull());

    // row starts at 7, so the loop only works if first() really calls onFirst to reset it.
    int row = 7;
    std::vector<std::string> asked;
    bool incomingEof = true;
    dataset.onFirst = [&](UserDataset&) { row = 0; };
    dataset.onNext = [&](UserDataset&) { ++row; };
    dataset.onPrior = [&](UserDataset&) { --row; };
    dataset.onCheckEndOfData = [&](UserDataset&, bool& eof) {
        incomingEof = eof;
        // Ending at row 2 makes the loop see rows 0 and 1.
        eof = row >= 2;
    };
    dataset.onGetValue = [&](UserDataset& self, std::string_view field, Variant& value) {
        EXPECT_EQ(&self, &dataset);
        EXPECT_TRUE(value.isNull());
        asked.emplace_back(field);
        if (field == "n")
            value = Variant(int64_t(row));
    };
    // fields() is the writable list that fieldNames reports back.
    dataset.fields() = {"n", "other"};

    std::vector<int64_t> seen;
    for (dataset.first(); !dataset.endOfData(); dataset.next())
        seen.push_back(dataset.value("n").asInteger());
    EXPECT_FALSE(incomingEof);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1}));
    // After the loop row is 2; prior steps it back to 1.
    dataset.prior();
    EXPECT_EQ(row, 1);
    EXPECT_TRUE(dataset.value("other").isNull());
    EXPECT_EQ(asked.back(), "other");
    EXPECT_EQ(dataset.fieldNames(), (std::vector<std::string>{"n", "other"}));
}

// A dataset that only answers by name: the base class's index lookup goes through its names.
class NamedFieldsDataset final : public Dataset {
public:
    void first() override {}
    void next() override {}
    void prior() override {}
    bool endOfData() override { return false; }
    // The value is built from the name, so valueAt results show which name the base class resolved
    // a position to.
    Variant value(std::string_view fieldName) override {
        return Variant("value of " + std::string(fieldName));
    }
    std::vector<std::string> fieldNames() const override { return {"Codigo", "Nombre", "Pais"}; }
};

// fieldIndex folds only a-z case and gives nullopt for an unknown or empty name. valueAt past the
// last field gives null without calling the handler. For UserDataset, valueAt hands the handler
// the field's stored spelling. The single entry in asked shows fieldIndex itself called no
// handler.
TEST(Dataset, FieldIndexLooksUpOnceAndValueAtReadsByPosition) {
    UserDataset user("u");
    user.fields() = {"Codigo", "Nombre"};
    std::vector<std::string> asked;
    user.onGetValue = [&](UserDataset&, std::string_view field, Variant& value) {
        asked.emplace_back(field);
        value = Variant(std::string(field) + "!");
    };
    NamedFieldsDataset named;
    for (Dataset* dataset : {static_cast<Dataset*>(&user), static_cast<Dataset*>(&named)}) {
        EXPECT_EQ(dataset->fieldIndex("nombre"), 1u); // a-z case folded, as the lists fold names
        EXPECT_EQ(dataset->fieldIndex("CODIGO"), 0u);
        EXPECT_EQ(dataset->fieldIndex("Nombres"), std::nullopt);
        EXPECT_EQ(dataset->fieldIndex(""), std::nullopt);
        EXPECT_TRUE(dataset->valueAt(7).isNull());
    }
    // By position the handler receives the field's own spelling, whatever the lookup used.
    EXPECT_EQ(user.valueAt(*user.fieldIndex("NOMBRE")), Variant("Nombre!"));
    EXPECT_EQ(asked, (std::vector<std::string>{"Nombre"}));
    EXPECT_EQ(named.valueAt(2), Variant("value of Pais"));
    EXPECT_EQ(named.value("x"), Variant("value of x")); // by name still works
}

// find compares user names folding only ASCII letters and returns the first match added, so
// "clientes" reaches upper even though lower matches too. The accented capital is not folded, so
// the accented name is found only when that letter's case matches.
TEST(DatasetList, LooksUpByUserNameFoldingOnlyAToZFirstMatch) {
    UserDataset upper("a");
    upper.setUserName("Clientes");
    UserDataset lower("b");
    lower.setUserName("CLIENTES");
    UserDataset accented("c");
    accented.setUserName("Países");
    DatasetList list;
    list.add(upper);
    list.add(lower);
    list.add(accented);
    EXPECT_EQ(list.find("clientes"), &upper);
    EXPECT_EQ(list.find("PAÍSES"), nullptr); // Í is not folded
    EXPECT_EQ(list.find("paíSES"), &accented);
    EXPECT_EQ(list.find("nada"), nullptr);
}

// Destroying the dataset removes it from the application registry, from the list it was added to,
// and from a list that was copied and then moved. No list is left pointing at it.
TEST(DatasetList, DestroyedDatasetsLeaveEveryListAndCopies) {
    ApplicationDatasets application;
    DatasetList used;
    auto dataset = std::make_unique<UserDataset>("qry0", &application);
    used.add(*dataset);
    DatasetList copy = used;
    DatasetList moved = std::move(copy);
    EXPECT_TRUE(application.contains(*dataset));
    EXPECT_EQ(moved.find("qry0"), dataset.get());
    dataset.reset();
    EXPECT_TRUE(application.empty());
    EXPECT_TRUE(used.empty());
    EXPECT_TRUE(moved.empty());
}

// Adding the same dataset twice and removing it once leaves the list empty. The list is then
// destroyed while still holding the dataset, and the dataset must have let go of it.
TEST(DatasetList, ListsGoingFirstLeaveNoTraceInTheDataset) {
    UserDataset dataset("qry0");
    {
        DatasetList list;
        list.add(dataset);
        list.add(dataset);
        list.remove(dataset);
        EXPECT_TRUE(list.empty());
        list.add(dataset);
    }
    // The list is gone; destroying the dataset afterwards must not touch it (checked by ASan runs).
    DatasetList other;
    other.add(dataset);
    other.clear();
    // clear unlinks the entries on both sides, so contains is false afterwards.
    EXPECT_FALSE(other.contains(dataset));
}

// bindFrom fills each entry whose dataset is null. It matches the entry's second field against
// datasets' component names first, then its third field against user names, both case folded. A
// bound entry then reports the dataset's user name rather than its own; an unbound entry keeps its
// stored name.
TEST(DatasetList, UnboundEntriesBindByComponentNameThenUserName) {
    UserDataset byComponent("frxClientes");
    byComponent.setUserName("Clientes");
    UserDataset byUser("other");
    byUser.setUserName("Ventas");
    DatasetList available;
    available.add(byComponent);
    available.add(byUser);
    DatasetList used;
    used.add(DatasetEntry{nullptr, "FRXCLIENTES", "Whatever", {}});
    used.add(DatasetEntry{nullptr, "", "ventas", {}});
    used.add(DatasetEntry{nullptr, "missing", "Missing", {}});
    used.bindFrom(available);
    EXPECT_EQ(used[0].dataset, &byComponent);
    EXPECT_EQ(used[0].userName(), "Clientes");
    EXPECT_EQ(used[1].dataset, &byUser);
    EXPECT_EQ(used[2].dataset, nullptr);
    EXPECT_EQ(used[2].userName(), "Missing");
}

} // namespace
} // namespace velkaro::report
