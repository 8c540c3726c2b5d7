/*
 * Runs every .fr3 template in the corpus directory through the report model. corpusTemplates lists
 * the files sorted by path, so failures appear in a stable order. The tests load each file with
 * Report, read it raw with Fr3Reader, or run checkRoundTrip to save, reload and compare
 * attributes. A last test pins how non-ASCII text is decoded under a chosen code page for two
 * particular files.
 */
#include "TestSupport.h"
#include "report/model/Fr3Reader.h"
#include "report/model/Report.h"
#include "report/model/RoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace velkaro::report {
namespace {

// Only the top level of the directory is scanned. directory_iterator gives no fixed order, hence
// the sort.
std::vector<std::filesystem::path> corpusTemplates() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VELKARO_CORPUS_DIR)) {
        if (entry.path().extension() == ".fr3")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Corpus, EveryTemplateLoadsWithoutErrorAndSurvivesSaveAndReload) {
    const auto files = corpusTemplates();
    // An empty corpus would let the loop below pass without checking anything, so it fails here
    // first.
    ASSERT_FALSE(files.empty()) << "no templates in " << VELKARO_CORPUS_DIR;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        Report report;
        CollectingMessageSink sink;
        report.setMessageSink(&sink);
        EXPECT_TRUE(report.load(testing::readFile(file)));
        // A clean load must post nothing to the sink, not even a warning.
        EXPECT_TRUE(sink.messages().empty());
        EXPECT_GT(report.root().childCount(), 0u);

        // checkRoundTrip reads the same bytes as Windows-1252. Each difference it reports names an
        // attribute path with the value before and after the reload, and becomes one failure.
        const RoundTripResult result = checkRoundTrip(testing::readFile(file), CodePage::Windows1252);
        EXPECT_TRUE(result.loadErrors.empty());
        EXPECT_TRUE(result.reloadErrors.empty());
        for (const auto& difference : result.differences)
            ADD_FAILURE() << difference.path << ": " << difference.first << " -> " << difference.second;
    }
}

// The loaded Report must never keep a PropData attribute. For templates whose opening TfrxReport
// tag carries PropData, the raw Fr3Reader tree must be free of it too, which shows the reader
// itself turns it into the lists. converted counts those templates.
TEST(Corpus, ReportPropDataOf4xTemplatesIsReadIntoTheLists) {
    size_t converted = 0;
    for (const auto& file : corpusTemplates()) {
        const std::string bytes = testing::readFile(file);
        const ReadResult raw = Fr3Reader(CodePage::Windows1252).read(bytes);
        Report report;
        ASSERT_TRUE(report.load(bytes));
        EXPECT_FALSE(report.root().hasAttribute("PropData")) << file;
        // The search stops at the first '>' after the tag starts, so only attributes of the
        // TfrxReport element count, not PropData on nested components.
        if (bytes.find("<TfrxReport ") != std::string::npos &&
            bytes.substr(0, bytes.find('>', bytes.find("<TfrxReport "))).find("PropData=") !=
                std::string::npos) {
            ++converted;
            EXPECT_FALSE(raw.root->hasAttribute("PropData")) << file;
        }
    }
    // The walk must have met older templates, or it checked nothing.
    EXPECT_GT(converted, 0u);
}

TEST(Corpus, MixedCodePageTextIsDecoded) {
    struct Case {
        const char* file;
        CodePage codePage;
        const char* printer;
    };
    const Case cases[] = {
        {"32-ceda-tic-Fatura_Listesi.fr3", CodePage::Windows1254, "Varsay\xC4\xB1lan"},
        {"14-autorev-DANFSeNovo.fr3", CodePage::Windows1252, "Padr\xC3\xA3o"},
    };
    // Each file is loaded with the code page in its row. The printer name must equal the expected
    // byte string and come back unchanged in the saved text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Report report(nullptr, c.codePage);
        ASSERT_TRUE(report.load(testing::readFile(testing::corpusFile(c.file))));
        EXPECT_EQ(report.printOptions().printer, c.printer);
        EXPECT_NE(report.save().find(std::string("PrintOptions.Printer=\"") + c.printer + "\""),
                  std::string::npos);
    }
    // The Styles list of the same template keeps all six entries, with their attributes, under
    // that code page.
    Report styles(nullptr, CodePage::Windows1254);
    ASSERT_TRUE(styles.load(testing::readFile(testing::corpusFile("32-ceda-tic-Fatura_Listesi.fr3"))));
    const Component* list = styles.root().findChild("Styles");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 6u);
    EXPECT_EQ(list->child(5).attribute("Name"), "Header line");
    EXPECT_EQ(list->child(5).attribute("Frame.Width"), "2");
}

} // namespace
} // namespace velkaro::report
