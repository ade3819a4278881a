// What the compiled-file list needs of the semantic tree to take declarations of earlier source
// files of a run over into the current compilation: the scopes a unit created itself, with their
// declaring position and recycling state, and the unit's operation that takes a recorded scope
// over. The semantic tree's compilation unit and scopes provide these.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"

#include <cstdint>
#include <vector>

namespace cvx::compiler {

enum class recyclingState : std::uint8_t {
  rs_noprocessed = 1,         // created by the current compilation, not yet recorded
  rs_processedok,             // recorded from a unit whose declarations compiled without errors
  rs_processedmaybewitherrors // recorded from any other unit
};

class recyclableScope {
public:
  virtual ~recyclableScope() = default;
  // The position of the scope's declaration; its source-file object is the declaring file.
  virtual basicTypes::cursor declarationCursor() const = 0;
  virtual recyclingState getRecyclingState() const = 0;
  virtual void setRecyclingState(recyclingState state) = 0;
  // Embedded scopes and the predefined object interface belong to every unit and are never recorded.
  virtual bool isEmbeddedScopeOrPredefinedObjectInterface() const = 0;
  // Whether the scope lives for the run (as scopes do unless they say otherwise). A main source
  // file's own declarations may not: they are released with the file, so they are never recorded,
  // and a later include reads the file again.
  virtual bool outlivesSourceFile() const { return true; }
};

class recyclableUnit {
public:
  virtual ~recyclableUnit() = default;
  // The unit's interface definitions and class declarations, in the unit's order.
  virtual std::vector<recyclableScope*> _getInterfaceDefinitionNew_nd() = 0;
  virtual std::vector<recyclableScope*> _getClassDeclarationNew_nd() = 0;
  // Makes a scope recorded from an earlier source file part of the current compilation.
  virtual void refreshRecycledScope(recyclableScope* scope) = 0;
};

} // namespace cvx::compiler
