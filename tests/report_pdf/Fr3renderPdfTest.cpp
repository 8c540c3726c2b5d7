// fr3render --pdf on the benchmark workload: the program's whole path from a data document to the
// PDF, checked against the text dump of the same preparation and the data's own total.
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace velkaro::report::pdf {
namespace {

using testing::run;
using testing::temporaryPath;
using testing::wordsOf;

// One line of the renderer's text dump: the page number, the object's box (x, y, width, height) in
// the dump's units, the printed text and the object's name.
struct DumpLine {
    int page;
    double x, y, width, height;
    std::string text, name;
};

// Keeps only lines shaped like `page text x y w h "text" name` and silently skips any other line
// of the dump. The quoted group is greedy, so a text that itself holds `" ` still runs to the last
// quote before the name, and the name is one run of non-space characters.
std::vector<DumpLine> parseDump(const std::string& dump) {
    static const std::regex line(
        R"re((\d+) text ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) "(.*)" (\S+))re");
    std::vector<DumpLine> lines;
    std::istringstream in(dump);
    std::string text;
    std::smatch match;
    while (std::getline(in, text))
        if (std::regex_match(text, match, line))
            lines.push_back({std::stoi(match[1]), std::stod(match[2]), std::stod(match[3]),
                             std::stod(match[4]), std::stod(match[5]), match[6], match[7]});
    return lines;
}

// Generates 1000 data rows and renders them with the benchmark template to a PDF, writing the dump
// in the same run. It then checks the page count, the paper size, the grand total on the last
// page, and where every name and amount sits on page 7.
TEST(Fr3renderPdf, WorkloadMatchesItsDumpAndItsTotal) {
    const std::string data = temporaryPath("workload-1000.json");
    // The generator must exit 0. Its standard output is thrown away, so only the JSON file it
    // writes is used.
    ASSERT_EQ(std::system(("python3 '" + std::string(VELKARO_BENCH_WORKLOAD_DIR) + "/gen_data.py' 1000 '" +
                           data + "' > /dev/null")
                              .c_str()),
              0);
    const std::string pdf = temporaryPath("workload-1000.pdf");
    const std::string tool = std::string(VELKARO_BINARY_DIR) + "/fr3render '" +
                             std::string(VELKARO_BENCH_WORKLOAD_DIR) + "/listado.fr3' --data '" + data + "'";
    // "--dump -" sends the dump to the captured output, so one render yields both the PDF and the
    // boxes it is compared with.
    const std::string dump = run(tool + " --pdf '" + pdf + "' --dump -");
    const std::vector<DumpLine> lines = parseDump(dump);
    // More than 5000 matching lines shows the dump was parsed at all; a change of dump format
    // would leave the list nearly empty.
    ASSERT_GT(lines.size(), 5000u);

    const std::string info = run("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           20"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // The expected total is the formatted sum_saldo_fmt field of a meta file beside the data, so
    // the test compares against the data's own figure instead of adding the rows up.
    const std::string meta = run("cat '" + temporaryPath("workload-1000.meta.json") + "'");
    std::smatch total;
    ASSERT_TRUE(std::regex_search(meta, total, std::regex(R"re("sum_saldo_fmt": "([^"]+)")re"))) << meta;
    const std::string lastPage = run("pdftotext -layout -f 20 -l 20 '" + pdf + "' -");
    // Dots in the formatted total are escaped so the regex takes them literally. A total such as
    // 1.234,56 becomes the pattern `Total saldo +1\.234,56`, which allows the layout output's run
    // of spaces before the figure.
    EXPECT_TRUE(std::regex_search(
        lastPage,
        std::regex("Total saldo +" + std::regex_replace(total[1].str(), std::regex(R"(\.)"), R"(\.)"))))
        << lastPage;

    // Page 7: every word of the names and amounts where the dump's boxes say (the cells have
    // GapX 4: names start 4 units inside their box, amounts end 4 units before its right edge).
    const auto words = wordsOf(pdf, 7);
    int names = 0, amounts = 0;
    for (const DumpLine& line : lines) {
        if (line.page != 7 || (line.name != "Dat_nombre" && line.name != "Dat_saldo"))
            continue;
        // Dump coordinates are in 1/96 inch and the PDF's words in points, so both are scaled by
        // 0.75. A box at y 400 with height 20 spans 300 to 315 pt, and half a point of slack is
        // allowed on every edge.
        const double top = line.y * 0.75, bottom = (line.y + line.height) * 0.75;
        std::vector<testing::Word> inside;
        for (const testing::Word& word : words)
            if (word.yMin >= top - 0.5 && word.yMax <= bottom + 0.5 && word.xMin >= line.x * 0.75 - 0.5 &&
                word.xMax <= (line.x + line.width) * 0.75 + 0.5)
                inside.push_back(word);
        // Every name and amount cell must hold at least one word; otherwise front() and back()
        // below would be called on an empty vector.
        ASSERT_FALSE(inside.empty()) << line.text;
        std::string joined;
        for (const testing::Word& word : inside)
            joined += (joined.empty() ? "" : " ") + word.text;
        EXPECT_EQ(joined, line.text);
        if (line.name == "Dat_nombre") {
            // Names are left-aligned. For example, a cell at x 100 must start its first word at
            // (100 + 4) × 0.75 = 78 pt.
            EXPECT_NEAR(inside.front().xMin, (line.x + 4) * 0.75, 0.5) << line.text;
            ++names;
        } else {
            // Amounts are right-aligned. For example, a cell at x 500 of width 120 must end its
            // last word at (620 − 4) × 0.75 = 462 pt.
            EXPECT_NEAR(inside.back().xMax, (line.x + line.width - 4) * 0.75, 0.5) << line.text;
            ++amounts;
        }
    }
    // Page 7 is expected to carry 52 detail rows, each with exactly one name cell and one amount
    // cell.
    EXPECT_EQ(names, 52);
    EXPECT_EQ(amounts, 52);
    // qpdf --check prints this message only when it finds no structural errors; stderr is merged
    // so the message is found wherever it goes.
    EXPECT_NE(run("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
}

// A prepared report as the preview saves it: two pages, a text on each, an unticked check box
// that shows a cross.
constexpr const char* kPreparedReport = R"xml(<?xml version="1.0"?>
<preparedreport version="1" name="Guardado" title="Guardado" author="" subject="">
 <appearances>
  <appearance sides="0" color="0" style="fsSolid" width="1" left-color="0" left-style="fsSolid" left-width="1" top-color="0" top-style="fsSolid" top-width="1" right-color="0" right-style="fsSolid" right-width="1" bottom-color="0" bottom-style="fsSolid" bottom-width="1" shadow="false" shadow-width="4" shadow-color="0" fill="brush" back="536870911" fore="0" brush="bsSolid" gradient-start="16777215" gradient-end="0" gradient="gsHorizontal" />
 </appearances>
 <formats>
  <format font="Arial" height="-13" color="0" style="0" charset="1" em="13" bits="0" halign="0" valign="0" wrap="true" gapx="2" gapy="1" spacing="2" paragraph="0" charspacing="0" rotation="0" underlines="false" rtl="false" />
 </formats>
 <names><name>Memo1</name></names>
 <pictures />
 <page width="793.7" height="1122.5" paper="9" landscape="false" left="37.8" top="37.8" right="37.8" bottom="37.8">
  <text x="100" y="100" w="300" h="20" color="0" appearance="0" format="0" name="0" clipped="true">Cañón de Añisclo</text>
  <checkbox x="100" y="300" w="40" h="40" checked="false" kind="1" unchecked-kind="0" color="0" />
 </page>
 <page width="793.7" height="1122.5" paper="9" landscape="false" left="37.8" top="37.8" right="37.8" bottom="37.8">
  <text x="100" y="200" w="300" h="20" color="0" appearance="0" format="0" name="0" clipped="true">Segunda página</text>
 </page>
</preparedreport>
)xml";

// Writes the prepared report to disk, renders it with --fp3, and checks the dump, the page count,
// the second page's text position and the unticked box's cross. It then checks two failing
// invocations and their exit codes.
TEST(Fr3renderPdf, PreparedReportFileGoesToPdfAndDump) {
    const std::string saved = temporaryPath("guardado.fp3");
    // Binary mode writes the UTF-8 text to the file byte for byte.
    std::ofstream(saved, std::ios::binary) << kPreparedReport;
    const std::string pdf = temporaryPath("guardado.pdf");
    const std::string tool = std::string(VELKARO_BINARY_DIR) + "/fr3render";
    const std::string dump = run(tool + " --fp3 '" + saved + "' --pdf '" + pdf + "' --dump -");
    // The dump quotes each text, so finding the quoted accented string shows the UTF-8 survived
    // reading and dumping.
    EXPECT_NE(dump.find("\"Cañón de Añisclo\""), std::string::npos) << dump;
    EXPECT_NE(run("pdfinfo '" + pdf + "'").find("Pages:           2"), std::string::npos);
    const auto words = wordsOf(pdf, 2);
    // "Segunda página" gives exactly two words on page 2.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Segunda");
    // The text's box starts at (100, 200) with a gap of 2.
    EXPECT_NEAR(words[0].xMin, 102 * 0.75, 0.5);
    // The text lies vertically inside its 20-unit box, which is 150 to 165 pt.
    EXPECT_GT(words[0].yMin, 200 * 0.75);
    EXPECT_LT(words[0].yMax, 220 * 0.75);
    // The box at (100, 300), 40 units square, has its centre at (120, 320), which is (90, 240) pt.
    // A 1x1 render at 72 dpi ends with that pixel's three bytes, and three zero bytes mean black.
    EXPECT_EQ(run("pdftoppm -r 72 -f 1 -l 1 -x 90 -y 240 -W 1 -H 1 '" + pdf + "' | tail -c 3"),
              std::string(3, '\0'))
        << "the cross's centre";

    // Not such a file: a message and exit 1; a template's options with it: the usage, exit 2.
    std::ofstream(temporaryPath("roto.fp3"), std::ios::binary) << "<preparedreport version=\"1\"><page";
    const std::string failing = tool + " --fp3 '" + temporaryPath("roto.fp3") + "' --pdf '" + pdf + "' 2>&1";
    // WEXITSTATUS extracts the command's own exit code from the wait status that system returns.
    EXPECT_EQ(WEXITSTATUS(std::system((failing + " > /dev/null").c_str())), 1);
    // The error message must name the failing file, followed by a colon.
    EXPECT_NE(run(failing).find("roto.fp3: "), std::string::npos);
    // --data belongs to template rendering, so combining it with --fp3 must be a usage error.
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " --fp3 '" + saved + "' --data x.json 2> /dev/null").c_str())),
              2);
}

// A title band holds two unticked boxes, one with usCross and one without UncheckStyle. Only the
// first should draw anything at its centre.
TEST(Fr3renderPdf, UntickedCheckBoxesShowTheirUncheckStyle) {
    const std::string templatePath = temporaryPath("casillas.fr3");
    std::ofstream(templatePath, std::ios::binary) << R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
  <TfrxReportTitle Name="Titulo" Left="0" Top="0" Width="718" Height="60">
    <TfrxCheckBoxView Name="Cruz" Left="0" Top="0" Width="40" Height="40" Checked="False" UncheckStyle="usCross"/>
    <TfrxCheckBoxView Name="Vacia" Left="100" Top="0" Width="40" Height="40" Checked="False"/>
  </TfrxReportTitle>
</TfrxReportPage>
</TfrxReport>
)";
    const std::string pdf = temporaryPath("casillas.pdf");
    // The command's output is not needed; only the PDF it writes is checked.
    run(std::string(VELKARO_BINARY_DIR) + "/fr3render '" + templatePath + "' --pdf '" + pdf + "'");
    // The boxes' centres, 10 mm margins: (57.8, 57.8) and (157.8, 57.8) in 1/96 inch.
    const auto pixel = [&](int x, int y) {
        return run("pdftoppm -r 72 -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W 1 -H 1 '" +
                   pdf + "' | tail -c 3");
    };
    // 57.8 × 0.75 = 43.35, truncated to 43; likewise 157.8 × 0.75 = 118.35 gives 118.
    EXPECT_EQ(pixel(43, 43), std::string(3, '\0')) << "usCross: a cross";
    // Three 0xFF bytes are white: the box without an uncheck style leaves its centre blank.
    EXPECT_EQ(pixel(118, 43), std::string(3, '\xFF')) << "usEmpty: nothing";
}

} // namespace
} // namespace velkaro::report::pdf
