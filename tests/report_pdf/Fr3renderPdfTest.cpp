// fr3render --pdf on the benchmark workload: the program's whole path from a data document to the
// PDF, checked against the text dump of the same preparation and the data's own total.
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace velkaro::report::pdf {
namespace {

using testing::run;
using testing::temporaryPath;
using testing::wordsOf;

struct DumpLine {
    int page;
    double x, y, width, height;
    std::string text, name;
};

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

TEST(Fr3renderPdf, WorkloadMatchesItsDumpAndItsTotal) {
    const std::string data = temporaryPath("workload-1000.json");
    ASSERT_EQ(std::system(("python3 '" + std::string(VELKARO_BENCH_WORKLOAD_DIR) + "/gen_data.py' 1000 '" +
                           data + "' > /dev/null")
                              .c_str()),
              0);
    const std::string pdf = temporaryPath("workload-1000.pdf");
    const std::string tool = std::string(VELKARO_BINARY_DIR) + "/fr3render '" +
                             std::string(VELKARO_BENCH_WORKLOAD_DIR) + "/listado.fr3' --data '" + data + "'";
    const std::string dump = run(tool + " --pdf '" + pdf + "' --dump -");
    const std::vector<DumpLine> lines = parseDump(dump);
    ASSERT_GT(lines.size(), 5000u);

    const std::string info = run("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           20"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    const std::string meta = run("cat '" + temporaryPath("workload-1000.meta.json") + "'");
    std::smatch total;
    ASSERT_TRUE(std::regex_search(meta, total, std::regex(R"re("sum_saldo_fmt": "([^"]+)")re"))) << meta;
    const std::string lastPage = run("pdftotext -layout -f 20 -l 20 '" + pdf + "' -");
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
        const double top = line.y * 0.75, bottom = (line.y + line.height) * 0.75;
        std::vector<testing::Word> inside;
        for (const testing::Word& word : words)
            if (word.yMin >= top - 0.5 && word.yMax <= bottom + 0.5 && word.xMin >= line.x * 0.75 - 0.5 &&
                word.xMax <= (line.x + line.width) * 0.75 + 0.5)
                inside.push_back(word);
        ASSERT_FALSE(inside.empty()) << line.text;
        std::string joined;
        for (const testing::Word& word : inside)
            joined += (joined.empty() ? "" : " ") + word.text;
        EXPECT_EQ(joined, line.text);
        if (line.name == "Dat_nombre") {
            EXPECT_NEAR(inside.front().xMin, (line.x + 4) * 0.75, 0.5) << line.text;
            ++names;
        } else {
            EXPECT_NEAR(inside.back().xMax, (line.x + line.width - 4) * 0.75, 0.5) << line.text;
            ++amounts;
        }
    }
    EXPECT_EQ(names, 52);
    EXPECT_EQ(amounts, 52);
    EXPECT_NE(run("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
}

} // namespace
} // namespace velkaro::report::pdf
