// The explicit-stack walk that rebuilds type expressions.
#include "cvxc/eTree/eTools/eTypeRewrite.h"

#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler::eTree {

namespace {

// Calls `visit` with each child of `type` that the walk visits, in order.
template <typename Visit> void forEachTypeChild(const eTypeExpression* type, Visit&& visit) {
  using K = eTypeExpression::Kind;
  // Kinds under `default` have no children, so a rule that does not answer them as leaves gets
  // `rebuild` with an empty span. The order in which children are visited here is the order in
  // which `rebuild` reads them back, so the two switches must change together.
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype:
    visit(as<eTypeExpression::formallynamedtype>(type).type);
    break;
  case K::boxtype:
    visit(as<eTypeExpression::boxtype>(type).type);
    break;
  case K::typemetavariable:
    // Visited only when a rule descends into a bound meta-variable: its binding.
    if (const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType())
      visit(bound);
    break;
  case K::typeapplication:
    for (const eTypeExpression* t : as<eTypeExpression::typeapplication>(type).parameters) visit(t);
    break;
  case K::objecttype:
    for (const eTypeExpression* t : as<eTypeExpression::objecttype>(type).parameters) visit(t);
    break;
  case K::arrowtype: {
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    // The result type goes last because `rebuild` takes the last child as the result and
    // everything before it as arguments.
    for (const eTypeExpression* t : arrow.arguments->list()) visit(t);
    visit(arrow.returnType);
    break;
  }
  default:
    break;
  }
}

// Drops the elements from `size` on.
template <typename Vector> void truncate(Vector& vector, std::size_t size) {
  while (vector.size() > size) vector.pop_back();
}

} // namespace

// Appends to `children` without clearing it, so the caller may collect the children of several
// nodes in one vector.
void typeChildren(const eTypeExpression* type, std::vector<const eTypeExpression*>& children) {
  forEachTypeChild(type, [&](const eTypeExpression* child) { children.push_back(child); });
}

// A meta-variable is not counted here even though the walk can visit its binding: a rule that
// tests only this answers meta-variables as leaves.
bool eTypeRewriteRule::isBuiltOfTypes(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype:
  case K::typeapplication:
  case K::arrowtype:
  case K::boxtype:
  case K::objecttype:
    return true;
  default:
    return false;
  }
}

// Expects one child for a formal name or box, and at least one for an arrow. Kinds outside the
// switch return the node itself, so a rule that descends into a bound meta-variable needs its own
// `rebuild`, or the rewritten binding is dropped.
const eTypeExpression* eTypeRewriteRule::rebuild(const eTypeExpression* type,
                                                 std::span<const eTypeExpression* const> children) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype:
    return mkTypeExpression::formallynamedtype(children[0],
                                               as<eTypeExpression::formallynamedtype>(type).formalName);
  case K::boxtype:
    return mkTypeExpression::boxtype(children[0]);
  case K::typeapplication:
    return mkTypeExpression::typeapplication(as<eTypeExpression::typeapplication>(type).name,
                                             mkList<eTypeExpression>(children));
  case K::objecttype:
    return mkTypeExpression::objecttype(as<eTypeExpression::objecttype>(type).scope,
                                        mkList<eTypeExpression>(children));
  case K::arrowtype: {
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    // An arrow with two arguments arrives with three children: the first two become the argument
    // list and the third the result.
    auto arguments = children.first(children.size() - 1);
    return mkTypeExpression::arrowtype(arrow.info,
                                       eTypeExpressionList::_fixed(mkList<eTypeExpression>(arguments)),
                                       arrow.ellipsis, children.back(), arrow.flowPattern);
  }
  default:
    return type;
  }
}

