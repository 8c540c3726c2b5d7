// Compiling expressions: references, name resolution, aggregates, errors.
#include "TestHost.h"
#include "report/language/LanguageError.h"
#include "report/language/Nodes.h"
#include "report/language/Parser.h"

#include <gtest/gtest.h>

namespace velkaro::report {
namespace {

using testing::Evaluator;

// Compiles the text against the host's environment, throws the result away, and returns the kind
// of CompileError that escapes. When a message pointer is given, the error text is copied into it.
// If the text compiles, a test failure is added and Syntax is returned.
CompileErrorKind compileFailure(Evaluator& e, std::string_view text, std::string* message = nullptr) {
    try {
        (void)compileExpression(text, e.host().environment());
    } catch (const CompileError& error) {
        // The message pointer is optional; nullptr skips the copy.
        if (message)
            *message = error.what();
        return error.kind();
    }
    // Execution gets here only when compileExpression returned without throwing a CompileError.
    ADD_FAILURE() << text << " compiled";
    return CompileErrorKind::Syntax;
}

// Fields are read each time the expression is evaluated, not fixed when it is compiled. With KD 30
// and PLAN_OMS 120 the expression gives 30/120*100 = 25. After PLAN_OMS changes to 0, IIF takes
// its empty-text branch. The angle-bracket form and the bare dataset."field" form resolve to the
// same field.
TEST(References, FieldsInBothSpellingsAreBoundOnceAndReadPerRow) {
    Evaluator e;
    e.host().setField("dsData", "KD", Variant(int64_t(30)));
    e.host().setField("dsData", "PLAN_OMS", Variant(int64_t(120)));
    // Dataset and field names that contain spaces are usable inside angle brackets: 2.5 * 2 prints
    // as 5.
    e.host().setField("My Data", "Unit Price", Variant(2.5));
    const CompiledExpression percent =
        compileExpression("IIF(<dsData.\"PLAN_OMS\">=0, '', <dsData.\"KD\">/<dsData.\"PLAN_OMS\">*100)",
                          e.host().environment());
    EXPECT_EQ(valueToText(percent.evaluate(e.context()), e.context().format()), "25");
    // The value changes after compilation, so the next evaluate reads the new value through the
    // same binding.
    e.host().setField("dsData", "PLAN_OMS", Variant(int64_t(0))); // the next row
    EXPECT_EQ(valueToText(percent.evaluate(e.context()), e.context().format()), "");
    EXPECT_EQ(e.text("dsData.\"KD\" + 1"), "31");
    // TestHost upper-cases both the dataset and the field in its key, so a differently cased
    // reference finds the same value.
    EXPECT_EQ(e.text("DSDATA.\"kd\""), "30");
    EXPECT_EQ(e.text("<My Data.\"Unit Price\"> * 2"), "5");
    std::string message;
    // A field the host cannot bind fails at compile time, not at evaluation. The message quotes
    // the dataset and the field as written.
    EXPECT_EQ(compileFailure(e, "<dsData.\"MISSING\">", &message), CompileErrorKind::UnknownName);
    EXPECT_EQ(message, "Campo desconocido: dsData.\"MISSING\"");
}

TEST(References, SystemVariablesWithoutRegardToCase) {
    Evaluator e;
    e.system().setPage(3);
    e.system().setTotalPages(7);
    e.system().setLine(12);
    e.system().setValue(Variant(-4));
    struct Case {
        const char* expression;
        const char* expected;
    } const cases[] = {
        {"Page#", "3"},
        {"PAGE#", "3"},
        {"<Page#>", "3"},
        {"Page", "3"},
        {"TotalPages#", "7"},
        {"TOTALPAGES#", "7"},
        {"Line#", "12"},
        {"<Line> mod 2 = 0", "True"},
        {"<Line#> mod 5", "2"},
        {"Value < 0", "True"},
        {"Date", "15/01/2024"},
        {"DATE", "15/01/2024"},
        {"TIME", "12:00:00"},
        {"Date + 1", "16/01/2024"},
        {"'Página ' + IntToStr(Page#) + ' de ' + IntToStr(TotalPages#)", "Página 3 de 7"},
    };
    // Each case streams its expression into the failure message so a failing row can be
    // identified.
    for (const Case& c : cases)
        EXPECT_EQ(e.text(c.expression), c.expected) << c.expression;
}

// A report variable whose name matches a system name wins for the bare name: Page gives 'mine'.
// Page# still reaches the system page, which is 1 here since setPage is never called. Variable
// values are expression text, so "'7'" evaluates to 7.
TEST(References, ReportVariablesComeBeforeSystemNamesAndMarkersAreNoVariables) {
    Evaluator e;
    // A name with a leading space is a marker entry; the compile failure below shows it is never
    // resolvable as a variable.
    e.host().variables().add(" Recibidas", Variant());
    e.host().variables().add("cliente", Variant("'7'"));
    e.host().variables().add("Page", Variant("'mine'"));
    EXPECT_EQ(e.text("<cliente>"), "7");
    EXPECT_EQ(e.text("CLIENTE + '!'"), "7!");
    EXPECT_EQ(e.text("Page"), "mine");
    EXPECT_EQ(e.text("Page#"), "1");
    EXPECT_EQ(compileFailure(e, "< Recibidas>"), CompileErrorKind::UnknownName);
}

// Each kind of resolution failure has its own CompileErrorKind and message: an unknown identifier,
// an unknown function, a function supplied by a host application, a wrong argument count, and a
// var parameter given a non-variable.
TEST(References, UnknownNamesAndFunctionsAreClearCompileErrors) {
    Evaluator e;
    std::string message;
    EXPECT_EQ(compileFailure(e, "NoSuchName + 1", &message), CompileErrorKind::UnknownName);
    EXPECT_EQ(message, "Identificador desconocido: NoSuchName");
    EXPECT_EQ(compileFailure(e, "Frobnicate(1)", &message), CompileErrorKind::UnknownFunction);
    EXPECT_EQ(message, "Función desconocida: Frobnicate");
    // Only the presence of the function name in this message is checked.
    EXPECT_EQ(compileFailure(e, "CallHbFunc('x', 1)", &message), CompileErrorKind::HostApplicationFunction);
    EXPECT_NE(message.find("CallHbFunc"), std::string::npos);
    EXPECT_EQ(compileFailure(e, "Copy('abc')", &message), CompileErrorKind::WrongArguments);
    EXPECT_EQ(message, "Copy espera de 2 a 3 parámetros y recibió 1");
    // IntToStr without parentheses counts as a call with zero arguments, so the argument count
    // fails.
    EXPECT_EQ(compileFailure(e, "IntToStr", &message), CompileErrorKind::WrongArguments);
    // Parameter 2 of DecodeDate is written to, so the literal 1 is rejected.
    EXPECT_EQ(compileFailure(e, "DecodeDate(Date, 1, 2, 3)", &message), CompileErrorKind::WrongArguments);
    EXPECT_EQ(message, "El parámetro 2 de DecodeDate debe ser una variable");
}

// Every malformed text is a Syntax error with a specific message. An empty text gets the same
// message as a trailing operator.
TEST(References, SyntaxErrorsSayWhatIsWrong) {
    Evaluator e;
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"(1 + 2", "Se esperaba ')' y se encontró el final de la expresión"},
        {"1 +", "La expresión está incompleta"},
        {"'abc", "Cadena sin cerrar"},
        {"<ds.\"x\"", "Falta '>' al final de la referencia"},
        {"1 2", "Sobra texto al final de la expresión: '2'"},
        {"\"Field\"", "Falta el nombre del conjunto de datos antes de \"Field\""},
        {"1 + [2]", "Un conjunto [...] no se permite aquí"},
        {"2 ? 3", "Carácter no válido '?'"},
        {"", "La expresión está incompleta"},
    };
    // Each case gets a fresh message string, so a case that compiles cannot pass on the previous
    // case's text.
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(compileFailure(e, c.text, &message), CompileErrorKind::Syntax) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

// Deep parentheses, a long left-to-right chain of additions, and a long run of unary minus signs
// all fail with TooComplex at 5000 levels. A chain of 150 additions still compiles: 1 plus 150
// ones gives 151.
TEST(References, DeepNestingIsRefusedNotAStackOverflow) {
    Evaluator e;
    EXPECT_EQ(compileFailure(e, std::string(5000, '(') + "1" + std::string(5000, ')')),
              CompileErrorKind::TooComplex);
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i)
        chain += "+1";
    EXPECT_EQ(compileFailure(e, chain), CompileErrorKind::TooComplex);
    EXPECT_EQ(compileFailure(e, std::string(5000, '-') + "1"), CompileErrorKind::TooComplex);
    std::string fine = "1";
    for (int i = 0; i < 150; ++i)
        fine += "+1";
    EXPECT_EQ(e.text(fine), "151");
}

