// A run-time data generation for program tests: the compiler's own, which also writes the given
// scopes' structures and the scope, symbol and type-descriptor dictionary entries when the goal unit's
// framing is written (the phase writes them from the compilation unit, which a clause fixture has not).
#pragma once

#include "cvxc/Generation/DataGeneration/classStructures.h"
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/DataGeneration/runTimeStructureGenerator.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/eTree/eScopeClasses.h"

#include <functional>
#include <vector>

namespace cvx::compiler::Generation::testing {

using namespace eTree;

// Stands in front of the compiler's own generator: calls are passed on with their arguments
// unchanged, and generateSpecialSegments is the one override that adds work. Segments and entities
// handed out here are therefore the generator's own, and can be mixed freely with those that the
// structure writers obtain. The given scopes are written when the framing is requested, so a unit
// for which it is not requested does not contain them.
class withScopes final : public runTimeDataSeam {
public:
  // `code` writes further code of the test's own into the unit, before the dictionaries.
  withScopes(std::vector<eTree::eInterfaceDefinitionScope*> interfaces,
             std::vector<eTree::eClassImplementationScope*> classes, std::function<void()> code = {})
      : interfaces_(std::move(interfaces)), classes_(std::move(classes)), code_(std::move(code)) {}
  cgen::ISegment* _getCommonCodeSegment() override { return real()._getCommonCodeSegment(); }
  cgen::ISegment* _getPredicateCodeSegment() override { return real()._getPredicateCodeSegment(); }
  cgen::ISegment* _getReadOnlyDataSegment() override { return real()._getReadOnlyDataSegment(); }
  cgen::ISegment* _getReadWriteDataSegment() override { return real()._getReadWriteDataSegment(); }
  void emit_Pad0() override { real().emit_Pad0(); }
  void clearSegments() override { real().clearSegments(); }
  // The order matters: structures, the test's code and the extra symbol come first, because the
  // dictionary calls take no arguments and work from what has been generated up to then. The
  // framing can come last, as the linker places the pieces by name and not by the order of
  // writing.
  void generateSpecialSegments() override {
    for (auto* interface : interfaces_) classStructures::generate_InterfaceStructures(*interface);
    for (auto* implementation : classes_) classStructures::generate_ClassStructures(*implementation);
    // The constructor's default is an empty function, and calling one would throw
    // std::bad_function_call.
    if (code_) code_();
    // Created before the symbols dictionary is written, so that the symbol can be entered there
    // even if the scopes and the test's code make none.
    constantTermAllocator::_createSymbol(u"registeredAtStart");
    runTimeStructureGenerator::generate_ScopesDictionary();
    runTimeStructureGenerator::generate_SymbolsDictionary();
    typeDescriptorGenerator::generate_TypeDescriptorsDictionary();
    real().generateSpecialSegments();
  }
  cgen::TReferedEntity* _getRunTimeFunctionRE(runTimeFunctionKind kind) override {
    return real()._getRunTimeFunctionRE(kind);
  }
  std::optional<std::u16string> _tryGetReferedEntityName(cgen::TReferedEntity* entity) override {
    return real()._tryGetReferedEntityName(entity);
  }
  void fixUpDirect(cgen::TReferedEntity* entity) override { real().fixUpDirect(entity); }
  void clearReferedEntities() override { real().clearReferedEntities(); }
  cgen::readOnlyDataAllocator_interface* _createROAllocatorRE(cgen::ISegment* segment,
                                                              cgen::TReferedEntity* entity) override {
    return real()._createROAllocatorRE(segment, entity);
  }
  cgen::TReferedEntity* _createString(std::u16string_view text) override {
    return real()._createString(text);
  }
  cgen::TReferedEntity* _createString8(std::u16string_view text) override {
    return real()._createString8(text);
  }
  cgen::TReferedEntity* _createSymbol(std::u16string_view text) override {
    return real()._createSymbol(text);
  }
  cgen::TReferedEntity* _createFunctorValue(std::uint32_t functorValue) override {
    return real()._createFunctorValue(functorValue);
  }
  cgen::TReferedEntity* _createTerm(const eTerm* term, const eTypeExpression* type) override {
    return real()._createTerm(term, type);
  }
  cgen::TReferedEntity* _createTypeLibraryValue(const eTypeName* name, eList<eTerm> arguments) override {
    return real()._createTypeLibraryValue(name, arguments);
  }
  cgen::TReferedEntity* _createConstant(eConstantInfo* constant, const eTypeExpression* type,
                                        const eTerm* value) override {
    return real()._createConstant(constant, type, value);
  }
  cgen::TReferedEntity* _createUniversalTypeValue(cgen::TReferedEntity* typeLibrary, const eTerm* value,
                                                  const eTypeExpression* valueType) override {
    return real()._createUniversalTypeValue(typeLibrary, value, valueType);
  }
  void addLinkerExportDirective(std::string_view externalName, std::u16string_view memberName) override {
    real().addLinkerExportDirective(externalName, memberName);
  }
  // This clears the generator's constants and leaves the scope lists and code_ as they are; a
  // further generateSpecialSegments call would go through the same scopes again.
  void clearConstants() override { real().clearConstants(); }
  void initiate() override { real().initiate(); }
  void calculate(eCompilationUnit* unit, bool run) override { real().calculate(unit, run); }
  // The scopes given to the constructor are not written here, which keeps them from being laid
  // twice when both this and the framing are requested.
  void generateCompilationUnitData(eCompilationUnit* unit) override {
    real().generateCompilationUnitData(unit);
  }
  void generateExtraDebugInfo() override { real().generateExtraDebugInfo(); }
  void clearStructures() override { real().clearStructures(); }

private:
  // Fetched anew at each call rather than stored. It has to be the compiler's own generator and
  // not this object, or the forwarding calls would recurse without end.
  static runTimeDataSeam& real() { return runTimeDataGenerator(); }
  // Plain pointers that this class does not delete; the scopes must stay alive until the framing
  // has been written.
  std::vector<eTree::eInterfaceDefinitionScope*> interfaces_;
  std::vector<eTree::eClassImplementationScope*> classes_;
  // Runs during generateSpecialSegments and not at construction, so whatever it captures by
  // reference must still exist then.
  std::function<void()> code_;
};

} // namespace cvx::compiler::Generation::testing
