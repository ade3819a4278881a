// The term walk of phase 6: every kind of term with the binding state its context imposes and the
// seen map before it, giving the rebuilt term, whether control can never leave it normally, and
// the seen map after it. Conjunction chains are walked in a loop; other nesting runs on deepStack
// segments.

#include "cvxc/BindAnalysis/bindAnalysisTools.h"
#include "cvxc/BindAnalysis/bindingAnalyzer.h"
#include "cvxc/BindAnalysis/functorNames.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/nestedLinkWalk.h"

#include <algorithm>
#include <optional>

namespace cvx::compiler::bindAnalysis {

namespace {
using bsMap = bindAnalysisSeenMap::seen;

// A part for which the conjunction constructor simplifies nothing: a conjunction of two such parts
// that come back unchanged is kept as it is, as the constructor would only copy it.
bool isPlainConjunct(const eTerm* term) {
  return !is<eTerm::noterm>(term) && !is<eTerm::succeedterm>(term) && !is<eTerm::failterm>(term);
}
} // namespace

bindAnalysis_clause::bound bindAnalysis_clause::bind_eTerm(const eTerm* term, contextBS context, seen map) {
  // The commonest leaves, a variable (a location never holds terms before normalisation) and a
  // constant without terms in it, are bound here without entering the walk's frame.
  if (is<eTerm::location>(term))
    return {term, false, bind_eLocation(as<eTerm::location>(term).where, context, map)};
  if (is<eTerm::constant>(term) && !is<eLiteral::binary>(as<eTerm::constant>(term).literal))
    return {term, false, map};
  bound result{term, false, map};
  deepStack::call([&] {
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::noterm:
    case K::succeedterm:
    case K::cutterm:
    case K::typeexpressionterm:
    case K::namedterm:
      return;
    case K::failterm:
    case K::erroneousvalue:
      result.neverSucceeds = true;
      return;
    case K::literalmatch: {
      const auto& t = as<eTerm::literalmatch>(term);
      const seen afterLiteral = bind_eLiteral(t.literal, map).second;
      result.map = bind_eLocation(t.matched, nullptr, afterLiteral);
      return;
    }
    case K::commoncase:
      raise(u"bind_eTerm", u"Unimplemented: " + eTools::_term2Message(term));
    case K::functormatch:
      result.map = bind_eLocation(as<eTerm::functormatch>(term).matched, nullptr, map);
      return;
    case K::bind: {
      const auto& t = as<eTerm::bind>(term);
      const eBindingState* valueState = bindingAnalyzer::_getBindingState(t.value, map);
      const seen afterLocation = bind_eLocation(t.where, valueState, map);
      const bound value = bind_eTerm(t.value, nullptr, afterLocation);
      result = {value.term == t.value ? term : mkTerm::bind(t.info, t.where, value.term), value.neverSucceeds,
                value.map};
      return;
    }
    case K::unify:
      result = bind_eTerm_unify(term, map);
      return;
    case K::cutscope: {
      const auto& t = as<eTerm::cutscope>(term);
      const bound goal = bind_eTerm(t.goal, nullptr, map);
      result = {mkTerm::cutscope(t.info, goal.term), goal.neverSucceeds, goal.map};
      return;
    }
    case K::andterm:
      result = bindConjunction(term, map);
      return;
    case K::orterm: {
      const auto& t = as<eTerm::orterm>(term);
      setVisibleInBranch(map);
      const bound a = bind_eTerm(t.left, nullptr, map);
      setVisibleInBranch(map);
      const bound b = bind_eTerm(t.right, nullptr, map);
      const seen joined = joinBranches(a.map, b.map);
      result = {eTools::_mk_orTerm(*t.info, a.term, b.term), a.neverSucceeds && b.neverSucceeds, joined};
      return;
    }
    case K::notterm: {
      const auto& t = as<eTerm::notterm>(term);
      const bound goal = bind_eTerm(t.goal, nullptr, map);
      result = {mkTerm::notterm(t.info, goal.term), false, map};
      return;
    }
    case K::ifthenelseterm: {
      const auto& t = as<eTerm::ifthenelseterm>(term);
      const bound condition = bind_eTerm(t.condition, nullptr, map);
      setVisibleInBranch(condition.map);
      const bound thenPart = bind_eTerm(t.thenPart, nullptr, condition.map);
      setVisibleInBranch(map);
      const bound elsePart = bind_eTerm(t.elsePart, nullptr, map);
      const seen joined = joinBranches(thenPart.map, elsePart.map);
      result = {mkTerm::ifthenelseterm(t.info, condition.term, thenPart.term, elsePart.term), false, joined};
      return;
    }
    case K::foreachterm: {
      const auto& t = as<eTerm::foreachterm>(term);
      const bound generator = bind_eTerm(t.generator, nullptr, map);
      const bound body = bind_eTerm(t.body, nullptr, generator.map);
      setVisibleInBranch(map);
      result = {mkTerm::foreachterm(t.info, generator.term, body.term), false, map};
      return;
    }
    case K::hasdomainterm:
      bind_hasDomainTerm(as<eTerm::hasdomainterm>(term).term);
      return;
    case K::trapterm: {
      const auto& t = as<eTerm::trapterm>(term);
      result = bind_trapTerm(t.info, t.goal, t.error, t.handler, map);
      return;
    }
    case K::finallyterm: {
      const auto& t = as<eTerm::finallyterm>(term);
      result = bind_finallyTerm(t.info, t.goal, t.always, map);
      return;
    }
    case K::location:
      result.map = bind_eLocation(as<eTerm::location>(term).where, context, map);
      return;
    case K::objectselectorapplication: {
      const auto& t = as<eTerm::objectselectorapplication>(term);
      const bound object = bind_eTerm(t.object, nullptr, map);
      result = {mkTerm::objectselectorapplication(t.info, object.term, t.selector), object.neverSucceeds,
                object.map};
      return;
    }
    case K::termapplication: {
      auto [applied, after] = bind_termApplication(term, context, map);
      result = {applied, false, after};
      return;
    }
    case K::box:
      raise(u"bind_eTerm", u"Box term not supported in bindAnalysis");
    case K::unbox:
      raise(u"bind_eTerm", u"Unbox term not supported in bindAnalysis");
    case K::typelib:
      raise(u"bind_eTerm", u"Typelib term not supported in bindAnalysis");
    case K::factoperation: {
      const auto& t = as<eTerm::factoperation>(term);
      const bound fact = bind_eTerm(t.fact, mkBindingState::boundbs(t.info), map);
      const seen afterLocation = bind_eFactLocation(t.result, fact.map);
      const bound test = bind_eTerm(t.second, nullptr, afterLocation);
      checkFactOperation(t.fact, t.operation);
      result = {mkTerm::factoperation(t.info, fact.term, t.result, test.term, t.operation), false, test.map};
      return;
    }
    case K::childthis:
      result.map = bind_eLocation(as<eTerm::childthis>(term).where, nullptr, map);
      return;
    case K::findalloperation: {
      const auto& t = as<eTerm::findalloperation>(term);
      auto [findall, after] = bind_findallOperation(t.info, t.collected, t.goal, map);
      result = {findall, false, after};
      return;
    }
    case K::tobooleanoperation: {
      const auto& t = as<eTerm::tobooleanoperation>(term);
      const bound goal = bind_eTerm(t.goal, nullptr, map);
      result = {mkTerm::tobooleanoperation(t.info, goal.term), false, goal.map};
      return;
    }
    case K::constant: {
      const auto& t = as<eTerm::constant>(term);
      auto [literal, after] = bind_eLiteral(t.literal, map);
      result = {literal == t.literal ? term : mkTerm::constant(t.info, literal), false, after};
      return;
    }
    case K::boundnessoperation: {
      const auto& t = as<eTerm::boundnessoperation>(term);
      addUsage(*t.info, t.variable, t.name, usageBinder::usageContext::uc_boundnessoperation);
      result = bind_boundnessOperation(t.info, t.variable, t.name, map);
      return;
    }
    case K::conversionoperation: {
      const auto& t = as<eTerm::conversionoperation>(term);
      const bound converted = bind_eTerm(t.term, nullptr, map);
      result = {mkTerm::conversionoperation(t.info, t.type, converted.term), converted.neverSucceeds,
                converted.map};
      return;
    }
    case K::termreference:
      result = bind_eTerm(eTools::_copyTerm(as<eTerm::termreference>(term).info->term()), context, map);
      return;
    case K::anonymouspredicateterm: {
      const auto& t = as<eTerm::anonymouspredicateterm>(term);
      result = {bind_anonymousPredicateTerm(t.info, t.arguments, t.result, t.body, map), false, map};
      return;
    }
    }
  });
  return result;
}