// Each aggregate is declared to the host when it compiles, and the host keeps its definition. The
// value always comes from setAggregateResult: 10 / KD 4 * 100 = 250. The definition keeps the
// argument's source text and a compiled node, which evaluates to the field's 2.
TEST(Aggregates, AreDeclaredToTheHostWithBandAndFlags) {
    Evaluator e;
    e.host().addBand("MasterData1");
    e.host().addBand("md");
    e.host().setField("ds", "CNT", Variant(int64_t(2)));
    e.host().variables().add("KD", Variant(int64_t(4)));
    e.host().setAggregateResult(Variant(int64_t(10)));
    EXPECT_EQ(e.text("SUM(<ds.\"CNT\">,md)/<KD>*100"), "250");
    ASSERT_EQ(e.host().aggregates().size(), 1u);
    const AggregateDefinition& sum = e.host().aggregates()[0];
    EXPECT_EQ(sum.function, AggregateFunction::Sum);
    EXPECT_EQ(sum.bandName, "md");
    EXPECT_EQ(sum.argumentText, "<ds.\"CNT\">");
    ASSERT_TRUE(sum.argument);
    EXPECT_EQ(valueToText(sum.argument->evaluate(e.context()), e.context().format()), "2");

    (void)e.evaluate("SUM(<ds.\"CNT\">, MasterData1, 2)");
    // A third argument of 2 maps to RunningTotal alone; CountInvisibleBands stays clear.
    EXPECT_EQ(e.host().aggregates().back().flags, AggregateFlags::RunningTotal);
    EXPECT_TRUE(hasFlag(e.host().aggregates().back().flags, AggregateFlags::RunningTotal));
    EXPECT_FALSE(hasFlag(e.host().aggregates().back().flags, AggregateFlags::CountInvisibleBands));
    (void)e.evaluate("COUNT(MasterData1)");
    // COUNT takes only a band, so its definition has no argument node.
    EXPECT_EQ(e.host().aggregates().back().function, AggregateFunction::Count);
    EXPECT_FALSE(e.host().aggregates().back().argument);
    (void)e.evaluate("AVG(<ds.\"CNT\">)");
    // Without a band argument the band name is empty, and TestHost accepts an empty band. With the
    // default environment the owner band is empty as well.
    EXPECT_EQ(e.host().aggregates().back().bandName, "");
    EXPECT_EQ(e.host().aggregates().back().ownerBandName, "");
    // The band the text prints in comes from the environment, whatever band is aggregated.
    const CompileEnvironment inFooter{e.host(), e.host().functions(), nullptr, "Footer1"};
    (void)compileExpression("SUM(<ds.\"CNT\">, MasterData1) + COUNT(md)", inFooter);
    // Both aggregates of one text were appended by this compile, and each takes ownerBandName from
    // the environment's fourth member.
    ASSERT_GE(e.host().aggregates().size(), 2u);
    for (size_t i = e.host().aggregates().size() - 2; i < e.host().aggregates().size(); ++i)
        EXPECT_EQ(e.host().aggregates()[i].ownerBandName, "Footer1");
    // Definitions are appended in source order, so COUNT(md) comes last.
    EXPECT_EQ(e.host().aggregates().back().bandName, "md");

    std::string message;
    // A band the host does not know is UnknownName, and the message names the aggregate and the
    // band.
    EXPECT_EQ(compileFailure(e, "SUM(<ds.\"CNT\">, NoBand)", &message), CompileErrorKind::UnknownName);
    EXPECT_EQ(message, "SUM: la banda 'NoBand' no existe");
    // The flags argument must be a number fixed at compile time; a variable reference there is
    // WrongArguments.
    EXPECT_EQ(compileFailure(e, "SUM(<ds.\"CNT\">, MasterData1, <KD>)"), CompileErrorKind::WrongArguments);
}

