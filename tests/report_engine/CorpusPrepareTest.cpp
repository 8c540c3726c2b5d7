// Every corpus template, with the data fr3data writes for it, prepares through fr3render without
// a crash or a hang; those whose preparation reports errors are listed with their diagnostics.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exit code and merged stdout/stderr of one shell command. exitCode stays -1 when popen fails as
// well as when the process ends by a signal.
struct ToolRun {
    int exitCode = -1; // -1: ended by a signal
    std::string output;
};

// Wraps text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen). For example, a'b.fr3 becomes 'a'\''b.fr3'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

ToolRun run(const std::string& command) {
    ToolRun result;
    // Appending 2>&1 sends the tool's diagnostics through the pipe too, so they reach the
    // assertion messages and the failure list.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // pclose returns a wait status, and only a normal exit yields a code. A crash by signal
    // therefore reads as -1 and fails the 0-or-1 check below, while timeout's 124 arrives as a
    // normal exit code.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(EngineCorpus, EveryTemplatePreparesWithItsGeneratedData) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VELKARO_CORPUS_DIR)) {
        if (entry.path().extension() == ".fr3")
            files.push_back(entry.path());
    }
    // directory_iterator gives no particular order. Sorting keeps the failures and the printed
    // list in the same order on every run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no templates in " << VELKARO_CORPUS_DIR;

    // The pid in the directory name keeps concurrent runs from sharing data.json and dump.txt.
    const auto work = std::filesystem::temp_directory_path() / ("engine_corpus_" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    const std::string binaries = VELKARO_BINARY_DIR;
    size_t prepared = 0;
    std::ostringstream failures;
    for (const auto& file : files) {
        const std::string data = (work / "data.json").string();
        // Every template writes the same data.json. When fr3data fails there is no data to feed
        // fr3render, so that template is skipped after the expectation records the failure.
        const ToolRun generated =
            run("timeout 60 " + binaries + "/fr3data " + quoted(file.string()) + " > " + quoted(data));
        EXPECT_EQ(generated.exitCode, 0) << file.filename() << ": fr3data\n" << generated.output;
        if (generated.exitCode != 0)
            continue;
        const std::string dump = (work / "dump.txt").string();
        const ToolRun rendered = run("timeout 60 " + binaries + "/fr3render " + quoted(file.string()) +
                                     " --data " + quoted(data) + " --dump " + quoted(dump));
        // 0 prepared, 1 diagnostics; a signal is a crash and 124 the timeout of a hang.
        EXPECT_TRUE(rendered.exitCode == 0 || rendered.exitCode == 1)
            << file.filename() << ": exit " << rendered.exitCode << "\n"
            << rendered.output;
        if (rendered.exitCode == 0) {
            ++prepared;
            std::ifstream in(dump);
            std::string first;
            // A clean exit is not enough: the dump must hold at least one line, that is, one
            // prepared item.
            EXPECT_TRUE(std::getline(in, first)) << file.filename() << ": prepared without any item";
        } else {
            failures << file.filename().string() << ":\n" << rendered.output;
        }
    }
    std::filesystem::remove_all(work);
    // Templates that reported diagnostics do not fail the test. They are only printed here with
    // their output.
    std::printf("%zu of %zu templates prepared; the others reported:\n%s", prepared, files.size(),
                failures.str().c_str());
}

} // namespace