// Where two branches meet: the union of their maps, which also becomes the visible one; names that
// only one branch binds join the variables whose boundness cannot be decided.
bindAnalysisSeenMap::seen bindAnalysis_clause::joinBranches(seen first, seen second) {
  const seen joined = bindAnalysisSeenMap::_union(first, second);
  unknownboundness_ =
      bindAnalysisSeenMap::_union(unknownboundness_, bindAnalysisSeenMap::_calcUnknown(first, second));
  setVisibleInBranch(joined);
  return joined;
}

// A tree of conjunctions nested either way, in a loop: the parts that are no conjunction in source
// order, each from the map after the one before. A part that never succeeds ends every conjunction
// it is in the left part of: the right part is unreachable and the left part stands for the whole.
// Any other conjunction is rebuilt once both of its parts are done.
bindAnalysis_clause::bound bindAnalysis_clause::bindConjunction(const eTerm* term, seen map) {
  seen current = map;
  bool neverSucceeds = false; // once set, no part after it is bound
  const eTerm* whole = eTools::walkNestedLinks<eTerm::andterm>(
      term,
      [&](const eTerm* part) {
        const bound one = bind_eTerm(part, nullptr, current);
        current = one.map;
        neverSucceeds = one.neverSucceeds;
        return one.term;
      },
      [&](const eTerm::andterm&, const eTerm*) { return !neverSucceeds; },
      [&](const eTerm::andterm& link, const eTerm* left) {
        usagebinder_.visit(link.right);
        eTools::reportUnreachableCode_IfNeed(*clauseinfo_, link.right);
        return left;
      },
      [&](const eTerm::andterm& link, const eTerm* left, const eTerm* right) -> const eTerm* {
        if (link.left == left && link.right == right && isPlainConjunct(left) && isPlainConjunct(right))
          return &link;
        return eTools::_mk_andTerm_wise(*clauseinfo_, *link.info, left, right);
      });
  return {whole, neverSucceeds, current};
}

