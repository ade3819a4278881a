// The identity rewriting. Every part goes through the pass object's operation; the exceptions
// are the base's own type rewriting below the top type, the first step of a closure's captured
// terms and the match of a case. Each nested rewrite runs through deepStack, so the deepest
// term continues on a fresh stack segment. Lists are arrays here: a list is rewritten element by
// element into one new list.
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTermOperations.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTermWalkers/typeExpressionRebuild.h"
#include "cvxc/eTree/eTools/nestedLinkWalk.h"

#include <vector>

namespace cvx::compiler::eTree {

// Rebuilds a term from its parts upward. _visit_eTerm notes the node as the current one and hands
// it to the operation for its kind; that operation visits the parts through the pass object and
// joins the results with keptOrMade or mkTerm. Because the parts are visited by virtual calls, a
// pass that overrides one operation is reached from any depth the base walks to. The flags
// keepsUnchangedTerms_ and conjunctionsInOneLoop_ choose how lists and conjunctions are walked,
// and label_ stops a shared term reference from being entered twice.
std::unique_ptr<eTermRewriter> eTermRewriterSupport::_new() {
  return std::make_unique<eTermRewriterSupport>();
}

namespace {
// For lists whose elements are gathered one at a time. The vectors passed in are locals of the
// callers, and the lists made from them outlive those vectors.
template <class T> eList<T> listOf(const std::vector<const T*>& items) {
  return mkList<T>(std::span<const T* const>(items));
}
} // namespace

// Without keepsUnchangedTerms_ a new list is made straight away. With it, take [a, b, c] where b
// becomes x: a comes back the same, b differs at i = 1, and the new list takes a from the old one,
// x from the saved result and visits c for the first time. An empty list skips the loop and is
// returned itself.
eList<eTerm> eTermRewriterSupport::_visit_eTerm_list(eList<eTerm> terms) {
  if (!keepsUnchangedTerms_)
    return mkListOf<eTerm>(terms.size(), [&](std::uint32_t i) { return _visit_eTerm(terms[i]); });
  // The list itself while no element changes; a new one from the first changed element on.
  for (std::uint32_t i = 0; i < terms.size(); ++i) {
    // Saved for reuse in the new list. Visiting the element again could give a different answer,
    // since a visit may change state, as _visit_termReference does with its label.
    const eTerm* changed = _visit_eTerm(terms[i]);
    // Compares addresses, so a node that was rebuilt with equal contents counts as changed.
    if (changed == terms[i]) continue;
    return mkListOf<eTerm>(terms.size(), [&](std::uint32_t k) {
      if (k < i) return terms[k];
      if (k == i) return changed;
      return _visit_eTerm(terms[k]);
    });
  }
  return terms;
}

// The operations receive a node's parts but not the node, so keptOrMade depends on the current
// term set here. Nested visits replace it, and leaveTerm puts the outer one back before the
// enclosing operation joins its own parts.
const eTerm* eTermRewriterSupport::_visit_eTerm(const eTerm* term) {
  const eTerm* result = nullptr;
  const eTerm* outer = enterTerm(term);
  // The lambda writes to the local result by reference, which is read right after the call, so the
  // work must be finished when the call returns.
  deepStack::call([&] {
    withTermRewriteOperation(term,
                             [&](const auto& node, auto operation) { result = operation(*this, node); });
  });
  leaveTerm(outer);
  return result;
}

const eTerm* eTermRewriterSupport::_visit_noTerm() {
  return mkTerm::noterm();
}
const eTerm* eTermRewriterSupport::_visit_failTerm(eBaseTermInfo* info) {
  return keptOrMade<eTerm::failterm>(info);
}
const eTerm* eTermRewriterSupport::_visit_succeedTerm(eSucceedTermInfo* info) {
  return keptOrMade<eTerm::succeedterm>(info);
}
const eTerm* eTermRewriterSupport::_visit_cutTerm(eBaseTermInfo* info) {
  return keptOrMade<eTerm::cutterm>(info);
}
const eTerm* eTermRewriterSupport::_visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  if (conjunctionsInOneLoop_) {
    // The left side is stored first because C++ leaves the evaluation order of function arguments
    // open. With both visits inside one call, a pass that keeps state could see the right side
    // before the left. The same holds for the locals in the operations below.
    const eTerm* l = _visit_conjunct(left);
    return conjunctionOf(info, l, _visit_conjunct(right));
  }
  const eTerm* l = _visit_eTerm(left);
  return conjunctionOf(info, l, _visit_eTerm(right));
}
// Both ways of walking a conjunction join here, so a change to the joining applies to the two
// alike.
const eTerm* eTermRewriterSupport::conjunctionOf(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  return keptOrMade<eTerm::andterm>(info, left, right);
}
// A nested conjunction is joined as its own _visit_eTerm would join it: with itself as the term
// being walked.
const eTerm* eTermRewriterSupport::_visit_conjunct(const eTerm* term) {
  // A part that is no conjunction gets the ordinary visit, with the pass's own _visit_eTerm.
  if (!is<eTerm::andterm>(term)) return _visit_eTerm(term);
  // Nested conjunctions are joined by the second callback and do not go through _visit_andTerm, so
  // an override of that operation does not see them in this mode.
  return eTools::walkNestedLinks<eTerm::andterm>(
      term, [this](const eTerm* part) { return _visit_eTerm(part); },
      [this](const eTerm::andterm& link, const eTerm* left, const eTerm* right) {
        const eTerm* outer = enterTerm(&link);
        // Uses the info of the nested link, not that of the outer conjunction, and must stay
        // between enterTerm and leaveTerm so that keptOrMade works against this link.
        const eTerm* joined = conjunctionOf(link.info, left, right);
        leaveTerm(outer);
        return joined;
      });
}
const eTerm* eTermRewriterSupport::_visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* l = _visit_eTerm(left);
  const eTerm* r = _visit_eTerm(right);
  return keptOrMade<eTerm::orterm>(info, l, r);
}
const eTerm* eTermRewriterSupport::_visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                         const eTerm* thenPart, const eTerm* elsePart) {
  const eTerm* c = _visit_eTerm(condition);
  const eTerm* t = _visit_eTerm(thenPart);
  const eTerm* e = _visit_eTerm(elsePart);
  return keptOrMade<eTerm::ifthenelseterm>(info, c, t, e);
}
// The literal is visited too, because a predicate or binary literal holds terms of its own.
const eTerm* eTermRewriterSupport::_visit_constant(eTermInfo* info, const eLiteral* literal) {
  const eLiteral* l = _visit_eLiteral(literal);
  return keptOrMade<eTerm::constant>(info, l);
}
const eTerm* eTermRewriterSupport::_visit_erroneousValue(eBaseInfo* info) {
  return mkTerm::erroneousvalue(info);
}
const eTerm* eTermRewriterSupport::_visit_location(eTermInfo* info, const eLocation* where) {
  const eLocation* w = _visit_eLocation(where);
  return keptOrMade<eTerm::location>(info, w);
}
// Scope and selector are passed on unvisited; a pass that wants to change them has to override
// this operation.
const eTerm* eTermRewriterSupport::_visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                                    const eSelector* selector) {
  return keptOrMade<eTerm::namedterm>(info, scope, selector);
}
// The type expression is not sent to _visit_type here. The conversion and domain test below leave
// their types alone in the same way.
const eTerm* eTermRewriterSupport::_visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) {
  return mkTerm::typeexpressionterm(info, type);
}
const eTerm* eTermRewriterSupport::_visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                                    const eSelector* selector) {
  const eTerm* o = _visit_eTerm(object);
  return keptOrMade<eTerm::objectselectorapplication>(info, o, selector);
}
const eTerm* eTermRewriterSupport::_visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                          eList<eTerm> arguments) {
  const eTerm* callee = _visit_eTerm(applied);
  const eList<eTerm> walked = _visit_eTerm_list(arguments);
  return keptOrMade<eTerm::termapplication>(info, callee, walked);
}
// Made with mkTerm and not with keptOrMade, so keepsUnchangedTerms_ has no say here. The same goes
// for the other operations that call mkTerm directly.
const eTerm* eTermRewriterSupport::_visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                       const eLiteral* literal) {
  const eLocation* l = _visit_eLocation(matched);
  return mkTerm::literalmatch(info, l, _visit_eLiteral(literal));
}
// The order is the tested location, then the cases, then the otherwise branch, which is the order
// a pass with running state will meet them in.
const eTerm* eTermRewriterSupport::_visit_commonCase(eBaseInfo* info, const eLocation* value,
                                                     eList<eCaseMatch> cases, const eTerm* otherwise) {
  const eLocation* l = _visit_eLocation(value);
  const eList<eCaseMatch> c = _visit_caseMatchList(cases);
  return mkTerm::commoncase(info, l, c, _visit_eTerm(otherwise));
}
const eTerm* eTermRewriterSupport::_visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                       const eFunctor* functor) {
  return mkTerm::functormatch(info, _visit_eLocation(matched), functor);
}
const eTerm* eTermRewriterSupport::_visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) {
  const eLocation* l = _visit_eLocation(where);
  const eTerm* v = _visit_eTerm(value);
  return keptOrMade<eTerm::bind>(info, l, v);
}
const eTerm* eTermRewriterSupport::_visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* l = _visit_eTerm(left);
  const eTerm* r = _visit_eTerm(right);
  return keptOrMade<eTerm::unify>(info, l, r);
}
const eTerm* eTermRewriterSupport::_visit_box(eTermInfo* info, const eTerm* value) {
  return mkTerm::box(info, _visit_eTerm(value));
}
const eTerm* eTermRewriterSupport::_visit_unbox(eTermInfo* info, const eTerm* value) {
  return mkTerm::unbox(info, _visit_eTerm(value));
}
const eTerm* eTermRewriterSupport::_visit_cutScope(eFormulaInfo* info, const eTerm* goal) {
  const eTerm* g = _visit_eTerm(goal);
  return keptOrMade<eTerm::cutscope>(info, g);
}
// The parameter libraries are terms, yet they are handed on without a visit.
const eTerm* eTermRewriterSupport::_visit_typeLib(eTermInfo* info, const eTypeName* name,
                                                  eList<eTerm> parameterLibraries) {
  return mkTerm::typelib(info, name, parameterLibraries);
}
const eTerm* eTermRewriterSupport::_visit_factOperation(eTermInfo* info, const eTerm* fact,
                                                        const eFactLocation* result, const eTerm* second,
                                                        eFactOperationKind operation) {
  const eFactLocation* where = result;
  // Just the location alternative has a part to visit; another kind of result place keeps its
  // pointer. The place is visited before the fact and the second term.
  if (is<eFactLocation::location>(result))
    where = mkFactLocation::location(_visit_eLocation(as<eFactLocation::location>(result).where));
  const eTerm* f = _visit_eTerm(fact);
  return mkTerm::factoperation(info, f, where, _visit_eTerm(second), operation);
}
const eTerm* eTermRewriterSupport::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                  const eTerm* body) {
  const eTerm* g = _visit_eTerm(generator);
  const eTerm* b = _visit_eTerm(body);
  return keptOrMade<eTerm::foreachterm>(info, g, b);
}
const eTerm* eTermRewriterSupport::_visit_conversionOperation(eConversionInfo* info,
                                                              const eTypeExpression* type,
                                                              const eTerm* term) {
  return mkTerm::conversionoperation(info, type, _visit_eTerm(term));
}
const eTerm* eTermRewriterSupport::_visit_childThis(eTermInfo* info, const eLocation* where) {
  return mkTerm::childthis(info, _visit_eLocation(where));
}
const eTerm* eTermRewriterSupport::_visit_notTerm(eFormulaInfo* info, const eTerm* goal) {
  const eTerm* g = _visit_eTerm(goal);
  return keptOrMade<eTerm::notterm>(info, g);
}
const eTerm* eTermRewriterSupport::_visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable,
                                                             eName name) {
  return mkTerm::boundnessoperation(info, variable, name);
}
const eTerm* eTermRewriterSupport::_visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                                           const eTerm* goal) {
  const eTerm* c = _visit_eTerm(collected);
  return mkTerm::findalloperation(info, c, _visit_eTerm(goal));
}
const eTerm* eTermRewriterSupport::_visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) {
  return mkTerm::tobooleanoperation(info, _visit_eTerm(goal));
}
const eTerm* eTermRewriterSupport::_visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                                        const eTerm* term) {
  return mkTerm::hasdomainterm(info, type, _visit_eTerm(term));
}
// The error location is visited between the goal and the handler, so a pass that records something
// about it has done so before the handler is walked.
const eTerm* eTermRewriterSupport::_visit_trapTerm(eFormulaInfo* info, const eTerm* goal,
                                                   const eLocation* error, const eTerm* handler) {
  const eTerm* g = _visit_eTerm(goal);
  const eLocation* e = _visit_eLocation(error);
  const eTerm* h = _visit_eTerm(handler);
  return keptOrMade<eTerm::trapterm>(info, g, e, h);
}
const eTerm* eTermRewriterSupport::_visit_finallyTerm(eFormulaInfo* info, const eTerm* goal,
                                                      const eTerm* always) {
  const eTerm* g = _visit_eTerm(goal);
  const eTerm* a = _visit_eTerm(always);
  return keptOrMade<eTerm::finallyterm>(info, g, a);
}

