// The entry into the code schemas for one clause: prepares the per-clause state, codes the body
// through the term dispatcher and tells clause generation how control leaves the body.
#pragma once

#include "cvxc/Generation/codeSchemaSeam.h"

namespace cvx::compiler::Generation {

namespace codeSchemas_ {
// The six continued modes and how a body ending in each returns.
clauseReturnKind _continuedMode_2_clauseReturnKind(basicTypes::continuedMode mode);
} // namespace codeSchemas_

// The code schemas of this compiler (installed by default).
codeSchemaSeam& realCodeSchemas();

} // namespace cvx::compiler::Generation
