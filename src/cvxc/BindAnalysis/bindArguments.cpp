// The head against the declared flow pattern: per pass, which arguments (and which parts of them)
// are bound, which see the bindings of the ones before, the head ellipsis, and a functor term that
// contradicts its compound flow.

#include "cvxc/BindAnalysis/bindAnalysisTools.h"
#include "cvxc/BindAnalysis/functorNames.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"

namespace cvx::compiler::bindAnalysis {

// Matches a clause's arguments with the states declared for them, one pass at a time.
// bind_Argument_list1 gives each argument to bind_Argument, which decides by state and pass
// whether the term is bound now, stripped or left alone; a compound state leads back into
// bind_Argument_list1 for the functor's components. Two maps travel along: the running map, which
// the next argument sees, and each argument's own map, which is held back. This outer call joins
// them once the list is done, so what held-back arguments bind shows only in the map returned.
std::pair<eList<eTerm>, seen> bindAnalysis_clause::bind_Argument_list(eList<eTerm> arguments, inOrOut pass,
                                                                      const eEllipsisType* ellipsis,
                                                                      eList<eBindingState> states, seen map) {
  argumentsBound bound = bind_Argument_list1(arguments, pass, ellipsis, states, map);
  return {termList(bound.terms), bindAnalysisSeenMap::_union(bound.running, bound.collected)};
}

// Pairs arguments and states by index. One argument more than there are states is accepted only
// when it is the ellipsis term and the declared type has an ellipsis: with 2 states, `A, B, ...`
// binds A and B and leaves `...` to bind_ellipsisArgument. Everything else is a mismatch.
bindAnalysis_clause::argumentsBound
bindAnalysis_clause::bind_Argument_list1(eList<eTerm> arguments, inOrOut pass, const eEllipsisType* ellipsis,
                                         eList<eBindingState> states, seen map) {
  // Reports only the unpaired tail, from index `from` on. With 3 arguments and 1 state the message
  // lists the last two arguments and an empty flow. The casts that follow the ellipsis check rely
  // on this call not coming back.
  auto mismatch = [&](std::uint32_t from) {
    std::u16string args, flows;
    for (std::uint32_t i = from; i < arguments.size(); ++i)
      args += (i > from ? u", " : u"") + eTools::_term2Message(arguments[i]);
    for (std::uint32_t i = from; i < states.size(); ++i) flows += i > from ? u", ?" : u"?";
    raise(u"bind_Argument_list1", u"Argument/Flow mismatch Arg=[" + args + u"]; Flow=[" + flows + u"]");
  };
  argumentsBound result{{}, map, bindAnalysisSeenMap::empty};
  smallVector<seen, 8> owns;
  std::uint32_t i = 0;
  for (; i < arguments.size() && i < states.size(); ++i) {
    // Registration comes before the binding and gets the map as it stood before this argument.
    registerClauseArgument_IfNeed(arguments[i], result.running);
    argumentBound one = bind_Argument(arguments[i], pass, states[i], result.running);
    result.terms.push_back(one.term);
    // From here on the next argument sees what this one added to the running map; what went to
    // `own` stays hidden from it.
    result.running = one.running;
    // Kept in argument order and joined only after the loop. For maps A, B, C the result is A with
    // (B with (C with empty)), so for a name held by several of them the earlier argument's state
    // goes first into the merge.
    owns.push_back(one.own);
  }
  // The loop stops at the shorter list, so at most one of the two has entries left. States left
  // over are an error even when the type has an ellipsis.
  if (i < states.size()) mismatch(i);
  if (i < arguments.size()) {
    const eTerm* last = arguments[i];
    if (i + 1 != arguments.size() || !is<eEllipsisType::ellipsis>(ellipsis) || !is<eTerm::location>(last) ||
        !is<eLocation::ellipsis>(as<eTerm::location>(last).where))
      mismatch(i);
    registerClauseArgument_IfNeed(last, result.running);
    result.terms.push_back(last);
    bind_ellipsisArgument(pass, as<eTerm::location>(last).where->info,
                          *as<eEllipsisType::ellipsis>(ellipsis).info);
  }
  // The collected map is the union of the arguments' own maps, the first argument's first.
  for (std::size_t k = owns.size(); k-- > 0;)
    result.collected = bindAnalysisSeenMap::_union(owns[k], result.collected);
  return result;
}

// Only the pass `in` creates the variable. Without the early return each further pass over the
// same head would create another one and replace ellipsisvarinfo_.
void bindAnalysis_clause::bind_ellipsisArgument(inOrOut pass, eVariableInfo* occurrence,
                                                const eBaseInfo& declared) {
  if (pass != inOrOut::in) return;
  const eSymbol name = runtime::InsertSymbol(u"...");
  variableInfo* variable = _newUserVariable(occurrence, name, u"...");
  // The occurrence goes from free to bound: the free state carries the declaration's cursor, the
  // bound state the declared information itself.
  setEVariableInfo(occurrence, variable, eVariableInfo::bindingTransition::beingbound,
                   mkBindingState::freebs(eBaseInfo::_new(declared._getCursor())),
                   mkBindingState::boundbs(const_cast<eBaseInfo*>(&declared)));
  ellipsisvarinfo_ = variable;
}

// The result holds the term, the map for the next argument and the map held back. Bound arguments
// are handled in `in` and `infunctions`, free ones in the three out passes; in the other passes an
// argument comes back unchanged with an empty own map.
bindAnalysis_clause::argumentBound bindAnalysis_clause::bind_Argument(const eTerm* argument, inOrOut pass,
                                                                      const eBindingState* state, seen map) {
  using K = eBindingState::Kind;
  switch (static_cast<K>(state->kind)) {
  case K::boundbs:
    if (pass == inOrOut::in || pass == inOrOut::infunctions) {
      // The new map is returned as `own` and the running map stays as it was, so a bound argument
      // does not see variables that an earlier bound one introduced in this pass.
      auto [term, own] = bind_Argument1(pass, argument, state, map);
      return {term, map, own};
    }
    return {argument, map, bindAnalysisSeenMap::empty};
  case K::freebs:
    switch (pass) {
    // Here the new map becomes the running one, so later arguments do see these bindings. In
    // `outrest` they are held back instead.
    case inOrOut::outfunctions: {
      auto [term, running] = bind_Argument1(pass, argument, nullptr, map);
      return {term, running, bindAnalysisSeenMap::empty};
    }
    case inOrOut::outrest: {
      auto [term, own] = bind_Argument1(pass, argument, nullptr, map);
      return {term, map, own};
    }
    case inOrOut::outafterfail:
      return {_removeExpression(argument), map, bindAnalysisSeenMap::empty};
    case inOrOut::in:
    case inOrOut::infunctions:
      return {argument, map, bindAnalysisSeenMap::empty};
    }
    break;
  case K::compoundbs:
    return bind_ArgumentToCompoundFlow(argument, pass, as<eBindingState::compoundbs>(state), map);
  }
  return {argument, map, bindAnalysisSeenMap::empty};
}

// Takes one of three ways: the functor that the flow names is bound component by component,
// another functor is a conflict, and a remaining term is bound as a whole, in the pass `in` only.
bindAnalysis_clause::argumentBound
bindAnalysis_clause::bind_ArgumentToCompoundFlow(const eTerm* argument, inOrOut pass,
                                                 const eBindingState::compoundbs& flow, seen map) {
  if (is<eTerm::termapplication>(argument)) {
    const auto& application = as<eTerm::termapplication>(argument);
    if (is<eTerm::namedterm>(application.applied)) {
      const eSelector* selector = as<eTerm::namedterm>(application.applied).selector;
      if (selector->name.symbol == flow.functor->name.symbol && firstCandidateIsFunctor(*selector->info)) {
        // The components are treated as an argument list of their own, with the same pass and the
        // flow's component states. No ellipsis is allowed, so a functor term with too many or too
        // few components raises the mismatch.
        argumentsBound components = bind_Argument_list1(application.arguments, pass,
                                                        mkEllipsisType::noellipsis(), flow.components, map);
        const eList<eTerm> newComponents = termList(components.terms);
        setFlowPatternOnOut(pass, application, newComponents);
        return {mkTerm::termapplication(application.info, application.applied, newComponents),
                components.running, components.collected};
      }
    }
  }
  // The functor in the term cannot match the declared one. The flag records this and the argument
  // stays unbound, without an error from here.
  if (is<eTerm::termapplication>(argument) && namesFunctor(as<eTerm::termapplication>(argument).applied)) {
    conflictingflowdetected_ = true;
    return {argument, map, bindAnalysisSeenMap::empty};
  }
  if (pass == inOrOut::in) {
    const bound result = bind_eTerm(argument, &flow, map);
    // Only what the term added is held back. If the map holds A and binding gives A and B, `own`
    // holds just B and the running map still holds A alone.
    return {result.term, result.map, bindAnalysisSeenMap::_diff(result.map, map)};
  }
  return {argument, map, bindAnalysisSeenMap::empty};
}

void bindAnalysis_clause::setFlowPatternOnOut(inOrOut pass, const eTerm::termapplication& application,
                                              eList<eTerm> components) {
  if (pass == inOrOut::outrest || pass == inOrOut::outafterfail)
    application.info->setFlowPattern(_callFlow(components, application.applied));
}

// Splits the work between two kinds of passes. With f a functor and g not, `in` on f(X, g(Y))
// binds X and leaves g(Y) alone, while `infunctions` binds g(Y) and leaves X alone. Functor terms
// are entered in both and rebuilt around their new components.
std::pair<const eTerm*, seen> bindAnalysis_clause::bind_Argument1(inOrOut pass, const eTerm* term,
                                                                  contextBS context, seen map) {
  const bool functions = pass == inOrOut::infunctions || pass == inOrOut::outfunctions;
  if (is<eTerm::termapplication>(term)) {
    const auto& application = as<eTerm::termapplication>(term);
    if (namesFunctor(application.applied)) {
      auto [arguments, after] = bind_Argument1_list(pass, application.arguments, context, map);
      maybeSetFlowPattern(pass, application, arguments);
      return {mkTerm::termapplication(application.info, application.applied, arguments), after};
    }
    if (!functions) return {term, map};
    const bound result = bind_eTerm(term, context, map);
    application.info->setFlowPattern(_callFlow(application.arguments, application.applied));
    return {result.term, result.map};
  }
  if (functions) return {term, map};
  const bound result = bind_eTerm(term, context, map);
  return {result.term, result.map};
}

// Each term starts from the same incoming map, so the components of a functor do not see each
// other's bindings. Their maps are joined afterwards.
std::pair<eList<eTerm>, seen> bindAnalysis_clause::bind_Argument1_list(inOrOut pass, eList<eTerm> terms,
                                                                       contextBS context, seen map) {
  std::vector<const eTerm*> bound;
  smallVector<seen, 8> maps;
  for (const eTerm* term : terms) {
    auto [newTerm, after] = bind_Argument1(pass, term, context, map);
    bound.push_back(newTerm);
    maps.push_back(after);
  }
  // The last map is the start value and the others are joined from the back, each as the first
  // operand. An empty list returns the incoming map; the subtraction then takes 0, so the unsigned
  // index does not wrap.
  seen result = maps.empty() ? map : maps.back();
  for (std::size_t k = maps.size() - (maps.empty() ? 0 : 1); k-- > 0;)
    result = bindAnalysisSeenMap::_union(maps[k], result);
  return {termList(bound), result};
}

// Unlike setFlowPatternOnOut, this one acts in `infunctions` and `outrest`. In the other passes
// the pattern in the application's information stays as it was.
void bindAnalysis_clause::maybeSetFlowPattern(inOrOut pass, const eTerm::termapplication& application,
                                              eList<eTerm> arguments) {
  if (pass == inOrOut::outrest || pass == inOrOut::infunctions)
    application.info->setFlowPattern(_callFlow(arguments, application.applied));
}

} // namespace cvx::compiler::bindAnalysis