const eTerm* eTermRewriterSupport::_visit_termReference(eTermReferenceInfo* info) {
  // Labelled before the walk: a reference met again, also inside its own term, is not entered
  // a second time by this pass object.
  if (info->visitLabel() != label_.value()) {
    info->visitLabel(label_.value());
    // The new term is stored in the shared info, so other nodes with this info see it as well. If
    // the term refers to itself, the inner meeting finds the label already set and returns at
    // once, while the info still holds the old term; the replacement is stored when the outer walk
    // ends.
    info->term(_visit_eTerm(info->term()));
  }
  // The info is the node's one part, and it is the same object before and after. A replaced term
  // therefore shows through the info, not through a difference in the parts given here.
  return keptOrMade<eTerm::termreference>(info);
}

const eTerm* eTermRewriterSupport::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                                 const eList<eTerm>* arguments,
                                                                 const eTerm* result, const eTerm* body) {
  // For a closure the captured terms are rewritten and stored back in the info, while the
  // parameters, result and body go into the new node unvisited.
  if (info->isClosure()) {
    std::vector<const eTerm*> captured;
    for (const eTerm* term : info->capturedTerms()) captured.push_back(term);
    // The qualified call skips a pass's override of the list operation, but the elements still
    // reach the pass's own _visit_eTerm.
    info->capturedTerms(eTermRewriterSupport::_visit_eTerm_list(listOf(captured)));
    return mkTerm::anonymouspredicateterm(info, arguments, result, body);
  }
  const eList<eTerm>* parameters = nullptr;
  // A null parameter list stays null and is not turned into an empty one. The rewritten list is
  // made in the region because the node gets a pointer to it, and a local would be gone after the
  // return.
  if (arguments) parameters = currentRegion().make<eList<eTerm>>(_visit_eTerm_list(*arguments));
  // The body is visited before the result, although the result comes first in the parameters.
  const eTerm* b = _visit_eTerm(body);
  return mkTerm::anonymouspredicateterm(info, parameters, _visit_eTerm(result), b);
}

