// Progress and cancelling through the progress sink.
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// CountingSink records every pageStarted call as a pair of page number and final-pass flag. It
// asks for cancelling once the number of recorded pages reaches cancelAfterPages_, and zero or
// less means it never asks. The first test runs a double-pass report and expects both passes to
// report pages 1 to 9 in order. The second cancels after four pages and expects the pages made so
// far to be kept, with no diagnostics.
class CountingSink final : public ProgressSink {
public:
    explicit CountingSink(int cancelAfterPages) : cancelAfterPages_(cancelAfterPages) {}
    void pageStarted(int pageNumber, bool finalPass) override { pages.emplace_back(pageNumber, finalPass); }
    bool cancelRequested() override {
        return cancelAfterPages_ > 0 && int(pages.size()) >= cancelAfterPages_;
    }
    std::vector<std::pair<int, bool>> pages;

private:
    int cancelAfterPages_;
};

constexpr std::string_view kRows =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="10" Width="718" Height="100" RowCount="25">
         <TfrxMemoView Name="Row" Left="0" Top="0" Width="200" Height="100" Text="[Line#]"/>
       </TfrxMasterData>)";
constexpr std::string_view kShortPage = "PaperWidth=\"210\" PaperHeight=\"100\" LeftMargin=\"10\" "
                                        "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\"";

TEST(EngineProgress, EveryPageOfBothPassesIsReported) {
    PreparedFixture fixture(reportXml(kRows, "EngineOptions.DoublePass=\"True\"", kShortPage));
    CountingSink sink(0);
    const PreparationResult result = fixture.prepare(nullptr, &sink);
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    // 80 mm of printable height is about 302 px, so three 100 px rows fit a page, and 25 rows take
    // ceil(25 / 3) = 9 pages.
    ASSERT_EQ(result.report.pages.size(), 9u); // 3 rows of 100 a page
    ASSERT_EQ(sink.pages.size(), 18u);
    EXPECT_EQ(sink.pages[0], std::make_pair(1, false));
    EXPECT_EQ(sink.pages[8], std::make_pair(9, false));
    EXPECT_EQ(sink.pages[9], std::make_pair(1, true));
    EXPECT_EQ(sink.pages[17], std::make_pair(9, true));
}

TEST(EngineProgress, CancellingKeepsThePagesMadeSoFar) {
    PreparedFixture fixture(reportXml(kRows, {}, kShortPage));
    CountingSink sink(4);
    const PreparationResult result = fixture.prepare(nullptr, &sink);
    EXPECT_EQ(result.outcome, PreparationOutcome::Cancelled);
    // The sink asks to cancel once four pages have been reported, and the result holds exactly
    // those four pages.
    EXPECT_EQ(result.report.pages.size(), 4u);
    EXPECT_TRUE(result.diagnostics.empty());
}

} // namespace
} // namespace velkaro::report::testing
