// Structural tests of tree parts: locations (functor-component chains in a loop), type variables,
// flows and flow lists (an explicit stack of pairs), flow patterns, namespaces, grounded flows and
// binding states (an explicit stack), the arity and ellipsis of an argument list, and the values
// of scalar literals.
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTools/eEquality.h"

#include <utility>
#include <vector>

namespace cvx::compiler::eTree::eTools {
namespace {

// Null for a functor that is not resolved to a declaration; isEqual_eLocation takes that as
// unequal.
const eMemberDeclaration* functorDeclaration(const eFunctor* functor) {
  return functor->info ? functor->info->_tryGetMemberDeclaration() : nullptr;
}

// Two member declarations are the same term: the same alternative, the same information object
// and the same name.
bool sameDeclaration(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  return a->kind == b->kind && a->info == b->info && a->name->name.symbol == b->name->name.symbol;
}

// Whether no node of the list, nor any component of a Compound inside it, is a Free one. Most
// lists are a few plain nodes: they are decided in place, without a stack.
template <class Free, class Compound, class Node> bool holdsNoneInside(eList<Node> nodes) {
  bool flat = true;
  // The first pass looks at the top level only: a Free node decides at once, and a Compound merely
  // notes that a second pass is needed.
  for (const Node* n : nodes) {
    if (is<Free>(n)) return false;
    if (is<Compound>(n)) flat = false;
  }
  if (flat) return true;
  // Only compounds are put on the stack, as the plain nodes of the top level have already been
  // tested. The order of the visits does not matter, because a single Free node anywhere makes the
  // answer false.
  smallVector<const Node*, 16> pending;
  for (const Node* n : nodes)
    if (is<Compound>(n)) pending.push_back(n);
  while (!pending.empty()) {
    const Node* n = pending.back();
    pending.pop_back();
    if (is<Free>(n)) return false;
    if (is<Compound>(n))
      for (const Node* c : as<Compound>(n).components) pending.push_back(c);
  }
  return true;
}

} // namespace

bool isEqual_eLocation(const eLocation* a, const eLocation* b) {
  // Nested functor components are compared in a loop along their parents.
  for (;;) {
    // Tested in each round, so the casts of both sides below are valid and chains of different
    // length differ: when one parent is a variable and the other a further functor component, the
    // kinds no longer match.
    if (a->kind != b->kind) return false;
    using K = eLocation::Kind;
    switch (static_cast<K>(a->kind)) {
    case K::anonymous:
      return a->info == b->info;
    case K::ellipsis:
    case K::resultlocation:
      return true;
    case K::variablename:
      // The information may only be read once it is set, hence the two tests before the
      // comparison. An occurrence whose variable is not set equals nothing, not even itself.
      return as<eLocation::variablename>(a).name.symbol == as<eLocation::variablename>(b).name.symbol &&
             a->info->isVariableInfoSet() && b->info->isVariableInfoSet() &&
             a->info->_getVariableInfo() == b->info->_getVariableInfo();
    case K::argument:
      return as<eLocation::argument>(a).index == as<eLocation::argument>(b).index;
    case K::functorcomponent: {
      const auto& x = as<eLocation::functorcomponent>(a);
      const auto& y = as<eLocation::functorcomponent>(b);
      if (x.index != y.index) return false;
      const eMemberDeclaration* fx = functorDeclaration(x.functor);
      const eMemberDeclaration* fy = functorDeclaration(y.functor);
      // Unresolved functors are unequal even if their names agree, since nothing shows that they
      // belong to one declaration.
      if (!fx || !fy || !sameDeclaration(fx, fy)) return false;
      // This level matches, so the parents decide; the break leaves the switch, not the loop.
      a = x.parent;
      b = y.parent;
      break;
    }
    }
  }
}

bool isEqual_eTypeVariable(const eTypeVariable* a, const eTypeVariable* b) {
  if (a->kind != b->kind) return false;
  // Unlike anonymous locations, two anonymous type variables are equal wherever they stand.
  if (is<eTypeVariable::anonymous>(a)) return true;
  const auto& x = as<eTypeVariable::name>(a);
  const auto& y = as<eTypeVariable::name>(b);
  // The flag keeps a scope parameter apart from an ordinary type variable of the same name.
  return x.isScopeParameter == y.isScopeParameter && x.variable.symbol == y.variable.symbol;
}

bool isEqual_eFlow_list(eList<eFlow> a, eList<eFlow> b) {
  std::vector<std::pair<eList<eFlow>, eList<eFlow>>> pending{{a, b}};
  while (!pending.empty()) {
    // The pair is copied before it is popped; a reference into the vector would dangle after
    // pop_back and again when emplace_back reallocates.
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x.size() != y.size()) return false;
    for (std::uint32_t i = 0; i < x.size(); ++i) {
      if (x[i]->kind != y[i]->kind) return false;
      // Input and output flows are settled by their kind; only compounds have parts to compare.
      if (!is<eFlow::compound>(x[i])) continue;
      const auto& cx = as<eFlow::compound>(x[i]);
      const auto& cy = as<eFlow::compound>(y[i]);
      if (cx.functor->name.symbol != cy.functor->name.symbol) return false;
      // The component counts are compared when the pair is taken up. For (i,f(o)) against (i,f(i))
      // the first round finds equal kinds and functors and puts (o) and (i) on the stack; the
      // second finds output against input and returns false.
      pending.emplace_back(cx.components, cy.components);
    }
  }
  return true;
}

