// The installed code schemas and the return kinds of the continued modes.
#include "cvxc/Generation/codeSchemaSeam.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/codeSchemas.h"

namespace cvx::compiler::Generation {

namespace {
// Null stands for the real code schemas; the pointer is not owned.
codeSchemaSeam* installed = nullptr;
}

clauseReturnKind clauseReturnKind::ofContinuedMode(basicTypes::continuedMode mode) {
  using cm = basicTypes::continuedMode;
  // Tail and final calls fall to the default: the epilogue adds no return, but a frame pointer
  // stays allowed.
  switch (mode) {
  case cm::cm_continued:
    return {true, true, false};
  case cm::cm_failurecall:
  case cm::cm_erroneouscall:
    return {false, true, true};
  case cm::cm_finalcallkeepframe:
    return {false, false, false};
  default:
    return {false, true, false};
  }
}

codeSchemaSeam& codeSchemas() {
  // Chosen anew at each call, so an installation takes effect from the next call on.
  return installed ? *installed : realCodeSchemas();
}
void installCodeSchemas(codeSchemaSeam* schemas) {
  installed = schemas;
}

} // namespace cvx::compiler::Generation
