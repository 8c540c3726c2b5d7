/*
 * Checks that every .fr3 template in the corpus directory comes back unchanged after a designer
 * save, except for its last-change time. The same bytes are loaded twice: one Report stays
 * untouched as the reference, and the other is given to a ReportDesigner. The saveReport hook
 * captures the saved text instead of storing it. The captured text is reloaded and compared with
 * compareReports, and any difference outside ReportOptions.LastChange fails the test.
 */
#include "report/designer/ReportDesigner.h"
#include "report/model/Report.h"
#include "report/model/RoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace velkaro::report;
using namespace velkaro::report::designer;

namespace {

// The file is read in binary mode so that its bytes reach the loader without any newline
// translation.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// Every template opened in the designer and saved without an edit loads back to the same
// template but for its last-change time.
TEST(DesignerCorpus, EveryTemplateSavesBackUnchangedButForTheLastChange) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VELKARO_CORPUS_DIR))
        if (entry.path().extension() == ".fr3")
            files.push_back(entry.path());
    // directory_iterator gives no fixed order, so sorting keeps the failure output in the same
    // order on every run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = readFile(file);
        // Two separate Report objects are used so that anything the designer changes cannot reach
        // the reference copy.
        Report original(nullptr, velkaro::CodePage::Windows1252);
        original.load(bytes);
        Report designed(nullptr, velkaro::CodePage::Windows1252);
        designed.load(bytes);
        std::string uploaded;
        DesignerHooks hooks;
        // Returning true reports the save as done, which designer.save() must echo for the ASSERT
        // to pass.
        hooks.saveReport = [&uploaded](Report& report, bool) {
            uploaded = report.save();
            return true;
        };
        ReportDesigner designer(designed, hooks);
        ASSERT_TRUE(designer.save());

        Report reloaded(nullptr, velkaro::CodePage::Windows1252);
        EXPECT_TRUE(reloaded.load(uploaded));
        size_t lastChanges = 0;
        for (const TreeDifference& difference : compareReports(original, reloaded)) {
            if (difference.path.find("ReportOptions.LastChange") != std::string::npos)
                ++lastChanges;
            else
                ADD_FAILURE() << difference.path << ": " << difference.first << " -> " << difference.second;
        }
        // Zero is allowed because the stored time may already match the new one.
        EXPECT_LE(lastChanges, 1u);
        // The tolerance is 1/24 of a serial unit around the current serial.
        EXPECT_NEAR(reloaded.information().lastChange.serial, ReportDesigner::nowSerial(), 1.0 / 24);
    }
}
