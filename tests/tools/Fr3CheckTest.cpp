// The fr3check tool as a user runs it: exit status and what it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

// status stays -1 if popen fails or the tool does not exit normally.
struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun runFr3check(const std::string& arguments) {
    // Standard error joins the output, so messages from both streams are checked.
    const std::string command = std::string(VELKARO_BINARY_DIR "/fr3check ") + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // The exit code is taken only for a normal exit; a signal gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Uses a fixed name in the temporary folder, overwritten by each run; returns the path.
std::string writeFixture(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

} // namespace

// Both modes run over the whole corpus in one call each.
TEST(Fr3Check, EveryCorpusTemplateSurvivesAndCompiles) {
    const std::string corpus = VELKARO_CORPUS_DIR;
    ASSERT_FALSE(corpus.empty()) << "set VELKARO_CORPUS_DIR to the folder of real templates";
    // The glob sits outside the quotes, so the shell expands it while the folder name stays one
    // word.
    const ToolRun plain = runFr3check("'" + corpus + "'/*.fr3");
    EXPECT_EQ(plain.status, 0) << plain.output;
    // Some templates name variables and datasets that the application supplies while the report
    // runs; those are reported as unknown names. Nothing else may fail to compile.
    const ToolRun run = runFr3check("--expressions '" + corpus + "'/*.fr3");
    // Status 1 is tolerated; the lines below check what caused it.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.output;
    EXPECT_NE(run.output.find("22-cactuspv-FacturaTicket.fr3: bien"), std::string::npos) << run.output;
    size_t lineStart = 0;
    while (lineStart < run.output.size()) {
        // Indented lines are per-object messages; the last line may lack a newline, in which case
        // find gives npos and min caps it at the size.
        const size_t lineEnd = std::min(run.output.find('\n', lineStart), run.output.size());
        const std::string line = run.output.substr(lineStart, lineEnd - lineStart);
        if (line.starts_with("  ")) {
            EXPECT_TRUE(line.find("Identificador desconocido") != std::string::npos ||
                        line.find("Campo desconocido") != std::string::npos)
                << line;
        }
        lineStart = lineEnd + 1;
    }
}

TEST(Fr3Check, NamesTheObjectWhoseTextDoesNotCompile) {
    const std::string file =
        writeFixture("fr3check-bad.fr3", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                         "<TfrxReport Version=\"5.3.16\"><TfrxReportPage Name=\"Page1\">"
                                         "<TfrxMasterData Name=\"MasterData1\" Height=\"20\">"
                                         "<TfrxMemoView Name=\"MemoTotal\" Text=\"[NoSuchFunction(1) + ]\"/>"
                                         "<TfrxMemoView Name=\"MemoFine\" Text=\"[Page#] de [TotalPages#]\"/>"
                                         "<TfrxMemoView Name=\"MemoName\" Text=\"[NoSuchVariable]\"/>"
                                         "</TfrxMasterData></TfrxReportPage></TfrxReport>\n");
    const ToolRun plain = runFr3check("'" + file + "'");
    EXPECT_EQ(plain.status, 0) << plain.output; // it loads and round-trips
    const ToolRun checked = runFr3check("--expressions '" + file + "'");
    // Two of the memos fail, so the expressions mode exits 1.
    EXPECT_EQ(checked.status, 1) << checked.output;
    EXPECT_NE(checked.output.find("MemoTotal"), std::string::npos) << checked.output;
    // Page# and TotalPages# compile, so MemoFine is never named.
    EXPECT_EQ(checked.output.find("MemoFine"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find(
                  "MemoName: la expresión «NoSuchVariable» no es válida: Identificador desconocido"),
              std::string::npos)
        << checked.output;
}

// Nesting deeper than any template: both modes refuse the file with a load error, no crash.
TEST(Fr3Check, RefusesDeeplyNestedFilesInBothModes) {
    std::string deep = "<?xml version=\"1.0\"?><TfrxReport>";
    // 300000 opening tags, none of them closed.
    for (int i = 0; i < 300000; ++i)
        deep += "<TfrxMemoView>";
    const std::string file = writeFixture("fr3check-deep.fr3", deep);
    // The empty mode runs the plain load; the other keeps its trailing space to separate it from
    // the path.
    for (const std::string mode : {"", "--expressions "}) {
        const ToolRun run = runFr3check(mode + "'" + file + "'");
        // Shows only the first 2000 characters of the output.
        EXPECT_EQ(run.status, 1) << mode << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find("error al cargar"), std::string::npos) << mode;
    }
}

TEST(Fr3Check, ReportsUnreadableAndBrokenFiles) {
    // An unreadable file exits 2; a truncated one fails to load with an error and exits 1.
    EXPECT_EQ(runFr3check("/nonexistent/x.fr3").status, 2);
    const std::string broken = writeFixture("fr3check-broken.fr3", "<TfrxReport><TfrxReportPage Name=\"P\"");
    const ToolRun run = runFr3check("'" + broken + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("error al cargar"), std::string::npos) << run.output;
}
