#pragma once

// The statement tree of compiled scripts (internal to the script library).

#include "report/script/Runtime.h"

#include <memory>
#include <string>
#include <vector>

namespace velkaro::report::script {

enum class Flow { Normal, Break, Continue, Exit };

class Statement {
public:
    explicit Statement(size_t position) : position_(position) {}
    virtual ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Flow run(Runtime& runtime) const {
        runtime.step(position_);
        return execute(runtime);
    }
    [[nodiscard]] size_t position() const { return position_; }

protected:
    virtual Flow execute(Runtime& runtime) const = 0;

private:
    size_t position_;
};

using StatementPointer = std::unique_ptr<Statement>;

// Which object a member chain starts from: a name written in the script, or a variable of an
// object type (a parameter such as Sender) that holds one.
struct ObjectReference {
    enum class Source { Named, Local, Global };
    Source source = Source::Named;
    std::string name; // the object's name, or the variable's for messages
    size_t index = 0;

    // The object's name now. Throws EvaluationError for a variable that holds none.
    [[nodiscard]] std::string resolve(Runtime& runtime) const;
};

struct StepExpression {
    std::string name;
    std::vector<NodePointer> arguments;
    bool hasArguments = false;
};

// Object.Step.Step(args)...: evaluated into MemberSteps for ScriptObjects.
struct MemberChain {
    ObjectReference object;
    std::vector<StepExpression> steps;

