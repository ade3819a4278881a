// Clause generation: entry, body (through the code schemas), epilogue, frame and translation.
#include "cvxc/Generation/clauseGeneration.h"

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/codeSchemaSeam.h"
#include "cvxc/Generation/generation.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/externalName/predicateInfoNameSource.h"
#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/translation.h"
#include "cvxcgen/backend/viBuffer.h"

#include <ctime>
#include <deque>

namespace cvx::compiler::Generation::clauseGeneration {

using namespace eTree;

namespace {
// The clause's address range as the back end's program-counter instructions report to it.
class addressRangeReport final : public cgen::eAddressRange_interface {
public:
  explicit addressRangeReport(eAddressRange* range) : range_(range) {}
  void set(std::uint32_t codeOffset, cgen::eAddressRange::startOrEndKind kind) override {
    range_->set(codeOffset, static_cast<std::uint32_t>(kind));
  }

private:
  eAddressRange* range_;
};
// Live from the clause's first program counter until its translation.
std::deque<addressRangeReport> rangeReports;

void code_ProgramCounter(eClauseInfo& info, cgen::eAddressRange::startOrEndKind kind) {
  if (rangeReports.empty()) rangeReports.emplace_back(info.deb_AddressRange());
  cgen::VI_Code_ProgramCounter(&rangeReports.back(), kind);
}

std::uint32_t code_Clause_Prologue(eClauseInfo& info, const genTools::calledTypeProperties& properties) {
  std::uint32_t argumentsSize = genTools::_getArgumentsSizeInStack(properties);
  bool isRavave = properties.callingConvention() == eCallingConvention::cc_ravave;
  cgen::viCursor at = virType::viCursorOf(info._getCursor());
  if (info.isPropertyImplementation_AsFact() && !isRavave)
    cgen::VI_Code_PropertyAsFactPredEntry(argumentsSize, at);
  else
    cgen::VI_Code_PredEntry(isRavave, argumentsSize, at);
  return argumentsSize;
}

void code_NameForProfile_IfNeed(eClauseInfo& info, const eMemberDeclaration* member,
                                eClassImplementation* implementation) {
  if (!compilerState::isProfile() && !compilerState::isMinProfile()) return;
  std::u16string name;
  if (info.canBeProfiled())
    if (ePredicateInfo* predicate = eTools::_tryGetPredicateOrPropertyPredicateInfo(member))
      name = eTools::_predicate2ProfileName(predicate, implementation);
  cgen::VI_Code_ProfileName(name);
}

// A function whose result location is linked to another location loads that one as the result;
// otherwise the value already lies in the result location.
void code_Clause_ReturnValueViaResultLocation(eVariableInfo* variable) {
  const eLocation* sameAs = variable->_getVariableInfo()->_tryGetSameAsLocation();
  if (!sameAs) return;
  const genTools::basisType* basis =
      genTools::_getBasisType_eTypeExpression(eTools::_getEffectiveType(variable->_getType()));
  virType::code_Variable(basis, sameAs);
  cgen::VI_Code_MkReturnVal(basis, virType::viCursorOf(variable->_getCursor()));
}

void code_Clause_ReturnValueOpt(const eTerm* term) {
  if (is<eTerm::noterm>(term)) return;
  if (is<eTerm::location>(term)) {
    const eLocation* where = as<eTerm::location>(term).where;
    if (is<eLocation::resultlocation>(where)) return code_Clause_ReturnValueViaResultLocation(where->info);
  }
  cgen::VI_Code_MkReturnVal(genTools::_getBasisType_eTerm(term),
                            virType::viCursorOf(eTools::_getCursor_eTerm(term)));
}

void code_Clause_Epilogue(bool needsReturn, const eMemberDeclaration* member, const eTerm* returnValue) {
  code_Clause_ReturnValueOpt(returnValue);
  if (!needsReturn) return;
  if (eTools::modeWithManySolutions(eTools::_getMode_eMemberDeclaration(member)))
    virType::code_JmpReturn(member);
  else
    virType::code_Return(member);
}

// Emits the clause's instructions and lays out its frame; returns the frame-pointer choice.
bool code_Clause(const eClause* clause, const eMemberDeclaration* member,
                 eClassImplementation* implementation) {
  eClauseInfo& info = *clause->info;
  bool debugFull = compilerState::isDebugFull();
  cgen::VI_StartAllocation();
  code_NameForProfile_IfNeed(info, member, implementation);
  if (debugFull) code_ProgramCounter(info, cgen::eAddressRange::startOrEndKind::startkind);
  genTools::calledTypeProperties properties =
      genTools::_getCalledTypeProperties(eTools::_getPredicateInfo(member)->_getMayBeNormalizedType());
  std::uint32_t argumentsSize = code_Clause_Prologue(info, properties);
  variables().calculateHeadArguments(properties, clause->arguments);
  clauseReturnKind kind = codeSchemas()._code_ClauseBody(clause, properties, argumentsSize, implementation);
  if (debugFull) {
    info.deb_StackFrameInfo({argumentsSize, kind.allowsFramePointer});
    code_ProgramCounter(info, cgen::eAddressRange::startOrEndKind::preliminaryendkind);
    code_Clause_Epilogue(kind.continuesToEnd, member, clause->result);
    if (codeSchemas().areLocalSubroutinePresent())
      codeSchemas().code_LocalSubroutineAll();
    else if (kind.endsInFailOrError)
      virType::code_ClauseEndMarkInstruction_forDebugger();
    code_ProgramCounter(info, cgen::eAddressRange::startOrEndKind::endkind);
  } else {
    code_Clause_Epilogue(kind.continuesToEnd, member, clause->result);
    codeSchemas().code_LocalSubroutineAll();
  }
  cgen::VI_EndAllocation();
  variables().calculateVariables(info, properties, argumentsSize);
  return kind.allowsFramePointer;
}

std::u16string fileNameOf(const cursor& position) {
  if (basicTypes::isPredefinedCursor(position) || position.file == nullptr) return u"!!!_Predefined_file";
  return position.file->_getFileName();
}

// The next clause's read-ahead moves on with the body's bindings while the clause is coded, and
// is let go however the coding ends (the read-ahead lives in the caller's frame).
class readAheadWhileCoding {
public:
  explicit readAheadWhileCoding(eTree::clauseReadAhead& next) { variables().readAheadWhileCoding(&next); }
  ~readAheadWhileCoding() { variables().readAheadWhileCoding(nullptr); }
  readAheadWhileCoding(const readAheadWhileCoding&) = delete;
  readAheadWhileCoding& operator=(const readAheadWhileCoding&) = delete;
};

// Translates the clause's instructions into the code segment. The back end refuses only
// instructions that break its contract (an operand of the wrong form, a label never defined): an
// internal error at the clause, naming what the back end refused.
void toTarget(ePredicateInfo* predicate, eClauseInfo& info, bool usesFramePointer) {
  std::uint32_t staticSize = variables()._getLocalStaticSize();
  virType::dumpPredicateVirtualInstructionAll(predicate, staticSize);
  cgen::TReferedEntity* entity = predicate->gen_GetReferedEntity();
  std::u16string fileName = fileNameOf(info._getCursor());
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(runTimeData()._getPredicateCodeSegment());
  const bool measuring = generation::backEndTime().measuring;
  const std::clock_t start = measuring ? std::clock() : 0;
  cgen::GEN_beginPredicate(entity, staticSize, fileName, usesFramePointer);
  try {
    cgen::GEN_Trans6X();
    cgen::GEN_endPredicate(fileName);
  } catch (const cgen::backendError& refused) {
    std::u16string what;
    for (const char* c = refused.what(); *c; ++c)
      what += static_cast<char16_t>(static_cast<unsigned char>(*c));
    messageMgr::internalError(info._getCursor(), u"translation of ", what);
  }
  if (measuring)
    generation::backEndTime().translationSeconds += double(std::clock() - start) / CLOCKS_PER_SEC;
  ++generation::backEndTime().translations;
  cgen::VI_ClearIndex();
  cgen::GEN_SetCurrentSegment(previous);
}

// Exported class predicates of an exported class get a linker export directive.
void generateDirectiveExport_IfNeed(const eMemberDeclaration* member, eClassImplementation* implementation) {
  if (!is<eMemberDeclaration::predicate>(member)) return;
  if (as<eMemberDeclaration::predicate>(member).memberKind != eMemberKind::classmember) return;
  if (member->info->isLocal()) return;
  auto* scope = asClassImplementationScope(implementation);
  eClassDeclarationScope* declaration = scope ? scope->_tryGetClassDeclaration() : nullptr;
  if (!declaration || declaration->exportImportFlag() != eClassDeclarationScope::exportImport::exportedclass)
    return;
  runTimeData().addLinkerExportDirective(eTree::externalName::externalName_ANSI(member),
                                         std::u16string_view(member->name->name.symbol));
}
} // namespace

bool isSubjectOfGeneration(const eMemberDeclaration* member) {
  return eTools::is_PredicateOrConstructor(member) &&
         eTools::_getMemberInfo(member)->_getUsed() != eMemberInfo::isUsedState::unusedstate;
}

void generateClause(const eClause* clause, eClassImplementation* implementation,
                    eTree::clauseReadAhead& next) {
  const eMemberDeclaration* member = clause->info->_getMemberDeclaration();
  if (!isSubjectOfGeneration(member)) return;
  std::size_t labels = cgen::GEN_LocalLabelMark();
  std::uint32_t errorsBefore = messageMgr::_getErrorCount();
  bool usesFramePointer;
  {
    readAheadWhileCoding nudged(next);
    usesFramePointer = code_Clause(clause, member, implementation);
  }
  next.step();
  // An error reported while the clause was coded left its instructions incomplete: they are not
  // translated (nor their labels recycled), and the unit writes no object.
  if (messageMgr::_getErrorCount() != errorsBefore) return reset();
  toTarget(genTools::_getActualPredicateInfoForClause(member, implementation), *clause->info, usesFramePointer);
  next.step();
  cgen::GEN_RecycleLocalLabels(labels); // translated: every label is defined, no jump pending
  generateDirectiveExport_IfNeed(member, implementation);
  reset();
}

void reset() {
  cgen::VI_Clear();
  cgen::VI_ReleaseConstants(); // the predicate is translated: nothing refers to its constants
  variables().clear();
  codeSchemas().reset();
  rangeReports.clear();
}

void clear() {
  cgen::VI_Clear();
  variables().clear();
  codeSchemas().clear();
  rangeReports.clear();
}

} // namespace cvx::compiler::Generation::clauseGeneration
