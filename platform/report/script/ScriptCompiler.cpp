/*
 * Compiles a script in two passes. The first pass reads the declarations: it declares globals and
 * locals, adds constants and routines to the function registry, and skips each begin…end body
 * while keeping a lexer copy at its start. The second pass rescans the whole source to register
 * member-call and typecast names, then compiles each saved body with its lexer restored. Since
 * bodies compile only after every routine is registered, a body may call a routine declared later.
 * routine_ tracks the routine being read, so errors name it and expressions see its scope.
 */
#include "report/script/ScriptCompiler.h"

#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"
#include "report/language/Parser.h"

namespace velkaro::report::script {

// Answers nullptr for an unknown name; the routine itself stays owned by the program.
Routine* Program::findRoutine(std::string_view name) const {
    const auto it = routineIndex.find(name);
    return it == routineIndex.end() ? nullptr : it->second;
}

ScriptCompiler::ScriptCompiler(std::string_view source, ScriptHost& host, FunctionRegistry& registry,
                               Program& program, Runtime& runtime)
    : source_(source), lexer_(source), host_(host), registry_(registry), program_(program), runtime_(runtime),
      postfix_(host, runtime) {}

bool ScriptCompiler::atAnyWord(std::initializer_list<std::string_view> words) const {
    for (std::string_view word : words) {
        if (lexer_.isWord(word))
            return true;
    }
    return false;
}

void ScriptCompiler::fail(const std::string& message) const {
    fail(message, lexer_.current().position);
}

// Positions are offsets into the source; compile and compileBody turn them into line and column.
void ScriptCompiler::fail(const std::string& message, size_t position) const {
    throw CompileError(CompileErrorKind::Syntax, message, position);
}

void ScriptCompiler::expectWord(std::string_view word) {
    if (!lexer_.isWord(word))
        fail("Se esperaba '" + std::string(word) + "'");
    lexer_.advance();
}

void ScriptCompiler::expect(TokenKind kind, const char* what) {
    if (lexer_.current().kind != kind)
        fail(std::string("Se esperaba ") + what);
    lexer_.advance();
}

// Answers the identifier's text and moves past it, or fails when the current token is not an
// identifier.
std::string ScriptCompiler::identifier(const char* what) {
    if (lexer_.current().kind != TokenKind::Identifier)
        fail(std::string("Se esperaba ") + what);
    std::string name = lexer_.current().text;
    lexer_.advance();
    return name;
}

// A CompileError carries its own position. An EvaluationError from a constant expression carries
// none, so it is placed at the current token. Either stops compilation as a Syntax error naming
// the routine being declared, if any.
void ScriptCompiler::compile() {
    try {
        declarations();
    } catch (const CompileError& error) {
        const ScriptLocation location = locateInSource(source_, error.position());
        throw ScriptError(ScriptErrorKind::Syntax, error.what(), routine_ ? routine_->name : std::string(),
                          location);
    } catch (const EvaluationError& error) {
        const ScriptLocation location = locateInSource(source_, lexer_.current().position);
        throw ScriptError(ScriptErrorKind::Syntax, error.what(), routine_ ? routine_->name : std::string(),
                          location);
    }
    // Cleared so that the callable-name scan and the body compilation start outside any routine.
    routine_ = nullptr;
    // Runs after all routines are registered, so its findFunction check leaves script routines
    // alone.
    registerCallableNames();
    for (const PendingBody& body : bodies_)
        compileBody(body);
}

void ScriptCompiler::declarations() {
    while (true) {
        const Token& token = lexer_.current();
        if (token.kind == TokenKind::End)
            return;
        if (token.kind == TokenKind::Semicolon) {
            lexer_.advance();
        } else if (isWord("var")) {
            lexer_.advance();
            variableSection(nullptr);
        } else if (isWord("const")) {
            lexer_.advance();
            constantSection();
        } else if (isWord("procedure") || isWord("function")) {
            routineDeclaration();
        } else if (isWord("uses")) {
            // A uses clause is skipped up to its semicolon and has no effect.
            while (lexer_.current().kind != TokenKind::Semicolon && lexer_.current().kind != TokenKind::End)
                lexer_.advance();
        } else if (isWord("begin")) {
            program_.hasMain = true;
            program_.main.name = "";
            program_.main.position = lexer_.current().position;
            // The lexer is copied at 'begin', so compileBody can resume from there later.
            bodies_.push_back(PendingBody{&program_.main, lexer_});
            // Returning here leaves whatever follows the closing "end." unread.
            skipBody();
            // "end." closes the program; what follows is not read.
            return;
        } else {
            fail("Se esperaba una declaración (var, const, procedure, function) o 'begin'");
        }
    }
}

// A plain type is a named value kind. An array needs bracketed integer bounds, one pair per
// dimension separated by commas: array[1..3, 0..1] of Integer stores two bound pairs and element
// kind Integer.
ScriptCompiler::TypeSpec ScriptCompiler::typeName() {
    TypeSpec type;
    if (!isWord("array")) {
        type.kind = valueKindNamed(identifier("un tipo"));
        return type;
    }
    // array[low..high, low..high] of Type
    const size_t position = lexer_.current().position;
    lexer_.advance();
    if (lexer_.current().kind != TokenKind::LeftBracket)
        fail("Solo se admiten matrices con límites: array[1..10] of ...");
    do {
        lexer_.advance();
        const Variant low = constantExpression("El límite de la matriz");
        expect(TokenKind::DotDot, "'..'");
        const Variant high = constantExpression("El límite de la matriz");
        if (low.type() != Variant::Type::Integer || high.type() != Variant::Type::Integer)
            fail("Los límites de una matriz deben ser números enteros", position);
        type.shape.bounds.emplace_back(low.asInteger(), high.asInteger());
    } while (lexer_.current().kind == TokenKind::Comma);
    expect(TokenKind::RightBracket, "']'");
    expectWord("of");
    // The element type is read recursively, and an array element is refused, so only the
    // multi-dimension form gives nested arrays.
    const TypeSpec element = typeName();
    if (element.kind == ValueKind::Array)
        fail("Las matrices de matrices no están disponibles; use array[a..b, c..d]", position);
    // A shape whose item count comes out as zero is refused.
    if (type.shape.itemCount() == 0)
        fail("Matriz vacía o demasiado grande (más de un millón de elementos)", position);
    type.kind = ValueKind::Array;
    type.shape.element = element.kind;
    return type;
}

// Parses a full expression and accepts it only when it folds to a constant; fail always throws, so
// nothing follows the last line.
Variant ScriptCompiler::constantExpression(const char* what) {
    const size_t position = lexer_.current().position;
    const NodePointer node = expression();
    if (const Variant* value = node->constantValue())
        return *value;
    fail(std::string(what) + " debe ser un valor constante", position);
}

void ScriptCompiler::variableSection(Routine* routine) {
    // name {, name} : type [= value] ;  ... until something that is not a name
    while (lexer_.current().kind == TokenKind::Identifier &&
           !atAnyWord({"var", "const", "procedure", "function", "begin", "type", "uses"})) {
        std::vector<std::pair<std::string, size_t>> names;
        while (true) {
            const size_t position = lexer_.current().position;
            names.emplace_back(identifier("un nombre de variable"), position);
            if (lexer_.current().kind != TokenKind::Comma)
                break;
            lexer_.advance();
        }
        expect(TokenKind::Colon, "':' y el tipo de la variable");
        const TypeSpec type = typeName();
        const ValueKind kind = type.kind;
        std::optional<Variant> initial;
        if (lexer_.current().kind == TokenKind::Equal) {
            lexer_.advance();
            // The initial value is converted to the declared kind once, here, with the runtime's
            // value rules.
            initial = convertForStore(kind, constantExpression("El valor inicial"), runtime_.rules());
        }
        for (const auto& [name, position] : names) {
            // Locals only record their slot's initializer and array shape, and these are applied
            // on each call. Globals get their value now, and each array global gets its own array
            // in the runtime.
            if (routine) {
                const size_t slot = routine->declareLocal(name, kind);
                if (initial)
                    routine->initializers.emplace_back(slot, *initial);
                if (kind == ValueKind::Array)
                    routine->arrays.emplace_back(slot, type.shape);
            } else {
                const size_t index = host_.declareGlobal(name, kind);
                if (initial)
                    runtime_.globals[index] = *initial;
                if (kind == ValueKind::Array)
                    runtime_.globals[index] = Variant(static_cast<int64_t>(runtime_.addArray(type.shape)));
            }
        }
        expect(TokenKind::Semicolon, "';'");
    }
}

void ScriptCompiler::constantSection() {
    while (lexer_.current().kind == TokenKind::Identifier &&
           !atAnyWord({"var", "const", "procedure", "function", "begin", "type", "uses"})) {
        std::string name = identifier("un nombre de constante");
        // A type written after a constant's name is read but not used; the constant keeps its
        // expression's value.
        if (lexer_.current().kind == TokenKind::Colon) {
            lexer_.advance();
            (void)typeName();
        }
        expect(TokenKind::Equal, "'='");
        // Constants go into the shared registry even when declared inside a routine, so their
        // names are visible to all later code.
        registry_.addConstant(std::move(name), constantExpression("Una constante"));
        expect(TokenKind::Semicolon, "';'");
    }
}

void ScriptCompiler::parameterList(Routine& routine) {
    lexer_.advance(); // (
    while (lexer_.current().kind != TokenKind::RightParen) {
        bool byReference = false;
        // var and out both pass by reference; const and plain parameters pass by value.
        if (isWord("var") || isWord("out")) {
            byReference = true;
            lexer_.advance();
        } else if (isWord("const")) {
            lexer_.advance();
        }
        std::vector<std::string> names{identifier("un nombre de parámetro")};
        while (lexer_.current().kind == TokenKind::Comma) {
            lexer_.advance();
            names.push_back(identifier("un nombre de parámetro"));
        }
        ValueKind kind = ValueKind::Variant;
        if (lexer_.current().kind == TokenKind::Colon) {
            lexer_.advance();
            kind = typeName().kind;
            if (kind == ValueKind::Array)
                fail("Una matriz no puede ser parámetro");
        }
        // Parameters are declared before Result and the var sections, so they take the first local
        // slots, as Routine expects. A repeated name is refused.
        for (std::string& name : names) {
            if (routine.scope.find(name))
                fail("Parámetro repetido: " + name);
            routine.declareLocal(name, kind);
            routine.parameters.push_back(Parameter{std::move(name), byReference, kind});
        }
        // Groups are separated by ';'; anything other than ';' or ')' after a group fails.
        if (lexer_.current().kind == TokenKind::Semicolon)
            lexer_.advance();
        else if (lexer_.current().kind != TokenKind::RightParen)
            fail("Se esperaba ';' o ')' en la lista de parámetros");
    }
    lexer_.advance(); // )
}

void ScriptCompiler::routineDeclaration() {
    const bool isFunction = isWord("function");
    lexer_.advance();
    // Owned by the program from the start, so that an error report can still name it.
    program_.routines.push_back(std::make_unique<Routine>());
    Routine* routine = program_.routines.back().get();
    routine->position = lexer_.current().position;
    routine->name = identifier("el nombre del procedimiento");
    routine->isFunction = isFunction;
    routine_ = routine;
    if (lexer_.current().kind == TokenKind::LeftParen)
        parameterList(*routine);
    if (isFunction) {
        expect(TokenKind::Colon, "':' y el tipo del resultado");
        routine->resultKind = typeName().kind;
        if (routine->resultKind == ValueKind::Array)
            fail("Una función no puede devolver una matriz");
        // Result is declared after the parameters, so its slot follows theirs.
        routine->resultSlot = routine->declareLocal("Result", routine->resultKind);
    }
    expect(TokenKind::Semicolon, "';'");
    if (isWord("forward")) {
        fail("Las declaraciones 'forward' no hacen falta en los guiones");
    }
    // var and const sections may repeat in any order before the routine's 'begin'.
    while (true) {
        if (isWord("var")) {
            lexer_.advance();
            variableSection(routine);
        } else if (isWord("const")) {
            lexer_.advance();
            constantSection();
        } else {
            break;
        }
    }
    if (!isWord("begin"))
        fail("Se esperaba 'begin' en " + routine->name);
    Routine& added = *routine;
    // Checked only after the heading has been read, and reported at the name's position.
    if (program_.findRoutine(added.name))
        fail("El procedimiento " + added.name + " está declarado dos veces", added.position);
    // Indexed before its body is compiled, so later bodies and the callable-name scan can find it.
    program_.routineIndex.emplace(added.name, routine);
    bodies_.push_back(PendingBody{&added, lexer_});
    skipBody();
    expect(TokenKind::Semicolon, "';' después de 'end'");
    routine_ = nullptr;
    registerRoutine(added);
}

// Counts nesting: begin, case and try each open a level and end closes one. Starting at depth 0 on
// 'begin', "begin case x of 1: ; end; end" climbs to 2 and returns just after the last end.
// Running out of tokens fails.
void ScriptCompiler::skipBody() {
    int depth = 0;
    while (true) {
        const Token& token = lexer_.current();
        if (token.kind == TokenKind::End)
            fail("Falta 'end'");
        if (token.kind == TokenKind::Identifier) {
            if (isWord("begin") || isWord("case") || isWord("try")) {
                ++depth;
            } else if (isWord("end")) {
                if (--depth == 0) {
                    lexer_.advance();
                    return;
                }
            }
        }
        lexer_.advance();
    }
}

void ScriptCompiler::registerRoutine(Routine& routine) {
    std::vector<ParameterMode> modes;
    // Builds a display signature from the parameter names and modes: Add(a: Integer; var b:
    // Integer) gives "Add(a; var b)".
    std::string signature = routine.name + "(";
    for (const Parameter& parameter : routine.parameters) {
        modes.push_back(parameter.byReference ? ParameterMode::Reference : ParameterMode::Value);
        if (&parameter != &routine.parameters.front())
            signature += "; ";
        signature += (parameter.byReference ? "var " : "") + parameter.name;
    }
    signature += ")";
    const auto count = static_cast<int>(routine.parameters.size());
    // The lambda keeps pointers. The Routine lives in a unique_ptr owned by the program, so its
    // address holds as more routines are added.
    Runtime* runtime = &runtime_;
    const Routine* target = &routine;
    registry_.add(FunctionDefinition(
        routine.name, signature, count, count,
        [runtime, target](FunctionArguments& arguments) {
            return callFromExpression(*runtime, *target, arguments);
        },
        std::move(modes)));
}

// Names that the expression parser sees as calls but that are not functions of the language:
// member calls (ds.FieldByName(...), Engine.FreeSpace) and typecasts (TfrxMemoView(Sender)).
void ScriptCompiler::registerCallableNames() {
    // A separate lexer over the whole source, so the main lexer and the saved body positions are
    // untouched.
    Lexer scan(source_);
    Runtime* runtime = &runtime_;
    const ScriptHost* host = &host_;
    try {
        while (scan.current().kind != TokenKind::End) {
            if (scan.current().kind != TokenKind::Identifier) {
                scan.advance();
                continue;
            }
            std::string name = scan.current().text;
            bool dotted = false;
            scan.advance();
            // Joins Name.Name.Name into one dotted name; a dot not followed by a name ends the
            // join.
            while (scan.current().kind == TokenKind::Dot) {
                scan.advance();
                if (scan.current().kind != TokenKind::Identifier)
                    break;
                name += '.';
                name += scan.current().text;
                dotted = true;
                scan.advance();
            }
            // Only names followed by '(' and not already known as functions are registered.
            if (scan.current().kind != TokenKind::LeftParen || registry_.findFunction(name))
                continue;
            if (dotted) {
                registry_.add(FunctionDefinition(
                    name, name + "(...)", 0, -1, [runtime, host, name](FunctionArguments& arguments) {
                        return callMemberFromExpression(*runtime, *host, name, arguments);
                    }));
            } else if ((name[0] == 'T' || name[0] == 't') && name.size() > 1 && !program_.findRoutine(name) &&
                       !registry_.isHostApplicationFunction(name)) {
                registry_.add(
                    FunctionDefinition(name, name + "(Object)", 1, 1,
                                       [](FunctionArguments& arguments) { return arguments.value(0); }));
            }
        }
    } catch (const CompileError&) {
        // Text after the program's final "end." need not read as tokens.
    }
}

void ScriptCompiler::compileBody(const PendingBody& body) {
    routine_ = body.routine;
    host_.setRoutine(routine_);
    // Restores the lexer to the body's 'begin' and resets nesting for this body.
    lexer_ = body.start;
    nesting_ = 0;
    try {
        routine_->body = compound();
    } catch (const CompileError& error) {
        // A body that failed is dropped entirely; the routine keeps only its failure, which
        // running it rethrows.
        routine_->body.reset();
        routine_->failure = ScriptError(ScriptErrorKind::Syntax, error.what(), routine_->name,
                                        locateInSource(source_, error.position()));
        program_.compileErrors.push_back(*routine_->failure);
    }
    host_.setRoutine(nullptr);
    routine_ = nullptr;
}

NodePointer ScriptCompiler::expression() {
    // Inside a routine, expressions see its local scope; outside one they see only globals.
    // postfix_ and host_ are told the routine so member and index suffixes resolve its locals.
    CompileEnvironment environment{host_, registry_, routine_ ? &routine_->scope : nullptr};
    environment.postfix = &postfix_;
    postfix_.setRoutine(routine_);
    host_.setRoutine(routine_);
    ExpressionParser parser(lexer_, environment);
    return parser.parseExpression();
}

} // namespace velkaro::report::script
