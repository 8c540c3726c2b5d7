// Statements that start with a name: assignments, calls, member chains and typecasts.
#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"
#include "report/script/ScriptCompiler.h"

namespace velkaro::report::script {

namespace {

// A function with no upper argument limit (a negative maximum) has only its first 8 parameter
// modes checked.
bool hasReferenceParameter(const FunctionDefinition& function) {
    const int count = function.maximumArguments() < 0 ? 8 : function.maximumArguments();
    for (int i = 0; i < count; ++i) {
        if (function.mode(static_cast<size_t>(i)) == ParameterMode::Reference)
            return true;
    }
    return false;
}

bool looksLikeTypecast(std::string_view name) {
    // Only a name with a leading T or t and at least one more character qualifies. "TfrxMemoView"
    // does; "T" alone does not.
    return name.size() > 1 && (name[0] == 'T' || name[0] == 't');
}

} // namespace

// Lookup order: the current routine's local slots, then the routine's own name (which stands for
// its result slot, compared ignoring ASCII case), then host globals. A null result leaves the
// caller to try other meanings of the name.
TargetPointer ScriptCompiler::variableTarget(std::string_view name) {
    if (routine_) {
        if (const auto slot = routine_->scope.find(name))
            return std::make_unique<VariableTarget>(VariableTarget::Scope::Local, *slot,
                                                    routine_->slotKinds[*slot]);
        // Assigning to the function's own name sets its result.
        if (routine_->resultSlot && equalsIgnoreAsciiCase(name, routine_->name))
            return std::make_unique<VariableTarget>(VariableTarget::Scope::Local, *routine_->resultSlot,
                                                    routine_->resultKind);
    }
    if (const auto global = host_.findGlobal(name))
        return std::make_unique<VariableTarget>(VariableTarget::Scope::Global, *global,
                                                runtime_.globalKinds[*global]);
    return nullptr;
}

std::vector<NodePointer> ScriptCompiler::argumentList(TokenKind closing) {
    // The opening bracket is consumed here. A closing bracket right after it gives an empty list.
    lexer_.advance(); // ( or [
    std::vector<NodePointer> arguments;
    if (lexer_.current().kind != closing) {
        while (true) {
            arguments.push_back(expression());
            if (lexer_.current().kind != TokenKind::Comma)
                break;
            lexer_.advance();
        }
    }
    // The closing token also picks the wording of the error when it is missing.
    expect(closing, closing == TokenKind::RightParen ? "')'" : "']'");
    return arguments;
}

// Collects ".name" steps and the argument lists attached to them. Example: ".Items[1].Text" gives
// Items with arguments [1], then Text. A bracket with no step before it ends the chain, and a
// second argument list on one step is an error.
std::vector<StepExpression> ScriptCompiler::memberSteps() {
    std::vector<StepExpression> steps;
    while (true) {
        if (lexer_.current().kind == TokenKind::Dot) {
            lexer_.advance();
            StepExpression step;
            step.name = identifier("un nombre de propiedad o de método");
            steps.push_back(std::move(step));
        } else if (!steps.empty() && (lexer_.current().kind == TokenKind::LeftParen ||
                                      lexer_.current().kind == TokenKind::LeftBracket)) {
            if (steps.back().hasArguments)
                fail("Se esperaba '.' o el final de la instrucción");
            const TokenKind closing = lexer_.current().kind == TokenKind::LeftParen ? TokenKind::RightParen
                                                                                    : TokenKind::RightBracket;
            steps.back().arguments = argumentList(closing);
            steps.back().hasArguments = true;
        } else {
            return steps;
        }
    }
}

// TfrxMemoView(Sender): the object inside, or nullopt (lexer untouched) when this is no typecast.
std::optional<ObjectReference> ScriptCompiler::typecastObject() {
    if (lexer_.current().kind != TokenKind::Identifier || !looksLikeTypecast(lexer_.current().text))
        return std::nullopt;
    const Lexer saved = lexer_;
    const std::string castName = lexer_.current().text;
    // A cast name that is also a script routine, or a registered function whose signature is not
    // exactly "Name(Object)", is treated as a call instead. Returning here, before any advance,
    // keeps the lexer untouched.
    if (program_.findRoutine(castName) ||
        (registry_.findFunction(castName) &&
         registry_.findFunction(castName)->signature() != castName + "(Object)")) {
        return std::nullopt;
    }
    lexer_.advance();
    if (lexer_.current().kind != TokenKind::LeftParen) {
        // Without a following "(" the lexer is put back, so the name can be reparsed as something
        // else.
        lexer_ = saved;
        return std::nullopt;
    }
    lexer_.advance();
    const size_t position = lexer_.current().position;
    // The recursion accepts nested casts such as TA(TB(Obj)); the innermost one names the object.
    std::optional<ObjectReference> inner = typecastObject();
    if (!inner) {
        const std::string name = identifier("un objeto");
        inner = host_.objectNamed(name);
        if (!inner)
            fail("Objeto desconocido: " + name, position);
    }
    expect(TokenKind::RightParen, "')'");
    return inner;
}

// Parses the destination of an assignment or of a by-reference argument. The order of attempts is:
// a typecast, then a plain name (variable, member of the innermost with-object, host name
// binding), then an Object.member chain.
TargetPointer ScriptCompiler::target() {
    const size_t position = lexer_.current().position;
    if (std::optional<ObjectReference> cast = typecastObject()) {
        std::vector<StepExpression> steps = memberSteps();
        return std::make_unique<MemberTarget>(MemberChain{std::move(*cast), std::move(steps)});
    }
    const std::string name = identifier("una variable");
    if (lexer_.current().kind != TokenKind::Dot) {
        TargetPointer variable = variableTarget(name);
        // An unknown plain name inside a with block becomes a member of the last with-object. A
        // following "[" rules this out, because with-object members take no index here.
        if (!variable && !host_.withObjects().empty() && lexer_.current().kind != TokenKind::LeftBracket) {
            std::vector<StepExpression> steps;
            steps.push_back(StepExpression{name, {}, false});
            return std::make_unique<MemberTarget>(MemberChain{host_.withObjects().back(), std::move(steps)});
        }
        if (!variable && lexer_.current().kind != TokenKind::LeftBracket) {
            // A report variable: assigned through the report's host.
            if (const auto handle = host_.bindName(name))
                return std::make_unique<HostNameTarget>(host_, *handle);
        }
        if (!variable)
            fail("Variable desconocida: " + name, position);
        // An indexed array variable takes a full argument list (several indices). Any other
        // variable takes exactly one index and becomes a CharacterTarget.
        if (lexer_.current().kind == TokenKind::LeftBracket) {
            const auto* plain = dynamic_cast<const VariableTarget*>(variable.get());
            if (plain && plain->kind() == ValueKind::Array)
                return std::make_unique<ArrayItemTarget>(std::move(variable),
                                                         argumentList(TokenKind::RightBracket));
            lexer_.advance();
            NodePointer index = expression();
            expect(TokenKind::RightBracket, "']'");
            return std::make_unique<CharacterTarget>(std::move(variable), std::move(index));
        }
        return variable;
    }
    std::optional<ObjectReference> object = host_.objectNamed(name);
    std::vector<StepExpression> steps;
    // When no object has this name, a dotted name inside a with block is read as the first member
    // step of the last with-object.
    if (!object && !host_.withObjects().empty()) {
        object = host_.withObjects().back();
        steps.push_back(StepExpression{name, {}, false});
    }
    if (!object)
        fail("Objeto desconocido: " + name, position);
    for (StepExpression& step : memberSteps())
        steps.push_back(std::move(step));
    return std::make_unique<MemberTarget>(MemberChain{std::move(*object), std::move(steps)});
}

StatementPointer ScriptCompiler::routineCall(const Routine& routine, size_t position) {
    std::vector<CallArgument> arguments;
    // Parentheses are optional for a routine call. Arguments are parsed for by-reference
    // parameters as targets and for the others as expressions.
    if (lexer_.current().kind == TokenKind::LeftParen) {
        lexer_.advance();
        while (lexer_.current().kind != TokenKind::RightParen) {
            const size_t index = arguments.size();
            // Too many arguments fail as soon as the extra one starts. Too few are caught by the
            // count check after the list.
            if (index >= routine.parameters.size())
                fail(routine.name + " recibe demasiados parámetros");
            CallArgument argument;
            if (routine.parameters[index].byReference)
                argument.reference = target();
            else
                argument.value = expression();
            arguments.push_back(std::move(argument));
            if (lexer_.current().kind != TokenKind::Comma)
                break;
            lexer_.advance();
        }
        expect(TokenKind::RightParen, "')'");
    }
    // Example: a routine with two parameters called as P(1) fails with "P espera 2 parámetros y
    // recibió 1".
    if (arguments.size() != routine.parameters.size())
        fail(routine.name + " espera " + std::to_string(routine.parameters.size()) +
                 " parámetros y recibió " + std::to_string(arguments.size()),
             position);
    return std::make_unique<CallStatement>(position, &routine, nullptr, std::move(arguments));
}

StatementPointer ScriptCompiler::functionCall(std::shared_ptr<const FunctionDefinition> function,
                                              size_t position) {
    std::vector<CallArgument> arguments;
    // The caller only comes here when the next token is "(", so that token is consumed unchecked.
    lexer_.advance(); // (
    while (lexer_.current().kind != TokenKind::RightParen) {
        CallArgument argument;
        if (function->mode(arguments.size()) == ParameterMode::Reference)
            argument.reference = target();
        else
            argument.value = expression();
        arguments.push_back(std::move(argument));
        if (lexer_.current().kind != TokenKind::Comma)
            break;
        lexer_.advance();
    }
    expect(TokenKind::RightParen, "')'");
    const auto count = static_cast<int>(arguments.size());
    // A negative maximum means there is no upper limit on the argument count.
    if (count < function->minimumArguments() ||
        (function->maximumArguments() >= 0 && count > function->maximumArguments()))
        fail(function->name() + ": número de parámetros incorrecto", position);
    return std::make_unique<CallStatement>(position, nullptr, std::move(function), std::move(arguments));
}

StatementPointer ScriptCompiler::memberStatement(ObjectReference object, std::vector<StepExpression> steps,
                                                 size_t position) {
    for (StepExpression& step : memberSteps())
        steps.push_back(std::move(step));
    MemberChain chain{std::move(object), std::move(steps)};
    // A chain followed by ":=" is a property assignment; without it, the chain is run as a method
    // call.
    if (lexer_.current().kind == TokenKind::Assign) {
        lexer_.advance();
        NodePointer value = expression();
        return std::make_unique<AssignStatement>(position, std::make_unique<MemberTarget>(std::move(chain)),
                                                 std::move(value));
    }
    return std::make_unique<MethodCallStatement>(position, std::move(chain));
}

// Sorts out what a statement that starts with a name means. The token after the name chooses
// between assignment, member chain, script routine call, registered function call with reference
// parameters, a with-object method, or a plain expression. Several paths rewind the lexer to
// `start` and parse the name again under the chosen rule.
StatementPointer ScriptCompiler::identifierStatement() {
    const size_t position = lexer_.current().position;
    const Lexer start = lexer_;
    if (std::optional<ObjectReference> cast = typecastObject())
        return memberStatement(std::move(*cast), {}, position);
    const std::string name = lexer_.current().text;
    lexer_.advance();
    const TokenKind next = lexer_.current().kind;

    if (next == TokenKind::Assign || next == TokenKind::LeftBracket) {
        // The lexer is rewound so that target() sees the name again and can also take an index
        // before ":=".
        lexer_ = start;
        TargetPointer destination = target();
        expect(TokenKind::Assign, "':='");
        NodePointer value = expression();
        return std::make_unique<AssignStatement>(position, std::move(destination), std::move(value));
    }
    if (next == TokenKind::Dot) {
        std::optional<ObjectReference> object = host_.objectNamed(name);
        std::vector<StepExpression> steps;
        if (!object && !host_.withObjects().empty()) {
            object = host_.withObjects().back();
            steps.push_back(StepExpression{name, {}, false});
        }
        if (!object)
            fail("Objeto desconocido: " + name, position);
        return memberStatement(std::move(*object), std::move(steps), position);
    }
    if (const Routine* routine = program_.findRoutine(name))
        return routineCall(*routine, position);
    const auto function = registry_.findFunction(name);
    // Only functions with a by-reference parameter get a CallStatement. Calls to any other
    // registered function fall through to the expression statement at the end.
    if (function && next == TokenKind::LeftParen && hasReferenceParameter(*function))
        return functionCall(function, position);
    if (!function && next != TokenKind::LeftParen && !host_.withObjects().empty()) {
        // Inside "with X do", a bare name is a method of X (First, Next...).
        std::vector<StepExpression> steps;
        steps.push_back(StepExpression{name, {}, false});
        return memberStatement(host_.withObjects().back(), std::move(steps), position);
    }
    // A bare object name with nothing after it is rejected here rather than being evaluated as an
    // expression.
    if (!function && next != TokenKind::LeftParen && host_.objectNamed(name))
        fail("Se esperaba una instrucción después de " + name, position);
    // Everything else, such as calls to functions without reference parameters, is rewound and
    // parsed as an expression whose value is discarded.
    lexer_ = start;
    return std::make_unique<ExpressionStatement>(position, expression());
}

} // namespace velkaro::report::script