// Min and Max with two values and no band name are ordinary functions, and no aggregate is
// declared for them. 'a' resolves as a variable because no band has that name. Only MAX(<a>,
// MasterData1) names a band, so only it becomes an aggregate and returns the set 99.
TEST(Aggregates, MinAndMaxOfTwoValuesAreTheMathFunctions) {
    Evaluator e;
    e.host().addBand("MasterData1");
    e.host().variables().add("a", Variant(int64_t(3)));
    e.host().setAggregateResult(Variant(int64_t(99)));
    EXPECT_EQ(e.text("Max(2, 5)"), "5");
    EXPECT_EQ(e.text("MIN(<a>, 1 + 1)"), "2");
    EXPECT_EQ(e.text("Min(7, a)"), "3"); // a is a variable, not a band
    EXPECT_TRUE(e.host().aggregates().empty());
    EXPECT_EQ(e.text("MAX(<a>, MasterData1)"), "99");
    EXPECT_EQ(e.host().aggregates().size(), 1u);
}

// LocalScope gives each name one slot whatever its case: "y" returns Y's slot. Var parameters
// write into the frame attached to the context. Delete('abcdef', 2, 3) removes "bcd" and leaves
// "aef". Insert('XY', ..., 2) then gives "aXYef". Inc(M, 3) takes 5 to 8.
TEST(Scripts, LocalsReceiveVarParameters) {
    Evaluator e;
    LocalScope scope;
    const size_t year = scope.declare("Y");
    const size_t month = scope.declare("M");
    const size_t day = scope.declare("D");
    EXPECT_EQ(scope.declare("y"), year);
    // The third member hands the compiler the local scope, so Y, M and D compile as locals.
    const CompileEnvironment environment{e.host(), e.host().environment().functions, &scope};
    LocalFrame frame(scope.size());
    // Compiled locals read and write the slots of the frame attached here; the frame is sized to
    // the scope's count.
    e.context().setFrame(&frame);
    (void)compileExpression("DecodeDate(EncodeDate(2024, 2, 29), Y, M, D)", environment)
        .evaluate(e.context());
    EXPECT_EQ(frame.slot(year).asInteger(), 2024);
    EXPECT_EQ(frame.slot(month).asInteger(), 2);
    EXPECT_EQ(frame.slot(day).asInteger(), 29);
    EXPECT_EQ(compileExpression("DaysInMonth(Y, M) = D", environment).evaluate(e.context()).asBoolean(),
              true);
    frame.slot(day) = Variant("abcdef");
    (void)compileExpression("Delete(D, 2, 3)", environment).evaluate(e.context());
    EXPECT_EQ(frame.slot(day).asString(), "aef");
    (void)compileExpression("Insert('XY', D, 2)", environment).evaluate(e.context());
    EXPECT_EQ(frame.slot(day).asString(), "aXYef");
    frame.slot(month) = Variant(int64_t(5));
    (void)compileExpression("Inc(M, 3)", environment).evaluate(e.context());
    EXPECT_EQ(frame.slot(month).asInteger(), 8);
}

