// Layout of prepared pages, asserted on the text dump of small templates.
#include "EngineFixture.h"

#include "report/pages/TextDump.h"

#include <gtest/gtest.h>

#include <string>

namespace velkaro::report::testing {
namespace {

// Escapes the four characters that would break an XML attribute value. For example, a <b> "c"
// becomes a &lt;b&gt; &quot;c&quot;. Because '&' is escaped too, a literal "&lt;" in the text
// stays literal.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Builds a TfrxMemoView in Arial with Font.Height -13. Only text is escaped; extra goes in raw, so
// its attribute values must already be valid XML. Numbers go through std::to_string, so 20 becomes
// "20.000000".
std::string memo(std::string_view name, double left, double top, double width, double height,
                 std::string_view text, std::string_view extra = {}) {
    return "<TfrxMemoView Name=\"" + std::string(name) + "\" Left=\"" + std::to_string(left) + "\" Top=\"" +
           std::to_string(top) + "\" Width=\"" + std::to_string(width) + "\" Height=\"" +
           std::to_string(height) + "\" Font.Name=\"Arial\" Font.Height=\"-13\" " + std::string(extra) +
           " Text=\"" + escaped(text) + "\"/>";
}

// Builds a band that spans the full 718-unit page width. Content and extra are inserted as given,
// without escaping.
std::string band(std::string_view type, std::string_view name, double top, double height,
                 std::string_view content = {}, std::string_view extra = {}) {
    return "<" + std::string(type) + " Name=\"" + std::string(name) + "\" Left=\"0\" Top=\"" +
           std::to_string(top) + "\" Width=\"718\" Height=\"" + std::to_string(height) + "\" " +
           std::string(extra) + ">" + std::string(content) + "</" + std::string(type) + ">";
}

// A dataset with a single field n over the values 1..count. A count of 0 gives a dataset with no
// rows.
std::unique_ptr<TableDataset> numbers(std::string name, int count) {
    std::vector<TableDataset::Row> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant(int64_t(i))});
    return std::make_unique<TableDataset>(std::move(name), std::vector<std::string>{"n"}, std::move(rows));
}

// Any diagnostic fails the test even when the outcome is Prepared. Layout tests therefore also
// prove that preparation reported nothing.
std::vector<DumpLine> preparedLines(PreparedFixture& fixture, ReportEvents* events = nullptr) {
    const PreparationResult result = fixture.prepare(events);
    EXPECT_EQ(result.outcome, PreparationOutcome::Prepared);
    for (const auto& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();
    return parseDump(dumpText(result.report));
}

// A5-like short page: 80 mm of content (302.36 units).
constexpr std::string_view kShortPage =
    "PaperWidth=\"210\" PaperHeight=\"100\" LeftMargin=\"10\" RightMargin=\"10\" "
    "TopMargin=\"10\" BottomMargin=\"10\"";
// 10 mm at 96 / 25.4 units per mm: 10 × 3.7795 = 37.795. Content starts at this x and y on every
// page.
constexpr double kMargin = 37.795;

// The page header, the master band and the page footer are each 20 high. 30 rows fill pages 1 and
// 2 with 13 rows each and put 4 on page 3. DoublePass is set, and [TotalPages#] reads 3 in every
// footer.
TEST(EngineLayout, ListOverThreePagesWithHeaderFooterAndPageOfTotal) {
    const std::string content =
        band("TfrxPageHeader", "PageHeader1", 10, 20, memo("Head", 0, 0, 200, 20, "Listado")) +
        band("TfrxMasterData", "MasterData1", 50, 20, memo("Row", 0, 0, 200, 20, "[nums.\"n\"]"),
             "DataSetName=\"nums\"") +
        band("TfrxPageFooter", "PageFooter1", 100, 20,
             memo("Foot", 0, 0, 200, 20, "Página [Page#] de [TotalPages#]"));
    PreparedFixture fixture(reportXml(content, "EngineOptions.DoublePass=\"True\"", kShortPage));
    fixture.addDataset(numbers("nums", 30));
    const auto lines = preparedLines(fixture);

    // 302.36 units less header and footer leave 262.36: 13 rows a page.
    const auto heads = linesNamed(lines, "Head");
    const auto feet = linesNamed(lines, "Foot");
    const auto rows = linesNamed(lines, "Row");
    // One header and one footer per page, and every row printed exactly once.
    ASSERT_EQ(heads.size(), 3u);
    ASSERT_EQ(feet.size(), 3u);
    ASSERT_EQ(rows.size(), 30u);
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(heads[size_t(page - 1)].page, page);
        EXPECT_NEAR(heads[size_t(page - 1)].y, kMargin, 0.01);
        EXPECT_EQ(feet[size_t(page - 1)].text, "Página " + std::to_string(page) + " de 3");
        // The footer sits at the bottom of the 100 mm page: 100 × 96 / 25.4 ≈ 377.95, less the
        // 37.795 margin and the footer's 20 height, ≈ 320.16.
        EXPECT_NEAR(feet[size_t(page - 1)].y, 100 * 96 / 25.4 - kMargin - 20, 0.01);
    }
    // Index 12 is the last row that fits on page 1, at 37.795 + 20 + 240. Index 13 opens page 2
    // right under the header, and index 26 opens page 3.
    const struct {
        size_t row;
        int page;
        double y;
    } expected[] = {{0, 1, kMargin + 20},
                    {12, 1, kMargin + 20 + 12 * 20},
                    {13, 2, kMargin + 20},
                    {26, 3, kMargin + 20},
                    {29, 3, kMargin + 20 + 3 * 20}};
    for (const auto& row : expected) {
        EXPECT_EQ(rows[row.row].text, std::to_string(row.row + 1));
        EXPECT_EQ(rows[row.row].page, row.page) << "row " << row.row + 1;
        EXPECT_NEAR(rows[row.row].y, row.y, 0.01) << "row " << row.row + 1;
    }
}

