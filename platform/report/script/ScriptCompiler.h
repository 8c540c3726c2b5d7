#pragma once

// The compiler of script programs (internal to the script library). Two passes: the first reads
// the declarations (globals, constants, routine headings) and skips routine bodies, so that a
// routine may call one declared further down; the second compiles each body. A body that does
// not compile leaves its routine failed; the rest of the script still runs.

#include "report/language/FunctionRegistry.h"
#include "report/language/Lexer.h"
#include "report/script/MemberNodes.h"
#include "report/script/NameIndex.h"
#include "report/script/ScriptHost.h"
#include "report/script/Statements.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velkaro::report::script {

struct Program {
    std::vector<std::unique_ptr<Routine>> routines; // in source order; addresses stay put
    NameIndex<Routine*> routineIndex;
    Routine main;
    bool hasMain = false;
    std::vector<ScriptError> compileErrors;

    [[nodiscard]] Routine* findRoutine(std::string_view name) const;
};

class ScriptCompiler {
public:
    // The registry is the script's own copy: routines, typecasts and member calls are added.
    ScriptCompiler(std::string_view source, ScriptHost& host, FunctionRegistry& registry, Program& program,
                   Runtime& runtime);

    // Throws ScriptError (Syntax) when the program's structure does not read.
    void compile();

    // Statement nesting deeper than this is refused (the parser recurses per level).
    static constexpr int kMaximumNesting = 200;

private:
    struct PendingBody {
        Routine* routine;
        Lexer start; // at "begin"
    };

    // --- declarations (ScriptCompiler.cpp) ---
    void declarations();
    void variableSection(Routine* routine);
    void constantSection();
    void routineDeclaration();
    void parameterList(Routine& routine);
    struct TypeSpec {
        ValueKind kind = ValueKind::Variant;
        ArrayShape shape; // for arrays
    };
    TypeSpec typeName();
    void skipBody();
    void registerRoutine(Routine& routine);
    void registerCallableNames();
    void compileBody(const PendingBody& body);
    [[nodiscard]] Variant constantExpression(const char* what);

    // --- statements (StatementCompiler.cpp) ---
    StatementPointer statement();
    std::vector<StatementPointer> statementList(std::initializer_list<std::string_view> terminators);
    StatementPointer compound();
    StatementPointer ifStatement();
    StatementPointer whileStatement();
    StatementPointer repeatStatement();
    StatementPointer forStatement();
    StatementPointer caseStatement();
    StatementPointer tryStatement();
    StatementPointer withStatement();
    StatementPointer identifierStatement();
    StatementPointer routineCall(const Routine& routine, size_t position);
    StatementPointer functionCall(std::shared_ptr<const FunctionDefinition> function, size_t position);
    StatementPointer memberStatement(ObjectReference object, std::vector<StepExpression> steps,
                                     size_t position);
    std::vector<StepExpression> memberSteps();
    std::vector<NodePointer> argumentList(TokenKind closing);
    TargetPointer target();
    TargetPointer variableTarget(std::string_view name);
    std::optional<ObjectReference> typecastObject();
    NodePointer expression();

    // --- tokens ---
    [[nodiscard]] bool isWord(std::string_view word) const { return lexer_.isWord(word); }
    [[nodiscard]] bool atAnyWord(std::initializer_list<std::string_view> words) const;
    void expectWord(std::string_view word);
    void expect(TokenKind kind, const char* what);
    std::string identifier(const char* what);
    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void fail(const std::string& message, size_t position) const;

    std::string_view source_;
    Lexer lexer_;
    ScriptHost& host_;
    FunctionRegistry& registry_;
    Program& program_;
    Runtime& runtime_;
    ScriptPostfixBinder postfix_;
    std::vector<PendingBody> bodies_;
    Routine* routine_ = nullptr; // being compiled
    int nesting_ = 0;
};

} // namespace velkaro::report::script