// parseExpression stops at the semicolon and leaves it as the current token. After one advance, a
// second parse continues with the next expression on the same lexer.
TEST(Scripts, TheParserStopsWhereTheExpressionEnds) {
    Evaluator e;
    Lexer lexer("1 + 2; 'next'");
    ExpressionParser parser(lexer, e.host().environment());
    const NodePointer first = parser.parseExpression();
    EXPECT_EQ(lexer.current().kind, TokenKind::Semicolon);
    EXPECT_EQ(first->evaluate(e.context()).asInteger(), 3);
    lexer.advance();
    EXPECT_EQ(parser.parseExpression()->evaluate(e.context()).asString(), "next");
}

// The lexer reads its first token at construction. Braces, (* *) and // comments are skipped.
// #13#10 and #$41 are character codes, and they join the adjacent 'x' into a single String token.
// $1F is hexadecimal 31. 1..2 lexes as an Integer followed by DotDot. An unclosed comment and an
// out-of-range character code both throw CompileError from the constructor.
TEST(Lexer, CommentsCharacterCodesAndHashNames) {
    Lexer lexer("Page# {c} (* c *) // c\n #13#10'x'#$41 $1F 1..2");
    EXPECT_EQ(lexer.current().text, "Page#");
    lexer.advance();
    EXPECT_EQ(lexer.current().kind, TokenKind::String);
    EXPECT_EQ(lexer.current().text, "\r\nxA");
    lexer.advance();
    EXPECT_EQ(lexer.current().integer, 31);
    lexer.advance();
    EXPECT_EQ(lexer.current().kind, TokenKind::Integer);
    lexer.advance();
    EXPECT_EQ(lexer.current().kind, TokenKind::DotDot);
    EXPECT_THROW(Lexer("{ open"), CompileError);
    EXPECT_THROW(Lexer("#99999999"), CompileError);
}

} // namespace
} // namespace velkaro::report
