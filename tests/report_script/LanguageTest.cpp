/*
 * Runs each short script in kCases as the body of a function F, with the case's declarations
 * placed before it, and checks the value F returns. Each case exercises one part of the script
 * language: operators, string indexing, control flow, var parameters, exceptions, exit, globals,
 * comments, case-insensitive names and the conversion a typed variable applies on assignment. A
 * case passes only when both the Variant type and the formatted text match, so an integer 4 and a
 * float 4 count as different.
 */
#include "ScriptFixture.h"

#include "report/language/Values.h"

namespace velkaro::report::testing {
namespace {

// One parameterised case. name becomes the test's name, declarations go before F, body is F's
// whole body including its own var section, and expected is compared by type and by formatted
// text.
struct Case {
    const char* name;
    const char* declarations;
    const char* body;
    Variant expected;
};

// Formats a value with the process-wide format settings, so the result and the expected value are
// turned into text the same way before they are compared.
std::string show(const Variant& value) {
    return describeValue(value, FormatSettings::process());
}

class LanguageTest : public ScriptFixture, public ::testing::WithParamInterface<Case> {};

// Checks the type first and shows the result's text on failure, because two values of different
// types can format to the same text.
TEST_P(LanguageTest, FunctionGivesExpectedValue) {
    const Case& c = GetParam();
    const Variant result = runFunction(c.declarations, c.body);
    EXPECT_EQ(result.type(), c.expected.type()) << show(result);
    EXPECT_EQ(show(result), show(c.expected));
}

// Worked examples: 7 div 2 + 7 mod 2 is 3 + 1 = 4; 2.5 + 0.25 = 2.75 stored into an Integer rounds
// to 3; the downto loop adds 9 and 8, skips 7, adds 6, 5 and 4, then breaks at 3, giving 98654;
// repeat runs once from 10 to 11 although 10 > 5 already holds; the currency case gives 0.3 * 3 =
// 0.9, kept with four decimals as 9000.
const Case kCases[] = {
    {"AssignmentAndIntegerOperators", "", "var a: Integer; begin a := 7 div 2 + 7 mod 2; Result := a end",
     Variant(int64_t(4))},
    {"SlashGivesFloat", "", "begin Result := 6 / 4 end", Variant(1.5)},
    {"IntegerVariableTakesRoundedFloat", "", "var i: Integer; begin i := 2.5 + 0.25; Result := i end",
     Variant(int64_t(3))},
    {"StringVariableTakesNumberAsText", "", "var s: String; begin s := 12; Result := s + 'x' end",
     Variant("12x")},
    {"StringIndexFromOne", "", "var s: String; begin s := 'abc'; Result := s[1] + s[3] end", Variant("ac")},
    {"StringCharacterAssignment", "", "var s: String; begin s := 'año'; s[2] := 'n'; Result := s end",
     Variant("ano")},
    {"IfElseChain", "",
     "var x: Integer; begin x := 5; if x > 9 then Result := 'a' else if x > 3 then Result := 'b' else Result "
     ":= 'c' end",
     Variant("b")},
    {"CaseRangesListsAndElse", "",
     "var i: Integer; s: String; begin for i := 0 to 9 do case i of 0: s := s + 'z'; 1, 3: s := s + 'o'; "
     "4..6: s := s + 'm'; else s := s + '-' end; Result := s end",
     Variant("zo-ommm---")},
    {"CaseOnStrings", "", "begin case 'b' of 'a': Result := 1; 'b': Result := 2; end end",
     Variant(int64_t(2))},
    {"ForDowntoWithBreakAndContinue", "",
     "var i: Integer; s: String; begin for i := 9 downto 1 do begin if i = 7 then continue; if i = 3 then "
     "break; "
     "s := s + IntToStr(i) end; Result := s end",
     Variant("98654")},
    {"ForWithEmptyRangeDoesNotRun", "",
     "var i, n: Integer; begin n := 0; for i := 5 to 1 do n := n + 1; Result := n end", Variant(int64_t(0))},
    {"WhileLoop", "",
     "var n, total: Integer; begin n := 0; while n < 5 do begin n := n + 1; total := total + n end; Result "
     ":= total end",
     Variant(int64_t(15))},
    {"RepeatRunsAtLeastOnce", "",
     "var n: Integer; begin n := 10; repeat n := n + 1 until n > 5; Result := n end", Variant(int64_t(11))},
    {"VarParametersOfLocalsAndGlobals",
     "var G: Integer = 1; procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t "
     "end;",
     "var l: Integer; begin l := 2; Swap(G, l); Result := IntToStr(G) + IntToStr(l) end", Variant("21")},
    {"VarParameterInsideExpression",
     "procedure Twice(var s: String); begin s := s + s end; function Len(var s: String): Integer; begin "
     "Twice(s); Result := Length(s) end;",
     "var t: String; begin t := 'ab'; Result := IntToStr(Len(t)) + t end", Variant("4abab")},
    {"FunctionResultByNameAndRecursion",
     "function Fact(n: Integer): Integer; begin if n <= 1 then Fact := 1 else Fact := n * Fact(n - 1) end;",
     "begin Result := Fact(10) end", Variant(int64_t(3628800))},
    {"CallOfRoutineDeclaredFurtherDown", "",
     "begin Result := Later(2) end; function Later(x: Integer): Integer; begin Result := x * 3 end",
     Variant(int64_t(6))},
    {"TryFinallyRunsInOrder", "var log: String;",
     "begin try try log := log + 'a'; raise Exception.Create('x'); log := log + 'b' finally log := log + 'f' "
     "end "
     "except log := log + 'e' end; Result := log end",
     Variant("afe")},
    {"TryExceptCatchesConversionFailure", "", "begin try Result := StrToInt('x') except Result := -1 end end",
     Variant(int64_t(-1))},
    {"ExitLeavesFunctionFromLoop", "",
     "var i: Integer; begin Result := 0; for i := 1 to 100 do begin Result := i; if i = 4 then exit end end",
     Variant(int64_t(4))},
    {"ExitWithValue", "", "begin exit('early'); Result := 'late' end", Variant("early")},
    {"GlobalsConstantsAndInitialValues", "const Base = 100; var Count: Integer = 5; Label: String;",
     "begin Inc(Count); Dec(Count, 2); Result := Label + IntToStr(Base + Count) end", Variant("104")},
    {"CommentsOfEveryKind", "", "begin { one } Result := 1 (* two *) + 1 // three\n end",
     Variant(int64_t(2))},
    {"NamesIgnoreCase", "var MyValue: Integer;", "BEGIN myvalue := 3; RESULT := MYVALUE * 2 END",
     Variant(int64_t(6))},
    {"DecodeDateIntoLocals", "",
     "var y, m, d: Word; begin DecodeDate(EncodeDate(2024, 2, 29), y, m, d); Result := y * 10000 + m * 100 + "
     "d end",
     Variant(int64_t(20240229))},
    {"BooleanShortEvaluation", "",
     "var s: String; begin s := ''; if (Length(s) > 0) and (s[1] = 'x') then Result := 1 else Result := 0 "
     "end",
     Variant(int64_t(0))},
    {"CurrencyKeepsFourDecimals", "", "var c: Currency; begin c := 0.1; c := c + 0.2; Result := c * 3 end",
     Variant(Currency{9000})},
};

// Uses each case's name as the test's name, so every name in kCases must be distinct and a valid
// test identifier.
INSTANTIATE_TEST_SUITE_P(Statements, LanguageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkaro::report::testing
