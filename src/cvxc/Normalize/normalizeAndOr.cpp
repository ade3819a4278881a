// Conjunction/disjunction normal form and the pattern pass. The first rebuilds conjunctions with
// the simplifying constructor, nests every disjunction to the right in its alternatives' order and
// drops type tests; the second hands every disjunction on the conjunctive spine to the decision
// tree of its leading matches.

#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize/patternNode.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/nestedLinkWalk.h"
#include "cvxc/eTree/eTreeMake.h"

#include <span>
#include <vector>

namespace cvx::compiler {

namespace {

template <class Step> const eTerm* deep(Step&& step) {
  const eTerm* result = nullptr;
  deepStack::call([&] { result = step(); });
  return result;
}

// Terms a pass returns as they are, told apart before its call for them (the commonest parts of a
// body). The conjunction pass does not enter binds, unifications, variables, constants or names;
// the pattern pass enters binds and unifications, whose values may hold a disjunction, but not the
// others.
bool leafOfAndOr(const eTerm* term) {
  return is<eTerm::bind>(term) || is<eTerm::unify>(term) || is<eTerm::location>(term) ||
         is<eTerm::constant>(term) || is<eTerm::namedterm>(term);
}

// Parts the conjunction pass returns as they are, none of them a no, succeed or fail term (which
// make their conjunction change): its leaves, matches, cuts and calls of a name on leaves.
bool keptByAndOr(const eTerm* term) {
  if (leafOfAndOr(term) || is<eTerm::literalmatch>(term) || is<eTerm::functormatch>(term) ||
      is<eTerm::cutterm>(term))
    return true;
  if (!is<eTerm::termapplication>(term)) return false;
  const auto& application = as<eTerm::termapplication>(term);
  if (!leafOfAndOr(application.applied)) return false;
  for (const eTerm* argument : application.arguments)
    if (!leafOfAndOr(argument)) return false;
  return true;
}

// A conjunction, nested either way, of such parts only: the pass would keep every link. The walk
// stops at the first part that is not kept.
bool keptConjunctionOfAndOr(const eTerm* term) {
  return eTools::walkNestedLinks<eTerm::andterm>(
      term, [](const eTerm* part) { return keptByAndOr(part); },
      [](const eTerm::andterm&, bool leftKept) { return leftKept; },
      [](const eTerm::andterm&, bool leftKept) { return leftKept; },
      [](const eTerm::andterm&, bool, bool rightKept) { return rightKept; });
}

bool leafOfPattern(const eTerm* term) {
  return is<eTerm::location>(term) || is<eTerm::constant>(term) || is<eTerm::namedterm>(term);
}

template <class Pass> eList<eTerm> eachOf(eList<eTerm> terms, Pass&& pass) {
  return mkListOf<eTerm>(terms.size(), [&](std::uint32_t i) { return deep([&] { return pass(terms[i]); }); });
}

template <class Pass> eList<eCaseMatch> eachCase(eList<eCaseMatch> cases, Pass&& pass) {
  eTree::smallVector<const eCaseMatch*, 8> result;
  for (const eCaseMatch* c : cases)
    result.push_back(mk_eCaseMatch(c->match, deep([&] { return pass(c->branch); })));
  return mkList<eCaseMatch>(std::span<const eCaseMatch* const>(result.begin(), result.size()));
}

// The list through the pass in order; the list itself when the pass changed no element, else a
// new list made from the first changed element on.
template <class Pass> eList<eTerm> eachOfOrSame(eList<eTerm> terms, Pass&& pass) {
  for (std::uint32_t i = 0; i < terms.size(); ++i) {
    const eTerm* changed = deep([&] { return pass(terms[i]); });
    if (changed == terms[i]) continue;
    return mkListOf<eTerm>(terms.size(), [&](std::uint32_t k) {
      if (k < i) return terms[k];
      if (k == i) return changed;
      return deep([&] { return pass(terms[k]); });
    });
  }
  return terms;
}

// The conjunction pass over a conjunction with a part it changes: the conjunctions nested in it,
// either way, are walked in the same loop without asking again whether they are kept (each part is
// asked once); the parts go through the pass in source order and each link is rebuilt once both of
// its parts are done.
template <class Pass> const eTerm* changedConjunction(const eTerm* term, Pass&& pass) {
  return eTools::walkNestedLinks<eTerm::andterm>(term, pass, conjunctionOf);
}

} // namespace

const eTerm* conjunctionOf(const eTerm::andterm& node, const eTerm* left, const eTerm* right) {
  const auto plain = [](const eTerm* part) {
    return !is<eTerm::noterm>(part) && !is<eTerm::succeedterm>(part) && !is<eTerm::failterm>(part);
  };
  if (left == node.left && right == node.right && plain(left) && plain(right)) return &node;
  return eTools::_mk_andTerm(*node.info, left, right);
}

const eTerm* normalize::_norm_AndOr(const eTerm* term) {
  using K = eTerm::Kind;
  const auto N = [this](const eTerm* t) { return leafOfAndOr(t) ? t : deep([&] { return _norm_AndOr(t); }); };
  switch (static_cast<K>(term->kind)) {
  case K::commoncase: {
    const auto& t = as<eTerm::commoncase>(term);
    return mkTerm::commoncase(t.info, t.value, eachCase(t.cases, N), N(t.otherwise));
  }
  case K::cutscope:
    return mkTerm::cutscope(as<eTerm::cutscope>(term).info, N(as<eTerm::cutscope>(term).goal));
  case K::andterm:
    return keptConjunctionOfAndOr(term) ? term : changedConjunction(term, N);
  case K::orterm: {
    const auto& t = as<eTerm::orterm>(term);
    return _norm_AndOr_or(t.info, t.left, t.right);
  }
  case K::notterm:
    return mkTerm::notterm(as<eTerm::notterm>(term).info, N(as<eTerm::notterm>(term).goal));
  case K::ifthenelseterm: {
    const auto& t = as<eTerm::ifthenelseterm>(term);
    const eTerm* condition = N(t.condition);
    const eTerm* thenPart = N(t.thenPart);
    return mkTerm::ifthenelseterm(t.info, condition, thenPart, N(t.elsePart));
  }
  case K::foreachterm: {
    const auto& t = as<eTerm::foreachterm>(term);
    const eTerm* generator = N(t.generator);
    return mkTerm::foreachterm(t.info, generator, N(t.body));
  }
  case K::hasdomainterm:
    return eTools::_mk_succeedTerm(*as<eTerm::hasdomainterm>(term).info);
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    const eTerm* goal = N(t.goal);
    return mkTerm::trapterm(t.info, goal, t.error, N(t.handler));
  }
  case K::finallyterm: {
    const auto& t = as<eTerm::finallyterm>(term);
    const eTerm* goal = N(t.goal);
    return mkTerm::finallyterm(t.info, goal, N(t.always));
  }
  case K::objectselectorapplication: {
    const auto& t = as<eTerm::objectselectorapplication>(term);
    return mkTerm::objectselectorapplication(t.info, N(t.object), t.selector);
  }
  case K::termapplication: {
    const auto& t = as<eTerm::termapplication>(term);
    const eTerm* applied = N(t.applied);
    const eList<eTerm> arguments = eachOfOrSame(t.arguments, N);
    if (applied == t.applied && arguments.items == t.arguments.items) return term;
    return mkTerm::termapplication(t.info, applied, arguments);
  }
  case K::box:
    return mkTerm::box(as<eTerm::box>(term).info, N(as<eTerm::box>(term).value));
  case K::unbox:
    return mkTerm::unbox(as<eTerm::unbox>(term).info, N(as<eTerm::unbox>(term).value));
  case K::factoperation: {
    const auto& t = as<eTerm::factoperation>(term);
    const eTerm* fact = N(t.fact);
    return mkTerm::factoperation(t.info, fact, t.result, N(t.second), t.operation);
  }
  case K::findalloperation: {
    const auto& t = as<eTerm::findalloperation>(term);
    return mkTerm::findalloperation(t.info, t.collected, t.goal);
  }
  case K::tobooleanoperation:
    return mkTerm::tobooleanoperation(as<eTerm::tobooleanoperation>(term).info,
                                      as<eTerm::tobooleanoperation>(term).goal);
  case K::conversionoperation: {
    const auto& t = as<eTerm::conversionoperation>(term);
    return mkTerm::conversionoperation(t.info, t.type, N(t.term));
  }
  case K::termreference: {
    eTermReferenceInfo* info = as<eTerm::termreference>(term).info;
    info->term(N(info->term()));
    return term;
  }
  case K::anonymouspredicateterm: {
    const auto& t = as<eTerm::anonymouspredicateterm>(term);
    const eList<eTerm>* arguments =
        t.arguments ? currentRegion().make<eList<eTerm>>(eachOf(*t.arguments, N)) : nullptr;
    const eTerm* result = N(t.result);
    return mkTerm::anonymouspredicateterm(t.info, arguments, result, N(t.body));
  }
  default:
    return term;
  }
}

