// Report variables are expressions evaluated when named.
#include "TestHost.h"
#include "report/language/LanguageError.h"
#include "report/model/VariableList.h"

#include <gtest/gtest.h>

namespace velkaro::report {
namespace {

using testing::Evaluator;

// A string value is compiled as an expression each time the variable is named. "'7'" gives the
// text 7. The doubled field gives 8, then 20 after the field changes. A string holding a line
// break that is not quoted is taken as plain text. A non-string value such as 5 is used as is. An
// empty string evaluates to null. The sum is 20 + 5 = 25. The marker entry cannot be found but
// still occupies index 0, so find("CLIENTE") returns 1 regardless of case.
TEST(ReportVariables, ValuesAreExpressionsUnlessTheyHoldALineBreak) {
    Evaluator e;
    ReportVariables& variables = e.host().variables();
    e.host().setField("ds", "n", Variant(int64_t(4)));
    variables.add(" Recibidas", Variant());
    variables.add("cliente", Variant("'7'"));
    variables.add("doble", Variant("<ds.\"n\"> * 2"));
    variables.add("texto", Variant("línea 1\r\nlínea 2"));
    variables.add("recibido", Variant("'calle 1\r\nciudad'"));
    variables.add("numero", Variant(int64_t(5)));
    variables.add("vacia", Variant(""));
    variables.add("nombre", Variant("'O'Brien'"));
    variables.add("suma", Variant("<doble> + <numero>"));
    EXPECT_EQ(e.text("<cliente>"), "7");
    // The quoted value evaluates to a String, not to a number.
    EXPECT_EQ(e.evaluate("<cliente>").type(), Variant::Type::String);
    EXPECT_EQ(e.text("<doble>"), "8");
    e.host().setField("ds", "n", Variant(int64_t(10)));
    EXPECT_EQ(e.text("<doble>"), "20"); // evaluated each time it is named
    EXPECT_EQ(e.text("<texto>"), "línea 1\r\nlínea 2");
    EXPECT_EQ(e.text("<recibido>"), "calle 1\r\nciudad");
    EXPECT_EQ(e.text("<numero> + 1"), "6");
    EXPECT_TRUE(e.evaluate("<vacia>").isNull());
    // A quoted text with an extra apostrophe inside still yields the text between the outer
    // quotes.
    EXPECT_EQ(e.text("<nombre>"), "O'Brien"); // a stray apostrophe does not lose the value
    EXPECT_EQ(e.text("<suma>"), "25");
    EXPECT_FALSE(variables.find(" Recibidas"));
    EXPECT_EQ(variables.find("CLIENTE"), 1u);
}

// The variable value is compiled again on set, so an already compiled expression naming the
// variable sees the new value. set matches names without regard to case, and a name not in the
// list is appended, giving size 2.
TEST(ReportVariables, SetReplacesAndRecompiles) {
    Evaluator e;
    ReportVariables& variables = e.host().variables();
    variables.add("Periodo", Variant("'enero'"));
    const CompiledExpression named = compileExpression("'Periodo: ' + Periodo", e.host().environment());
    EXPECT_EQ(valueToText(named.evaluate(e.context()), e.context().format()), "Periodo: enero");
    variables.set("PERIODO", Variant("'febrero'"));
    EXPECT_EQ(valueToText(named.evaluate(e.context()), e.context().format()), "Periodo: febrero");
    variables.set("Nueva", Variant(int64_t(1)));
    EXPECT_EQ(variables.size(), 2u);
}

// Failures surface as EvaluationError when the variable is named, and the message carries the
// variable name. A bad expression wraps its compile message. Mutual references between a and b
// throw, and a variable naming itself has its own message.
TEST(ReportVariables, BadAndCircularValuesFailWithTheVariableName) {
    Evaluator e;
    ReportVariables& variables = e.host().variables();
    variables.add("mala", Variant("Frob(1)"));
    variables.add("a", Variant("<b> + 1"));
    variables.add("b", Variant("<a> + 1"));
    variables.add("yo", Variant("<yo>"));
    try {
        (void)e.evaluate("<mala>");
        ADD_FAILURE();
    } catch (const EvaluationError& error) {
        EXPECT_STREQ(error.what(),
                     "La variable mala contiene una expresión no válida: Función desconocida: Frob");
    }
    EXPECT_THROW((void)e.evaluate("<a>"), EvaluationError);
    try {
        (void)e.evaluate("<yo>");
        ADD_FAILURE();
    } catch (const EvaluationError& error) {
        EXPECT_STREQ(error.what(), "La variable yo se nombra a sí misma");
    }
    // After a failure the variables still work.
    variables.set("b", Variant(int64_t(1)));
    // Once b is the plain value 1, a evaluates as 1 + 1 = 2.
    EXPECT_EQ(e.text("<a>"), "2");
}

// fromList keeps every entry, the marker included, so the sizes match. compileAll reports each
// variable that does not compile as a diagnostic, in list order, with the variable name and its
// expression text. A reference to an unknown variable is UnknownName. A variable that failed to
// compile still throws where it is named.
TEST(ReportVariables, BuiltFromTheReportsListAndCompiledUpFront) {
    VariableList list;
    list.append(Variable{" Recibidas", Variant(), {}});
    list.append(Variable{"Empresa", Variant("'ACME'"), {}});
    list.append(Variable{"Mala", Variant("1 +"), {}});
    list.append(Variable{"Desconocida", Variant("<NoSuchVariable>"), {}});
    list.append(Variable{"Total", Variant(int64_t(3)), {}});
    Evaluator e;
    ReportVariables& variables = e.host().variables();
    variables = ReportVariables::fromList(list);
    ASSERT_EQ(variables.size(), list.size());
    EXPECT_FALSE(variables.find(" Recibidas")); // the marker stays a marker

    DiagnosticList diagnostics;
    variables.compileAll(e.host().environment(), diagnostics);
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_EQ(diagnostics.entries()[0].objectName, "Mala");
    EXPECT_EQ(diagnostics.entries()[0].expression, "1 +");
    EXPECT_EQ(diagnostics.entries()[0].compileErrorKind, CompileErrorKind::Syntax);
    EXPECT_EQ(diagnostics.entries()[1].objectName, "Desconocida");
    EXPECT_EQ(diagnostics.entries()[1].compileErrorKind, CompileErrorKind::UnknownName);
    EXPECT_EQ(e.text("<Empresa> + ' ' + IntToStr(<Total>)"), "ACME 3");
    EXPECT_THROW((void)e.evaluate("<Mala>"), EvaluationError); // still fails where it is named

    // Compiled once: a second pass reports nothing new.
    DiagnosticList again;
    // Variables compiled by the first pass are not reported again, so this list stays empty.
    variables.compileAll(e.host().environment(), again);
    EXPECT_TRUE(again.empty());
}

// bindName finds variables case-insensitively, and assignName replaces the value, so Doble reads
// 21 * 2 = 42. An assigned string is again treated as an expression, so "'texto'" evaluates to
// texto. EmptyHost throws EvaluationError on any assignment.
TEST(ReportVariables, HandlersAssignThroughTheHost) {
    Evaluator e;
    e.host().variables().add("Contador", Variant(int64_t(1)));
    e.host().variables().add("Doble", Variant("<Contador> * 2"));
    const auto contador = e.host().bindName("contador");
    ASSERT_TRUE(contador);
    e.host().assignName(*contador, Variant(int64_t(21)));
    EXPECT_EQ(e.text("<Doble>"), "42");
    e.host().assignName(*contador, Variant("'texto'")); // a text is an expression again
    EXPECT_EQ(e.text("<Contador>"), "texto");

    EmptyHost readOnly;
    EXPECT_THROW(readOnly.assignName(NameHandle{0}, Variant(int64_t(1))), EvaluationError);
}

} // namespace
} // namespace velkaro::report
