/*
 * Checks how the script engine reports failures: runtime errors with their kind, routine and line,
 * and per-routine compile errors that leave the other routines usable. It also checks
 * program-structure errors that throw from compile, and the limits on loops, recursion and
 * nesting. Each script comes from the fixture's compile and is run through call or runHandler, and
 * the ScriptError caught is checked. Two tables drive parameterized tests: scripts whose procedure
 * P fails when run, and routine bodies that do not compile. The last tests cover the cancel flag,
 * the periodic hook and the per-run statement budget.
 */
#include "ScriptFixture.h"

#include <atomic>

namespace velkaro::report::testing {
namespace {

using ErrorsTest = ScriptFixture;

// One script and its expected error: the kind, the routine the error is located in, its line, and
// a part of the message; an empty part matches any message.
struct FailingRun {
    const char* name;
    const char* source;
    ScriptErrorKind kind;
    const char* routine;
    size_t line;
    const char* messagePart;
};

class RunFailureTest : public ScriptFixture, public ::testing::WithParamInterface<FailingRun> {};

// Each script's procedure P fails when run; the error names the kind, the routine and the line.
TEST_P(RunFailureTest, FailsWithLocatedError) {
    const FailingRun& c = GetParam();
    const auto script = compile(c.source);
    EXPECT_TRUE(script->compileErrors().empty());
    try {
        script->call("P", {});
        // Reached only when the call returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        EXPECT_EQ(error.routine(), c.routine);
        EXPECT_EQ(error.location().line, c.line) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
    }
}

// When the fault lies in a called routine, as in the cases with Q, the error names Q and Q's line
// rather than P's call. A finally block that runs does not move the reported line away from the
// faulting statement.
const FailingRun kFailingRuns[] = {
    {"EndlessWhile", "procedure P;\nbegin\n  while True do ;\nend;", ScriptErrorKind::StepLimit, "P", 3,
     "límite"},
    {"EndlessRepeatInCallee",
     "procedure Q;\nbegin\n  repeat\n  until False\nend;\nprocedure P;\nbegin Q end;",
     ScriptErrorKind::StepLimit, "Q", 3, "límite"},
    {"EndlessRecursion", "procedure P;\nbegin\n  P\nend;", ScriptErrorKind::Recursion, "P", 3, "anidadas"},
    {"ConversionInCallee",
     "function Q(s: String): Integer;\nbegin\n  Result := StrToInt(s)\nend;\nprocedure P;\nvar i: "
     "Integer;\nbegin\n  i := Q('x1')\nend;",
     ScriptErrorKind::Runtime, "Q", 3, "x1"},
    {"DivisionByZero", "procedure P;\nvar a: Integer;\nbegin\n  a := 0;\n  a := 10 div a\nend;",
     ScriptErrorKind::Runtime, "P", 5, ""},
    {"RaiseUncaught", "procedure P;\nbegin\n  raise Exception.Create('mal')\nend;", ScriptErrorKind::Runtime,
     "P", 3, "mal"},
    {"FinallyRunsThenErrorKeepsPlace",
     "var s: String;\nprocedure P;\nbegin\n  try\n    s := Copy('abc', 1, 1) + StrToInt('z');\n  finally\n   "
     " s := 'f'\n  end\nend;",
     ScriptErrorKind::Runtime, "P", 5, "z"},
    {"ObjectOfAnotherApplication", "procedure P;\nbegin\n  dsLPU.ParamByName('kod').Value := 1\nend;",
     ScriptErrorKind::Runtime, "P", 3, "dsLPU (TfrxFIBQuery)"},
    {"EngineOutsidePreparation",
     "procedure P;\nbegin\n  if Engine.FinalPass then Memo1.Visible := False\nend;", ScriptErrorKind::Runtime,
     "P", 3, "Engine.FinalPass"},
};

// The case name becomes the suffix of each generated test's name.
INSTANTIATE_TEST_SUITE_P(Runs, RunFailureTest, ::testing::ValuesIn(kFailingRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// A body for the routine Bad, with the line, column and message part of the single compile error
// it must produce.
struct BrokenBody {
    const char* name;
    const char* body;
    size_t line;
    size_t column;
    const char* messagePart;
};

class BrokenBodyTest : public ScriptFixture, public ::testing::WithParamInterface<BrokenBody> {};

// A routine that does not compile is reported with its place; the others still run.
TEST_P(BrokenBodyTest, RoutineFailsAndTheRestRuns) {
    const BrokenBody& c = GetParam();
    const auto script =
        compile(std::string("procedure Good;\nbegin\n  Memo1.Text := 'ok'\nend;\nprocedure Bad;\n") + c.body +
                "\nbegin\nend.");
    ASSERT_EQ(script->compileErrors().size(), 1u);
    const ScriptError& error = script->compileErrors().front();
    EXPECT_EQ(error.routine(), "Bad");
    EXPECT_EQ(error.location().line, c.line) << error.what();
    EXPECT_EQ(error.location().column, c.column) << error.what();
    EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
    DiagnosticList diagnostics;
    // The compile error becomes a diagnostic named after the routine, whose message carries
    // "línea" and the line number.
    script->addCompileErrorsTo(diagnostics);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics.entries().front().objectName, "Bad");
    EXPECT_NE(diagnostics.entries().front().message.find("línea " + std::to_string(c.line)),
              std::string::npos);
    // Good still compiles and runs beside the broken routine.
    script->call("Good", {});
    EXPECT_EQ(component("Memo1").text(), "ok");
    try {
        // Calling the broken routine runs nothing: it throws a Syntax error at the compile error's
        // line.
        script->call("Bad", {});
        ADD_FAILURE() << "a broken routine ran";
    } catch (const ScriptError& runError) {
        EXPECT_EQ(runError.kind(), ScriptErrorKind::Syntax);
        EXPECT_EQ(runError.location().line, c.line);
    }
}

// Columns count from 1. For example, in "  Edit1.Items.Add('a')," the comma is the 23rd character,
// where ';' was expected.
const BrokenBody kBrokenBodies[] = {
    {"UnknownName", "begin\n  x := 1\nend;", 7, 3, "x"},
    {"UnknownFunction", "begin\n  Memo1.Text := Frobnicate(1)\nend;", 7, 17, "Frobnicate"},
    {"MissingSemicolon", "begin\n  Memo1.Text := 'a'\n  Memo1.Text := 'b'\nend;", 8, 3, "';'"},
    {"UnknownObject", "begin\n  Nothing.Visible := False\nend;", 7, 3, "Nothing"},
    {"WrongArgumentCount", "begin\n  Good(1)\nend;", 7, 8, "Good"},
    {"StrayCommaInCall", "begin\n  Edit1.Items.Add('a'),\nend;", 7, 23, "';'"},
};

INSTANTIATE_TEST_SUITE_P(Bodies, BrokenBodyTest, ::testing::ValuesIn(kBrokenBodies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorsTest, ProgramStructureErrorsThrowWithPlace) {
    // These faults break the program's structure, so compile throws instead of recording a routine
    // error. Routine names clash regardless of case, so P and p are declared twice.
    const std::pair<const char*, size_t> cases[] = {
        {"procedure P;\nbegin\n  if True then\n", 4},              // no end
        {"var\n  x Integer;\nbegin end.", 2},                      // no colon
        {"procedure P(a: Integer; a: Integer);\nbegin end;", 1},   // repeated parameter
        {"procedure P;\nbegin end;\nprocedure p;\nbegin end;", 3}, // declared twice
        {"x := 1;", 1},                                            // a statement outside a block
    };
    for (const auto& [source, line] : cases) {
        try {
            (void)compile(source);
            ADD_FAILURE() << "compiled: " << source;
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.kind(), ScriptErrorKind::Syntax);
            EXPECT_EQ(error.location().line, line) << error.what();
        }
    }
}

TEST_F(ErrorsTest, DeepNestingIsRefusedNotOverflowed) {
    std::string body;
    // 5000 nested blocks must give one compile error for P that mentions the nesting, rather than
    // overflowing the stack.
    for (int i = 0; i < 5000; ++i)
        body += "begin ";
    for (int i = 0; i < 5000; ++i)
        body += "end ";
    const auto script = compile("procedure P;\n" + body + ";\nbegin end.");
    ASSERT_EQ(script->compileErrors().size(), 1u);
    EXPECT_NE(std::string(script->compileErrors().front().what()).find("anidadas"), std::string::npos);
}

TEST_F(ErrorsTest, DeepExpressionsInDeepRecursionStopBeforeTheStackEnds) {
    // Each of the 200 wrappers adds 1 around the recursive call, so F(n) is 200·n and F(3) gives
    // 600.
    std::string expression = "F(n - 1)";
    for (int i = 0; i < 200; ++i)
        expression = "1 + (" + expression + ")";
    const auto script = compile(
        "function F(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := " + expression +
        "\nend;\nbegin end.");
    ASSERT_TRUE(script->compileErrors().empty());
    EXPECT_EQ(script->call("F", {Variant(int64_t(3))}).asInteger(), 3 * 200);
    try {
        // 190 nested calls, each inside 200 levels of parentheses, must stop with a Recursion
        // error before the native stack runs out.
        script->call("F", {Variant(int64_t(190))});
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.kind(), ScriptErrorKind::Recursion) << error.what();
    }
}

TEST_F(ErrorsTest, ArgumentThatDoesNotConvertFailsAtTheHeading) {
    const auto script =
        compile("procedure Other;\nbegin\nend;\nprocedure Count(n: Integer);\nbegin\nend;\nbegin end.");
    try {
        script->call("Count", {Variant("diez")});
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.routine(), "Count");
        EXPECT_EQ(error.location().line, 4u) << error.what();
    }
}

TEST_F(ErrorsTest, CancelFlagStopsARun) {
    const auto script = compile("procedure P;\nbegin\n  while True do Memo1.Tag := 1\nend;");
    std::atomic<bool> cancel{true};
    script->setCancelFlag(&cancel);
    try {
        script->call("P", {});
        ADD_FAILURE() << "not stopped";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.kind(), ScriptErrorKind::Cancelled);
        EXPECT_EQ(error.location().line, 3u);
    }
}

