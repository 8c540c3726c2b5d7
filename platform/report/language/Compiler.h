#pragma once

#include "report/language/Expression.h"
#include "report/language/FunctionRegistry.h"
#include "report/language/Host.h"

#include <memory>
#include <string_view>
#include <vector>

namespace velkaro::report {

// What may follow a value in a script's expressions: `.Name`, `.Name(arguments)` and
// `[arguments]` (TfrxMemoView(Sender).Width, ds.FieldByName('x').AsString, a[1, 2]). Report
// texts have none; there `text[i]` is a character.
class PostfixBinder {
public:
    virtual ~PostfixBinder() = default;
    // `name` is empty for [arguments]. Throws CompileError when nothing can be bound.
    [[nodiscard]] virtual std::unique_ptr<ExpressionNode>
    bindPostfix(std::unique_ptr<ExpressionNode> base, std::string_view name,
                std::vector<std::unique_ptr<ExpressionNode>> arguments, bool hasArguments,
                size_t position) const = 0;
};

// What names resolve against while a text is compiled. The host and the registry must outlive
// the compile call; compiled expressions keep what they need of the registry themselves but call
// the host (through its handles) when evaluated.
struct CompileEnvironment {
    ExpressionHost& host;
    const FunctionRegistry& functions;
    const LocalScope* scope = nullptr; // script locals, none in report texts
    // The band the text is printed in (its aggregates are reported there); empty outside bands.
    std::string_view ownerBand = {};
    const PostfixBinder* postfix = nullptr; // scripts only
};

// Compiles one expression (the text between a memo's brackets, a condition, a variable's
// value). Names are bound now, in this order: locals, the host's declared names, system
// variables, constants, functions without arguments, the host's undeclared names. Throws
// CompileError (syntax, unknown names and functions, argument counts, nesting too deep).
[[nodiscard]] CompiledExpression compileExpression(std::string_view text,
                                                   const CompileEnvironment& environment);

} // namespace velkaro::report
