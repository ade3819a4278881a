// The schemas that build terms on the heap: allocation of ordinary, atomic and typed blocks, and
// compound terms and list cells filled argument by argument. A nullary functor is a number (an
// enumeration), the shared empty list, or a shared static record of the kernel (values up to 255).
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

#include <string_view>

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::termCodeSchemas {

using csTools::targetLocation;

// The context kind the kernel's memory profiler calls "Term".
inline constexpr std::uint32_t termContextKind = 3;

// Each returns the location that holds the block's address (the target's, or a new temporary).
// The value of a fact database, {type library, object or 0}, into the target or onto the stack
// top: a read-only constant for a class database, a heap block around This for an object's.
void code_FactDbValue(const basicTypes::cursor& position, targetLocation target, eTree::eDomainInfo* domain,
                      schemaParameter& parameter);
void createFactDbValue_InPersistentStorage(const basicTypes::cursor& position, targetLocation target,
                                           eTree::eDomainInfo* domain, schemaParameter& parameter);

const eTree::eLocation* _code_AllocateMemory(targetLocation target, std::uint32_t size,
                                             std::uint32_t contextKind,
                                             const cgen::virType::virCVal* contextValue);
const eTree::eLocation* _code_AllocateAtomicMemory(targetLocation target, std::uint32_t size,
                                                   std::uint32_t contextKind,
                                                   const cgen::virType::virCVal* contextValue);
// An ordinary block whose size the generated code holds in the dword variable `size`.
const eTree::eLocation* _code_AllocateMemory_sizeInVariable(targetLocation target,
                                                            const eTree::eLocation* size,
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

// A value in an atomic block of its type's size, at offset 0; the boxed term is the block's address.
// A value known at compile time is a read-only block, unless read-only terms are refused.
// Boxing a term whose type is already a box is an internal error.
void code_BoxedTerm_WithCheck(targetLocation target, const eTree::eTerm* term, schemaParameter& parameter);
void code_BoxedTerm(targetLocation target, const eTree::eTerm* term, const eTree::eTypeExpression* type,
                    schemaParameter& parameter);

// A functor applied to arguments (none for a nullary functor). `application` is the term that
// applies it, when there is one: with read-only terms allowed, an application whose arguments are
// all known at compile time is laid once in read-only data and is that constant's address.
void code_CompoundTerm(targetLocation target, const eTree::eFunctorInfo* functor,
                       eTree::eList<eTree::eTerm> arguments, schemaParameter& parameter,
                       const eTree::eTerm* application = nullptr);

// An argument of an inline type (`count` elements of `element`) written in place at `offset` of
// the compound term the location holds: a text with its zero (run-time error 330 when it does not
// fit; the rest of the field zeroed), any other inline value as the bytes its value points to.
void code_CompoundTermInlineArgument(const eTree::eLocation* term, std::int32_t offset,
                                     const eTree::eTerm* argument, const eTree::eTypeExpression* element,
                                     std::uint32_t count, schemaParameter& parameter);

// Named constants (termCodeSchemasConstants.cpp): the value of the constant with its actual type
// and value on the stack top. A value fit for read-only data is laid once per unit and loaded from
// its address (its address is the value when the type is not held by value); a literal takes the
// constant's type when it has none; any other value is coded where it is used.
void code_ConstantValue(eTree::eConstantInfo* constant, const eTree::eTypeExpression* type,
                        const eTree::eTerm* value, schemaParameter& parameter);
void code_ConstantValue_ReadOnlyData(eTree::eConstantInfo* constant, const eTree::eTypeExpression* type,
                                     const eTree::eTerm* value);
void verifyLiteralType_AsValueOfConstant(eTree::eTermInfo* literalInfo, const eTree::eTypeExpression* type);

// Literals (termCodeSchemasLiterals.cpp): the value on the stack top.
void code_Literal(const eTree::eTerm* term, schemaParameter& parameter);
// A string's read-only constant, or a symbol's pooled one; under READONLYTERM a heap copy of the
// string, or the symbol interned, at every evaluation.
void code_String(std::u16string_view text, bool isSymbol);
void code_StringInPersistentStorage(std::u16string_view text, bool isSymbol);
void stringInReadOnlyDataRE_2_StackTop(std::u16string_view text);
// A binary literal: read-only when every element is an integral literal, else built on the heap.
void code_BinaryLiteral(const eTree::eTerm* term, eTree::eList<eTree::eTerm> elements,
                        schemaParameter& parameter);
void createBinary_InPersistentStorage(eTree::eList<eTree::eTerm> elements, schemaParameter& parameter);
// A binary whose bytes are known (a folded constant): read-only, copied under READONLYTERM.
void code_NativeBinaryLiteral(eTree::eBinary binary);
// A new temporary holding a heap binary of `bytes` bytes (its size word set).
const eTree::eLocation* _mk_Binary(std::uint32_t bytes);
// Stores each element's value at offset, offset + 1, ... of the binary the location holds.
void mk_BinaryElements(const eTree::eLocation* binary, std::int32_t offset, const genTools::basisType* basis,
                       eTree::eList<eTree::eTerm> elements, schemaParameter& parameter);

// Type libraries and universal-type values (termCodeSchemasTypeLibraries.cpp). `term` is a typelib
// term: a domain's read-only type library, or a block built at run time.
void code_TypeLibrary(targetLocation target, const eTree::eTerm* term, schemaParameter& parameter);
// The unification's type library (the first argument of the errors that show both sides); a
// unification without one, or with another term, is an internal error.
void code_TypeLibrary_withCheck(const eTree::eUnifyTermInfo* info, schemaParameter& parameter);
bool typeLibraryArgumentsCanBeAllocatedInAtomicMemory(eTree::eList<eTree::eTerm> arguments);
void code_TypeLibrary_Arguments(const eTree::eLocation* block, std::int32_t offset, std::int32_t step,
                                eTree::eList<eTree::eTerm> arguments, schemaParameter& parameter);
// The value's context type, or its element type when that is an inline type.
const eTree::eTypeExpression* _getAnyTermValueType(const eTree::eTerm* value);
// The type library term an inline type's library stands for (its single argument).
const eTree::eTerm* getActualTypeLibrary_forUniversalType(const eTree::eTerm* library);
// The type library of a typelib or location term on the stack top.
void code_UniversalTypeValue_typeLibrary(const eTree::eTerm* library, schemaParameter& parameter);
const eTree::eLocation* _allocate_AnyTerm(targetLocation target, const eTree::eTypeExpression* valueType);
// A universal-type value of a type library and a value both known at compile time as one read-only
// constant; false, with nothing emitted, otherwise (or when read-only terms are refused).
bool tryCode_UniversalTypeValue_inReadOnlyData(targetLocation target, const eTree::eTerm* library,
                                               const eTree::eTerm* value);
// A universal-type value: the block holds the type library and the value, or for a number wider
// than a word the address of a block that holds it.
void code_UniversalTypeValue(targetLocation target, const eTree::eTerm* library, const eTree::eTerm* value,
                             schemaParameter& parameter);

// Copies the ellipsis block the location holds to the heap; gives a new pointer-size temporary
// with the copy's address, which the caller releases (termCodeSchemasEllipsis.cpp).
const eTree::eLocation* _code_CopyEllipsisBlock(const eTree::eLocation* ellipsis);

} // namespace cvx::compiler::Generation::termCodeSchemas