// The hook is where a progress window learns of Cancelar while a handler loops.
TEST_F(ErrorsTest, PeriodicHookCanStopARun) {
    const auto script = compile("procedure P;\nbegin\n  while True do Memo1.Tag := 1\nend;");
    std::atomic<bool> cancel{false};
    int calls = 0;
    script->setCancelFlag(&cancel);
    // The hook's third call sets the flag; calls staying at 3 shows the run ended before the hook
    // was called again.
    script->setPeriodicHook([&] {
        if (++calls == 3)
            cancel = true;
    });
    try {
        script->call("P", {});
        ADD_FAILURE() << "not stopped";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.kind(), ScriptErrorKind::Cancelled) << error.what();
    }
    EXPECT_EQ(calls, 3);
}

TEST_F(ErrorsTest, BudgetIsPerRunNotPerScript) {
    // Each run takes at least 400 loop steps. If the 1000-statement budget carried over between
    // runs, the third run would pass it (3 × 400 = 1200).
    const auto script = compile("procedure P;\nvar i: Integer;\nbegin\n  for i := 1 to 400 do ;\nend;");
    script->setStatementLimit(1000);
    for (int run = 0; run < 10; ++run)
        EXPECT_NO_THROW(script->call("P", {}));
}

TEST_F(ErrorsTest, UnknownHandlerIsAnError) {
    // A script with only an empty main block has no Memo1OnBeforePrint, so asking to run it
    // throws.
    const auto script = compile("begin end.");
    EXPECT_THROW(script->runHandler("Memo1OnBeforePrint", "Memo1"), ScriptError);
}

} // namespace
} // namespace velkaro::report::testing