// Without DoublePass, [TotalPages#] is 0 when the first row is evaluated, so that row reads "1/0".
TEST(EngineLayout, SinglePassLeavesTotalPagesAtZero) {
    const std::string content =
        band("TfrxMasterData", "MasterData1", 50, 20, memo("Row", 0, 0, 200, 20, "[Page#]/[TotalPages#]"),
             "DataSetName=\"nums\"");
    PreparedFixture fixture(reportXml(content, {}, kShortPage));
    fixture.addDataset(numbers("nums", 2));
    const auto rows = linesNamed(preparedLines(fixture), "Row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "1/0");
}

// A memo named Page must not shadow the [Page] variable in its own text. On the single page,
// [Page] gives 1.
TEST(EngineLayout, AMemoNamedPageStillPrintsThePageNumber) {
    const std::string content = band("TfrxMasterData", "MasterData1", 50, 20,
                                     memo("Page", 0, 0, 200, 20, "Página [Page]"), "DataSetName=\"nums\"");
    PreparedFixture fixture(reportXml(content, {}, kShortPage));
    fixture.addDataset(numbers("nums", 1));
    const auto rows = linesNamed(preparedLines(fixture), "Page");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "Página 1");
}

// Rows are already ordered by city, so the group condition changes only at Bilbao → León → Vigo.
// The group sums are 15, 7 and 6, and the total is 28.
std::unique_ptr<TableDataset> sales() {
    std::vector<TableDataset::Row> rows = {
        {Variant("Bilbao"), Variant(int64_t(10))}, {Variant("Bilbao"), Variant(int64_t(5))},
        {Variant("León"), Variant(int64_t(7))},    {Variant("Vigo"), Variant(int64_t(1))},
        {Variant("Vigo"), Variant(int64_t(2))},    {Variant("Vigo"), Variant(int64_t(3))},
    };
    return std::make_unique<TableDataset>("ventas", std::vector<std::string>{"ciudad", "importe"},
                                          std::move(rows));
}

