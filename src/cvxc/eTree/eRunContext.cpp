// The run context and the start and end of a source file.
#include "cvxc/eTree/eRunContext.h"

#include "cvxc/eTree/eClauseRegions.h"
#include "cvxc/eTree/eRegion.h"

namespace cvx::compiler::eTree {
namespace runContextState {
eRunContext context;
} // namespace runContextState

using runContextState::context;

void resetRunContext() {
  context = eRunContext{};
}

void beginSourceFile() {
  context.overrideCursor.reset();
}

void endSourceFile() {
  context.overrideCursor.reset();
  context.fileSideFields.clear();
  if (regionState::implementation) {
    implementationRegion().forgetKept();
    implementationRegion().release();
    keepsImplementation();
  }
  releaseAllClausesRegions();
  fileRegion().release();
}

} // namespace cvx::compiler::eTree
