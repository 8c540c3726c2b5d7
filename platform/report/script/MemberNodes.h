#pragma once

// Expression nodes of member access, conversions and arrays in script expressions, and the
// binder the expression parser calls for them (internal to the script library).

#include "report/language/Compiler.h"
#include "report/script/Statements.h"

namespace velkaro::report::script {

class ScriptHost;

// base.Member or base.Method(arguments): the base's value names the object.
class MemberValueNode final : public ExpressionNode {
public:
    MemberValueNode(NodePointer base, std::vector<StepExpression> steps, Runtime& runtime)
        : base_(std::move(base)), steps_(std::move(steps)), runtime_(runtime) {}
    Variant evaluate(EvaluationContext& context) const override;
    // Takes the node apart to add a further step.
    [[nodiscard]] NodePointer takeBase() { return std::move(base_); }
    [[nodiscard]] std::vector<StepExpression> takeSteps() { return std::move(steps_); }

private:
    NodePointer base_;
    std::vector<StepExpression> steps_;
    Runtime& runtime_;
};

// Object.Member[indexes] (Report.Variables['x'], ds.Value['f']): the chain read with the indexes
// on its last step.
class IndexedMemberNode final : public ExpressionNode {
public:
    IndexedMemberNode(MemberChain chain, Runtime& runtime) : chain_(std::move(chain)), runtime_(runtime) {}
    Variant evaluate(EvaluationContext& context) const override;

private:
    MemberChain chain_;
    Runtime& runtime_;
};

// ds.FieldByName('x').AsString and friends: conversions of the value itself.
class ConversionNode final : public ExpressionNode {
public:
    ConversionNode(NodePointer base, ValueKind kind) : base_(std::move(base)), kind_(kind) {}
    Variant evaluate(EvaluationContext& context) const override;

private:
    NodePointer base_;
    ValueKind kind_;
};

class IsNullNode final : public ExpressionNode {
public:
    explicit IsNullNode(NodePointer base) : base_(std::move(base)) {}
    Variant evaluate(EvaluationContext& context) const override {
        return Variant(base_->evaluate(context).isNull());
    }

private:
    NodePointer base_;
};

// a[i, j]: the base's value is the array.
class ArrayItemNode final : public ExpressionNode {
public:
    ArrayItemNode(NodePointer base, std::vector<NodePointer> indexes, Runtime& runtime)
        : base_(std::move(base)), indexes_(std::move(indexes)), runtime_(runtime) {}
    Variant evaluate(EvaluationContext& context) const override;

private:
    NodePointer base_;
    std::vector<NodePointer> indexes_;
    Runtime& runtime_;
};

// a[i, j] := value.
class ArrayItemTarget final : public Target {
public:
    ArrayItemTarget(TargetPointer array, std::vector<NodePointer> indexes)
        : array_(std::move(array)), indexes_(std::move(indexes)) {}
    Variant read(Runtime& runtime) const override;
    void write(Runtime& runtime, Variant value) const override;

private:
    Variant& item(Runtime& runtime) const;

    TargetPointer array_;
    std::vector<NodePointer> indexes_;
};

class ScriptPostfixBinder final : public PostfixBinder {
public:
    ScriptPostfixBinder(ScriptHost& host, Runtime& runtime) : host_(host), runtime_(runtime) {}
    void setRoutine(const Routine* routine) { routine_ = routine; }

    NodePointer bindPostfix(NodePointer base, std::string_view name, std::vector<NodePointer> arguments,
                            bool hasArguments, size_t position) const override;

private:
    ScriptHost& host_;
    Runtime& runtime_;
    const Routine* routine_ = nullptr;
};

} // namespace velkaro::report::script
