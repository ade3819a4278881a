// Phase 8's first step on every clause: each anonymous predicate term is lifted into a class
// predicate (inner ones first) and stays in the clause as a closure; a generic predicate passed
// as a value (an argument of a call, a side of a unification, a head argument or the result)
// whose use fixes its type variables is wrapped into a new anonymous predicate that only calls
// it, lifted at once. One extractor serves one clause.
#pragma once

#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler {

using namespace eTree;

class anonymousPredicateExtractor : public eTermRewriterSupport {
public:
  anonymousPredicateExtractor(eClassImplementation* implementation, eClauseInfo* clauseInfo)
      : implementation_(implementation), clauseinfo_(clauseInfo) {
    keepsUnchangedTerms_ = true;
  }

  eList<eTerm> _visit_argumentList(eList<eTerm> arguments);
  // The eta-lifted closure for a generic predicate passed as a value; else the ordinary visit.
  const eTerm* _visit_argument(const eTerm* term);

  // The called predicate is never eta-lifted, its arguments may be.
  const eTerm* _visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                      eList<eTerm> arguments) override;
  const eTerm* _visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) override;
  // A closure stays as it is; any other anonymous predicate keeps its rebuilt term in the clause
  // and is lifted from the rebuilt parts, in which everything nested is lifted already.
  const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                             const eTerm* result, const eTerm* body) override;

  // Whether the walk would hand back `term` itself and change nothing: it holds only kinds of
  // terms that the walk keeps when their parts are unchanged, no anonymous predicate and no
  // generic predicate as an argument or a side of a unification. A clause of such a body needs
  // no walk.
  static bool keepsAsIs(const eTerm* term);
  // The same for a value: a head argument, the result, an argument of a call.
  static bool keepsValueAsIs(const eTerm* term);

  static constexpr std::u16string_view classNameText = u"Normalize/anonymousPredicateExtractor";

private:
  const eTerm* _tryGetAnonymPoly(const eTerm* term);
  static const eTypeExpression* tryProjectArrowType(const eTypeExpression* type,
                                                    eList<eTypeExpression>& arguments);
  static bool isAllInFlow(const eFlowPattern* pattern);

  eClassImplementation* implementation_;
  eClauseInfo* clauseinfo_;
};

} // namespace cvx::compiler