// Each group header shows its group's sum before that group's rows print, with DoublePass set.
// Each footer repeats the sum and adds COUNT(MasterData1), for example "Bilbao: 15 en 2". The
// summary sums all six rows.
TEST(EngineLayout, GroupsSumPerGroupHeaderBeforeRowsAndGrandTotal) {
    const std::string content =
        band(
            "TfrxGroupHeader", "GroupHeader1", 10, 20,
            memo("GroupHead", 0, 0, 300, 20, "[ventas.\"ciudad\"] ([SUM(<ventas.\"importe\">,MasterData1)])"),
            "Condition=\"ventas.&quot;ciudad&quot;\"") +
        band("TfrxMasterData", "MasterData1", 40, 20, memo("Row", 0, 0, 200, 20, "[ventas.\"importe\"]"),
             "DataSetName=\"ventas\"") +
        band("TfrxGroupFooter", "GroupFooter1", 70, 20,
             memo("GroupFoot", 0, 0, 300, 20,
                  "[ventas.\"ciudad\"]: [SUM(<ventas.\"importe\">,MasterData1)] en [COUNT(MasterData1)]")) +
        band("TfrxReportSummary", "ReportSummary1", 100, 20,
             memo("Total", 0, 0, 200, 20, "Total [SUM(<ventas.\"importe\">,MasterData1)]"));
    PreparedFixture fixture(reportXml(content, "EngineOptions.DoublePass=\"True\""));
    fixture.addDataset(sales());
    const auto lines = preparedLines(fixture);

    std::vector<std::string> order;
    for (const DumpLine& line : lines)
        order.push_back(line.text);
    const std::vector<std::string> expected = {
        "Bilbao (15)", "10", "5", "Bilbao: 15 en 2", "León (7)", "7", "León: 7 en 1", "Vigo (6)",
        "1",           "2",  "3", "Vigo: 6 en 3",    "Total 28",
    };
    EXPECT_EQ(order, expected);
    // Bands follow each other down the page.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i].y, lines[i - 1].y + 20, 0.01) << lines[i].text;
}

// Order 2 (client B) has no lines in orderLines. That is the master row PrintIfDetailEmpty decides
// on.
std::unique_ptr<TableDataset> orders() {
    std::vector<TableDataset::Row> rows = {{Variant(int64_t(1)), Variant("A")},
                                           {Variant(int64_t(2)), Variant("B")},
                                           {Variant(int64_t(3)), Variant("C")}};
    return std::make_unique<TableDataset>("pedidos", std::vector<std::string>{"id", "cliente"},
                                          std::move(rows));
}

std::unique_ptr<TableDataset> orderLines() {
    std::vector<TableDataset::Row> rows = {{Variant(int64_t(1)), Variant("tornillos")},
                                           {Variant(int64_t(1)), Variant("tuercas")},
                                           {Variant(int64_t(3)), Variant("arandelas")}};
    return std::make_unique<TableDataset>("lineas", std::vector<std::string>{"pedido", "articulo"},
                                          std::move(rows));
}

// With PrintIfDetailEmpty False, order B is left out. With True, "Pedido B" prints alone after A's
// two lines, at index 3 of the expected list.
TEST(EngineLayout, MasterDetailWithAndWithoutPrintIfDetailEmpty) {
    for (const bool printIfEmpty : {false, true}) {
        const std::string content =
            band("TfrxMasterData", "MasterData1", 10, 20,
                 memo("Master", 0, 0, 200, 20, "Pedido [pedidos.\"cliente\"]"),
                 std::string("DataSetName=\"pedidos\" PrintIfDetailEmpty=\"") +
                     (printIfEmpty ? "True" : "False") + "\"") +
            band("TfrxDetailData", "DetailData1", 40, 20,
                 memo("Detail", 20, 0, 200, 20, "[lineas.\"articulo\"]"), "DataSetName=\"lineas\"");
        PreparedFixture fixture(reportXml(content));
        TableDataset& master = fixture.addDataset(orders());
        TableDataset& detail = fixture.addDataset(orderLines());
        // The filter reads pedidos' current row each time lineas is walked, so only the lines of
        // the order being printed are accepted.
        detail.filter = [&master](const TableDataset::Row& row) { return row[0] == master.currentRow()[0]; };
        std::vector<std::string> order;
        for (const DumpLine& line : preparedLines(fixture))
            order.push_back(line.text);
        std::vector<std::string> expected = {"Pedido A", "tornillos", "tuercas", "Pedido C", "arandelas"};
        if (printIfEmpty)
            expected.insert(expected.begin() + 3, "Pedido B");
        EXPECT_EQ(order, expected) << "PrintIfDetailEmpty " << printIfEmpty;
    }
}

