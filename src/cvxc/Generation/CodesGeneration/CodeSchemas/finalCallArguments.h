// The arguments of a final call: where each goes in the clause's own parameter area, how its value
// is obtained when it is stored there, and the stores and the jump that end the clause.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <vector>

namespace cvx::compiler::Generation::finalCallCodeSchemas {

// How an argument's value is obtained when it is stored into its slot.
enum class argumentRepresentation {
  ar_variable,     // load the variable or clause parameter from its own place
  ar_tempvariable, // load the temporary, computed before the first store
  ar_self,         // evaluate the term, which is fit for read-only data and reads no variable
  ar_address,      // an output parameter of the clause the callee takes as input: its value
  ar_ready,        // the clause parameter already occupies the slot: nothing is stored
  ar_constant,     // store the constant, after every other argument
};

struct argumentPlace {
  argumentRepresentation representation;
  const eTree::eLocation* location = nullptr; // the variable, temporary or clause parameter
  const eTree::eTerm* term = nullptr;         // the term of ar_self
  const cgen::virType::virCVal* constant = nullptr;
  const genTools::basisType* basis = nullptr;
  std::int32_t offset = 0; // the slot, below the frame pointer
  // The other locations that denote the value: the debugger follows them to the slot.
  std::vector<const eTree::eLocation*> sameAs;
};

// The number of leading arguments that are the clause's own parameters at the same positions with
// the same simple flow: they stay where they are.
std::size_t _getInPlaceFixedArguments(const genTools::call_Attributes& attributes,
                                      const schemaParameter& parameter);
// Whether the arguments may be read from their variables' places while the slots are written: a
// final call (not a tail call) whose parameters fit in the clause's area.
bool _getFinalCallArgumentPlaceAllocationMode(eTree::eApplicationInfo::lastCallOptimizationMode mode,
                                              std::uint32_t size, const genTools::call_Attributes& attributes,
                                              const schemaParameter& parameter);
// The places of the arguments after the in-place ones, in argument order with decreasing slots;
// emits the code that fills their temporaries. Without the allocation mode every argument that is
// not a constant goes through a temporary.
std::vector<argumentPlace> _mk_FinalCallArgumentPlaceList(bool allocationMode,
                                                          const genTools::call_Attributes& attributes,
                                                          std::size_t inPlace, schemaParameter& parameter);
void releaseTempVariable_ifNeed(const argumentPlace& place);
// A numeric type wider than 32 bits, directly or boxed.
bool isSpecialLargeType(const eTree::eTypeExpression* type);

// Stores the arguments, resets the stack pointer unless the frame stays as it is, and jumps to the
// callee (through its object's table for a virtual callee); gives the clause's continued mode.
basicTypes::continuedMode _code_ImmediateFinalCall(eTree::eApplicationInfo::lastCallOptimizationMode mode,
                                                   std::uint32_t size,
                                                   const std::vector<argumentPlace>& places,
                                                   const eTree::eMemberDeclaration* member,
                                                   const eTree::eTerm* called, schemaParameter& parameter);
// With full debug information: after the jump, the variables copied into parameter slots by the
// call just coded get the code range in which the debugger finds them there.
void deb_UnregisterAliveVariablesAfterFinalCall(schemaParameter& parameter);

} // namespace cvx::compiler::Generation::finalCallCodeSchemas
