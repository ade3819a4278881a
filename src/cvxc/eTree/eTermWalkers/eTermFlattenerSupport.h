// The identity flattening: no pre-terms arise, and every boundary gives back its formula as it
// was (rebuilt with the same information objects, or the walked node itself for a pass that keeps
// unchanged terms). A pass inherits it and adds pre-terms with _addPreTerm where it needs them.
#pragma once

#include "cvxc/eTree/eTermWalkers/eTermFlattener.h"
#include "cvxc/eTree/eTermWalkers/unchangedTermKeeping.h"

#include <memory>
#include <vector>

namespace cvx::compiler::eTree {

// Carries a state through the walk of a term, and the signatures show how far it reaches.
// Operations that take a state also return a result, so what was collected in one part can be
// passed on to the next. The connectives, the conditional, the loop, trap, finally and the case
// list take no state and return a bare term or list, so nothing collected inside them can leave
// through the return value. The protected base gives derived passes the helpers for keeping
// unchanged nodes without showing them to outside callers.
class eTermFlattenerSupport : public eTermFlattener, protected unchangedTermKeeping {
public:
  eTermFlattenerSupport() = default;
  // The caller owns the new pass and sees it through the eTermFlattener interface.
  static std::unique_ptr<eTermFlattener> _new();

  static state initialState();
  // The pre-term runs before those already collected.
  static state _addPreTerm(const eTerm* term, state s);
  // Returns the state's pre-terms as one term. Since an addition goes in front of the earlier
  // ones, a pass that needs A to run before B has to add B first and then A.
  static const eTerm* _getPreTerm(state s);

  // The entry without a state: the caller gets a bare term and has no state to continue with. The
  // overload below is for callers that thread one. A derived class that declares just one of the
  // two hides the other for calls by name on its own type, unless it adds a using declaration.
  const eTerm* _visit_eTerm(const eTerm* term) override;
  result<const eTerm*> _visit_eTerm(const eTerm* term, state s) override;
  result<eList<eTerm>> _visit_eTerm_list(eList<eTerm> terms, state s) override;
  // A hook apart from _visit_eTerm, so that a pass can treat a term in argument position
  // differently from the same term elsewhere.
  result<const eTerm*> _visit_CallArgument(const eTerm* term, state s) override;
  // From here to _visit_finallyTerm the operations have no state parameter. An override that
  // collects pre-terms inside a goal must put them into the term it returns.
  const eTerm* _visit_notTerm(eFormulaInfo* info, const eTerm* goal) override;
  const eTerm* _visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                     const eTerm* elsePart) override;
  const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) override;
  const eTerm* _visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) override;
  const eTerm* _visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                               const eTerm* handler) override;
  const eTerm* _visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always) override;
  result<const eTerm*> _visit_location(eTermInfo* info, const eLocation* where, state s) override;
  result<const eTerm*> _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                        const eSelector* selector, state s) override;
  result<const eTerm*> _visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type,
                                                 state s) override;
  result<const eTerm*> _visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                        const eSelector* selector, state s) override;
  result<const eTerm*> _visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                              eList<eTerm> arguments, state s) override;
  // The arguments come as a pointer, so a missing parameter list can be told from an empty one; an
  // override has to test it before reading.
  result<const eTerm*> _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                     const eList<eTerm>* arguments, const eTerm* result,
                                                     const eTerm* body, state s) override;
  result<const eTerm*> _visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                           const eLiteral* literal, state s) override;
  result<const eTerm*> _visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                         const eTerm* otherwise, state s) override;
  result<const eTerm*> _visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                           const eFunctor* functor, state s) override;
  result<const eTerm*> _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value,
                                   state s) override;
  result<const eTerm*> _visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right,
                                    state s) override;
  result<const eTerm*> _visit_box(eTermInfo* info, const eTerm* value, state s) override;
  result<const eTerm*> _visit_unbox(eTermInfo* info, const eTerm* value, state s) override;
  result<const eTerm*> _visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* where,
                                            const eTerm* second, eFactOperationKind operation,
                                            state s) override;
  result<const eTerm*> _visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                                  const eTerm* term, state s) override;
  result<const eTerm*> _visit_childThis(eTermInfo* info, const eLocation* where, state s) override;
  result<const eTerm*> _visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable, eName name,
                                                 state s) override;
  result<const eTerm*> _visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal,
                                               state s) override;
  result<const eTerm*> _visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                            const eTerm* term, state s) override;
  result<const eTerm*> _visit_termReference(eTermReferenceInfo* info, state s) override;
  result<const eLocation*> _visit_eLocation(const eLocation* location, state s) override;
  // Takes no state, unlike _visit_commonCase, which receives the whole case term: what a branch
  // collects has to stay in that branch.
  eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases) override;
  result<const eLiteral*> _visit_eLiteral(const eLiteral* literal, state s) override;

protected:
  // The list itself when every element is the same as the list's own.
  static bool sameList(eList<eTerm> a, eList<eTerm> b) { return a.items == b.items && a.size() == b.size(); }

private:
  // The references whose terms are being flattened (empty between walks).
  std::vector<const eTermReferenceInfo*> activeReferences_;
};

} // namespace cvx::compiler::eTree