// Long enough to wrap onto several lines in a 120-unit-wide memo.
constexpr std::string_view kLongText =
    "Una línea larga que no cabe en el ancho del texto y tiene que romperse en varias líneas seguidas";

// Grows stretches past its 20-unit design height. Below, which has no ShiftMode, moves down by the
// growth. BelowAside with smWhenOverlapped stays put because it lies beside Grows, not under it.
// Fixed with smDontShift stays at 40 even though the grown text reaches it.
TEST(EngineLayout, StretchedTextPushesObjectsBelowItByShiftMode) {
    const std::string content =
        band("TfrxMasterData", "MasterData1", 10, 60,
             memo("Grows", 0, 0, 120, 20, kLongText, "StretchMode=\"smActualHeight\"") +
                 memo("Below", 0, 30, 120, 20, "debajo") +
                 memo("BelowAside", 300, 30, 120, 20, "al lado", "ShiftMode=\"smWhenOverlapped\"") +
                 memo("Fixed", 0, 40, 120, 20, "quieto", "ShiftMode=\"smDontShift\""),
             "RowCount=\"2\" Stretched=\"True\"");
    PreparedFixture fixture(reportXml(content));
    const auto lines = preparedLines(fixture);
    const auto grows = linesNamed(lines, "Grows");
    const auto below = linesNamed(lines, "Below");
    const auto aside = linesNamed(lines, "BelowAside");
    const auto fixed = linesNamed(lines, "Fixed");
    ASSERT_EQ(grows.size(), 2u);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_GT(grows[0].height, 40) << "the text wraps to several lines";
    // Wrapped lines appear in the dump as the two characters backslash and n.
    EXPECT_NE(grows[0].text.find("\\n"), std::string::npos);
    // growth is how much taller Grows became than its design height. Every shifting object below
    // it moves down by exactly this amount.
    const double growth = grows[0].height - 20;
    // Sums of dump values rounded to two decimals.
    EXPECT_NEAR(below[0].y, grows[0].y + 30 + growth, 0.02);
    EXPECT_NEAR(aside[0].y, grows[0].y + 30, 0.01) << "not below the grown text";
    // Fixed keeps its designed 40 offset from the band top despite the overlap.
    EXPECT_NEAR(fixed[0].y, grows[0].y + 40, 0.01);
    // The stretched band is as tall as its lowest object: the second row starts there.
    EXPECT_NEAR(grows[1].y, below[0].y + 20, 0.02);
}

// Aligned objects are placed once the stretched band's height is known. baBottom moves AtBottom to
// the band's bottom and keeps its height of 20. baClient overrides Whole's Left 500 and Width 100
// with the band's full box.
TEST(EngineLayout, BottomAndClientAlignedObjectsFollowTheStretchedBand) {
    const std::string content =
        band("TfrxMasterData", "MasterData1", 10, 60,
             memo("Grows", 0, 0, 120, 20, kLongText, "StretchMode=\"smActualHeight\"") +
                 memo("AtBottom", 300, 40, 100, 20, "pie", "Align=\"baBottom\"") +
                 memo("Whole", 500, 0, 100, 60, "fondo", "Align=\"baClient\"") +
                 memo("Plain", 300, 0, 100, 20, "arriba"),
             "RowCount=\"2\" Stretched=\"True\"");
    PreparedFixture fixture(reportXml(content));
    const auto lines = preparedLines(fixture);
    const auto grows = linesNamed(lines, "Grows");
    const auto atBottom = linesNamed(lines, "AtBottom");
    const auto whole = linesNamed(lines, "Whole");
    const auto plain = linesNamed(lines, "Plain");
    ASSERT_EQ(grows.size(), 2u);
    ASSERT_EQ(atBottom.size(), 2u);
    ASSERT_EQ(whole.size(), 2u);
    // The distance between the two rows' Grows memos is the height the first band took.
    const double bandHeight = grows[1].y - grows[0].y;
    ASSERT_GT(bandHeight, 60) << "the text grows past the design height";
    EXPECT_NEAR(bandHeight, grows[0].height, 0.02) << "aligned objects do not make the band taller";
    // AtBottom ends at the band's bottom: band top + band height − its own 20.
    EXPECT_NEAR(atBottom[0].y, grows[0].y + bandHeight - 20, 0.02);
    EXPECT_NEAR(atBottom[0].height, 20, 0.01);
    EXPECT_NEAR(whole[0].y, grows[0].y, 0.01);
    // Whole fills the band, so it starts at the left margin and takes the band's 718 width and
    // stretched height.
    EXPECT_NEAR(whole[0].x, kMargin, 0.01);
    EXPECT_NEAR(whole[0].width, 718, 0.01);
    EXPECT_NEAR(whole[0].height, bandHeight, 0.02);
    EXPECT_NEAR(plain[0].y, grows[0].y, 0.01) << "not aligned: stays where it was drawn";
}

