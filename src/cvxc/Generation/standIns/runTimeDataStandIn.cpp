// Stand-in for run-time data generation until it exists: the unit's sections, the entities of the
// kernel's and run time's routines by their export names, constant texts, the linker's export
// directives and, for a goal unit, the empty dictionaries that the start-up code accepts. A unit
// with a class that provides objects would need class structures that the stand-in cannot write:
// it records error c998 for each such class, so no object file is written for it.
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/segment.h"
#include "cvxcgen/backend/termPool.h"
#include "cvxcgen/backend/x86Encoder.h"

#include <array>
#include <map>

namespace cvx::compiler::Generation {

namespace {

using cgen::ISegment;
using cgen::TReferedEntity;

constexpr std::uint32_t codeCharacteristics = 0x60500020;     // code, execute, read, 16-byte aligned
constexpr std::uint32_t readOnlyCharacteristics = 0x40000040; // initialised data, read
constexpr std::uint32_t dataCharacteristics = 0xC0300040;     // initialised data, read, write, 4-byte aligned
constexpr std::uint32_t directiveCharacteristics = 0x00000A00; // linker information, removed from the image
constexpr std::uint32_t dictionaryCharacteristics = 0x40300040;

// The names a system loader calls, which are exported without an ordinal of their own.
constexpr std::array<std::u16string_view, 5> privateExports = {u"dllregisterserver", u"dllregisterserverex",
                                                               u"dllunregisterserver", u"dllgetclassobject",
                                                               u"dllcanunloadnow"};

class standIn final : public runTimeDataSeam {
public:
  ISegment* _getCommonCodeSegment() override { return segment(code_, ".text", codeCharacteristics); }
  ISegment* _getPredicateCodeSegment() override { return _getCommonCodeSegment(); }
  ISegment* _getReadOnlyDataSegment() override { return segment(rdata_, ".rdata", readOnlyCharacteristics); }
  ISegment* _getReadWriteDataSegment() override { return segment(data_, ".data", dataCharacteristics); }
  void emit_Pad0() override { cgen::P6_EMIT_Pad(0); }
  void clearSegments() override { code_ = rdata_ = data_ = directives_ = nullptr; }

  // The empty dictionaries of a program: the start and end pieces of the class-descriptor and
  // symbol sections and the dictionary that points at them.
  void generateSpecialSegments() override {
    TReferedEntity* classDescriptors = startOfDictionarySection("CVXini$A", u"_CVXStartOfClassDescriptors");
    endOfDictionarySection("CVXini$E");
    TReferedEntity* symbols = startOfDictionarySection("CVXsym$A", u"_CVXStartOfSymbols");
    endOfDictionarySection("CVXsym$E");
    ISegment* previous = cgen::GEN_SetCurrentSegment(_getReadOnlyDataSegment());
    cgen::GEN_GetCurrentSegment()->alignDword();
    cgen::GEN_DefineReferedEntity(cgen::GEN_CreateNamedReferedEntity(u"_CVXStartOfDictionary"));
    cgen::GEN_GetCurrentSegment()->emitDword(1);
    cgen::GEN_FixUpDirect(classDescriptors);
    cgen::GEN_GetCurrentSegment()->emitDword(2);
    cgen::GEN_FixUpDirect(symbols);
    cgen::GEN_GetCurrentSegment()->emitDword(0xFFFFFFFE);
    cgen::GEN_SetCurrentSegment(previous);
  }

  TReferedEntity* _getRunTimeFunctionRE(runTimeFunctionKind kind) override {
    TReferedEntity*& entity = routines_[kind];
    if (!entity) entity = cgen::GEN_CreateNamedReferedEntity(_getRunTimeFunctionName(kind));
    return entity;
  }
  std::optional<std::u16string> _tryGetReferedEntityName(TReferedEntity* entity) override {
    if (!entity || !entity->named) return std::nullopt;
    return std::u16string(entity->name);
  }
  void fixUpDirect(TReferedEntity* entity) override { cgen::GEN_FixUpDirect(entity); }
  void clearReferedEntities() override { routines_.clear(); }

