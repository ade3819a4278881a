// constantTermAllocator: lays in read-only data the constants that generated code refers to by
// address and returns the entity at which each lies. Strings and symbols are laid once per unit
// (stringTable, symbolTable), and so is each functor value; every other request lays a new block. Every
// run-time data generator opens its block allocators here. initiate starts a unit, clear ends it; the
// operations between them work on that unit's object file.
#pragma once

#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/termPool.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace cvx::compiler::Generation::constantTermAllocator {

void initiate();
void clear();

// A block allocator for the section; the label names the caller's purpose only. Inline: a unit
// opens tens of thousands of blocks, and the label then costs nothing.
inline cgen::readOnlyDataAllocator_interface* _createROAllocator(cgen::ISegment* segment,
                                                                 std::u16string_view) {
  return cgen::TermPool::GEN_CreateROAllocator(segment);
}
// As _createROAllocator, the finished block defined at the entity.
inline cgen::readOnlyDataAllocator_interface*
_createROAllocatorRE(cgen::ISegment* segment, cgen::TReferedEntity* entity, std::u16string_view) {
  return cgen::TermPool::GEN_CreateROAllocatorRE(segment, entity);
}

// Room for the unit's distinct strings and symbols, when it knows their counts before laying them:
// the tables and the object file's lists are sized once instead of growing text by text.
void reserveTexts(std::size_t strings, std::size_t symbols);
cgen::TReferedEntity* _createSymbol(std::u16string_view text);
cgen::TReferedEntity* _createString(std::u16string_view text);
// The text's symbol entry, or null; lays nothing.
cgen::TReferedEntity* _tryGetSymbol(std::u16string_view text);
// The text's string entry, or null; lays nothing.
cgen::TReferedEntity* _tryGetString(std::u16string_view text);
// Every symbol entry in ascending code-unit order of its text.
void getSymbol_nd(const std::function<bool(std::u16string_view, cgen::TReferedEntity*)>& visit);

// A NUL-terminated 8-bit string in the unit's read-only data.
cgen::TReferedEntity* _createString8(std::string_view text);
// A 32-bit functor value in the unit's read-only data, laid once per unit: the code only reads it.
cgen::TReferedEntity* _createFunctorValue(std::uint32_t functorValue);
// A predicate value {code, 0} of a class predicate.
cgen::TReferedEntity* _createClassRavavePredicateValue(cgen::TReferedEntity* code);
// A binary {data size + 4, data}; the entity is at the data, 4 bytes into the block.
cgen::TReferedEntity* _createNativeBinary(std::span<const std::byte> data);

// The term as a constant of the type: a string literal shares the unit's symbol (made when the
// type is the symbol type) or string of its text; any other term is laid anew on every request,
// in the unit's read-only data. A binary's entity is at its data, 4 bytes into its block.
cgen::TReferedEntity* _createTerm(const eTree::eTerm* term, const eTree::eTypeExpression* type);
// A binary of the element terms (integral constants 0 to 255); the entity is at its data.
cgen::TReferedEntity* _createBinary(eTree::eList<eTree::eTerm> elements);
// The type library of the named domain with the argument libraries (each a type-library term whose
// own arguments are known at compile time): the domain's static library when there are no
// arguments and it has one; else a new block {descriptor, one reference per argument}, an argument
// referring to its domain's static library when it has neither arguments nor a need of its own,
// else to a nested block laid before it. An argument of another form is an internal error.
cgen::TReferedEntity* _createTypeLibraryValue(const eTree::eTypeName* name,
                                              eTree::eList<eTree::eTerm> arguments);
// The type library of a type expression known when compiling (a type argument a class passes to
// the generic class it inherits): the static library of a domain named without arguments; else a
// block {descriptor, one reference per argument type}, nested blocks laid before it. Synonyms,
// formal names, boxes and bound meta-variables are looked through; another form is an internal
// error.
cgen::TReferedEntity* _createTypeLibraryByTypeExpression(const eTree::eTypeExpression* type);
// The named constant with its actual type and value, laid once per unit at the member's entity:
// in the unit's read-only data for a constant of a class implementation, in a section of its own
// that the linker keeps once ("CVXConst", COMDAT) for one of an interface or a class declaration.
// A value that is a shared entity (a symbol, a string of the table, another named constant) is
// not laid: the member's entity becomes that one, as it does the data of a binary.
cgen::TReferedEntity* _createConstant(eTree::eConstantInfo* constant, const eTree::eTypeExpression* type,
                                      const eTree::eTerm* value);

// A universal-type value {type library, value word}: the value in place, padded to a word, when its
// type is held by value in at most a word (a number of at most 4 bytes, a character, an
// enumeration, a foreign-convention predicate); any other value's word refers to the value laid as
// a constant of its type, before the pair.
cgen::TReferedEntity* _createUniversalTypeValue(cgen::TReferedEntity* typeLibrary, const eTree::eTerm* value,
                                                const eTree::eTypeExpression* valueType);
bool is_AnyTermByValue(const eTree::eTypeExpression* valueType);

// Appends "/EXPORT:<name>" and its postfix to the unit's ".drectve" section. A name that holds a
// blank or a comma is quoted; one that holds a quote or a NUL cannot be written as one name and
// is reported (message illegalexternalpredicatename) instead of reaching the linker.
void addLinkerExportDirective(std::string_view externalName, std::u16string_view memberNameKey);
// ",PRIVATE " for the five entry points a system loader calls, else " ".
std::u16string_view _getLinkerExportDirectivePostfix(std::u16string_view memberNameKey);
bool isPrivatelyExportedSpecialName(std::u16string_view memberNameKey);

// The unit's read-only data section (".rdata").
cgen::ISegment* _getReadOnlyDataSegment();

} // namespace cvx::compiler::Generation::constantTermAllocator
