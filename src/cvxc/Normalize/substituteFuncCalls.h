// Call substitution: the terms that generate code of their own are taken out of the arguments of
// calls and the operands of box, unbox and conversion operations, each evaluated beforehand into
// a new variable "A#n" by a bind that runs before the goal. A functor term passed as an argument
// is built beforehand into a variable "F#n", and the output components it carries are bound after
// the goal. In a whole clause a foreach becomes a fail-driven loop and a findall whose template
// is not a variable collects an "Iterator#n" variable.
//
// One object serves one entry: the clause pass of late normalisation, or one head or fact
// argument of the first normalisation. Every entry states its own rules, so what was compiled
// before never changes the result.
#pragma once

#include "cvxc/eTree/eTermWalkers/eTermFlattenerSupport.h"

#include <unordered_set>

namespace cvx::compiler {

using namespace eTree;

class substituteFuncCalls : public eTermFlattenerSupport {
public:
  struct hoisted {
    const eTerm* term;
    const eTerm* calls; // the goals to run before the term, noterm when none
  };

  // The clause with its body rewritten; a clause in error, or one whose body holds nothing to
  // substitute, comes back as it was.
  static const eClause* _substituteFuncCalls(const eClause* clause);
  // A head argument of the first normalisation: nested calls taken out, functor terms left in
  // place, foreach and findall kept as written.
  static hoisted substFuncCall_argument(eClauseInfo& clause, const eTerm* term);
  // A fact argument of the first normalisation: nested calls taken out, functor terms left in
  // place; the value arguments of a property assignment are simplified.
  static hoisted substFuncCalls_factArgument(eClauseInfo& clause, const eTerm* argument);

  // A closed unit: its pre-terms before it and its post-terms after it.
  const eTerm* _visit_eTerm(const eTerm* term) override;
  using eTermFlattenerSupport::_visit_eTerm;
  result<const eTerm*> _visit_CallArgument(const eTerm* term, state s) override;
  const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) override;
  result<const eTerm*> _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                     const eList<eTerm>* arguments, const eTerm* result,
                                                     const eTerm* body, state s) override;
  result<const eTerm*> _visit_box(eTermInfo* info, const eTerm* value, state s) override;
  result<const eTerm*> _visit_unbox(eTermInfo* info, const eTerm* value, state s) override;
  result<const eTerm*> _visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* where,
                                            const eTerm* second, eFactOperationKind operation,
                                            state s) override;
  result<const eTerm*> _visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                                  const eTerm* term, state s) override;
  result<const eTerm*> _visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal,
                                               state s) override;
  result<const eTerm*> _visit_termReference(eTermReferenceInfo* info, state s) override;

private:
  substituteFuncCalls(eClauseInfo& clause, bool substituteFunctorTerms, bool rewriteTerms)
      : clauseinfo_(clause), substitutefunctorterms_(substituteFunctorTerms), rewriteterms_(rewriteTerms) {
    keepsUnchangedTerms_ = true;
  }
  static hoisted phase8Entry(eClauseInfo& clause, const eTerm* term, bool rewriteTerms);

  // The term evaluated beforehand into a new variable, which takes its place.
  result<const eTerm*> _visit_callArgument_do(const cursor& at, const eTerm* term, state s);
  void visit_callArgument_CheckTypesIffAutomaticConversion(const eTerm* original, const eTerm* moved,
                                                           state inner);
  result<const eTerm*> _boxConvArgument(const eTerm* operand, state s);

  // The functor-term rule. A functor term found to be constant data notes its functor-term
  // arguments as constant data too (the rule asks about each of them next), so that a long list
  // is checked once, not once from every cell.
  bool functorTermRuleApplies(const eTerm* term);
  result<const eTerm*> _visit_functorTerm(const eTerm* term, state s);
  struct functorArguments {
    state s;
    bool hasOutput;
    eList<eTerm> arguments;
  };
  functorArguments _visit_functorArguments(eList<eTerm> arguments, const eLocation* parent,
                                           const eFunctor* functor, state s);

  result<const eTerm*> _visit_factOperation_internal(eTermInfo* info, const eTerm* fact,
                                                     const eFactLocation* where, const eTerm* second,
                                                     eFactOperationKind operation, state s);

  eClauseInfo& clauseinfo_;
  bool substitutefunctorterms_;
  bool rewriteterms_;
  // The shared sub-terms of this entry already taken in hand (registered before their term is
  // rewritten, so a reference met inside its own term is left as it stands).
  std::unordered_set<const eTermReferenceInfo*> termreference_store_;
  // Functor terms known to be constant data, as arguments of one that is; each is asked about once.
  std::unordered_set<const eTerm*> constantfunctorterms_;
};

} // namespace cvx::compiler