bindAnalysis_clause::bound bindAnalysis_clause::bind_eAndTail(bool leftNeverSucceeds, eFormulaInfo* info,
                                                              const eTerm* left, const eTerm* right,
                                                              seen map) {
  if (leftNeverSucceeds) {
    usagebinder_.visit(right);
    eTools::reportUnreachableCode_IfNeed(*clauseinfo_, right);
    return {left, true, map};
  }
  const bound tail = bind_eTerm(right, nullptr, map);
  return {eTools::_mk_andTerm_wise(*clauseinfo_, *info, left, tail.term), tail.neverSucceeds, tail.map};
}

bindAnalysis_clause::bound bindAnalysis_clause::bind_eTerm_unify(const eTerm* unification, seen map) {
  const auto& u = as<eTerm::unify>(unification);
  const eTerm* left = u.left;
  const eTerm* right = u.right;
  const bool rightFirst = is<eTerm::location>(right) &&
                          is<eLocation::variablename>(as<eTerm::location>(right).where) &&
                          !is<eTerm::location>(left);
  const eTerm* first = rightFirst ? right : left;
  const eTerm* second = rightFirst ? left : right;
  const bound a = bind_eTerm(first, bindingAnalyzer::_getBindingState(second, map), map);
  const bound b = bind_eTerm(second, bindingAnalyzer::_getBindingState(first, a.map), a.map);
  const eTerm* newLeft = rightFirst ? b.term : a.term;
  const eTerm* newRight = rightFirst ? a.term : b.term;
  const seen joined =
      rightFirst ? bindAnalysisSeenMap::_union(b.map, a.map) : bindAnalysisSeenMap::_union(a.map, b.map);
  const eTerm* rebuilt =
      newLeft == left && newRight == right ? unification : mkTerm::unify(u.info, newLeft, newRight);
  return {rebuilt, a.neverSucceeds || b.neverSucceeds, joined};
}

std::pair<const eLiteral*, seen> bindAnalysis_clause::bind_eLiteral(const eLiteral* literal, seen map) {
  if (!is<eLiteral::binary>(literal)) return {literal, map};
  const bool previous = checkgrounded_;
  checkgrounded_ = true;
  std::vector<const eTerm*> elements;
  std::vector<seen> maps;
  for (const eTerm* element : as<eLiteral::binary>(literal).bytes) {
    const bound one = bind_eTerm(element, mkBindingState::freebs(clauseinfo_), map);
    elements.push_back(one.term);
    maps.push_back(one.map);
  }
  checkgrounded_ = previous;
  seen after = map;
  for (std::size_t k = maps.size(); k-- > 0;) after = bindAnalysisSeenMap::_union(maps[k], after);
  return {mkLiteral::binary(termList(elements)), after};
}

