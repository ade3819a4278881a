// The compilation unit as the driver holds it between phases and source files: the semantic
// tree's root, which the compiled-file list asks for the scopes it records and through which it
// takes recorded scopes over. The semantic tree's eCompilationUnit is the one implementation.
#pragma once

#include "cvxc/Support/compiledFileList/recyclable.h"

namespace cvx::compiler {

class CompilationUnit : public recyclableUnit {
public:
  // The end of a source file's compilation: hides the file's scopes and drops its
  // implementations, so that the file's region can be released afterwards.
  virtual void finish_compile1Source() = 0;
  // The kept-aside class implementations join the phases' run over implementations.
  virtual void actualizeImplementationsTable() = 0;
  // Whether a visible scope was recorded from a file whose declarations compiled with errors.
  virtual bool visibleErroneousScopesArePresent() = 0;
};

} // namespace cvx::compiler