// Returned as it is, so the base does not look inside locations; a pass that replaces them
// overrides this.
const eLocation* eTermRewriterSupport::_visit_eLocation(const eLocation* location) {
  return location;
}

const eMatch* eTermRewriterSupport::_visit_eMatch(const eMatch* match) {
  if (is<eMatch::matchliteral>(match))
    return mkMatch::matchliteral(_visit_eLiteral(as<eMatch::matchliteral>(match).literal));
  // Whatever is not a literal match is read as a functor match, so a further alternative of eMatch
  // would need its own test before this line.
  return mkMatch::matchfunctor(as<eMatch::matchfunctor>(match).functor);
}

// A list with cases is rebuilt even if no branch changed; the empty list alone is returned as it
// came. In each case the match is handled before its branch.
eList<eCaseMatch> eTermRewriterSupport::_visit_caseMatchList(eList<eCaseMatch> cases) {
  if (cases.empty()) return cases;
  std::vector<const eCaseMatch*> rewritten;
  rewritten.reserve(cases.size());
  for (const eCaseMatch* c : cases) {
    // The qualified call runs this class's version even if a pass has its own, but a literal in
    // the match still goes through the pass's _visit_eLiteral.
    const eMatch* match = eTermRewriterSupport::_visit_eMatch(c->match);
    rewritten.push_back(mk_eCaseMatch(match, _visit_eTerm(c->branch)));
  }
  return listOf(rewritten);
}