bool bindAnalysis_clause::isPredicateApplication(const eTerm* term) {
  return is<eTerm::termapplication>(term) && !namesFunctor(as<eTerm::termapplication>(term).applied);
}

namespace {
// The arguments of one application are bound side by side from one map, except that every
// argument behind a call sees the call's bindings: the rest of the list starts from the map after
// the call. `bindRest` takes over at the first index where `bindOne` has nothing to match.
template <class BindOne, class BindRest>
std::pair<eList<eTerm>, bsMap> bindSideBySide(eList<eTerm> terms, std::uint32_t matched, bsMap map,
                                              BindOne&& bindOne, BindRest&& bindRest) {
  boundTermList bound;
  eTree::smallVector<std::optional<bsMap>, 8>
      toJoin; // per argument: its map, joined with the rest's outgoing map
  bsMap start = map;
  for (std::uint32_t i = 0; i < matched; ++i) {
    auto [term, after] = bindOne(i, terms[i], start);
    bound.push_back(term);
    if (bindAnalysis_clause::isPredicateApplication(terms[i])) {
      toJoin.emplace_back();
      start = after;
    } else {
      toJoin.emplace_back(after);
    }
  }
  bsMap result = bindRest(start, bound);
  for (std::size_t k = toJoin.size(); k-- > 0;)
    if (toJoin[k]) result = bindAnalysisSeenMap::_union(*toJoin[k], result);
  // A list whose terms all came back as they were (variables, constants) is kept.
  if (bound.size() == terms.size() && std::equal(terms.begin(), terms.end(), bound.begin()))
    return {terms, result};
  return {mkList<eTerm>(std::span<const eTerm* const>(bound.begin(), bound.size())), result};
}
} // namespace

std::pair<eList<eTerm>, seen> bindAnalysis_clause::bind_eTerm_list(eList<eTerm> terms, seen map) {
  const eBindingState* boundState = mkBindingState::boundbs(clauseinfo_);
  return bindSideBySide(
      terms, terms.size(), map,
      [&](std::uint32_t, const eTerm* term, seen from) {
        const bound one = bind_eTerm(term, boundState, from);
        return std::pair{one.term, one.map};
      },
      [](seen from, boundTermList&) { return from; });
}

std::pair<eList<eTerm>, seen> bindAnalysis_clause::bind_eTerm_list_context(const eTermInfo& application,
                                                                           eList<eTerm> terms,
                                                                           eList<eBindingState> states,
                                                                           seen map) {
  return bindSideBySide(
      terms, std::min(terms.size(), states.size()), map,
      [&](std::uint32_t i, const eTerm* term, seen from) {
        const bound one = bind_eTerm(term, states[i], from);
        return std::pair{one.term, one.map};
      },
      [&](seen from, boundTermList& boundTerms) {
        if (terms.size() == states.size()) return from;
        clauseinfo_->errorAndContinue(application._getCursor(), message::wrongnumberofarguments());
        return bind_eTerm_list_context_MismatchedArguments(
            terms, static_cast<std::uint32_t>(boundTerms.size()), from, boundTerms);
      });
}

// The terms that no component state matches are still walked, each from the map after the one
// before, as free.
bindAnalysisSeenMap::seen
bindAnalysis_clause::bind_eTerm_list_context_MismatchedArguments(eList<eTerm> terms, std::uint32_t from,
                                                                 seen map, boundTermList& boundTerms) {
  eTree::smallVector<std::optional<seen>, 8> toJoin;
  seen start = map;
  for (std::uint32_t i = from; i < terms.size(); ++i) {
    const bound one = bind_eTerm(
        terms[i], mkBindingState::freebs(eBaseInfo::_new(eTools::_getCursor_eTerm(terms[i]))), start);
    boundTerms.push_back(one.term);
    if (isPredicateApplication(terms[i]))
      toJoin.emplace_back();
    else
      toJoin.emplace_back(one.map);
    start = one.map;
  }
  seen result = start;
  for (std::size_t k = toJoin.size(); k-- > 0;)
    if (toJoin[k]) result = bindAnalysisSeenMap::_union(*toJoin[k], result);
  return result;
}

} // namespace cvx::compiler::bindAnalysis
