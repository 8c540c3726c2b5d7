// Statements of the script compiler.
#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"
#include "report/script/ScriptCompiler.h"

namespace velkaro::report::script {

namespace {

// Counts statement nesting so that "begin begin begin ..." cannot exhaust the stack.
class NestingGuard {
public:
    // A constructor that throws never runs its destructor, so the increment is undone by hand
    // before the CompileError is thrown.
    NestingGuard(int& nesting, size_t position) : nesting_(nesting) {
        if (++nesting_ > ScriptCompiler::kMaximumNesting) {
            --nesting_;
            throw CompileError(CompileErrorKind::TooComplex, "Las instrucciones están demasiado anidadas",
                               position);
        }
    }
    // Runs on every way out of statement(), including a compile error thrown by nested parsing, so
    // nesting_ always returns to its earlier value.
    ~NestingGuard() { --nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& nesting_;
};

} // namespace

// Parses statements until one of the terminator words is current. It leaves that word unconsumed
// for the caller to check and skip.
std::vector<StatementPointer>
ScriptCompiler::statementList(std::initializer_list<std::string_view> terminators) {
    std::vector<StatementPointer> statements;
    while (true) {
        // Checked before parsing so that an empty list such as "begin end" yields no statements.
        if (atAnyWord(terminators))
            return statements;
        // Empty statements give nullptr and are dropped. For example, "begin ; ; end" yields an
        // empty list.
        if (StatementPointer parsed = statement())
            statements.push_back(std::move(parsed));
        if (lexer_.current().kind == TokenKind::Semicolon) {
            lexer_.advance();
            continue;
        }
        // The last statement may go without ';' before the terminator, as in "begin x := 1 end".
        if (atAnyWord(terminators))
            return statements;
        // Reaching the end of the input means the construct was never closed.
        if (lexer_.current().kind == TokenKind::End)
            fail("Falta 'end'");
        fail("Se esperaba ';'");
    }
}

StatementPointer ScriptCompiler::compound() {
    const size_t position = lexer_.current().position;
    expectWord("begin");
    std::vector<StatementPointer> statements = statementList({"end"});
    // statementList returns only with "end" current (it fails otherwise), so this advance skips
    // exactly that word.
    lexer_.advance(); // end
    return std::make_unique<BlockStatement>(position, std::move(statements));
}

StatementPointer ScriptCompiler::statement() {
    const size_t position = lexer_.current().position;
    // The guard is taken once per statement, so each begin, if, loop or with body adds a level.
    // Text nested deeper than kMaximumNesting fails as TooComplex instead of recursing further.
    NestingGuard guard(nesting_, position);
    const Token& token = lexer_.current();
    // An empty statement gives nullptr. Callers store it as a null body, which the executors treat
    // as doing nothing.
    if (token.kind == TokenKind::Semicolon)
        return nullptr;
    if (token.kind != TokenKind::Identifier)
        fail("Se esperaba una instrucción");
    // These words close an enclosing construct. Nothing is consumed, so "if c then else y" gets a
    // null then-part.
    if (atAnyWord({"end", "else", "until", "except", "finally"}))
        return nullptr;
    if (isWord("begin"))
        return compound();
    if (isWord("if"))
        return ifStatement();
    if (isWord("while"))
        return whileStatement();
    if (isWord("repeat"))
        return repeatStatement();
    if (isWord("for"))
        return forStatement();
    if (isWord("case"))
        return caseStatement();
    if (isWord("try"))
        return tryStatement();
    if (isWord("with"))
        return withStatement();
    if (isWord("exit") || isWord("break") || isWord("continue")) {
        const Flow flow = isWord("exit") ? Flow::Exit : isWord("break") ? Flow::Break : Flow::Continue;
        lexer_.advance();
        // exit followed by '(' carries a value. A plain exit, break or continue becomes a bare
        // FlowStatement below.
        if (flow == Flow::Exit && lexer_.current().kind == TokenKind::LeftParen) {
            // exit(value): the function's result, then leave.
            if (!routine_ || !routine_->resultSlot)
                fail("exit con valor solo en funciones");
            lexer_.advance();
            NodePointer value = expression();
            expect(TokenKind::RightParen, "')'");
            // exit(5) in a function compiles to a block [Result := 5; Exit]. The assignment
            // converts through the function's result kind, just as an assignment to Result would.
            std::vector<StatementPointer> both;
            both.push_back(std::make_unique<AssignStatement>(
                position,
                std::make_unique<VariableTarget>(VariableTarget::Scope::Local, *routine_->resultSlot,
                                                 routine_->resultKind),
                std::move(value)));
            both.push_back(std::make_unique<FlowStatement>(position, Flow::Exit));
            return std::make_unique<BlockStatement>(position, std::move(both));
        }
        return std::make_unique<FlowStatement>(position, flow);
    }
    if (isWord("raise")) {
        lexer_.advance();
        // A bare raise, one followed by ';' or a closing word, has no message and raises the
        // default text.
        if (lexer_.current().kind == TokenKind::Semicolon || atAnyWord({"end", "else", "until"}))
            return std::make_unique<RaiseStatement>(position, nullptr);
        // raise Exception.Create('text'): the text is what counts.
        const std::string kind = identifier("una excepción");
        // The exception type name is read but kept only for this error message.
        if (lexer_.current().kind != TokenKind::Dot)
            fail("Se esperaba " + kind + ".Create(...)");
        lexer_.advance();
        expectWord("Create");
        expect(TokenKind::LeftParen, "'('");
        NodePointer message = expression();
        expect(TokenKind::RightParen, "')'");
        // Only the Create argument is kept. It is evaluated when the statement runs and becomes
        // the error text.
        return std::make_unique<RaiseStatement>(position, std::move(message));
    }
    return identifierStatement();
}

StatementPointer ScriptCompiler::ifStatement() {
    const size_t position = lexer_.current().position;
    lexer_.advance();
    NodePointer condition = expression();
    expectWord("then");
    // A nested if parses its own else first, so a dangling else binds to the innermost if.
    StatementPointer whenTrue = statement();
    StatementPointer whenFalse;
    if (isWord("else")) {
        lexer_.advance();
        whenFalse = statement();
    }
    return std::make_unique<IfStatement>(position, std::move(condition), std::move(whenTrue),
                                         std::move(whenFalse));
}

StatementPointer ScriptCompiler::whileStatement() {
    const size_t position = lexer_.current().position;
    lexer_.advance();
    NodePointer condition = expression();
    expectWord("do");
    // The body may be null, as in "while c do ;", which loops on the condition alone.
    StatementPointer body = statement();
    return std::make_unique<WhileStatement>(position, std::move(condition), std::move(body));
}

StatementPointer ScriptCompiler::repeatStatement() {
    const size_t position = lexer_.current().position;
    lexer_.advance();
    // A repeat body is a statement list without begin/end. It must stop at "until", which is then
    // skipped.
    std::vector<StatementPointer> body = statementList({"until"});
    lexer_.advance(); // until
    NodePointer condition = expression();
    return std::make_unique<RepeatStatement>(position, std::move(body), std::move(condition));
}

StatementPointer ScriptCompiler::forStatement() {
    const size_t position = lexer_.current().position;
    lexer_.advance();
    const size_t counterPosition = lexer_.current().position;
    const std::string name = identifier("la variable del bucle");
    // The counter must be a declared variable. variableTarget gives null for unknown names, and
    // the error points at the name.
    TargetPointer counter = variableTarget(name);
    if (!counter)
        fail("Variable desconocida: " + name, counterPosition);
    expect(TokenKind::Assign, "':='");
    NodePointer first = expression();
    ForStatement::Direction direction = ForStatement::Direction::Up;
    // isWord only tests the word. Both 'to' and 'downto' are consumed by the single advance below.
    if (isWord("downto"))
        direction = ForStatement::Direction::Down;
    else if (!isWord("to"))
        fail("Se esperaba 'to' o 'downto'");
    lexer_.advance();
    NodePointer last = expression();
    expectWord("do");
    StatementPointer body = statement();
    return std::make_unique<ForStatement>(position, std::move(counter), std::move(first), std::move(last),
                                          direction, std::move(body));
}

StatementPointer ScriptCompiler::caseStatement() {
    const size_t position = lexer_.current().position;
    lexer_.advance();
    NodePointer selector = expression();
    expectWord("of");
    std::vector<CaseStatement::Branch> branches;
    StatementPointer otherwise;
    while (true) {
        // Extra semicolons between branches are skipped.
        if (lexer_.current().kind == TokenKind::Semicolon) {
            lexer_.advance();
            continue;
        }
        if (isWord("end"))
            break;
        // The else or otherwise part takes every statement up to "end", with no begin needed.
        if (isWord("else") || isWord("otherwise")) {
            const size_t elsePosition = lexer_.current().position;
            lexer_.advance();
            otherwise = std::make_unique<BlockStatement>(elsePosition, statementList({"end"}));
            break;
        }
        CaseStatement::Branch branch;
        while (true) {
            CaseStatement::Label label;
            // "1, 3..5: x" gives one branch with two labels. The first label has only a first
            // value, and the second has first = 3 and last = 5.
            label.first = expression();
            if (lexer_.current().kind == TokenKind::DotDot) {
                lexer_.advance();
                label.last = expression();
            }
            branch.labels.push_back(std::move(label));
            if (lexer_.current().kind != TokenKind::Comma)
                break;
            lexer_.advance();
        }
        expect(TokenKind::Colon, "':' después de los valores del caso");
        branch.body = statement();
        branches.push_back(std::move(branch));
        // After a branch body the next token must be ';', 'end' or 'else'. Otherwise the next loop
        // pass would read the token as a label.
        if (lexer_.current().kind != TokenKind::Semicolon && !isWord("end") && !isWord("else"))
            fail("Se esperaba ';' o 'end'");
    }
    expectWord("end");
    return std::make_unique<CaseStatement>(position, std::move(selector), std::move(branches),
                                           std::move(otherwise));
}

StatementPointer ScriptCompiler::tryStatement() {
    const size_t position = lexer_.current().position;
    lexer_.advance();
    // statementList stops only at "except" or "finally" (or fails), so the word tested next is one
    // of those two.
    auto body = std::make_unique<BlockStatement>(position, statementList({"except", "finally"}));
    const TryStatement::Kind kind =
        isWord("except") ? TryStatement::Kind::Except : TryStatement::Kind::Finally;
    const size_t handlerPosition = lexer_.current().position;
    // Consumes the "except" or "finally" word.
    lexer_.advance();
    // "on E: Exception do ..." handlers: every failure is one kind here, the first handler runs.
    StatementPointer handler;
    // Any names after "on", and the optional ": Type", are read and discarded. The handler runs
    // for every failure.
    if (kind == TryStatement::Kind::Except && isWord("on")) {
        lexer_.advance();
        (void)identifier("una variable o un tipo de excepción");
        if (lexer_.current().kind == TokenKind::Colon) {
            lexer_.advance();
            (void)identifier("un tipo de excepción");
        }
        expectWord("do");
        handler = statement();
        // Trailing semicolons before "end" are allowed, but a second "on" handler is rejected.
        while (lexer_.current().kind == TokenKind::Semicolon)
            lexer_.advance();
        if (!isWord("end"))
            fail("Solo se admite un manejador 'on ... do'");
    } else {
        // A plain except part or finally part is an ordinary statement list ending at "end".
        handler = std::make_unique<BlockStatement>(handlerPosition, statementList({"end"}));
    }
    expectWord("end");
    return std::make_unique<TryStatement>(position, kind, std::move(body), std::move(handler));
}

StatementPointer ScriptCompiler::withStatement() {
    lexer_.advance();
    size_t pushed = 0;
    while (true) {
        const size_t position = lexer_.current().position;
        // A typecast such as T(x) is tried first, and then a plain object name.
        std::optional<ObjectReference> object = typecastObject();
        if (!object) {
            const std::string head = identifier("un objeto");
            object = host_.objectNamed(head);
            // Inside an enclosing with, an unknown name falls back to the innermost with object.
            if (!object && !host_.withObjects().empty())
                object = host_.withObjects().back();
            if (!object)
                fail("Objeto desconocido: " + head, position);
            // with A.B do: only plain names and typecasts are objects here.
            if (lexer_.current().kind == TokenKind::Dot)
                fail("'with' necesita el nombre de un objeto", position);
        }
        // Pushed for compile time only, so that names in the body resolve against these objects.
        // Every push is undone before returning.
        host_.pushWith(*object);
        ++pushed;
        if (lexer_.current().kind != TokenKind::Comma)
            break;
        lexer_.advance();
    }
    StatementPointer body;
    try {
        expectWord("do");
        body = statement();
    } catch (...) {
        for (; pushed > 0; --pushed)
            host_.popWith();
        throw;
    }
    for (; pushed > 0; --pushed)
        host_.popWith();
    // No with node is produced. The objects were resolved while compiling, so the body alone is
    // the result.
    return body;
}

} // namespace velkaro::report::script
