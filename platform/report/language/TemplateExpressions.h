#pragma once

#include "report/language/CompiledText.h"
#include "report/language/Diagnostics.h"
#include "report/language/FunctionRegistry.h"

#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report {

class Report;

// Whether an item is a text with bracketed expressions or one whole expression (a condition).
enum class ExpressionSource { BracketedText, WholeExpression };

// A report text to check: a text object's text, a group condition, a highlight condition...
struct ExpressionItem {
    std::string objectName; // "Memo12", "GroupHeader1.Condition"
    std::string text;
    ExpressionSource source = ExpressionSource::BracketedText;
    TextOptions options; // delimiters and AllowExpressions of the text object
};

// The expressions of a template plus the names they may refer to.
struct TemplateExpressions {
    std::vector<ExpressionItem> items;
    std::vector<std::string> componentNames; // every Name="..." (objects, bands for SUM/COUNT)
    std::vector<std::string> variableNames;  // the report's variables, category markers excluded
    std::vector<std::string> datasetNames;   // user names: the Datasets list and DataSetName properties
    std::string scriptText;                  // names it declares may be used in texts
};

// Collects from a loaded report: the text of text objects (not those with
// AllowExpressions="False"), every Condition, Highlight.Condition, Expression and Filter, the
// names of components, variables (those kept in older binary property data too) and datasets.
[[nodiscard]] TemplateExpressions collectTemplateExpressions(const Report& report);
// Loads the bytes into a report first (UTF-8 mixed with the user's code page, as templates come).
// Throws velkaro::Error with the load's problems when the template cannot be read.
[[nodiscard]] TemplateExpressions collectTemplateExpressions(std::string_view fr3Bytes);

// Compiles every item against the registry with the names a running report of this template could
// provide: its variables, its components and their properties ("Memo1.Text"), any field of a
// dataset it names, system variables, and, when it has a script, the names the script uses. Any
// other name is reported, as is every text that does not compile (object name, expression, message).
[[nodiscard]] std::vector<ReportDiagnostic> checkExpressions(const TemplateExpressions& expressions,
                                                             const FunctionRegistry& functions);

[[nodiscard]] std::vector<ReportDiagnostic> checkTemplateExpressions(std::string_view fr3Bytes,
                                                                     const FunctionRegistry& functions);

} // namespace velkaro::report
