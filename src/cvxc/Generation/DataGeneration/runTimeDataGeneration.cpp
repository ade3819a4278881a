// The run-time data generation that code generation reaches through its seam: sections, routine
// entities, constants, export directives and the unit's run-time structures.
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/DataGeneration/runTimeStructureGenerator.h"
#include "cvxc/Generation/DataPreparation/dataPreparation.h"
#include "cvxc/Generation/ObjectFile/cReferedEntitiesManagement.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/Generation/runTimeDataSeam.h"

#include <string>

namespace cvx::compiler::Generation {

namespace {

// Hands each request that code generation makes through the seam to the namespace that does the
// work, so its callers depend on the abstract interface alone. Sections go to objectSegment,
// entity names and fix-ups to cReferedEntitiesManagement, texts, symbols, terms and export
// directives to constantTermAllocator, the calculation to dataPreparation and the unit's
// structures to runTimeStructureGenerator. The object has no fields: what a call leaves behind
// lives in those namespaces, which is why there are four separate clear calls. Callers reach the
// one instance through runTimeDataGenerator.
class runTimeDataGeneration final : public runTimeDataSeam {
public:
  cgen::ISegment* _getCommonCodeSegment() override { return objectSegment::_getCommonCodeSegment(); }
  cgen::ISegment* _getPredicateCodeSegment() override { return objectSegment::_getPredicateCodeSegment(); }
  cgen::ISegment* _getReadOnlyDataSegment() override { return objectSegment::_getReadOnlyDataSegment(); }
  cgen::ISegment* _getReadWriteDataSegment() override { return objectSegment::_getReadWriteDataSegment(); }
  void emit_Pad0() override { objectSegment::emit_Pad0(); }
  void clearSegments() override { objectSegment::clear(); }
  void generateSpecialSegments() override { objectSegment::generateSpecialSegments(); }

  cgen::TReferedEntity* _getRunTimeFunctionRE(runTimeFunctionKind kind) override {
    return cReferedEntitiesManagement::_getRunTimeFunctionRE(kind);
  }
  std::optional<std::u16string> _tryGetReferedEntityName(cgen::TReferedEntity* entity) override {
    return cReferedEntitiesManagement::_tryGetReferedEntityName(entity);
  }
  void fixUpDirect(cgen::TReferedEntity* entity) override { cReferedEntitiesManagement::fixUpDirect(entity); }
  void clearReferedEntities() override { cReferedEntitiesManagement::clear(); }

  cgen::readOnlyDataAllocator_interface* _createROAllocatorRE(cgen::ISegment* segment,
                                                              cgen::TReferedEntity* entity) override {
    // A block made through the seam carries this fixed label, whichever routine asked for it; the
    // structure generators call the allocator directly and pass labels of their own.
    return constantTermAllocator::_createROAllocatorRE(segment, entity, u"runTimeDataSeam");
  }
  cgen::TReferedEntity* _createString(std::u16string_view text) override {
    return constantTermAllocator::_createString(text);
  }
  // The generator's 8-bit texts (procedure names of run-time loading) are ASCII.
  cgen::TReferedEntity* _createString8(std::u16string_view text) override {
    std::string narrow;
    // A unit below 0x100 keeps its value as one byte and a larger one becomes '?', so the result
    // has as many bytes as the text has units: 0x0041 gives the byte 0x41, 0x0416 gives '?'.
    for (char16_t unit : text) narrow += unit < 0x100 ? static_cast<char>(unit) : '?';
    return constantTermAllocator::_createString8(narrow);
  }
  cgen::TReferedEntity* _createSymbol(std::u16string_view text) override {
    return constantTermAllocator::_createSymbol(text);
  }
  cgen::TReferedEntity* _createFunctorValue(std::uint32_t functorValue) override {
    return constantTermAllocator::_createFunctorValue(functorValue);
  }
  cgen::TReferedEntity* _createTerm(const eTree::eTerm* term, const eTree::eTypeExpression* type) override {
    return constantTermAllocator::_createTerm(term, type);
  }
  cgen::TReferedEntity* _createTypeLibraryValue(const eTree::eTypeName* name,
                                                eTree::eList<eTree::eTerm> arguments) override {
    return constantTermAllocator::_createTypeLibraryValue(name, arguments);
  }
  cgen::TReferedEntity* _createConstant(eTree::eConstantInfo* constant, const eTree::eTypeExpression* type,
                                        const eTree::eTerm* value) override {
    return constantTermAllocator::_createConstant(constant, type, value);
  }
  cgen::TReferedEntity* _createUniversalTypeValue(cgen::TReferedEntity* typeLibrary,
                                                  const eTree::eTerm* value,
                                                  const eTree::eTypeExpression* valueType) override {
    return constantTermAllocator::_createUniversalTypeValue(typeLibrary, value, valueType);
  }
  void addLinkerExportDirective(std::string_view externalName, std::u16string_view memberName) override {
    constantTermAllocator::addLinkerExportDirective(externalName, memberName);
  }
  void clearConstants() override { constantTermAllocator::clear(); }

  // This also prepares the constants, because runTimeStructureGenerator::initiate passes the call
  // on to constantTermAllocator; no separate call for them exists on the seam.
  void initiate() override { runTimeStructureGenerator::initiate(); }
  void calculate(eTree::eCompilationUnit* unit, bool implementationsRun) override {
    dataPreparation::calculate(unit, implementationsRun);
  }
  void generateCompilationUnitData(eTree::eCompilationUnit* unit) override {
    // The symbol dictionary is written from the symbols that exist when this runs, so a symbol
    // first created afterwards gets no entry from this call.
    runTimeStructureGenerator::generateCompilationUnitData(unit);
  }
  void generateExtraDebugInfo() override { runTimeStructureGenerator::generateExtraDebugInfo(); }
  // Empties the saved scope descriptors and the type-descriptor state. Unlike initiate, it does
  // not reach the constants, which need clearConstants.
  void clearStructures() override { runTimeStructureGenerator::clear(); }
};

// Constant-initialized: code generation reaches it for every text and constant it lays, without a
// guard for first use.
constinit runTimeDataGeneration instance;

} // namespace

runTimeDataSeam& runTimeDataGenerator() {
  // The same static object is returned on each call; the caller gets a reference and owns nothing.
  return instance;
}

} // namespace cvx::compiler::Generation