// Objects with Printable False are still laid out and evaluated. The dump only marks them noprint,
// and every object must appear once per row.
TEST(EngineLayout, NotPrintableObjectsAreMarkedAndKeepTheirPlace) {
    const std::string content =
        band("TfrxMasterData", "MasterData1", 10, 20,
             memo("Shown", 0, 0, 100, 20, "[Line#]") +
                 memo("PreviewOnly", 100, 0, 100, 20, "[Line#]", "Printable=\"False\"") +
                 "<TfrxLineView Name=\"Rule\" Left=\"0\" Top=\"19\" Width=\"200\" Height=\"0\" "
                 "Printable=\"False\"/>" +
                 "<TfrxShapeView Name=\"Box\" Left=\"300\" Top=\"0\" Width=\"20\" Height=\"20\" "
                 "Printable=\"True\"/>",
             "RowCount=\"2\"");
    PreparedFixture fixture(reportXml(content));
    const auto lines = preparedLines(fixture);
    const struct {
        std::string_view name;
        bool printable;
    } cases[] = {{"Shown", true}, {"PreviewOnly", false}, {"Rule", false}, {"Box", true}};
    for (const auto& expected : cases) {
        const auto items = linesNamed(lines, expected.name);
        // RowCount 2 gives each object one item per row.
        ASSERT_EQ(items.size(), 2u) << expected.name;
        for (const DumpLine& item : items)
            EXPECT_EQ(item.printable, expected.printable) << expected.name;
    }
    const auto previewOnly = linesNamed(lines, "PreviewOnly");
    EXPECT_EQ(previewOnly[1].text, "2") << "evaluated like any other text";
    // A non-printable memo still takes its place: the second row's copy is 20 below the first.
    EXPECT_NEAR(previewOnly[1].y - previewOnly[0].y, 20, 0.01);
}

// Each case builds two report pages: the first has 30 rows over 3 pages, the second 20 rows over
// 2. With ResetPageNumbers True, [Page#] and [TotalPages#] restart on the second report page.
// [Page] counts 1..5 in both cases.
TEST(EngineLayout, ResetPageNumbersRestartsPageNumberAndItsTotalOnTheSecondReportPage) {
    const auto pageContent = [](std::string_view suffix, std::string_view dataset) {
        return band("TfrxMasterData", "MasterData" + std::string(suffix), 10, 20,
                    memo("Row" + std::string(suffix), 0, 0, 200, 20, "x"),
                    "DataSetName=\"" + std::string(dataset) + "\"") +
               band("TfrxPageFooter", "PageFooter" + std::string(suffix), 100, 20,
                    memo("Foot" + std::string(suffix), 0, 0, 300, 20, "[Page#]/[TotalPages#] [Page]"));
    };
    const struct {
        bool reset;
        std::vector<std::string> feet;
    } cases[] = {{true, {"1/3 1", "2/3 2", "3/3 3", "1/2 4", "2/2 5"}},
                 {false, {"1/5 1", "2/5 2", "3/5 3", "4/5 4", "5/5 5"}}};
    for (const auto& expected : cases) {
        // The second report page follows the first inside the same template.
        const std::string content =
            pageContent("1", "first") + "\n</TfrxReportPage>\n<TfrxReportPage Name=\"Page2\" " +
            std::string(kShortPage) + " ResetPageNumbers=\"" + (expected.reset ? "True" : "False") + "\">\n" +
            pageContent("2", "second");
        PreparedFixture fixture(reportXml(content, "EngineOptions.DoublePass=\"True\"", kShortPage));
        fixture.addDataset(numbers("first", 30));
        fixture.addDataset(numbers("second", 20));
        const auto lines = preparedLines(fixture);
        // 262.36 units for rows: 14 a page (3 pages, then 2).
        std::vector<std::string> feet;
        // Foot1 lines come first, then Foot2, in page order, so the list follows the printed
        // order.
        for (const char* name : {"Foot1", "Foot2"})
            for (const DumpLine& line : linesNamed(lines, name))
                feet.push_back(line.text);
        EXPECT_EQ(feet, expected.feet) << "ResetPageNumbers " << expected.reset;
    }
}

