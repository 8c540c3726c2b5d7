/*
 * Turns expression text into a node tree by recursive descent over a shared Lexer. Precedence runs
 * from expression (comparisons and `in`) through simple (additive, or, xor), term (multiplicative,
 * and, div, mod, shifts) and factor (unary) down to postfix and primary. Every step returns a
 * Parsed node with its height: combine adds one level and throws TooComplex past kMaximumHeight,
 * while ParserDepthGuard in expression, factor and setConstructor limits recursion through the
 * shared depth_. Names are bound while parsing through environment_, and compileExpression wraps
 * one whole text and rejects any tokens left over.
 */
#include "report/language/Parser.h"

#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"
#include "report/language/ParserDepth.h"

#include <algorithm>

namespace velkaro::report {

namespace {

// Strips bytes at or below the space character, which covers control characters, from both ends,
// so " a+b\n" becomes "a+b". The unsigned cast keeps bytes of 0x80 and above, such as UTF-8
// letters, from being taken as blanks. The result is a view into the caller's buffer.
std::string_view trimmedView(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// Builds the Spanish wording for error messages; identifiers and quoted names show their own text,
// while literals only name their kind.
std::string describeToken(const Token& token) {
    switch (token.kind) {
    case TokenKind::End:
        return "el final de la expresión";
    case TokenKind::Identifier:
        return "'" + token.text + "'";
    case TokenKind::String:
        return "una cadena";
    case TokenKind::Integer:
    case TokenKind::Float:
        return "un número";
    case TokenKind::QuotedName:
        return "\"" + token.text + "\"";
    default:
        return "un símbolo";
    }
}

} // namespace

// Only references are stored, so the lexer and environment must outlive the parser.
ExpressionParser::ExpressionParser(Lexer& lexer, const CompileEnvironment& environment)
    : lexer_(lexer), environment_(environment) {}

// Starts at the expression level with sets refused and does not check for the end of input; the
// caller decides what may follow.
NodePointer ExpressionParser::parseExpression() {
    return expression().node;
}

// Reports the error at the position of the token that is current when it is called.
void ExpressionParser::syntaxError(const std::string& message) const {
    throw CompileError(CompileErrorKind::Syntax, message, lexer_.current().position);
}

// Advances only when the token matches, otherwise throws naming what was found.
void ExpressionParser::expect(TokenKind kind, const char* what) {
    if (lexer_.current().kind != kind)
        syntaxError(std::string("Se esperaba ") + what + " y se encontró " + describeToken(lexer_.current()));
    lexer_.advance();
}

// A begin past the end of the source yields an empty string; otherwise substr clamps the length to
// what remains and the slice is trimmed, so "SUM( x + 1 , B)" gives "x + 1" for the first
// argument.
std::string ExpressionParser::sourceBetween(size_t begin, size_t end) const {
    const std::string_view source = lexer_.source();
    if (begin > source.size())
        return std::string();
    return std::string(trimmedView(source.substr(begin, end - begin)));
}

// A leaf has height 1 and each combined node is one taller than its tallest child: "a+b" gives 2.
// A child of height 500 makes 501 and is rejected.
ExpressionParser::Parsed ExpressionParser::combine(NodePointer node, int childHeight) {
    if (childHeight + 1 > kMaximumHeight)
        throw CompileError(CompileErrorKind::TooComplex, "La expresión es demasiado compleja",
                           lexer_.current().position);
    return Parsed{std::move(node), childHeight + 1};
}

// Comparisons are left-associative: "a < b = c" parses as (a < b) = c. Only the leftmost operand
// may receive a set constructor.
ExpressionParser::Parsed ExpressionParser::expression(ArrayUse arrays) {
    ParserDepthGuard guard(depth_, lexer_.current().position);
    Parsed left = simple(arrays);
    while (true) {
        const TokenKind kind = lexer_.current().kind;
        BinaryOperator op;
        if (kind == TokenKind::Equal)
            op = BinaryOperator::Equal;
        else if (kind == TokenKind::NotEqual)
            op = BinaryOperator::NotEqual;
        else if (kind == TokenKind::Less)
            op = BinaryOperator::Less;
        else if (kind == TokenKind::Greater)
            op = BinaryOperator::Greater;
        else if (kind == TokenKind::LessOrEqual)
            op = BinaryOperator::LessOrEqual;
        else if (kind == TokenKind::GreaterOrEqual)
            op = BinaryOperator::GreaterOrEqual;
        else if (lexer_.isWord("in")) {
            // The word `in` is consumed and then a '[' is required; setConstructor is called
            // directly, so a set is accepted here even though primary refuses it.
            lexer_.advance();
            if (lexer_.current().kind != TokenKind::LeftBracket)
                syntaxError("Se esperaba un conjunto [...] después de 'in'");
            Parsed set = setConstructor();
            const int height = std::max(left.height, set.height);
            // setConstructor always builds an ArrayNode, which is what makes this cast hold.
            std::unique_ptr<ArrayNode> array(static_cast<ArrayNode*>(set.node.release()));
            left = combine(std::make_unique<MembershipNode>(std::move(left.node), std::move(array)), height);
            continue;
        } else {
            // Any other token ends the comparison chain and is left for the caller.
            return left;
        }
        lexer_.advance();
        // The right operand starts at the additive level, so "a = b + 1" compares against the
        // whole sum.
        Parsed right = simple(ArrayUse::Refused);
        const int height = std::max(left.height, right.height);
        left = combine(std::make_unique<BinaryNode>(op, std::move(left.node), std::move(right.node)), height);
    }
}

// Additive level, left-associative: "a - b - c" is (a - b) - c.
ExpressionParser::Parsed ExpressionParser::simple(ArrayUse arrays) {
    Parsed left = term(arrays);
    while (true) {
        const TokenKind kind = lexer_.current().kind;
        std::optional<BinaryOperator> op;
        if (kind == TokenKind::Plus)
            op = BinaryOperator::Add;
        else if (kind == TokenKind::Minus)
            op = BinaryOperator::Subtract;
        else if (lexer_.isWord("or"))
            op = BinaryOperator::Or;
        else if (lexer_.isWord("xor"))
            op = BinaryOperator::Xor;
        if (!op)
            return left;
        lexer_.advance();
        // Only the first term may be a set; every right operand refuses one.
        left = binary(*op, std::move(left), term(ArrayUse::Refused));
    }
}

// Multiplicative level, which binds tighter than the additive one: "a + b * c" puts b * c under
// the addition.
ExpressionParser::Parsed ExpressionParser::term(ArrayUse arrays) {
    Parsed left = factor(arrays);
    while (true) {
        const TokenKind kind = lexer_.current().kind;
        std::optional<BinaryOperator> op;
        if (kind == TokenKind::Star)
            op = BinaryOperator::Multiply;
        else if (kind == TokenKind::Slash)
            op = BinaryOperator::Divide;
        else if (lexer_.isWord("div"))
            op = BinaryOperator::IntegerDivide;
        else if (lexer_.isWord("mod"))
            op = BinaryOperator::Modulo;
        else if (lexer_.isWord("and"))
            op = BinaryOperator::And;
        else if (lexer_.isWord("shl"))
            op = BinaryOperator::ShiftLeft;
        else if (lexer_.isWord("shr"))
            op = BinaryOperator::ShiftRight;
        if (!op)
            return left;
        lexer_.advance();
        left = binary(*op, std::move(left), factor(ArrayUse::Refused));
    }
}

// "and" and "or" evaluate their right side only when the left does not decide.
ExpressionParser::Parsed ExpressionParser::binary(BinaryOperator op, Parsed left, Parsed right) {
    // The node is one level taller than its taller operand: with heights 3 and 1 the result is 4.
    const int height = std::max(left.height, right.height);
    NodePointer node =
        (op == BinaryOperator::And || op == BinaryOperator::Or)
            ? NodePointer(std::make_unique<ShortCircuitNode>(op, std::move(left.node), std::move(right.node)))
            : NodePointer(std::make_unique<BinaryNode>(op, std::move(left.node), std::move(right.node)));
    return combine(std::move(node), height);
}

// Unary prefixes recurse into factor, so "not not a" and "- -x" nest, and the depth guard counts
// each one.
ExpressionParser::Parsed ExpressionParser::factor(ArrayUse arrays) {
    ParserDepthGuard guard(depth_, lexer_.current().position);
    std::optional<UnaryOperator> op;
    if (lexer_.isWord("not"))
        op = UnaryOperator::Not;
    else if (lexer_.current().kind == TokenKind::Minus)
        op = UnaryOperator::Negate;
    else if (lexer_.current().kind == TokenKind::Plus)
        op = UnaryOperator::Plus;
    if (!op)
        return postfix(arrays);
    lexer_.advance();
    // The operand is itself a factor, so "-a * b" parses as (-a) * b.
    Parsed operand = factor(ArrayUse::Refused);
    if (*op == UnaryOperator::Negate) {
        // -5 is a literal, not an operation per row.
        if (const Variant* value = operand.node->constantValue()) {
            // INT64_MIN is excluded because negating it overflows, so it stays a UnaryNode.
            // Parentheses add no node, which means "-(5)" folds as well.
            if (value->type() == Variant::Type::Integer && value->asInteger() != INT64_MIN)
                return Parsed{std::make_unique<LiteralNode>(Variant(-value->asInteger())), 1};
            if (value->type() == Variant::Type::Float)
                return Parsed{std::make_unique<LiteralNode>(Variant(-value->asFloat())), 1};
        }
    }
    // Negation of a non-constant operand, and both other prefixes, become a UnaryNode one level
    // above the operand.
    return combine(std::make_unique<UnaryNode>(*op, std::move(operand.node)), operand.height);
}

// Set constructors never take suffixes. With a script binder, every other value goes to
// scriptPostfix; without one, only chained indexes such as a[i][j] are handled.
ExpressionParser::Parsed ExpressionParser::postfix(ArrayUse arrays) {
    Parsed base = primary(arrays);
    if (environment_.postfix && !dynamic_cast<ArrayNode*>(base.node.get()))
        return scriptPostfix(std::move(base));
    while (lexer_.current().kind == TokenKind::LeftBracket && !dynamic_cast<ArrayNode*>(base.node.get())) {
        lexer_.advance();
        // The index is a full expression that refuses sets.
        Parsed index = expression();
        expect(TokenKind::RightBracket, "']'");
        const int height = std::max(base.height, index.height);
        base = combine(std::make_unique<IndexNode>(std::move(base.node), std::move(index.node)), height);
    }
    return base;
}

// Members, calls and indexes after a value, bound by the script layer.
ExpressionParser::Parsed ExpressionParser::scriptPostfix(Parsed base) {
    // Each pass consumes one ".name", ".name(args)" or "[args]" suffix and wraps the base through
    // the script binder. A '(' not preceded by a member name ends the loop at the return below.
    while (true) {
        // The position of the '.' or '[' is passed on, so binding errors point at the suffix.
        const size_t position = lexer_.current().position;
        std::string name;
        if (lexer_.current().kind == TokenKind::Dot) {
            lexer_.advance();
            if (lexer_.current().kind != TokenKind::Identifier)
                syntaxError("Se esperaba un nombre después de '.'");
            name = lexer_.current().text;
            lexer_.advance();
        } else if (lexer_.current().kind != TokenKind::LeftBracket) {
            return base;
        }
        std::vector<NodePointer> arguments;
        int height = base.height;
        const TokenKind open = lexer_.current().kind;
        // hasArguments separates "obj.M" from "obj.M()": both carry an empty argument list, but
        // only the second is passed on as a call.
        const bool hasArguments =
            open == TokenKind::LeftBracket || (!name.empty() && open == TokenKind::LeftParen);
        if (hasArguments) {
            const TokenKind close =
                open == TokenKind::LeftParen ? TokenKind::RightParen : TokenKind::RightBracket;
            lexer_.advance();
            // An empty list such as "()" or "[]" leaves the loop at once; otherwise arguments are
            // read until a token other than a comma appears.
            while (lexer_.current().kind != close) {
                Parsed argument = expression();
                height = std::max(height, argument.height);
                arguments.push_back(std::move(argument.node));
                if (lexer_.current().kind != TokenKind::Comma)
                    break;
                lexer_.advance();
            }
            expect(close, close == TokenKind::RightParen ? "')'" : "']'");
        }
        // The suffix is one level taller than the tallest of the base and its arguments. An empty
        // name marks bracket indexing.
        base = combine(environment_.postfix->bindPostfix(std::move(base.node), name, std::move(arguments),
                                                         hasArguments, position),
                       height);
    }
}

// The literal node is built before advancing because token is a reference to the lexer's current
// token.
ExpressionParser::Parsed ExpressionParser::primary(ArrayUse arrays) {
    const Token& token = lexer_.current();
    switch (token.kind) {
    case TokenKind::Integer: {
        Parsed parsed{std::make_unique<LiteralNode>(Variant(token.integer)), 1};
        lexer_.advance();
        return parsed;
    }
    case TokenKind::Float: {
        Parsed parsed{std::make_unique<LiteralNode>(Variant(token.real)), 1};
        lexer_.advance();
        return parsed;
    }
    case TokenKind::String: {
        Parsed parsed{std::make_unique<LiteralNode>(Variant(token.text)), 1};
        lexer_.advance();
        return parsed;
    }
    // A parenthesised expression comes back unchanged, so "((a))" still has height 1; the depth
    // guard in expression is what limits deep nesting.
    case TokenKind::LeftParen: {
        lexer_.advance();
        Parsed inner = expression();
        expect(TokenKind::RightParen, "')'");
        return inner;
    }
    // A '<' where a value is expected starts a <...> reference.
    case TokenKind::Less:
        return angleReference();
    case TokenKind::LeftBracket:
        // Sets are accepted only where the caller allows them, as in open-array parameters.
        if (arrays == ArrayUse::Refused)
            syntaxError("Un conjunto [...] no se permite aquí");
        return setConstructor();
    case TokenKind::Identifier:
        if (lexer_.isWord("nil")) {
            lexer_.advance();
            return Parsed{std::make_unique<LiteralNode>(Variant()), 1};
        }
        return identifierChain();
    // A quoted name with no identifier before it means the dataset part is missing. syntaxError
    // never returns, so no case falls through.
    case TokenKind::QuotedName:
        syntaxError("Falta el nombre del conjunto de datos antes de \"" + token.text + "\"");
    case TokenKind::End:
        syntaxError("La expresión está incompleta");
    default:
        syntaxError("Se esperaba un valor y se encontró " + describeToken(token));
    }
}

// Reads "[a, b..c]": each item is one value or a range with a last value, and "[]" gives an empty
// ArrayNode of height 1.
ExpressionParser::Parsed ExpressionParser::setConstructor() {
    const size_t position = lexer_.current().position;
    ParserDepthGuard guard(depth_, position);
    lexer_.advance(); // [
    std::vector<ArrayNode::Item> items;
    int height = 0;
    if (lexer_.current().kind != TokenKind::RightBracket) {
        while (true) {
            Parsed first = expression();
            height = std::max(height, first.height);
            ArrayNode::Item item{std::move(first.node), nullptr};
            if (lexer_.current().kind == TokenKind::DotDot) {
                lexer_.advance();
                Parsed last = expression();
                height = std::max(height, last.height);
                item.last = std::move(last.node);
            }
            items.push_back(std::move(item));
            if (lexer_.current().kind != TokenKind::Comma)
                break;
            lexer_.advance();
        }
    }
    expect(TokenKind::RightBracket, "']'");
    return combine(std::make_unique<ArrayNode>(std::move(items)), height);
}

// After the first identifier, a '.' followed by a quoted name binds a dataset field, as in
// ds."Field". Otherwise the dotted identifiers are joined into one name such as "a.b.c", which
// becomes a call if '(' follows and is resolved as a name if not.
ExpressionParser::Parsed ExpressionParser::identifierChain() {
    const size_t position = lexer_.current().position;
    std::string name = lexer_.current().text;
    lexer_.advance();
    if (lexer_.current().kind == TokenKind::Dot) {
        lexer_.advance();
        if (lexer_.current().kind == TokenKind::QuotedName) {
            const std::string fieldName = lexer_.current().text;
            lexer_.advance();
            return field(name, fieldName, position);
        }
        while (true) {
            if (lexer_.current().kind != TokenKind::Identifier)
                syntaxError("Se esperaba un nombre después de '.'");
            name += '.';
            name += lexer_.current().text;
            lexer_.advance();
            if (lexer_.current().kind != TokenKind::Dot)
                break;
            lexer_.advance();
        }
    }
    if (lexer_.current().kind == TokenKind::LeftParen)
        return call(name, position);
    return resolveName(name, position);
}

// The lexer supplies the raw text between the angle brackets. For Orders."Total" the `."` is found
// at 6 and the size is 14, so the dataset is "Orders" and the field is the 5 characters from index
// 8, "Total". The size test requires at least one character after `."`.
ExpressionParser::Parsed ExpressionParser::angleReference() {
    const size_t position = lexer_.current().position;
    const std::string reference = lexer_.readAngleReference();
    const std::string_view content = trimmedView(reference);
    const size_t split = content.find(".\"");
    if (split != std::string_view::npos && content.size() > split + 2 && content.back() == '"') {
        const std::string dataset(trimmedView(content.substr(0, split)));
        std::string fieldName(content.substr(split + 2, content.size() - split - 3));
        return field(dataset, fieldName, position);
    }
    // A blank reference is an error; any other content is resolved whole, dots included, as a
    // single name.
    if (content.empty())
        throw CompileError(CompileErrorKind::Syntax, "Referencia vacía <>", position);
    return resolveName(std::string(content), position);
}

// The host binds the dataset and field pair; a refusal is reported as an unknown field with the
// quoted spelling.
ExpressionParser::Parsed ExpressionParser::field(const std::string& dataset, const std::string& fieldName,
                                                 size_t position) {
    if (const auto handle = environment_.host.bindField(dataset, fieldName))
        return Parsed{std::make_unique<FieldNode>(*handle), 1};
    throw CompileError(CompileErrorKind::UnknownName,
                       "Campo desconocido: " + dataset + ".\"" + fieldName + "\"", position);
}

// Order of lookup: locals (only for undotted names, and only when a scope exists), host names,
// system variables, constants, functions callable with no arguments, then undeclared host names.
// An earlier match shadows a later one of the same name.
ExpressionParser::Parsed ExpressionParser::resolveName(const std::string& name, size_t position) {
    const bool dotted = name.find('.') != std::string::npos;
    if (environment_.scope && !dotted) {
        if (const auto slot = environment_.scope->find(name))
            return Parsed{std::make_unique<LocalNode>(*slot), 1};
    }
    if (const auto handle = environment_.host.bindName(name))
        return Parsed{std::make_unique<NameNode>(*handle), 1};
    if (const auto variable = findSystemVariable(name))
        return Parsed{std::make_unique<SystemVariableNode>(*variable), 1};
    if (const Variant* constant = environment_.functions.findConstant(name))
        return Parsed{std::make_unique<LiteralNode>(*constant), 1};
    const auto function = environment_.functions.findFunction(name);
    // A function whose minimum is zero can be used without parentheses; it becomes a call with an
    // empty argument list.
    if (function && function->minimumArguments() == 0)
        return Parsed{std::make_unique<CallNode>(function, std::vector<NodePointer>{}), 1};
    if (const auto handle = environment_.host.bindUndeclaredName(name))
        return Parsed{std::make_unique<NameNode>(*handle), 1};
    // A known function that needs arguments is reported only after the host has also declined the
    // name as undeclared.
    if (function)
        throw CompileError(CompileErrorKind::WrongArguments,
                           "La función " + function->name() + " necesita parámetros", position);
    if (environment_.functions.isHostApplicationFunction(name))
        throw CompileError(CompileErrorKind::HostApplicationFunction,
                           "La función " + name +
                               " la proporciona la aplicación para la que se escribió la plantilla "
                               "y no está disponible aquí",
                           position);
    throw CompileError(CompileErrorKind::UnknownName, "Identificador desconocido: " + name, position);
}

// Parses a whole text and then requires the End token. Any leftover text is quoted from its
// position, at most 40 characters, since substr stops at the end. The tree becomes shared and
// immutable, and is kept together with the source text.
CompiledExpression compileExpression(std::string_view text, const CompileEnvironment& environment) {
    Lexer lexer(text);
    ExpressionParser parser(lexer, environment);
    NodePointer root = parser.parseExpression();
    if (lexer.current().kind != TokenKind::End)
        throw CompileError(CompileErrorKind::Syntax,
                           "Sobra texto al final de la expresión: '" +
                               std::string(text.substr(lexer.current().position, 40)) + "'",
                           lexer.current().position);
    return CompiledExpression(std::shared_ptr<const ExpressionNode>(std::move(root)), std::string(text));
}

} // namespace velkaro::report
