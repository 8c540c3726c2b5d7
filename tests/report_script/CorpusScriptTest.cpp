/*
 * Compiles the script of every .fr3 template in the corpus directory and checks that the set of
 * routines failing to compile equals a fixed list. Each template is loaded, and its script is
 * compiled against a host that accepts any dataset field but only the template's declared
 * variables. Every compile error is recorded as "file routine". A script whose program structure
 * is broken throws from the Script constructor, which fails the test for that file.
 */
#include "report/language/FunctionRegistry.h"
#include "report/model/Report.h"
#include "report/script/Script.h"
#include "report/script/TemplateObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace velkaro::report {
namespace {

// Fields of any dataset and the template's own variables, as the engine will provide them.
class TemplateHost final : public ExpressionHost {
public:
    explicit TemplateHost(const Report& report) : report_(report) {}
    // Any dataset and field name binds, with an empty handle: only compilation is checked, so no
    // field needs to exist.
    std::optional<FieldHandle> bindField(std::string_view, std::string_view) override {
        return FieldHandle{};
    }
    // A name binds only when the template's variable list holds it, so a script using an
    // undeclared variable gets a compile error, as the VarIdLPU routines below do.
    std::optional<NameHandle> bindName(std::string_view name) override {
        if (report_.variables().find(name))
            return NameHandle{};
        return std::nullopt;
    }
    // No routine is run in this test, so values are never read; both return an empty Variant.
    Variant fieldValue(FieldHandle) override { return Variant(); }
    Variant nameValue(NameHandle, EvaluationContext&) override { return Variant(); }

private:
    const Report& report_;
};

std::string readFile(const std::filesystem::path& path) {
    // The stream is opened in binary so the template's bytes reach Report::load unchanged, line
    // endings included.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Routines of corpus scripts that do not compile, each for a reason of the template itself.
const std::set<std::string> kExpectedFailures = {
    // VarIdLPU: a variable the original application sets; the template does not declare it.
    "04-arm-stacionar-F4_1_PLAN.fr3 Button1OnClick",
    "05-arm-stacionar-GB4_01_MOD.fr3 Button1OnClick",
    "05-arm-stacionar-GB4_01_MOD.fr3 fMainOnActivate",
    "06-arm-stacionar-KRITERII.fr3 Button1OnClick",
    "06-arm-stacionar-KRITERII.fr3 fMainOnActivate",
    "06-arm-stacionar-KRITERII.fr3 getData",
    "147-arm-stacionar-GB4_09_MOD.fr3 Button1OnClick",
    "147-arm-stacionar-GB4_09_MOD.fr3 fMainOnActivate",
    // A stray comma ends a statement: "CheckListBox1.Items.Add(...),".
    "35-ceda-tic-ilkrp1.fr3 DialogPage1OnShow",
};

TEST(CorpusScripts, EveryScriptCompilesAndOnlyKnownRoutinesFail) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VELKARO_CORPUS_DIR)) {
        if (entry.path().extension() == ".fr3")
            files.push_back(entry.path());
    }
    // directory_iterator gives no order; sorting fixes the order of the printed errors across
    // runs.
    std::sort(files.begin(), files.end());
    const FunctionRegistry functions = standardFunctions();
    std::set<std::string> failures;
    size_t scripts = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        Report report;
        ASSERT_TRUE(report.load(readFile(file)));
        const std::string source(report.scriptText());
        // Templates whose script is empty or only whitespace are skipped and not counted.
        if (source.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        ++scripts;
        TemplateObjects objects(report);
        TemplateHost host(report);
        FixedSystemVariables system;
        try {
            const Script script(source, ScriptEnvironment{host, functions, objects, system});
            for (const ScriptError& error : script.compileErrors()) {
                // Keys take the "file routine" form of kExpectedFailures; the set keeps one entry
                // per routine even if it has several errors.
                failures.insert(file.filename().string() + " " + error.routine());
                std::cout << file.filename().string() << ": " << error.what() << "\n";
            }
        } catch (const ScriptError& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // Guards against a corpus directory holding no scripted template.
    EXPECT_GT(scripts, 0u);
    // Equality fails both when a new routine fails and when a listed routine now compiles.
    EXPECT_EQ(failures, kExpectedFailures);
}

} // namespace
} // namespace velkaro::report
