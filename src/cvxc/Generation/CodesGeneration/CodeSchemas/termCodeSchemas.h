// The schemas that build terms on the heap: allocation of ordinary, atomic and typed blocks, and
// compound terms and list cells filled argument by argument. A nullary functor is a number (an
// enumeration), the shared empty list, or a shared static record of the kernel (values up to 255).
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::eTree {
class eFunctorInfo;
}

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::termCodeSchemas {

using csTools::targetLocation;

// The context kind the kernel's memory profiler calls "Term".
inline constexpr std::uint32_t termContextKind = 3;

// Each returns the location that holds the block's address (the target's, or a new temporary).
const eTree::eLocation* _code_AllocateMemory(targetLocation target, std::uint32_t size,
                                             std::uint32_t contextKind,
                                             const cgen::virType::virCVal* contextValue);
const eTree::eLocation* _code_AllocateAtomicMemory(targetLocation target, std::uint32_t size,
                                                   std::uint32_t contextKind,
                                                   const cgen::virType::virCVal* contextValue);
const eTree::eLocation* _code_AllocateMemoryWCTS(std::uint16_t descriptor, targetLocation target,
                                                 std::uint32_t size, std::uint32_t contextKind,
                                                 const cgen::virType::virCVal* contextValue);
// The block of a compound term by its allocation descriptor: 0 atomic, 0xFFFF scanned whole,
// 1 to 127 a typed block; the block of a union component is zeroed.
const eTree::eLocation* _code_AllocateFunctorTerm_internal(targetLocation target,
                                                           const eTree::eFunctorInfo* functor,
                                                           std::uint16_t descriptor,
                                                           const cgen::virType::virCVal* contextValue);

// A functor applied to arguments (none for a nullary functor).
void code_CompoundTerm(targetLocation target, const eTree::eFunctorInfo* functor,
                       eTree::eList<eTree::eTerm> arguments, schemaParameter& parameter);

} // namespace cvx::compiler::Generation::termCodeSchemas
