// The identity flattening. Stateful walks carry the pre-terms outward to the nearest boundary,
// where they are put in front of the flattened formula. Term lists are walked from the last
// element to the first, so that pre-terms, each put in front of the earlier ones, end in source
// order. Nested walks run through deepStack.
#include "cvxc/eTree/eTermWalkers/eTermFlattenerSupport.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTermOperations.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"

#include <type_traits>
#include <vector>

namespace cvx::compiler::eTree {

std::unique_ptr<eTermFlattener> eTermFlattenerSupport::_new() {
  return std::make_unique<eTermFlattenerSupport>();
}

eTermFlattener::state eTermFlattenerSupport::initialState() {
  return {mkTerm::noterm(), mkTerm::noterm()};
}

// The new term goes in front of the first part and the second part is left alone: adding q and
// then p gives p, q. Code that adds pre-terms must therefore work from the last one to the first.
eTermFlattener::state eTermFlattenerSupport::_addPreTerm(const eTerm* term, state s) {
  return {eTools::_mk_andTerm(term, s.first), s.second};
}

// Gives the first part only; a caller that needs the second part as well has to join it, as
// withPreTerms does.
const eTerm* eTermFlattenerSupport::_getPreTerm(state s) {
  return s.first;
}

namespace {
template <class Node, class... Alternatives>
constexpr bool isAnyOf = (std::is_same_v<Node, Alternatives> || ...);

// The order is first part, second part, term: with p in the first and q in the second the result
// is p, (q, term).
const eTerm* withPreTerms(eTermFlattener::state s, const eTerm* term) {
  return eTools::_mk_andTerm(s.first, eTools::_mk_andTerm(s.second, term));
}
} // namespace

// The fresh state separates this term from its surroundings: what is collected outside does not
// get in, and what is collected inside does not get out.
const eTerm* eTermFlattenerSupport::_visit_eTerm(const eTerm* term) {
  auto [s, t] = _visit_eTerm(term, initialState());
  return withPreTerms(s, t);
}

eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_eTerm(const eTerm* term, state s) {
  // Starting with the incoming pair means that a leaf in a pass that keeps unchanged terms needs
  // no work: the same state and the same pointer go back.
  result<const eTerm*> out{s, term};
  // The value returned here is handed back to leaveTerm after the nested walk. The two calls must
  // stay paired around the dispatch, because the walk in between enters further terms.
  const eTerm* outer = enterTerm(term);
  deepStack::call([&] {
    // The branch is chosen at compile time from the node's type, since the operations differ in
    // whether they take a state. The parameter libraries of a typelib count as a leaf here,
    // although the visitor does walk them.
    withTermRewriteOperation(term, [&]<class Node>(const Node& node, auto operation) {
      if constexpr (isAnyOf<Node, eTerm::noterm, eTerm::failterm, eTerm::succeedterm, eTerm::cutterm,
                            eTerm::erroneousvalue, eTerm::typeexpressionterm, eTerm::typelib,
                            eTerm::constant>) {
        // Nodes without parts to flatten are their own copies.
        if (!keepsUnchangedTerms_) out = {s, remake(node)};
      } else if constexpr (std::is_same_v<Node, eTerm::cutscope>) {
        // A cut scope has no operation of its own to override. Its goal is flattened as a
        // boundary, and the term is reused when the goal comes back as the same pointer.
        const eTerm* goal = _visit_eTerm(node.goal);
        out = {s, keepsUnchangedTerms_ && goal == node.goal ? term : mkTerm::cutscope(node.info, goal)};
      } else if constexpr (isAnyOf<Node, eTerm::andterm, eTerm::orterm, eTerm::notterm, eTerm::ifthenelseterm,
                                   eTerm::foreachterm, eTerm::trapterm, eTerm::finallyterm,
                                   eTerm::tobooleanoperation>) {
        // The state s passes by untouched: pre-terms collected outside this formula are not put in
        // front of it but travel on to the enclosing boundary.
        out = {s, operation(*this, node)}; // a boundary
      } else {
        out = operation(*this, node, s);
      }
    });
  });
  leaveTerm(outer);
  return out;
}

eTermFlattener::result<eList<eTerm>> eTermFlattenerSupport::_visit_eTerm_list(eList<eTerm> terms, state s) {
  if (terms.empty()) return {s, terms};
  // Filled in place in the current region, last element first: no temporary array. A pass that
  // keeps unchanged terms gets the list itself back while no element changes.
  const eTerm** flattened = nullptr;
  auto allocate = [&] {
    flattened = static_cast<const eTerm**>(
        currentRegion().allocate(terms.size() * sizeof(const eTerm*), alignof(const eTerm*)));
  };
  // A pass that does not keep terms gets a new array even if no element changes.
  if (!keepsUnchangedTerms_) allocate();
  // The test comes before the decrement, so the unsigned index never passes below zero: three
  // elements are visited as 2, 1, 0. With pre-terms p for the first element and q for the last, q
  // is collected first and p is put before it, giving p, q.
  for (std::uint32_t i = terms.size(); i-- > 0;) {
    auto [next, t] = _visit_CallArgument(terms[i], s);
    s = next;
    // The array is made at the first change, and the elements already passed are then copied from
    // the original. With four elements and the first change at index 1, elements 2 and 3 are
    // copied, 1 is stored below and 0 follows in its own turn.
    if (!flattened && t != terms[i]) {
      allocate();
      for (std::uint32_t k = i + 1; k < terms.size(); ++k) flattened[k] = terms[k];
    }
    if (flattened) flattened[i] = t;
  }
  if (!flattened) return {s, terms};
  return {s, eList<eTerm>{flattened, terms.size()}};
}

// By default an argument is flattened like other terms. An override sees list elements, the
// callee, the object of a selector and both sides of a unification.
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_CallArgument(const eTerm* term, state s) {
  return _visit_eTerm(term, s);
}

const eTerm* eTermFlattenerSupport::_visit_notTerm(eFormulaInfo* info, const eTerm* goal) {
  const eTerm* g = _visit_eTerm(goal);
  return keptOrMade<eTerm::notterm>(info, g);
}
// A pre-term p of the right side ends up between the two, as left, (p, right). It cannot go in
// front of the left side, whose variables it may need bound.
const eTerm* eTermFlattenerSupport::_visit_andTerm(eFormulaInfo* info, const eTerm* left,
                                                   const eTerm* right) {
  const eTerm* l = _visit_eTerm(left);
  const eTerm* r = _visit_eTerm(right);
  return keptOrMade<eTerm::andterm>(info, l, r);
}
const eTerm* eTermFlattenerSupport::_visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* l = _visit_eTerm(left);
  const eTerm* r = _visit_eTerm(right);
  return keptOrMade<eTerm::orterm>(info, l, r);
}
// All three parts are boundaries, so pre-terms of the condition are tested as part of it, and
// those of a branch run only if that branch is taken.
const eTerm* eTermFlattenerSupport::_visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                          const eTerm* thenPart, const eTerm* elsePart) {
  const eTerm* c = _visit_eTerm(condition);
  const eTerm* t = _visit_eTerm(thenPart);
  const eTerm* e = _visit_eTerm(elsePart);
  return keptOrMade<eTerm::ifthenelseterm>(info, c, t, e);
}
const eTerm* eTermFlattenerSupport::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                   const eTerm* body) {
  const eTerm* g = _visit_eTerm(generator);
  const eTerm* b = _visit_eTerm(body);
  return keptOrMade<eTerm::foreachterm>(info, g, b);
}
const eTerm* eTermFlattenerSupport::_visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) {
  const eTerm* g = _visit_eTerm(goal);
  return keptOrMade<eTerm::tobooleanoperation>(info, g);
}
const eTerm* eTermFlattenerSupport::_visit_trapTerm(eFormulaInfo* info, const eTerm* goal,
                                                    const eLocation* error, const eTerm* handler) {
  const eTerm* g = _visit_eTerm(goal);
  const eTerm* h = _visit_eTerm(handler);
  // The error location is passed on as it is and not through _visit_eLocation, so a pass that
  // replaces locations has to override this operation to reach it.
  return keptOrMade<eTerm::trapterm>(info, g, error, h);
}
const eTerm* eTermFlattenerSupport::_visit_finallyTerm(eFormulaInfo* info, const eTerm* goal,
                                                       const eTerm* always) {
  const eTerm* g = _visit_eTerm(goal);
  const eTerm* a = _visit_eTerm(always);
  return keptOrMade<eTerm::finallyterm>(info, g, a);
}

eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_location(eTermInfo* info,
                                                                            const eLocation* where, state s) {
  auto [next, l] = _visit_eLocation(where, s);
  return {next, keptOrMade<eTerm::location>(info, l)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_namedTerm(eTermInfo* info,
                                                                             const eScopeExprOpt* scope,
                                                                             const eSelector* selector,
                                                                             state s) {
  // Scope and selector are taken over unchanged, and nothing is added to the state.
  return {s, keptOrMade<eTerm::namedterm>(info, scope, selector)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type, state s) {
  return {s, mkTerm::typeexpressionterm(info, type)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                        const eSelector* selector, state s) {
  auto [next, o] = _visit_CallArgument(object, s);
  return {next, keptOrMade<eTerm::objectselectorapplication>(info, o, selector)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_termApplication(eApplicationInfo* info,
                                                                                   const eTerm* applied,
                                                                                   eList<eTerm> arguments,
                                                                                   state s) {
  // Arguments are walked before the callee, against the source order, for the same reason that
  // lists are walked backwards: with c from the callee and p from the arguments, the state ends as
  // c, p.
  auto [afterArguments, flattened] = _visit_eTerm_list(arguments, s);
  auto [next, callee] = _visit_CallArgument(applied, afterArguments);
  return {next, keptOrMade<eTerm::termapplication>(info, callee, flattened)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                     const eList<eTerm>* arguments, const eTerm* result,
                                                     const eTerm* body, state s) {
  // A closure's arguments, result and body are left unflattened; only the captured terms take
  // part, and their pre-terms leave with the state.
  if (info->isClosure()) {
    std::vector<const eTerm*> captured;
    for (const eTerm* term : info->capturedTerms()) captured.push_back(term);
    // The list given here must not be a view of the local vector: a pass that keeps unchanged
    // terms can get this very list back, and it is then stored in the info object.
    auto [next, flattened] =
        eTermFlattenerSupport::_visit_eTerm_list(mkList<eTerm>(std::span<const eTerm* const>(captured)), s);
    // The captured terms live in the info object, so it is updated in place; whoever shares the
    // info sees the flattened ones.
    info->capturedTerms(flattened);
    return {next, keptOrMade<eTerm::anonymouspredicateterm>(info, arguments, result, body)};
  }
  // Null stays null, so a predicate written without an argument list remains distinct from one
  // with an empty list.
  const eList<eTerm>* parameters = nullptr;
  if (arguments) {
    auto [next, flattened] = _visit_eTerm_list(*arguments, s);
    s = next;
    // The term holds a pointer to the list, so the list header itself has to be placed in the
    // region; a local one would be gone on return.
    parameters = currentRegion().make<eList<eTerm>>(flattened);
  }
  // Body and result are flattened from fresh states, because their pre-terms must run when the
  // predicate is called and not where it is created. The result is flattened after the body.
  const eTerm* b = _visit_eTerm(body);
  // The term is made anew even when no part changed, so a parent that compares pointers sees a
  // change.
  return {s, mkTerm::anonymouspredicateterm(info, parameters, _visit_eTerm(result), b)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_literalMatch(eUnifyTermInfo* info,
                                                                                const eLocation* matched,
                                                                                const eLiteral* literal,
                                                                                state s) {
  // The state is threaded through the location and then the literal, so pre-terms that the literal
  // adds stand before those of the location.
  auto [afterLocation, l] = _visit_eLocation(matched, s);
  auto [next, lit] = _visit_eLiteral(literal, afterLocation);
  return {next, keptOrMade<eTerm::literalmatch>(info, l, lit)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                         const eTerm* otherwise, state s) {
  // Only the examined value uses the running state. Cases and the otherwise part are flattened on
  // their own, since just one of them will run.
  auto [next, l] = _visit_eLocation(value, s);
  const eList<eCaseMatch> c = _visit_caseMatchList(cases);
  const eTerm* o = _visit_eTerm(otherwise);
  return {next, keptOrMade<eTerm::commoncase>(info, l, c, o)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_functorMatch(eUnifyTermInfo* info,
                                                                                const eLocation* matched,
                                                                                const eFunctor* functor,
                                                                                state s) {
  auto [next, l] = _visit_eLocation(matched, s);
  return {next, keptOrMade<eTerm::functormatch>(info, l, functor)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value, state s) {
  // The location goes first and the value second, so pre-terms added for the value run before
  // those added for the location. The value is not treated as a call argument.
  auto [afterLocation, l] = _visit_eLocation(where, s);
  auto [next, v] = _visit_eTerm(value, afterLocation);
  return {next, keptOrMade<eTerm::bind>(info, l, v)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right, state s) {
  // Both sides count as call arguments. The right side is walked second, so its pre-terms are put
  // before those of the left.
  auto [afterLeft, l] = _visit_CallArgument(left, s);
  auto [next, r] = _visit_CallArgument(right, afterLeft);
  return {next, keptOrMade<eTerm::unify>(info, l, r)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_box(eTermInfo* info, const eTerm* value,
                                                                       state s) {
  auto [next, v] = _visit_eTerm(value, s);
  return {next, keptOrMade<eTerm::box>(info, v)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_unbox(eTermInfo* info, const eTerm* value,
                                                                         state s) {
  auto [next, v] = _visit_eTerm(value, s);
  return {next, keptOrMade<eTerm::unbox>(info, v)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* where,
                                            const eTerm* second, eFactOperationKind operation, state s) {
  if (is<eFactLocation::location>(where)) {
    auto [afterLocation, l] = _visit_eLocation(as<eFactLocation::location>(where).where, s);
    auto [next, f] = _visit_eTerm(fact, afterLocation);
    // The second term is a boundary of its own: its pre-terms stay inside the fact operation.
    auto [inner, t] = _visit_eTerm(second, initialState());
    // The inner state is closed here and not returned; the state that leaves is the one after the
    // fact.
    const eTerm* flattenedSecond = withPreTerms(inner, t);
    // The comparison is written out because the result needs a look inside: a newly made fact
    // location would have a new address even when the location in it is unchanged. So the inner
    // location is compared, and the term found is reused together with its old result object.
    if (const eTerm* same = unchangedTerm<eTerm::factoperation>([&](const auto& n) {
          return n.info == info && n.fact == f && n.second == flattenedSecond && n.operation == operation &&
                 n.result == where && as<eFactLocation::location>(where).where == l;
        }))
      return {next, same};
    return {next, mkTerm::factoperation(info, f, mkFactLocation::location(l), flattenedSecond, operation)};
  }
  // With a result of another kind the second term is no boundary: its pre-terms leave through the
  // state and stand before those of the fact.
  auto [afterFact, f] = _visit_eTerm(fact, s);
  auto [next, t] = _visit_eTerm(second, afterFact);
  return {next, keptOrMade<eTerm::factoperation>(info, f, where, t, operation)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                                  const eTerm* term, state s) {
  auto [next, t] = _visit_eTerm(term, s);
  // The type is taken over without a visit, unlike in the default visitor; the domain test below
  // does the same.
  return {next, keptOrMade<eTerm::conversionoperation>(info, type, t)};
}
eTermFlattener::result<const eTerm*>
eTermFlattenerSupport::_visit_childThis(eTermInfo* info, const eLocation* where, state s) {
  auto [next, l] = _visit_eLocation(where, s);
  return {next, keptOrMade<eTerm::childthis>(info, l)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_boundnessOperation(eBoundnessInfo* info,
                                                                                      eVariableInfo* variable,
                                                                                      eName name, state s) {
  // The name's text is compared by address and length, not by content. Equal text stored elsewhere
  // counts as a change and merely leads to a new term.
  if (const eTerm* same = unchangedTerm<eTerm::boundnessoperation>([&](const auto& t) {
        return t.info == info && t.variable == variable && t.name.symbol == name.symbol &&
               t.name.text.data() == name.text.data() && t.name.text.size() == name.text.size();
      }))
    return {s, same};
  return {s, mkTerm::boundnessoperation(info, variable, name)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_findallOperation(eTermInfo* info,
                                                                                    const eTerm* collected,
                                                                                    const eTerm* goal,
                                                                                    state s) {
  // Neither part is a boundary in this default: pre-terms of the collected term and of the goal
  // both leave through the state.
  auto [afterCollected, c] = _visit_eTerm(collected, s);
  auto [next, g] = _visit_eTerm(goal, afterCollected);
  return {next, keptOrMade<eTerm::findalloperation>(info, c, g)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_hasDomainTerm(eFormulaInfo* info,
                                                                                 const eTypeExpression* type,
                                                                                 const eTerm* term, state s) {
  auto [next, t] = _visit_eTerm(term, s);
  return {next, keptOrMade<eTerm::hasdomainterm>(info, type, t)};
}
eTermFlattener::result<const eTerm*> eTermFlattenerSupport::_visit_termReference(eTermReferenceInfo* info,
                                                                                 state s) {
  // Every occurrence flattens the term the reference holds at that moment; an occurrence inside
  // that term itself is left as it is, so a cyclic reference ends.
  auto reference = [&] { return keptOrMade<eTerm::termreference>(info); };
  // The list holds the references being flattened further up in this walk. One found here is met
  // inside its own term, so it goes back with the state unchanged and its term is not replaced at
  // this point.
  for (const eTermReferenceInfo* active : activeReferences_)
    if (active == info) return {s, reference()};
  // Entered before the walk and removed right after it, so the list mirrors the nesting. A later
  // occurrence beside this one is not blocked and flattens the stored result of this one again.
  activeReferences_.push_back(info);
  auto [next, t] = _visit_eTerm(info->term(), s);
  activeReferences_.pop_back();
  // The new term goes into the shared info object, so the other occurrences see it without being
  // rebuilt. The pre-terms do not: they belong to the boundary around this occurrence.
  info->term(t);
  return {next, reference()};
}
eTermFlattener::result<const eLocation*> eTermFlattenerSupport::_visit_eLocation(const eLocation* location,
                                                                                 state s) {
  // The hook for passes that replace or compute locations: what an override adds to the state runs
  // before the formula that uses the location.
  return {s, location};
}
eList<eCaseMatch> eTermFlattenerSupport::_visit_caseMatchList(eList<eCaseMatch> cases) {
  if (cases.empty()) return cases;
  std::vector<const eCaseMatch*> flattened;
  flattened.reserve(cases.size());
  // Starts as true for a pass that does not keep terms, so such a pass gets a new list whatever
  // the branches return.
  bool changed = !keepsUnchangedTerms_;
  // Cases are walked from first to last. The order does not matter for pre-terms here, since no
  // state passes from one branch to the next.
  for (const eCaseMatch* c : cases) {
    const eTerm* branch = _visit_eTerm(c->branch);
    changed = changed || branch != c->branch;
    // An unchanged case is reused even when others in the list change: if only the second of three
    // branches is new, the first and third keep their objects. The match is carried over without a
    // visit.
    flattened.push_back(branch == c->branch && keepsUnchangedTerms_ ? c : mk_eCaseMatch(c->match, branch));
  }
  if (!changed) return cases;
  return mkList<eCaseMatch>(std::span<const eCaseMatch* const>(flattened));
}
eTermFlattener::result<const eLiteral*> eTermFlattenerSupport::_visit_eLiteral(const eLiteral* literal,
                                                                               state s) {
  if (is<eLiteral::predicate>(literal)) {
    const auto& p = as<eLiteral::predicate>(literal);
    // The direct call bypasses an override of the stateful _visit_eTerm for the object itself; the
    // operations for its kind and its parts remain virtual.
    auto [next, object] = eTermFlattenerSupport::_visit_eTerm(p.object, s);
    if (keepsUnchangedTerms_ && object == p.object) return {next, literal};
    return {next, mkLiteral::predicate(object, p.selector)};
  }
  if (is<eLiteral::binary>(literal)) {
    // The bytes are an ordinary term list, so they are walked from last to first and may add
    // pre-terms. This call is direct as well, while the single bytes go through the virtual
    // _visit_CallArgument.
    auto [next, bytes] = eTermFlattenerSupport::_visit_eTerm_list(as<eLiteral::binary>(literal).bytes, s);
    if (keepsUnchangedTerms_ && sameList(as<eLiteral::binary>(literal).bytes, bytes)) return {next, literal};
    return {next, mkLiteral::binary(bytes)};
  }
  // Literals of other kinds are returned as the same object, even in a pass that does not keep
  // unchanged terms.
  return {s, literal};
}

} // namespace cvx::compiler::eTree
