// Stand-in for the normal form of fact operations (fact calls, retractions, erroneous tests):
// the operation is reported as not implemented (c998) against the clause, which later phases
// then pass over, and is kept as written.

#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::factOperationsSeam {

const eTerm* _norm_Unify_factOperation(normalize& normaliser, eTermInfo* info, const eTerm* fact,
                                       const eFactLocation* location, const eTerm* test,
                                       eFactOperationKind kind) {
  normaliser.clauseInfo().errorAndContinue(info->_getCursor(),
                                           message::notimplemented(u"normal form of fact operations"));
  return mkTerm::factoperation(info, fact, location, test, kind);
}

} // namespace cvx::compiler::factOperationsSeam