    [[nodiscard]] std::vector<MemberStep> evaluateSteps(Runtime& runtime) const;
};

// Something a value can be stored into: a variable, or an object's property.
class Target {
public:
    virtual ~Target() = default;
    [[nodiscard]] virtual Variant read(Runtime& runtime) const = 0;
    virtual void write(Runtime& runtime, Variant value) const = 0;
};
using TargetPointer = std::unique_ptr<Target>;

class VariableTarget final : public Target {
public:
    enum class Scope { Local, Global };
    VariableTarget(Scope scope, size_t index, ValueKind kind) : scope_(scope), index_(index), kind_(kind) {}
    Variant read(Runtime& runtime) const override;
    void write(Runtime& runtime, Variant value) const override;
    [[nodiscard]] ValueKind kind() const { return kind_; }

private:
    Scope scope_;
    size_t index_;
    ValueKind kind_;
};

class MemberTarget final : public Target {
public:
    explicit MemberTarget(MemberChain chain) : chain_(std::move(chain)) {}
    Variant read(Runtime& runtime) const override;
    void write(Runtime& runtime, Variant value) const override;

private:
    MemberChain chain_;
};

// A name the report knows (a report variable): assigned through its host.
class HostNameTarget final : public Target {
public:
    HostNameTarget(ExpressionHost& host, NameHandle name) : host_(host), name_(name) {}
    Variant read(Runtime& runtime) const override { return host_.nameValue(name_, runtime.context()); }
    void write(Runtime&, Variant value) const override { host_.assignName(name_, std::move(value)); }

private:
    ExpressionHost& host_;
    NameHandle name_;
};

// s[i] := 'x': one character of a string variable, from 1.
class CharacterTarget final : public Target {
public:
    CharacterTarget(TargetPointer text, NodePointer index)
        : text_(std::move(text)), index_(std::move(index)) {}
    Variant read(Runtime& runtime) const override;
    void write(Runtime& runtime, Variant value) const override;

private:
    TargetPointer text_;
    NodePointer index_;
};

class AssignStatement final : public Statement {
public:
    AssignStatement(size_t position, TargetPointer target, NodePointer value)
        : Statement(position), target_(std::move(target)), value_(std::move(value)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    TargetPointer target_;
    NodePointer value_;
};

// A call of a function of the language or of the script whose result is not used.
class ExpressionStatement final : public Statement {
public:
    ExpressionStatement(size_t position, NodePointer expression)
        : Statement(position), expression_(std::move(expression)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    NodePointer expression_;
};

// A call whose by-reference arguments are not locals (globals, properties): the statement parser
// builds it so that every kind of variable can be passed to "var" parameters.
struct CallArgument {
    NodePointer value;       // by value
    TargetPointer reference; // by reference
};

class CallStatement final : public Statement {
public:
    // Exactly one of routine and function is set.
    CallStatement(size_t position, const Routine* routine, std::shared_ptr<const FunctionDefinition> function,
                  std::vector<CallArgument> arguments)
        : Statement(position), routine_(routine), function_(std::move(function)),
          arguments_(std::move(arguments)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    const Routine* routine_;
    std::shared_ptr<const FunctionDefinition> function_;
    std::vector<CallArgument> arguments_;
};

class MethodCallStatement final : public Statement {
public:
    MethodCallStatement(size_t position, MemberChain chain) : Statement(position), chain_(std::move(chain)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    MemberChain chain_;
};

class BlockStatement final : public Statement {
public:
    BlockStatement(size_t position, std::vector<StatementPointer> statements)
        : Statement(position), statements_(std::move(statements)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    std::vector<StatementPointer> statements_;
};

class IfStatement final : public Statement {
public:
    IfStatement(size_t position, NodePointer condition, StatementPointer whenTrue, StatementPointer whenFalse)
        : Statement(position), condition_(std::move(condition)), whenTrue_(std::move(whenTrue)),
          whenFalse_(std::move(whenFalse)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    NodePointer condition_;
    StatementPointer whenTrue_;
    StatementPointer whenFalse_; // may be null
};

class WhileStatement final : public Statement {
public:
    WhileStatement(size_t position, NodePointer condition, StatementPointer body)
        : Statement(position), condition_(std::move(condition)), body_(std::move(body)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    NodePointer condition_;
    StatementPointer body_;
};

class RepeatStatement final : public Statement {
public:
    RepeatStatement(size_t position, std::vector<StatementPointer> body, NodePointer condition)
        : Statement(position), body_(std::move(body)), condition_(std::move(condition)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    std::vector<StatementPointer> body_;
    NodePointer condition_;
};

class ForStatement final : public Statement {
public:
    enum class Direction { Up, Down };
    ForStatement(size_t position, TargetPointer counter, NodePointer first, NodePointer last,
                 Direction direction, StatementPointer body)
        : Statement(position), counter_(std::move(counter)), first_(std::move(first)), last_(std::move(last)),
          direction_(direction), body_(std::move(body)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    TargetPointer counter_;
    NodePointer first_;
    NodePointer last_;
    Direction direction_;
    StatementPointer body_;
};

class CaseStatement final : public Statement {
public:
    struct Label {
        NodePointer first;
        NodePointer last; // null unless a range
    };
    struct Branch {
        std::vector<Label> labels;
        StatementPointer body;
    };
    CaseStatement(size_t position, NodePointer selector, std::vector<Branch> branches,
                  StatementPointer otherwise)
        : Statement(position), selector_(std::move(selector)), branches_(std::move(branches)),
          otherwise_(std::move(otherwise)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    NodePointer selector_;
    std::vector<Branch> branches_;
    StatementPointer otherwise_; // may be null
};

class TryStatement final : public Statement {
public:
    enum class Kind { Except, Finally };
    TryStatement(size_t position, Kind kind, StatementPointer body, StatementPointer handler)
        : Statement(position), kind_(kind), body_(std::move(body)), handler_(std::move(handler)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    Kind kind_;
    StatementPointer body_;
    StatementPointer handler_;
};

class FlowStatement final : public Statement {
public:
    FlowStatement(size_t position, Flow flow) : Statement(position), flow_(flow) {}

protected:
    Flow execute(Runtime&) const override { return flow_; }

private:
    Flow flow_;
};

// raise Exception.Create('text'), or a bare raise inside except.
class RaiseStatement final : public Statement {
public:
    RaiseStatement(size_t position, NodePointer message)
        : Statement(position), message_(std::move(message)) {}

protected:
    Flow execute(Runtime& runtime) const override;

private:
    NodePointer message_; // null: raise again
};

} // namespace velkaro::report::script
