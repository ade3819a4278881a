// The seam between code generation and the generation of a unit's run-time data: the unit's
// sections, the entities of the kernel's and run time's routines, constant data, the linker's
// export directives, and the unit's dictionaries and class structures. Code generation reaches
// them only through the object installed here; by default the compiler's own run-time data
// generation (DataGeneration/runTimeDataGeneration.cpp). Tests may install another.
//
// Per unit: clearSegments, initiate and calculate(run false) in the first run; calculate(run
// true), the clauses, generateSpecialSegments (goal unit), generateExtraDebugInfo (full debug
// information) and generateCompilationUnitData in the second; clear at the end (harmless twice).
#pragma once

#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"
#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler::Generation {

class runTimeDataSeam {
public:
  virtual ~runTimeDataSeam() = default;

  // --- The unit's sections (made on first request, forgotten by clearSegments) ------------------
  virtual cgen::ISegment* _getCommonCodeSegment() = 0;    // ".text"
  virtual cgen::ISegment* _getPredicateCodeSegment() = 0; // the same ".text"
  virtual cgen::ISegment* _getReadOnlyDataSegment() = 0;  // ".rdata", read-only data
  virtual cgen::ISegment* _getReadWriteDataSegment() = 0; // ".data"
  // Fills the code position up to a 4-byte boundary when code alignment is on.
  virtual void emit_Pad0() = 0;
  virtual void clearSegments() = 0;
  // The pieces a program holds once: the start and end of its dictionary sections.
  virtual void generateSpecialSegments() = 0;

  // --- Routine entities (one named entity per kind and unit) ------------------------------------
  virtual cgen::TReferedEntity* _getRunTimeFunctionRE(runTimeFunctionKind kind) = 0;
  virtual std::optional<std::u16string> _tryGetReferedEntityName(cgen::TReferedEntity* entity) = 0;
  // A zero word with a direct 32-bit relocation to the entity in the current section.
  virtual void fixUpDirect(cgen::TReferedEntity* entity) = 0;
  virtual void clearReferedEntities() = 0;

  // --- Constant data ----------------------------------------------------------------------------
  // A constant-data block laid in the section and defined at the entity.
  virtual cgen::readOnlyDataAllocator_interface* _createROAllocatorRE(cgen::ISegment* segment,
                                                                      cgen::TReferedEntity* entity) = 0;
  // The entity of the text as a constant wide string, and as a NUL-terminated 8-bit string.
  virtual cgen::TReferedEntity* _createString(std::u16string_view text) = 0;
  virtual cgen::TReferedEntity* _createString8(std::u16string_view text) = 0;
  // The entity of the text as a symbol: laid once per unit and listed in its symbol dictionary.
  virtual cgen::TReferedEntity* _createSymbol(std::u16string_view text) = 0;
  // A one-word block holding the functor value, laid once per unit: the constant term of a functor
  // without arguments.
  virtual cgen::TReferedEntity* _createFunctorValue(std::uint32_t functorValue) = 0;
  // A constant term of the type laid as the run time holds it (a string literal shares the unit's
  // symbol or string of its text); a binary's entity is at its data.
  virtual cgen::TReferedEntity* _createTerm(const eTree::eTerm* term, const eTree::eTypeExpression* type) = 0;
  // The type library of the named domain with argument libraries all known at compile time: the
  // domain's static library when there are none, else a block laid in read-only data.
  virtual cgen::TReferedEntity* _createTypeLibraryValue(const eTree::eTypeName* name,
                                                        eTree::eList<eTree::eTerm> arguments) = 0;
  // The named constant with its actual type and value, laid once per unit at the member's entity
  // (or the shared entity its value is).
  virtual cgen::TReferedEntity* _createConstant(eTree::eConstantInfo* constant,
                                                const eTree::eTypeExpression* type,
                                                const eTree::eTerm* value) = 0;
  // A universal-type value {type library, value} of a value known at compile time; the value lies in
  // place when its type is held by value in a word, else the value's word refers to its constant.
  virtual cgen::TReferedEntity* _createUniversalTypeValue(cgen::TReferedEntity* typeLibrary,
                                                          const eTree::eTerm* value,
                                                          const eTree::eTypeExpression* valueType) = 0;
  // Appends "/EXPORT:<name>" and ",PRIVATE " (for the five names a system loader calls) or " " to
  // the unit's ".drectve" section.
  virtual void addLinkerExportDirective(std::string_view externalName, std::u16string_view memberName) = 0;
  virtual void clearConstants() = 0;

  // --- The unit's run-time structures -----------------------------------------------------------
  virtual void initiate() = 0;
  // Prepares object-class data, fact layouts and thunk needs of the unit.
  virtual void calculate(eTree::eCompilationUnit* unit, bool isImplementationsRun) = 0;
  // The unit's scope structures, scopes, symbols and type-descriptor dictionaries; the class
  // structures among them generate the classes' special predicates.
  virtual void generateCompilationUnitData(eTree::eCompilationUnit* unit) = 0;
  // The section of extra debugger information (full debug information only).
  virtual void generateExtraDebugInfo() = 0;
  virtual void clearStructures() = 0;
};

// The installed run-time data generation: the compiler's own unless another was installed.
runTimeDataSeam& runTimeData();
// Installs `data` (not owned; null restores the compiler's own).
void installRunTimeData(runTimeDataSeam* data);
runTimeDataSeam& runTimeDataGenerator();

} // namespace cvx::compiler::Generation