  cgen::readOnlyDataAllocator_interface* _createROAllocatorRE(ISegment* segment,
                                                              TReferedEntity* entity) override {
    return cgen::TermPool::GEN_CreateROAllocatorRE(segment, entity);
  }
  TReferedEntity* _createString(std::u16string_view text) override {
    cgen::TermPool* pool = cgen::TermPool::GEN_CreateROAllocator(_getReadOnlyDataSegment());
    pool->putWideString(text);
    return pool->finish();
  }
  TReferedEntity* _createString8(std::u16string_view text) override {
    std::string narrow;
    for (char16_t unit : text) narrow += unit < 0x100 ? static_cast<char>(unit) : '?';
    cgen::TermPool* pool = cgen::TermPool::GEN_CreateROAllocator(_getReadOnlyDataSegment());
    pool->putString8(narrow);
    return pool->finish();
  }
  void addLinkerExportDirective(std::string_view externalName, std::u16string_view memberName) override {
    ISegment* directives = segment(directives_, ".drectve", directiveCharacteristics);
    std::string text = "/EXPORT:" + std::string(externalName);
    bool isPrivate = false;
    for (std::u16string_view name : privateExports) isPrivate = isPrivate || name == memberName;
    text += isPrivate ? ",PRIVATE " : " ";
    for (char c : text) directives->emitByte(static_cast<std::uint8_t>(c));
  }
  void clearConstants() override {}

  void initiate() override {}
  void calculate(eTree::eCompilationUnit*, bool) override {}
  void generateCompilationUnitData(eTree::eCompilationUnit* unit) override {
    unit->_getClassImplementation_nd([](eTree::eClassImplementation* implementation) {
      auto* scope = dynamic_cast<eTree::eClassImplementationScope*>(implementation);
      eTree::eClassDeclarationScope* declaration = scope ? scope->_tryGetClassDeclaration() : nullptr;
      if (declaration && declaration->is_objectProvider())
        messageMgr::errorAndContinue(implementation->_getCursor(),
                                     message::notimplemented(u"run-time data for the objects of class '" +
                                                             implementation->_message() + u"'"));
      return true;
    });
  }
  void generateExtraDebugInfo() override {}
  void clearStructures() override {}

private:
  ISegment* segment(ISegment*& slot, std::string_view name, std::uint32_t characteristics) {
    if (!slot) slot = cgen::GEN_CreateSegment(name, characteristics, 0);
    return slot;
  }
  TReferedEntity* startOfDictionarySection(std::string_view name, std::u16string_view start) {
    ISegment* previous =
        cgen::GEN_SetCurrentSegment(cgen::GEN_CreateSegment(name, dictionaryCharacteristics, 0));
    TReferedEntity* entity = cgen::GEN_CreateNamedReferedEntity(start);
    cgen::GEN_DefineReferedEntity(entity);
    cgen::GEN_GetCurrentSegment()->emitDword(8);
    cgen::GEN_SetCurrentSegment(previous);
    return entity;
  }
  void endOfDictionarySection(std::string_view name) {
    ISegment* previous =
        cgen::GEN_SetCurrentSegment(cgen::GEN_CreateSegment(name, dictionaryCharacteristics, 0));
    cgen::GEN_GetCurrentSegment()->emitDword(0);
    cgen::GEN_GetCurrentSegment()->emitDword(0xFFFFFFFE);
    cgen::GEN_SetCurrentSegment(previous);
  }

  ISegment* code_ = nullptr;
  ISegment* rdata_ = nullptr;
  ISegment* data_ = nullptr;
  ISegment* directives_ = nullptr;
  std::map<runTimeFunctionKind, TReferedEntity*> routines_;
};

} // namespace

runTimeDataSeam& runTimeDataStandIn() {
  static standIn instance;
  return instance;
}

} // namespace cvx::compiler::Generation
