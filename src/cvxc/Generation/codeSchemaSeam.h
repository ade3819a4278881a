// The seam between clause generation and the code schemas that generate clause bodies. Clause
// generation emits a clause's entry, return value, return and frame itself and asks the installed
// schemas for the body and the local subroutines (CodesGeneration/CodeSchemas/codeSchemas); tests
// install schemas of their own.
//
// Calling order per clause: _code_ClauseBody, then areLocalSubroutinePresent and
// code_LocalSubroutineAll after the epilogue, then reset; clear when the phase ends.
#pragma once

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::Generation {

// How a clause body ends, from the continued mode of its last goal:
//   cm_continued                        (true,  true,  false)
//   cm_failurecall, cm_erroneouscall    (false, true,  true)
//   cm_tailcall, cm_finalcall           (false, true,  false)
//   cm_finalcallkeepframe               (false, false, false)
struct clauseReturnKind {
  bool continuesToEnd = true;     // control reaches the end of the body: the epilogue returns
  bool allowsFramePointer = true; // the frame-pointer choice handed to the back end
  bool endsInFailOrError = false; // the body ends in a call that fails or raises, never returning

  static clauseReturnKind ofContinuedMode(basicTypes::continuedMode mode);
  friend bool operator==(const clauseReturnKind&, const clauseReturnKind&) = default;
};

class codeSchemaSeam {
public:
  virtual ~codeSchemaSeam() = default;
  // Emits the virtual instructions of the clause body (the return value of a function where the
  // schema handles it) and tells how the body ends. Errors are recorded through the message
  // manager; the clause's instructions may then be incomplete, and no object file is written.
  virtual clauseReturnKind _code_ClauseBody(const eTree::eClause* clause,
                                            const genTools::calledTypeProperties& properties,
                                            std::uint32_t argumentsSize,
                                            eTree::eClassImplementation* implementation) = 0;
  // Whether local subroutines were registered for the current clause.
  virtual bool areLocalSubroutinePresent() = 0;
  // Emits every registered local subroutine, dropping the registrations; nothing when none.
  virtual void code_LocalSubroutineAll() = 0;
  // Clears the per-clause state.
  virtual void reset() = 0;
  // Clears everything (the end of the phase); harmless when repeated.
  virtual void clear() = 0;
};

// The installed schemas: the code schemas (CodesGeneration/CodeSchemas) unless others were installed.
codeSchemaSeam& codeSchemas();
// Installs `schemas` (not owned; null restores the code schemas).
void installCodeSchemas(codeSchemaSeam* schemas);

} // namespace cvx::compiler::Generation