// The 200-unit title leaves 302.36 − 200 = 102.36 units on page 1 for the tall memo. AllowSplit
// lets the band break there instead of moving whole to page 2.
TEST(EngineLayout, AllowSplitBreaksATallBandBetweenTextLines) {
    std::string longText;
    for (int i = 1; i <= 30; ++i)
        longText += "línea " + std::to_string(i) + "\r\n";
    const std::string content =
        band("TfrxReportTitle", "ReportTitle1", 10, 200, memo("Title", 0, 0, 200, 200, "título")) +
        band("TfrxMasterData", "MasterData1", 220, 20,
             memo("Tall", 0, 0, 300, 20, longText, "StretchMode=\"smActualHeight\""),
             "RowCount=\"1\" Stretched=\"True\" AllowSplit=\"True\"");
    PreparedFixture fixture(reportXml(content, {}, kShortPage));
    const auto parts = linesNamed(preparedLines(fixture), "Tall");
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts[0].page, 1);
    // The first part starts right under the title. The second part continues at the top of page
    // 2's content.
    EXPECT_NEAR(parts[0].y, kMargin + 200, 0.01);
    EXPECT_EQ(parts[1].page, 2);
    EXPECT_NEAR(parts[1].y, kMargin, 0.01);
    EXPECT_EQ(parts[0].text.rfind("línea 1\\n", 0), 0u);
    // Every line printed once, in order, across the parts.
    std::string joined;
    for (const DumpLine& part : parts)
        joined += (joined.empty() ? "" : "\\n") + part.text;
    std::string expected;
    for (int i = 1; i <= 30; ++i)
        expected += (i > 1 ? "\\n" : "") + std::string("línea ") + std::to_string(i);
    EXPECT_EQ(joined, expected);
}

// Child1 prints after each master row and takes its own 15 height. The rows are at 0 and 35 and
// the notes at 20 and 55, relative to the margin. [Line#] in the child follows its master's row.
TEST(EngineLayout, ChildBandFollowsEachRow) {
    const std::string content =
        band("TfrxMasterData", "MasterData1", 10, 20, memo("Row", 0, 0, 200, 20, "fila [Line#]"),
             "RowCount=\"2\" Child=\"Child1\"") +
        band("TfrxChild", "Child1", 40, 15, memo("Note", 0, 0, 200, 15, "nota [Line#]"));
    PreparedFixture fixture(reportXml(content));
    std::vector<std::pair<std::string, double>> order;
    for (const DumpLine& line : preparedLines(fixture))
        order.emplace_back(line.text, line.y);
    const std::vector<std::pair<std::string, double>> expected = {
        {"fila 1", kMargin}, {"nota 1", kMargin + 20}, {"fila 2", kMargin + 35}, {"nota 2", kMargin + 55}};
    ASSERT_EQ(order.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(order[i].first, expected[i].first);
        EXPECT_NEAR(order[i].second, expected[i].second, 0.01);
    }
}

