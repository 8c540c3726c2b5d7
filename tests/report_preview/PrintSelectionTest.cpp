// Which pages a print job holds: PageNumbers ranges, odd/even and reverse, and the texts refused.
#include "report/preview/PrintSelection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velkaro::report::preview {
namespace {

struct SelectionCase {
    const char* pageNumbers;
    const char* printPages;
    bool reverse;
    std::vector<int> pages; // 0-based, of a 6-page report
};

TEST(PrintSelection, PagesOfSixPageReport) {
    // Ranges are clipped to the report, and ranges wholly past it are dropped: "4-9" gives 3, 4, 5
    // and "7-9,2" gives only 1. Odd and even go by page number, not by place in the list: "2-5"
    // with ppOdd keeps pages 3 and 5, which are indices 2 and 4, and reverse turns them into 4, 2.
    // Written order is kept, so "3,1" gives 2, 0.
    const SelectionCase cases[] = {
        {"", "ppAll", false, {0, 1, 2, 3, 4, 5}}, {"2", "ppAll", false, {1}},
        {" 1, 3-4 ", "ppAll", false, {0, 2, 3}},  {"5-", "ppAll", false, {4, 5}},
        {"4-9", "ppAll", false, {3, 4, 5}},       {"7-9,2", "ppAll", false, {1}},
        {"", "ppOdd", false, {0, 2, 4}},          {"", "ppEven", true, {5, 3, 1}},
        {"2-5", "ppOdd", true, {4, 2}},           {"3,1", "ppAll", false, {2, 0}},
    };
    for (const SelectionCase& c : cases) {
        PrintOptions options;
        options.pageNumbers = c.pageNumbers;
        options.printPages = c.printPages;
        options.reverse = c.reverse;
        // The failure message names the case by its two texts.
        EXPECT_EQ(selectPages(options, 6), c.pages) << c.pageNumbers << " " << c.printPages;
    }
}

TEST(PrintSelection, RefusesWhatIsNoPageList) {
    for (const char* text : {"a", "0", "3-1", "1,,2", "1,", "-2", "1-2-3", "1;2"})
        EXPECT_THROW((void)parsePageNumbers(text, 10), PageNumbersError) << text;
}

TEST(PrintSelection, CupsRangesText) {
    EXPECT_EQ(pageRangesText(parsePageNumbers("1,3-5,7-", 9)), "1,3-5,7-9");
}

} // namespace
} // namespace velkaro::report::preview