bool isEqual_eFlow(const eFlow* a, const eFlow* b) {
  // The parameter's own address serves as a list of one element, which is valid because the list
  // is not used after the call returns.
  return isEqual_eFlow_list(eList<eFlow>{&a, 1}, eList<eFlow>{&b, 1});
}

bool isEqual_eFlowPattern(const eFlowPattern* a, const eFlowPattern* b) {
  if (a->kind != b->kind) return false;
  using K = eFlowPattern::Kind;
  switch (static_cast<K>(a->kind)) {
  case K::allin:
    return false;
  case K::anyflowpattern:
    return true;
  case K::flowpattern:
    return isEqual_eFlow_list(as<eFlowPattern::flowpattern>(a).flows, as<eFlowPattern::flowpattern>(b).flows);
  case K::flowpatternwithellipsis:
    return isEqual_eFlow_list(as<eFlowPattern::flowpatternwithellipsis>(a).flows,
                              as<eFlowPattern::flowpatternwithellipsis>(b).flows);
  }
  return false;
}

bool isEqual_eNamespaceName(const eNamespaceName* a, const eNamespaceName* b) {
  return a->name.symbol == b->name.symbol;
}

bool isEqual_eNamespace(eList<eNamespaceName> a, eList<eNamespaceName> b) {
  // Equal sizes are needed before the loop, which indexes both lists by the length of the first.
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i)
    if (!isEqual_eNamespaceName(a[i], b[i])) return false;
  return true;
}

bool isGroundedFlowList(eList<eFlow> flows) {
  // An output at any depth makes the list ungrounded: f(i,g(o)) is not grounded, while f(i,i) and
  // the empty list are.
  return holdsNoneInside<eFlow::output, eFlow::compound>(flows);
}

bool isGroundedFlow(const eFlow* flow) {
  return isGroundedFlowList(eList<eFlow>{&flow, 1});
}

bool isGroundedBinding_list(eList<eBindingState> states) {
  return holdsNoneInside<eBindingState::freebs, eBindingState::compoundbs>(states);
}

bool isGroundedBinding(const eBindingState* state) {
  return isGroundedBinding_list(eList<eBindingState>{&state, 1});
}

void getArgumentsArityAndEllipsis(eList<eTerm> arguments, std::uint32_t& arity, eEllipsis& ellipsis) {
  arity = arguments.size();
  ellipsis = eEllipsis::noellipsis;
  // An empty list has no last argument to look at and keeps arity 0 without an ellipsis.
  if (arguments.empty()) return;
  const eTerm* lastArgument = arguments[arguments.size() - 1];
  if (is<eTerm::location>(lastArgument) && is<eLocation::ellipsis>(as<eTerm::location>(lastArgument).where)) {
    // For (A,B,...) the arity drops from 3 to 2. Only the last place is examined, so an ellipsis
    // location further forward would be counted as an argument.
    --arity;
    ellipsis = eEllipsis::ellipsis;
  }
}

std::optional<bool> isEqual_scalarLiterals(const eLiteral* a, const eLiteral* b) {
  if (a->kind != b->kind) return false;
  using K = eLiteral::Kind;
  switch (static_cast<K>(a->kind)) {
  case K::integral:
    return as<eLiteral::integral>(a).value == as<eLiteral::integral>(b).value;
  case K::float_:
    return as<eLiteral::float_>(a).value == as<eLiteral::float_>(b).value;
  case K::character:
    return as<eLiteral::character>(a).value == as<eLiteral::character>(b).value;
  case K::string:
    return as<eLiteral::string>(a).value == as<eLiteral::string>(b).value;
  default:
    // An empty result means undecided, not unequal, so a caller must test for it before reading
    // the value.
    return std::nullopt;
  }
}

} // namespace cvx::compiler::eTree::eTools