// Predicate and binary literals are made anew around their visited terms. The others are returned
// with the same pointer, which lets a constant that holds one compare as unchanged.
const eLiteral* eTermRewriterSupport::_visit_eLiteral(const eLiteral* literal) {
  if (is<eLiteral::predicate>(literal)) {
    const auto& p = as<eLiteral::predicate>(literal);
    return mkLiteral::predicate(_visit_eTerm(p.object), p.selector);
  }
  if (is<eLiteral::binary>(literal))
    return mkLiteral::binary(_visit_eTerm_list(as<eLiteral::binary>(literal).bytes));
  return literal;
}

const eTypeName* eTermRewriterSupport::_visit_eTypeName(const eTypeName* name) {
  return name;
}

eList<eTypeExpression> eTermRewriterSupport::_visit_type_list(eList<eTypeExpression> types) {
  if (types.empty()) return types;
  std::vector<const eTypeExpression*> rewritten;
  rewritten.reserve(types.size());
  // The qualified call keeps the elements on the base's type rewriting, even when the pass
  // overrides _visit_type.
  for (const eTypeExpression* t : types) rewritten.push_back(eTermRewriterSupport::_visit_type(t));
  return listOf(rewritten);
}

// An override of _visit_type can call this for the parts without being called back for the nested
// types. Terms found in a type also start in the base's _visit_eTerm, so an override of that is
// skipped for the term itself but applies again to its subterms. Type names do go to the pass's
// _visit_eTypeName.
const eTypeExpression* eTermRewriterSupport::_visit_type(const eTypeExpression* type) {
  const eTypeExpression* result = type;
  deepStack::call([&] {
    result = rebuildTypeExpression(
        type, [&](const eTerm* t) { return eTermRewriterSupport::_visit_eTerm(t); },
        [&](const eTypeExpression* t) { return eTermRewriterSupport::_visit_type(t); },
        [&](eList<eTypeExpression> types) { return _visit_type_list(types); },
        [&](const eTypeName* name) { return _visit_eTypeName(name); });
  });
  return result;
}

} // namespace cvx::compiler::eTree
