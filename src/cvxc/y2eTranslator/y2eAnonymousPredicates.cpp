// Anonymous predicate terms: allowed in clauses and in initial values of facts, nested at most
// anonymousPredicateNestingLimit deep; their parts are translated as clause parts, and the term
// carries the name of the enclosing predicate ("name/N" of the clause family being translated)
// from which a later phase names the local predicate.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTerms.h"
#include "cvxc/y2eTranslator/y2eTranslatorState.h"

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

bool isAnonymousPredicateOK(const cursor& at, const yList<yTerm>* parameters, const yTerm* result,
                            const yTerm* body) {
  if (!isContextOK_anonymousPredicate()) {
    messageMgr::errorAndContinue(at, message::illegaluseofanonymouspredicate());
    return false;
  }
  // Past the limit the parts are not translated: the error comes once, at the first one too deep.
  const std::uint32_t depth = state().anonymousPredicateDepth + 1;
  if (depth > anonymousPredicateNestingLimit) {
    messageMgr::errorAndContinue(
        at, message::numberofentitiesexceedsthelimit(u"anonymous predicates nested in one another", depth,
                                                     anonymousPredicateNestingLimit));
    return false;
  }
  const bool noParameters = parameters == nullptr || parameters->empty();
  if (yTree::is<yTerm::noterm>(result) && yTree::is<yTerm::noterm>(body) && noParameters) {
    messageMgr::errorAndContinue(at, message::syntaxerror());
    return false;
  }
  return true;
}

const eTerm* _translateAnonymousPredicateTerm(const cursor& at, const yList<yTerm>* parameters,
                                              const yTerm* result, const yTerm* body) {
  if (!isAnonymousPredicateOK(at, parameters, result, body))
    return mkTerm::succeedterm(eSucceedTermInfo::_new(at));
  y2eTranslatorState& s = state();
  eAnonymousPredicateTermInfo* info = eAnonymousPredicateTermInfo::_new(at, enclosingFamilyName());
  const termContext previous = s.termcontext;
  s.termcontext = termContext::tc_clause;
  ++s.anonymousPredicateDepth;
  const eList<eTerm>* arguments = nullptr;
  if (parameters) arguments = currentRegion().make<eList<eTerm>>(_translateTermList(*parameters));
  const eTerm* resultTerm = _translateTerm(result);
  const eTerm* bodyTerm = _noTerm2succeed(at, _translateTerm(body));
  s.termcontext = previous;
  --s.anonymousPredicateDepth;
  return mkTerm::anonymouspredicateterm(info, arguments, resultTerm, bodyTerm);
}

} // namespace cvx::compiler::y2eTranslator
