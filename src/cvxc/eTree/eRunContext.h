// The class-wide state of the information objects, kept in one run context: the creation
// counter, the override cursor, the shared predefined object, the meta-variable counter, the
// empty type substitution, the tables of the fields few objects set (eSideFields.h) and whatever
// later classes add. Tests reset it between cases; the
// driver calls beginSourceFile at the start of each file.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTreeForward.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace cvx::compiler {
class typeSubstitution;
}

namespace cvx::compiler::eTree {

struct eRunContext {
  std::uint32_t lastCreationNumber = 0;
  std::optional<basicTypes::cursor> overrideCursor;
  eBaseInfo* predefined = nullptr;
  std::uint32_t typeMetaVariableCounter = 0;
  std::uint32_t anonymousTypeVariableCounter = 1;
  std::uint32_t anonymousPredicateCounter = 0;
  typeSubstitution* nullSubstitution = nullptr;
  // The side fields of the run region's and of the file region's objects, by creation number.
  std::unordered_map<std::uint64_t, const void*> runSideFields;
  std::unordered_map<std::uint64_t, const void*> fileSideFields;
};

namespace runContextState {
extern eRunContext context;
} // namespace runContextState

// Asked by every information object's constructor, so an inline read.
inline eRunContext& runContext() {
  return runContextState::context;
}

// Back to the state at program start. The objects the old context referred to stay where they
// are; tests that reset the context also release the regions they used.
void resetRunContext();

// The start of a source file: a stored override cursor (left by a copy that an error ended) is
// removed, so that it neither leaks into the new file nor makes its first setOverrideCursor fail.
void beginSourceFile();

// The end of a source file's compilation: releases the file region with its objects' side fields
// and removes the override cursor. Run objects must have cleared their per-file fields before
// (finish_compile1Source).
void endSourceFile();

} // namespace cvx::compiler::eTree