// ColumnWidth 95 mm puts the second column at 37.795 + 95 × 96 / 25.4 ≈ 396.85. Rows 100 high fit
// 3 to a 302.36-unit column, so rows 1-3 go left, 4-6 go right, and row 7 opens page 2.
TEST(EngineLayout, TwoColumnsFillLeftThenRightThenNextPage) {
    const std::string content = band("TfrxMasterData", "MasterData1", 10, 100,
                                     memo("Row", 0, 0, 200, 100, "[nums.\"n\"]"), "DataSetName=\"nums\"");
    PreparedFixture fixture(
        reportXml(content, {}, std::string(kShortPage) + " Columns=\"2\" ColumnWidth=\"95\""));
    fixture.addDataset(numbers("nums", 7));
    const auto rows = linesNamed(preparedLines(fixture), "Row");
    ASSERT_EQ(rows.size(), 7u);
    const double secondColumn = kMargin + 95 * 96 / 25.4;
    // 302.36 units a column: 3 rows each.
    const struct {
        int page;
        double x, y;
    } expected[] = {
        {1, kMargin, kMargin},      {1, kMargin, kMargin + 100},      {1, kMargin, kMargin + 200},
        {1, secondColumn, kMargin}, {1, secondColumn, kMargin + 100}, {1, secondColumn, kMargin + 200},
        {2, kMargin, kMargin}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].page, expected[i].page) << "row " << i + 1;
        EXPECT_NEAR(rows[i].x, expected[i].x, 0.01) << "row " << i + 1;
        EXPECT_NEAR(rows[i].y, expected[i].y, 0.01) << "row " << i + 1;
    }
}

// EndlessHeight keeps all 10 rows of 100 units on one page. Row 10 lands at 37.795 + 900 and the
// footer right after the rows at + 1000. The paper grows to margin + 1000 + 20 + margin.
TEST(EngineLayout, EndlessPageGrowsInsteadOfBreaking) {
    const std::string content =
        band("TfrxMasterData", "MasterData1", 10, 100, memo("Row", 0, 0, 200, 100, "[nums.\"n\"]"),
             "DataSetName=\"nums\"") +
        band("TfrxPageFooter", "PageFooter1", 200, 20, memo("Foot", 0, 0, 200, 20, "fin"));
    PreparedFixture fixture(reportXml(content, {}, std::string(kShortPage) + " EndlessHeight=\"True\""));
    fixture.addDataset(numbers("nums", 10));
    const PreparationResult result = fixture.prepare();
    ASSERT_EQ(result.report.pages.size(), 1u);
    const auto lines = parseDump(dumpText(result.report));
    const auto rows = linesNamed(lines, "Row");
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_NEAR(rows[9].y, kMargin + 900, 0.01);
    const auto foot = linesNamed(lines, "Foot");
    ASSERT_EQ(foot.size(), 1u);
    EXPECT_NEAR(foot[0].y, kMargin + 1000, 0.01);
    EXPECT_NEAR(result.report.pages[0].paperHeight, kMargin + 1020 + kMargin, 0.01);
}

// RowCount repeats the band with no dataset, and [Line#] counts 1, 2, 3.
TEST(EngineLayout, RowCountPrintsRowsWithoutDataset) {
    const std::string content = band("TfrxMasterData", "MasterData1", 10, 20,
                                     memo("Row", 0, 0, 200, 20, "[Line#]"), "RowCount=\"3\"");
    PreparedFixture fixture(reportXml(content));
    std::vector<std::string> texts;
    for (const DumpLine& line : linesNamed(preparedLines(fixture), "Row"))
        texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3"}));
}

// The invisible master band takes no height, so the summary lands right under the 30-high title at
// 37.795 + 30.
TEST(EngineLayout, HiddenBandTakesNoSpace) {
    const std::string content =
        band("TfrxReportTitle", "ReportTitle1", 10, 30, memo("Title", 0, 0, 200, 30, "título")) +
        band("TfrxMasterData", "MasterData1", 50, 20, memo("Hidden", 0, 0, 200, 20, "oculto"),
             "RowCount=\"2\" Visible=\"False\"") +
        band("TfrxReportSummary", "ReportSummary1", 80, 20, memo("Summary", 0, 0, 200, 20, "resumen"));
    PreparedFixture fixture(reportXml(content));
    const auto lines = preparedLines(fixture);
    EXPECT_TRUE(linesNamed(lines, "Hidden").empty());
    const auto summary = linesNamed(lines, "Summary");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_NEAR(summary[0].y, kMargin + 30, 0.01);
}

} // namespace
} // namespace velkaro::report::testing