const eTypeExpression* rewriteType(const eTypeExpression* root, eTypeRewriteRule& rule) {
  struct frame {
    const eTypeExpression* type;
    // Frames hold indices rather than pointers, because the shared buffers may move when they
    // grow.
    std::size_t firstChild; // in `children`
    std::size_t childCount;
    std::size_t next;        // the next child to visit
    std::size_t firstResult; // in `results`
  };
  // Types are shallow: the inline buffers hold the walk of almost every type, so that a rewrite
  // allocates nothing but the nodes it rebuilds. Deeper or wider types spill to the heap.
  smallVector<frame, 8> frames;
  smallVector<const eTypeExpression*, 16> children; // the children of every open frame
  smallVector<const eTypeExpression*, 16> results;  // the rewritten children of every open frame

  // Entering a node either pushes its one result or opens a frame that pushes one when it closes.
  // Every entered node thus adds exactly one entry to `results`, which is what lets a frame find
  // its children's results by position.
  auto enter = [&](const eTypeExpression* type) {
    const eTypeExpression* answer = nullptr;
    if (rule.leaf(type, answer)) {
      results.push_back(answer);
      return;
    }
    const std::size_t first = children.size();
    forEachTypeChild(type, [&](const eTypeExpression* child) { children.push_back(child); });
    frames.push_back(frame{type, first, children.size() - first, 0, results.size()});
  };

  enter(root);
  while (!frames.empty()) {
    frame& top = frames.back();
    if (top.next < top.childCount) {
      // The child is read and `next` advanced before `enter`, since pushing a frame may move the
      // buffer and leave `top` dangling.
      const eTypeExpression* child = children[top.firstChild + top.next++];
      enter(child);
      continue;
    }
    const frame done = top;
    frames.pop_back();
    // All children have been answered, so the results from `firstResult` to the end are exactly
    // this node's, in child order.
    const std::span<const eTypeExpression* const> rewritten(results.begin() + done.firstResult,
                                                            done.childCount);
    // Children are compared by address, so an equal but newly built child counts as a change. A
    // node without children counts as unchanged.
    const bool unchanged = std::equal(rewritten.begin(), rewritten.end(), children.begin() + done.firstChild);
    const eTypeExpression* rebuilt =
        unchanged && rule.keepsUnchanged(done.type) ? done.type : rule.rebuild(done.type, rewritten);
    // Truncation waits until `rebuild` has run, because `rewritten` points into `results`.
    truncate(results, done.firstResult);
    truncate(children, done.firstChild);
    results.push_back(rebuilt);
  }
  return results.back();
}

} // namespace cvx::compiler::eTree

#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree::eTools {
namespace {

// Anonymous variables match by their shared info, named ones by symbol together with the
// scope-parameter flag; a named and an anonymous variable never match.
bool sameVariable(const eTypeVariable* a, const eTypeVariable* b) {
  if (a->kind != b->kind) return false;
  if (is<eTypeVariable::anonymous>(a))
    return as<eTypeVariable::anonymous>(a).info == as<eTypeVariable::anonymous>(b).info;
  return as<eTypeVariable::name>(a).variable.symbol == as<eTypeVariable::name>(b).variable.symbol &&
         as<eTypeVariable::name>(a).isScopeParameter == as<eTypeVariable::name>(b).isScopeParameter;
}

class replaceVariables final : public eTypeRewriteRule {
public:
  replaceVariables(eList<eTypeExpression> arguments, eList<eTypeVariable> variables)
      : arguments_(arguments), variables_(variables) {}
  bool leaf(const eTypeExpression* type, const eTypeExpression*& result) override {
    if (isBuiltOfTypes(type)) return false;
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(type->kind)) {
    case K::typevariable: {
      result = type;
      const eTypeVariable* v = as<eTypeExpression::typevariable>(type).variable;
      // The first matching variable wins, and a variable without an argument at its position stays
      // as it is. The argument is put in without being walked again, so the substitution is
      // simultaneous: replacing A by B and B by A swaps the two.
      for (std::uint32_t i = 0; i < variables_.size() && i < arguments_.size(); ++i)
        if (sameVariable(variables_[i], v)) {
          result = arguments_[i];
          break;
        }
      return true;
    }
    default:
      result = type;
      return true;
    }
  }

private:
  eList<eTypeExpression> arguments_;
  eList<eTypeVariable> variables_;
};

} // namespace

const eTypeExpression* _substituteTypeVariables(eList<eTypeExpression> arguments,
                                                eList<eTypeVariable> variables, const eTypeExpression* type) {
  // Without variables the same node comes back. Otherwise every built node on the way is copied,
  // even where nothing was replaced, because the rule leaves `keepsUnchanged` at false.
  if (variables.empty()) return type;
  replaceVariables rule(arguments, variables);
  return rewriteType(type, rule);
}

} // namespace cvx::compiler::eTree::eTools
