// Stand-in for the extraction of anonymous predicates until it lands: the clause's parts are
// handed on unchanged, anonymous predicate terms staying in place.

#include "cvxc/Normalize/normalizeSeams.h"

namespace cvx::compiler::anonymousPredicateSeam {

extracted extract(eClassImplementation*, eClauseInfo&, eList<eTerm> arguments, const eTerm* result,
                  const eTerm* body) {
  return {arguments, result, body};
}

} // namespace cvx::compiler::anonymousPredicateSeam