namespace velkaro::report::testing {
namespace {

// Code128 encodes the expression n × 1000 for each row, giving 1000 and 2000. The EAN-13 given
// letters is refused: it is dumped as a frame and reported in a diagnostic naming Ean, while the
// outcome stays Prepared.
TEST(EngineLayout, BarcodeBarsInsideItsBoxWithItsTextAndRefusedDataAsFrame) {
    const std::string content =
        band("TfrxMasterData", "MasterData1", 10, 80,
             "<TfrxBarCodeView Name=\"Code\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"60\" "
             "BarType=\"bcCode128\" "
             "Expression=\"&lt;nums.&quot;n&quot;&gt; * 1000\" Font.Name=\"Arial\" Font.Height=\"-11\"/>"
             "<TfrxBarCodeView Name=\"Ean\" Left=\"300\" Top=\"5\" Width=\"200\" Height=\"60\" "
             "BarType=\"bcCodeEAN13\" "
             "Text=\"letras\" Font.Name=\"Arial\" Font.Height=\"-11\"/>",
             "DataSetName=\"nums\"");
    PreparedFixture fixture(reportXml(content));
    fixture.addDataset(numbers("nums", 2));
    const PreparationResult result = fixture.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    const auto lines = parseDump(dumpText(result.report));
    const auto codes = linesNamed(lines, "Code");
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].kind, "barcode");
    EXPECT_EQ(codes[0].text, "1000");
    EXPECT_EQ(codes[1].text, "2000");
    // The page's first item must be a BarcodeItem, and every one of its bars must lie inside its
    // box within 0.01.
    const auto* item = std::get_if<BarcodeItem>(&result.report.pages[0].items.front());
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->content().bars.empty());
    for (const Box& bar : item->content().bars) {
        EXPECT_GE(bar.left, item->box.left - 0.01);
        EXPECT_LE(bar.right(), item->box.right() + 0.01);
        EXPECT_GE(bar.top, item->box.top - 0.01);
        EXPECT_LE(bar.bottom(), item->box.bottom() + 0.01);
    }
    const auto refused = linesNamed(lines, "Ean");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].kind, "frame");
    ASSERT_FALSE(result.diagnostics.empty());
    EXPECT_EQ(result.diagnostics.entries().front().objectName, "Ean");
}

} // namespace
} // namespace velkaro::report::testing

namespace velkaro::report::testing {
namespace {

// Bound has both DataSetName and DataField, so it prints the field and ignores its text
// "ignorado". Loose has DataField but no DataSetName, so its text stands and its expression is
// evaluated.
TEST(EngineLayout, DataFieldPrintsTheFieldAndWithoutDatasetTheTextStands) {
    const std::string content =
        band("TfrxMasterData", "MasterData1", 10, 20,
             memo("Bound", 0, 0, 100, 20, "ignorado", "DataSetName=\"nums\" DataField=\"n\"") +
                 memo("Loose", 100, 0, 100, 20, "texto [nums.\"n\"]", "DataField=\"n\""),
             "DataSetName=\"nums\"");
    PreparedFixture fixture(reportXml(content));
    fixture.addDataset(numbers("nums", 2));
    const auto lines = preparedLines(fixture);
    const auto bound = linesNamed(lines, "Bound");
    const auto loose = linesNamed(lines, "Loose");
    ASSERT_EQ(bound.size(), 2u);
    ASSERT_EQ(loose.size(), 2u);
    EXPECT_EQ(bound[1].text, "2");
    // Loose's text expression follows the dataset's current row, so the second row reads "texto
    // 2".
    EXPECT_EQ(loose[1].text, "texto 2");
}

} // namespace
} // namespace velkaro::report::testing
