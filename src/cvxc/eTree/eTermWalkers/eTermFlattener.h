// The interface of a flattening pass: a rewriting in which terms met inside a formula can put
// pre-terms in front of the nearest enclosing formula boundary. The stateful operations carry
// the collected pre-terms in and out; the formula operations are the boundaries.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <utility>

namespace cvx::compiler::eTree {

// Two shapes of operation divide the work. One that takes a state returns the state to use for the
// next visit, and a caller that goes on with the old state loses the pre-terms added in between.
// One without a state returns a bare term, so whatever was collected inside must already be part
// of that term.
class eTermFlattener {
public:
  // The pre-terms collected so far (first) and a second part placed after them; noterm when
  // empty.
  struct state {
    // New pre-terms are put at the front of this part, so the one added last runs first.
    const eTerm* first;
    // Placed between the first part and the term itself when a boundary joins them.
    const eTerm* second;
  };
  // The state comes first in the pair, which is the order the structured bindings of the
  // implementation rely on.
  template <class T> using result = std::pair<state, T>;

  virtual ~eTermFlattener() = default;

  // A boundary: the term flattened from a fresh state, its pre-terms put in front of it.
  virtual const eTerm* _visit_eTerm(const eTerm* term) = 0;
  // The returned state continues s: it still holds what was collected before this term, and the
  // caller passes it on outward or to the next sibling.
  virtual result<const eTerm*> _visit_eTerm(const eTerm* term, state s) = 0;
  // One state runs through all elements, so the list as a whole adds its pre-terms to the same
  // boundary.
  virtual result<eList<eTerm>> _visit_eTerm_list(eList<eTerm> terms, state s) = 0;
  // A separate entry for terms in argument position, so that a pass can treat these differently
  // from terms reached through the stateful _visit_eTerm.
  virtual result<const eTerm*> _visit_CallArgument(const eTerm* term, state s) = 0;
  // What the goal needs stays under the negation, since in front of it a failing pre-term would
  // fail the whole formula instead of making the negation succeed.
  virtual const eTerm* _visit_notTerm(eFormulaInfo* info, const eTerm* goal) = 0;
  virtual const eTerm* _visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) = 0;
  // Each side keeps its own pre-terms: moved in front of the disjunction, those of the right side
  // would run even when the left side is the one tried.
  virtual const eTerm* _visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) = 0;
  virtual const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                             const eTerm* thenPart, const eTerm* elsePart) = 0;
  // A pre-term of the body has to run again for each solution of the generator, so it cannot move
  // in front of the loop.
  virtual const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) = 0;
  virtual const eTerm* _visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) = 0;
  virtual const eTerm* _visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                                       const eTerm* handler) = 0;
  virtual const eTerm* _visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always) = 0;
  virtual result<const eTerm*> _visit_location(eTermInfo* info, const eLocation* where, state s) = 0;
  virtual result<const eTerm*> _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                                const eSelector* selector, state s) = 0;
  virtual result<const eTerm*> _visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type,
                                                         state s) = 0;
  virtual result<const eTerm*> _visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                                const eSelector* selector, state s) = 0;
  virtual result<const eTerm*> _visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                      eList<eTerm> arguments, state s) = 0;
  // A mixed case: pre-terms of the arguments may leave through the state, while body and result
  // run when the predicate is called and keep theirs.
  virtual result<const eTerm*> _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                             const eList<eTerm>* arguments,
                                                             const eTerm* result, const eTerm* body,
                                                             state s) = 0;
  virtual result<const eTerm*> _visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                   const eLiteral* literal, state s) = 0;
  // The state serves the examined value, which is needed before a case is chosen; the branches are
  // boundaries.
  virtual result<const eTerm*> _visit_commonCase(eBaseInfo* info, const eLocation* value,
                                                 eList<eCaseMatch> cases, const eTerm* otherwise,
                                                 state s) = 0;
  virtual result<const eTerm*> _visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                   const eFunctor* functor, state s) = 0;
  virtual result<const eTerm*> _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value,
                                           state s) = 0;
  virtual result<const eTerm*> _visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right,
                                            state s) = 0;
  virtual result<const eTerm*> _visit_box(eTermInfo* info, const eTerm* value, state s) = 0;
  virtual result<const eTerm*> _visit_unbox(eTermInfo* info, const eTerm* value, state s) = 0;
  virtual result<const eTerm*> _visit_factOperation(eTermInfo* info, const eTerm* fact,
                                                    const eFactLocation* where, const eTerm* second,
                                                    eFactOperationKind operation, state s) = 0;
  virtual result<const eTerm*> _visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                                          const eTerm* term, state s) = 0;
  virtual result<const eTerm*> _visit_childThis(eTermInfo* info, const eLocation* where, state s) = 0;
  virtual result<const eTerm*> _visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable,
                                                         eName name, state s) = 0;
  virtual result<const eTerm*> _visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                                       const eTerm* goal, state s) = 0;
  virtual result<const eTerm*> _visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                                    const eTerm* term, state s) = 0;
  // The reference is shared, so the flattened term is kept in its info object while the pre-terms
  // go to the occurrence being visited.
  virtual result<const eTerm*> _visit_termReference(eTermReferenceInfo* info, state s) = 0;
  virtual result<const eLocation*> _visit_eLocation(const eLocation* location, state s) = 0;
  // There is no state because pre-terms of a branch must run only when that branch is chosen.
  virtual eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases) = 0;
  // A literal takes part in the state because some kinds contain terms, such as the object of a
  // predicate or the bytes of a binary.
  virtual result<const eLiteral*> _visit_eLiteral(const eLiteral* literal, state s) = 0;
};

} // namespace cvx::compiler::eTree