const eTerm* normalize::_norm_AndOr_or(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  // (A1 ; A2) ; B is A1 ; (A2 ; B), until the left alternative is no disjunction; the chain on
  // the right is normalised alternative by alternative in a loop.
  eTree::smallVector<std::pair<eFormulaInfo*, const eTerm*>, 8> alternatives;
  const eTerm* rest = nullptr;
  for (;;) {
    while (is<eTerm::orterm>(left)) {
      const auto& inner = as<eTerm::orterm>(left);
      right = eTools::_mk_orTerm(inner.right, right);
      left = inner.left;
    }
    alternatives.emplace_back(info, deep([&] { return _norm_AndOr(left); }));
    if (!is<eTerm::orterm>(right)) {
      rest = deep([&] { return _norm_AndOr(right); });
      break;
    }
    info = as<eTerm::orterm>(right).info;
    left = as<eTerm::orterm>(right).left;
    right = as<eTerm::orterm>(right).right;
  }
  for (std::size_t k = alternatives.size(); k-- > 0;)
    rest = eTools::_mk_orTerm(*alternatives[k].first, alternatives[k].second, rest);
  return rest;
}

// Only disjunctions change: a part in which the pass changed nothing is kept as it is, so a
// clause without disjunctions is walked, not copied.
const eTerm* normalize::_pattern(const eTerm* term) {
  using K = eTerm::Kind;
  const auto P = [this](const eTerm* t) { return leafOfPattern(t) ? t : deep([&] { return _pattern(t); }); };
  switch (static_cast<K>(term->kind)) {
  case K::orterm:
    return patternNode::_patternNormalize(as<eTerm::orterm>(term).info->_getCursor(), term);
  case K::termapplication: {
    const auto& t = as<eTerm::termapplication>(term);
    const eTerm* applied = P(t.applied);
    const eList<eTerm> arguments = eachOfOrSame(t.arguments, P);
    if (applied == t.applied && arguments.items == t.arguments.items) return term;
    return mkTerm::termapplication(t.info, applied, arguments);
  }
  case K::andterm:
    return eTools::walkNestedLinks<eTerm::andterm>(
        term, P, [](const eTerm::andterm& node, const eTerm* left, const eTerm* right) -> const eTerm* {
          if (left == node.left && right == node.right) return &node;
          return mkTerm::andterm(node.info, left, right);
        });
  case K::commoncase: {
    const auto& t = as<eTerm::commoncase>(term);
    return mkTerm::commoncase(t.info, t.value, eachCase(t.cases, P), P(t.otherwise));
  }
  case K::bind: {
    const auto& t = as<eTerm::bind>(term);
    const eTerm* value = P(t.value);
    return value == t.value ? term : mkTerm::bind(t.info, t.where, value);
  }
  case K::unify: {
    const auto& t = as<eTerm::unify>(term);
    const eTerm* left = P(t.left);
    const eTerm* right = P(t.right);
    return left == t.left && right == t.right ? term : mkTerm::unify(t.info, left, right);
  }
  default:
    return term;
  }
}

} // namespace cvx::compiler
