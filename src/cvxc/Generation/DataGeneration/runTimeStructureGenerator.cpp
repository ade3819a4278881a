// The unit's scope structures, dictionary entries and unit description.
#include "cvxc/Generation/DataGeneration/runTimeStructureGenerator.h"

#include "cvxc/Generation/DataGeneration/classStructures.h"
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"

#include <vector>

namespace cvx::compiler::Generation::runTimeStructureGenerator {

namespace {

using cgen::ISegment;
using cgen::TReferedEntity;

// Collects and writes what a unit adds to the run-time dictionaries, and its description for the
// debugger. Scope descriptors are gathered through save_ScopeDescriptorRE in a list that lives
// until clear, while the symbols are read from constantTermAllocator when their dictionary is
// written. Both lists go out through writeEntries as direct fix-ups. Code that writes to another
// section puts the previous current segment back afterwards.
constexpr std::uint16_t unitDescriptionLength = 16;
constexpr std::uint16_t unitDescriptionVersion = 7100;

// The list is a function-local static, built at the first call and shared by
// save_ScopeDescriptorRE, generate_ScopesDictionary and clear. It outlives a unit, so clear must
// run before the next one or the old entries would be written again.
std::vector<TReferedEntity*>& scopeDescriptors() {
  static std::vector<TReferedEntity*> entities;
  return entities;
}

// One direct fix-up per entity, in order, in the section.
void writeEntries(ISegment* section, const std::vector<TReferedEntity*>& entities) {
  ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  for (TReferedEntity* entity : entities) cgen::GEN_FixUpDirect(entity);
  cgen::GEN_SetCurrentSegment(previous);
}

} // namespace

void initiate() {
  constantTermAllocator::initiate();
}

void generateCompilationUnitData(eTree::eCompilationUnit* unit) {
  // The scope structures come first: a descriptor must be saved before generate_ScopesDictionary
  // runs to get an entry, and symbols laid for the structures must exist before the symbol walk.
  classStructures::generate_ScopeStructures(unit);
  generate_ScopesDictionary();
  generate_SymbolsDictionary();
  typeDescriptorGenerator::generate_TypeDescriptorsDictionary();
}

void save_ScopeDescriptorRE(TReferedEntity* descriptor) {
  scopeDescriptors().push_back(descriptor);
}

void generate_ScopesDictionary() {
  writeEntries(objectSegment::_getScopeDictionarySegment(), scopeDescriptors());
}

void generate_SymbolsDictionary() {
  std::vector<TReferedEntity*> symbols;
  // Returning true asks for the next symbol. The entities are collected first and written after
  // the walk, so the current segment does not change during it.
  constantTermAllocator::getSymbol_nd([&](std::u16string_view, TReferedEntity* entity) {
    symbols.push_back(entity);
    return true;
  });
  writeEntries(objectSegment::_getSymbolDictionarySegment(), symbols);
}

void generateExtraDebugInfo() {
  ISegment* section = objectSegment::_mk_ExtraCvxDebuggerInfoSegment(u"CVXDBG", unitDescriptionLength);
  ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  cgen::readOnlyDataAllocator_interface* record =
      constantTermAllocator::_createROAllocator(section, u"generateExtraDebugInfo");
  // The fields add up to the length given here and to the section: 2 + 2 + 4 + 4 + 4 = 16 bytes. A
  // new field must change the constant too.
  record->putWord(unitDescriptionLength);
  record->putWord(unitDescriptionVersion);
  if (ISegment* code = objectSegment::_tryGetCommonCodeSegment()) {
    record->putReference(objectSegment::_getStartOfCodeSegment());
    record->putDword(cgen::GEN_GetSegmentRawDataLength(code));
  } else {
    // A unit without common code still fills both words, which keeps the file name reference at
    // offset 12.
    record->putDword(0);
    record->putDword(0);
  }
  record->putReference(constantTermAllocator::_createString(compilerState::mainSourceName()));
  record->finish();
  cgen::GEN_SetCurrentSegment(previous);
}

void clear() {
  scopeDescriptors().clear();
  typeDescriptorGenerator::clear();
}

} // namespace cvx::compiler::Generation::runTimeStructureGenerator
