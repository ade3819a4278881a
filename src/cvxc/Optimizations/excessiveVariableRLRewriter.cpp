// The unused-bind pass: conjunctions are walked right to left (a loop over the right spine, so
// long bodies need no deep recursion), if-then-else terms then-part, else-part, condition, and
// foreach terms body first; every location met marks its variable as used from there on.
#include "cvxc/Optimizations/excessiveVariableRLRewriter.h"

#include "cvxc/Optimizations/optimizationMisc.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <vector>

namespace cvx::compiler::optimization1 {

bool excessiveVariableRLRewriter::isBindValueWithoutSideEffect(const eTerm* value) {
  // A conversion decides for itself here: kinds other than the unchecked one keep their bind, even
  // when nobody reads the result.
  if (is<eTerm::conversionoperation>(value))
    return as<eTerm::conversionoperation>(value).info->getConversionKind() == conversionKind::ck_unchecked;
  return is<eTerm::typelib>(value) || eTools::isFunctorApplication(value) || is<eTerm::location>(value) ||
         is<eTerm::constant>(value);
}

const eTerm* excessiveVariableRLRewriter::_visit_andTerm(eFormulaInfo* info, const eTerm* left,
                                                         const eTerm* right) {
  // Each left part is kept with the info of its own conjunction, so the rebuilt conjunctions carry
  // the same infos as before. For a, (b, c) the spine holds a and b, and right ends as c.
  std::vector<std::pair<eFormulaInfo*, const eTerm*>> spine{{info, left}};
  while (is<eTerm::andterm>(right)) {
    spine.emplace_back(as<eTerm::andterm>(right).info, as<eTerm::andterm>(right).left);
    right = as<eTerm::andterm>(right).right;
  }
  const eTerm* rewritten = _visit_eTerm(right);
  // The spine is emptied from its end, so for a, (b, c) the visits run c, b, a. A read in c is
  // thus marked before the bind in b or a is judged.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    const eTerm* l = _visit_eTerm(it->second);
    rewritten = mkTerm::andterm(it->first, l, rewritten);
  }
  return rewritten;
}

const eTerm* excessiveVariableRLRewriter::_visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                                const eTerm* thenPart,
                                                                const eTerm* elsePart) {
  // Both branches are visited in statements of their own, because C++ does not fix the order in
  // which call arguments are evaluated. The condition must come last, so that a variable it binds
  // and either branch reads is already marked.
  const eTerm* t = _visit_eTerm(thenPart);
  const eTerm* e = _visit_eTerm(elsePart);
  return mkTerm::ifthenelseterm(info, _visit_eTerm(condition), t, e);
}

const eTerm* excessiveVariableRLRewriter::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                         const eTerm* body) {
  // The body goes first for the same reason: what the generator binds may be read only there.
  const eTerm* b = _visit_eTerm(body);
  return mkTerm::foreachterm(info, _visit_eTerm(generator), b);
}

void excessiveVariableRLRewriter::restart(const eClauseInfo* clause, lazyBodyCounts* counts) {
  clause_ = clause;
  counts_ = counts;
  used_.clear();
  entered_.clear();
}

const eTerm* excessiveVariableRLRewriter::dropIfUnused(eBaseInfo* info, const eLocation* where,
                                                       const eTerm* value) {
  // The test for set variable info must stand before the lookups that use that info. A variable
  // with a same-as link stays bound, and so does the clause's own This variable; without a clause
  // that last test is skipped.
  const bool removable = misc::isVariableOrAnonymous(where) && where->info->isVariableInfoSet() &&
                         !used_.contains(eTools::_getVariableInfo(where)) &&
                         isBindValueWithoutSideEffect(value) &&
                         !eTools::_getVariableInfo(where)->_tryGetSameAsLocation() &&
                         !(clause_ && clause_->isThisVariable_eLocation(where));
  if (!removable) return nullptr;
  misc::reportUnusedVariable(where, value);
  misc::updateDeletedVariable(where, value);
  return mkTerm::succeedterm(eSucceedTermInfo::_new(info->_getCursor()));
}

void excessiveVariableRLRewriter::markUsed(const variableInfo* variable) {
  used_.insert(variable);
}

const eTerm* excessiveVariableRLRewriter::_visit_bind(eBaseInfo* info, const eLocation* where,
                                                      const eTerm* value) {
  // The drop is tried before the value is visited, so the locations in a dropped value are not
  // marked as used. With X = f(A), Y = X and no reader of Y, the second bind goes first, X stays
  // unmarked, and its bind can go too.
  if (const eTerm* dropped = dropIfUnused(info, where, value)) return dropped;
  return eTermRewriterSupport::_visit_bind(info, where, value);
}

// Entered at its first reference in walking order; the rewritten term replaces the old one.
const eTerm* excessiveVariableRLRewriter::_visit_termReference(eTermReferenceInfo* info) {
  if (counts_) counts_->take();
  // The info is inserted before the visit, so a further reference to the same term, even one met
  // inside it, does not enter it again.
  if (entered_.insert(info).second) info->term(_visit_eTerm(info->term()));
  return mkTerm::termreference(info);
}

const eTerm* excessiveVariableRLRewriter::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                                        const eList<eTerm>* arguments,
                                                                        const eTerm* result,
                                                                        const eTerm* body) {
  // Captured terms are visited only for the marks they leave, and the results are discarded.
  // Without this, a variable read solely through a capture could lose its bind.
  for (const eTerm* captured : info->capturedTerms()) _visit_eTerm(captured);
  return eTermRewriterSupport::_visit_anonymousPredicateTerm(info, arguments, result, body);
}

const eLocation* excessiveVariableRLRewriter::_visit_eLocation(const eLocation* location) {
  markUsed(misc::_getVariableInfo(location));
  return location;
}

} // namespace cvx::compiler::optimization1
