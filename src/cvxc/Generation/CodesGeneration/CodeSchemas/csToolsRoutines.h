// Calls of the kernel's and run time's routines from generated code, and the target locations of
// schemas that build a value. The parameters of a routine are pushed as its row in the run-time
// routine table says (the last one first), and a cdecl routine's parameters are removed after the
// call by the number of bytes the row gives.
#pragma once

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"
#include "cvxc/eTree/eTree.h"

#include <functional>
#include <new>
#include <optional>
#include <span>
#include <type_traits>

namespace cvx::compiler::Generation::csTools {

// Where a schema puts the value it builds: a location, or none (the value is left on the stack).
using targetLocation = const eTree::eLocation*; // null: no target

// The code that pushes one parameter: a lambda whose captures are references or pointers, kept by
// value and called through one function pointer (no allocation and no manager calls, which
// std::function costs for every parameter of every routine call coded).
class routineArgument {
public:
  template <class Code, class = std::enable_if_t<!std::is_same_v<std::decay_t<Code>, routineArgument>>>
  routineArgument(const Code& code) : call_(&callStored<Code>) { // NOLINT: made from lambdas
    static_assert(sizeof(Code) <= sizeof(storage_) && alignof(Code) <= alignof(void*),
                  "routineArgument: the lambda captures too much");
    static_assert(std::is_trivially_copyable_v<Code> && std::is_trivially_destructible_v<Code>,
                  "routineArgument: the lambda must capture by reference");
    ::new (static_cast<void*>(storage_)) Code(code);
  }
  void operator()() const { call_(storage_); }

private:
  template <class Code> static void callStored(const void* storage) {
    (*std::launder(static_cast<const Code*>(storage)))();
  }
  alignas(void*) unsigned char storage_[4 * sizeof(void*)];
  void (*call_)(const void*);
};

// Calls the routine of the kind. `parameters` push the routine's parameters in C order, one
// function each; they are run last first, each followed by its push. The caller's clean-up of a
// cdecl routine follows the call.
void code_CallRoutine(runTimeFunctionKind kind, std::span<const std::function<void()>> parameters);
// The same call carrying the source position of the term that makes it.
void code_CallRoutine_cursor(runTimeFunctionKind kind, std::span<const std::function<void()>> parameters,
                             const basicTypes::cursor& position);
void code_CallRoutine_cursor(runTimeFunctionKind kind, std::span<const routineArgument> parameters,
                             const basicTypes::cursor& position);
// The basis type in which a parameter of the routine table's letter is pushed.
const genTools::basisType* _getRoutineParameterBasisType(routineParameter parameter);

// The target's location, or a new pointer-size temporary.
const eTree::eLocation* _getAddressTargetLocation(targetLocation target);
// Without a target: the temporary's value to the stack top, and the temporary released.
void code_TargetLocation_maybeWithRelease(targetLocation target, const genTools::basisType* basis,
                                          const eTree::eLocation* used);
// Stores the stack-top value into the target, if any.
void stackTop2targetLocation_IfAny(targetLocation target);
// Zeroes `size` bytes of the block whose address the location holds.
void code_Call2ZeroMemory(const eTree::eLocation* location, std::uint32_t size);
// The memory move, its three parameters (count, source, destination) already pushed.
void code_Call2MoveMemory();

} // namespace cvx::compiler::Generation::csTools
