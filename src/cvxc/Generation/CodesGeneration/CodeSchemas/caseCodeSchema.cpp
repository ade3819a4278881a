// Case constructs.
//
// Jump table (with run-time checks, a functor number outside 1..N is error 999):
//   <functor number>; jumptable R; A1: <action 1>; jmp End; ...; An: <action n>; End:
//   .rdata R: &A(functor 1), &A(functor 2), ..., &A(functor N)
// The actions stay in source order; the table is in ascending functor order.
// Chain of tests:
//   <value> test_then = c1 L1; ...; <value> test_then = cn Ln; <default>; L1: <action 1>; jmp End;
//   ...; Ln: <action n>; End:
// Without run-time checks and without an else part the last alternative is the default, untested.
// A binary, a symbol, a predicate value or a constant wider than a word is compared with `comp`
// against the value loaded (predicate values as the matches compare them).
// A compound term's functor number is read once into a temporary that every test reloads.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/caseCodeSchema.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/matchCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "cvxcgen/backend/viCode.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler::Generation::caseCodeSchema {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;

struct jumpTableEntry {
  cgen::TReferedEntity* entry;
  basicTypes::functorValue functor;
  cm mode;
};

std::vector<const eCaseMatch*> listOf(eList<eCaseMatch> alternatives) {
  std::vector<const eCaseMatch*> list;
  for (const eCaseMatch* alternative : alternatives) list.push_back(alternative);
  return list;
}

basicTypes::functorValue functorValueOf(const eFunctor* functor) {
  return static_cast<const eFunctorInfo*>(functor->info->_getMemberDeclaration()->info)->functorValue();
}

void code_EndAction(cm mode, cgen::LocalLabel* end) {
  if (csTools::isContinuedCodes(mode)) cgen::VI_Code_Jmp(end);
}

// The functor number of the value at the location onto the stack.
void functorCaseLocation_2_StackTop(const eLocation* location, const eTypeExpression* type,
                                    schemaParameter& parameter) {
  basicCodeSchemas::code_Location(location, parameter);
  if (!eTypeTools::is_EnumericType(type)) cgen::VI_Code_IndexContent(genTools::_getBasisType_Functor(), 0);
}

void code_AllocateFunctor_AndMayBeCheck(std::int32_t functors, const eLocation* location,
                                        const eTypeExpression* type, schemaParameter& parameter) {
  functorCaseLocation_2_StackTop(location, type, parameter);
  if (!compilerState::isCheckCCCC()) return;
  cgen::LocalLabel* below = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(1), below, virType::compKind::ltcomp);
  functorCaseLocation_2_StackTop(location, type, parameter);
  cgen::LocalLabel* inRange = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(static_cast<std::uint32_t>(functors)), inRange,
                                  virType::compKind::lecomp);
  cgen::VI_Code_LabelDef(below);
  csTools::code_InternalError(parameter.clauseInfo()->_getCursor());
  cgen::VI_Code_LabelDef(inRange);
  functorCaseLocation_2_StackTop(location, type, parameter);
}

jumpTableEntry _code_JumpTableEntry(eBaseInfo* info, const eLocation* location, const eMatch* match,
                                    const eTerm* action, schemaParameter& parameter) {
  if (!is<eMatch::matchfunctor>(match))
    messageMgr::internalError(eTools::_getCursor_eTerm(action), u"code_JumpTableEntry",
                              u": Functor match expected: '",
                              eTools::_literal2Message(as<eMatch::matchliteral>(match).literal), u"'");
  basicTypes::functorValue functor = functorValueOf(as<eMatch::matchfunctor>(match).functor);
  cgen::TReferedEntity* entry = cgen::GEN_CreateUmNamedReferedEntity();
  cgen::VI_Code_DefineReferedEntity_cursor(entry, virType::viCursorOf(eTools::_getCursor_eTerm(action)));
  parameter.registerFunctorSubTermsBinding_byCaseActions(location, match);
  cm mode = csTools::_code_NestedScope_asBranch(info, action, parameter);
  return {entry, functor, mode};
}

// The table in ".rdata" at the entity: one relocated address per functor, in ascending order.
void allocateJumpTable(cgen::TReferedEntity* table, std::vector<jumpTableEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const jumpTableEntry& a, const jumpTableEntry& b) { return a.functor < b.functor; });
  cgen::ISegment* readOnly = runTimeData()._getReadOnlyDataSegment();
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(readOnly);
  cgen::readOnlyDataAllocator_interface* block = runTimeData()._createROAllocatorRE(readOnly, table);
  for (const jumpTableEntry& entry : entries) block->putReference(entry.entry);
  block->finish();
  cgen::GEN_SetCurrentSegment(previous);
}

cm _code_FunctorCase_JumpTable(eBaseInfo* info, const eLocation* location, std::int32_t functors,
                               const eTypeExpression* type,
                               const std::vector<const eCaseMatch*>& alternatives,
                               schemaParameter& parameter) {
  code_AllocateFunctor_AndMayBeCheck(functors, location, type, parameter);
  cgen::TReferedEntity* table = cgen::GEN_CreateUmNamedReferedEntity();
  cgen::VI_Code_JumpTable(table);
  cgen::LocalLabel* end = cgen::GEN_CreateLocalLabel();
  std::vector<jumpTableEntry> entries;
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    entries.push_back(
        _code_JumpTableEntry(info, location, alternatives[i]->match, alternatives[i]->branch, parameter));
    if (i + 1 < alternatives.size()) code_EndAction(entries.back().mode, end);
  }
  cgen::VI_Code_LabelDef(end);
  cm mode = entries.back().mode;
  for (std::size_t i = entries.size() - 1; i-- > 0;) mode = csTools::_continuedMode_OR(entries[i].mode, mode);
  allocateJumpTable(table, std::move(entries));
  return mode;
}

// The test of one alternative: a jump to its label when the value equals the match's.
cgen::LocalLabel* _code_Case_TestOne(const eMatch* match, const genTools::basisType* basis,
                                     const eLocation* location, schemaParameter& parameter) {
  cgen::LocalLabel* label = cgen::GEN_CreateLocalLabel();
  const cgen::virType::virCVal* constant = nullptr;
  if (is<eMatch::matchfunctor>(match)) {
    constant = cgen::VI_MkCVal_DWord(
        static_cast<std::uint32_t>(functorValueOf(as<eMatch::matchfunctor>(match).functor)));
  } else {
    const eLiteral* literal = as<eMatch::matchliteral>(match).literal;
    basicTypes::cursor position = eTools::_getCursor_eLocation(location);
    if (is<eLiteral::predicate>(literal)) {
      const auto& predicate = as<eLiteral::predicate>(literal);
      auto* selector = static_cast<eNamedTermInfo*>(predicate.selector->info);
      matchCodeSchemas::code_PredicateValueTest(
          location, matchCodeSchemas::_mk_ppDescr(selector, predicate.object), label, parameter);
      return label;
    }
    // A binary, a symbol, or a constant wider than a word: both values loaded and compared.
    matchCodeSchemas::runTimeLiteral value =
        matchCodeSchemas::_tryGetRunTimeLiteralValue(location, literal, position, parameter);
    if (!value.load) {
      // Every literal but a predicate (tested above) has a constant or a run-time form.
      constant = matchCodeSchemas::_mk_CVal_eLiteral(literal, basis);
      if (!constant)
        messageMgr::internalErrorf(position, u"%s: No constant for the literal '%s'", u"_code_Case_TestOne",
                                   eTools::_literal2Message(literal));
      if (basis->getSize() > cgen::basisType::size::bit_32_size)
        value = {[constant] { cgen::VI_Code_Constant(constant); }, basis};
    }
    if (value.load) {
      value.load();
      basicCodeSchemas::code_Location_WithBasisType(location, value.basis, parameter);
      cgen::VI_Code_Comp(cgen::virType::virCompKind::necomp, value.basis, label,
                         virType::viCursorOf(position));
      return label;
    }
  }
  basicCodeSchemas::code_Location_WithBasisType(location, basis, parameter);
  virType::code_TestThen(constant, label);
  return label;
}

// `untested`: the match of the alternative that became the default; the value is taken to match
// it, so its components are bound there as after a test.
cm _code_Case_DefaultAction(eBaseInfo* info, const basicTypes::cursor& position, const eTerm* elsePart,
                            const eLocation* location, const eMatch* untested, cgen::LocalLabel* end,
                            schemaParameter& parameter) {
  if (is<eTerm::noterm>(elsePart)) {
    if (compilerState::isCheckCCCC()) csTools::code_InternalError(position);
    return cm::cm_erroneouscall;
  }
  if (is<eTerm::failterm>(elsePart)) {
    virType::code_Fail_cursor(eTools::_getCursor_eTerm(elsePart));
    return cm::cm_failurecall;
  }
  if (untested) parameter.registerFunctorSubTermsBinding_byCaseActions(location, untested);
  cm mode = csTools::_code_NestedScope_asBranch(info, elsePart, parameter);
  code_EndAction(mode, end);
  return mode;
}

// `location` holds the value tested (a compound term's functor number in a temporary); `matched` is
// the case's own value, whose components each alternative binds.
cm _code_GeneralCase(eBaseInfo* info, std::vector<const eCaseMatch*> alternatives, const eTerm* elsePart,
                     const genTools::basisType* basis, const eLocation* location, const eLocation* matched,
                     schemaParameter& parameter) {
  // The last alternative becomes the default, untested.
  const eMatch* untested = nullptr;
  if (is<eTerm::noterm>(elsePart) && !compilerState::isCheckCCCC() && !alternatives.empty()) {
    elsePart = alternatives.back()->branch;
    untested = alternatives.back()->match;
    alternatives.pop_back();
  }
  cgen::LocalLabel* end = cgen::GEN_CreateLocalLabel();
  std::vector<cgen::LocalLabel*> labels;
  for (const eCaseMatch* alternative : alternatives)
    labels.push_back(_code_Case_TestOne(alternative->match, basis, location, parameter));
  eVariableInfo* variable = eTools::_getEVariableInfo(location);
  basicTypes::cursor position = variable ? variable->_getCursor() : info->_getCursor();
  cm mode = _code_Case_DefaultAction(info, position, elsePart, matched, untested, end, parameter);
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    const eTerm* action = alternatives[i]->branch;
    cgen::VI_Code_LabelDef_cursor(labels[i], virType::viCursorOf(eTools::_getCursor_eTerm(action)));
    parameter.registerFunctorSubTermsBinding_byCaseActions(matched, alternatives[i]->match);
    cm actionMode = csTools::_code_NestedScope_asBranch(info, action, parameter);
    if (i + 1 < alternatives.size()) code_EndAction(actionMode, end);
    mode = csTools::_continuedMode_OR(mode, actionMode);
  }
  cgen::VI_Code_LabelDef(end);
  return mode;
}

cm _code_FunctorCase(eBaseInfo* info, const eLocation* location, const eTypeExpression* type,
                     const std::vector<const eCaseMatch*>& alternatives, const eTerm* elsePart,
                     schemaParameter& parameter) {
  const genTools::basisType* functorBasis = genTools::_getBasisType_Functor();
  eDomainInfo* domain = eTypeTools::_tryGetTypeBaseDomainInfo(type);
  if (domain && useJumpTable(domain->functorArity(), alternatives.size(), elsePart))
    return _code_FunctorCase_JumpTable(info, location, domain->functorArity(), type, alternatives, parameter);
  if (eTypeTools::is_EnumericType(type))
    return _code_GeneralCase(info, alternatives, elsePart, functorBasis, location, location, parameter);
  functorCaseLocation_2_StackTop(location, type, parameter);
  const eLocation* functor = variables()._createFunctorTempVariable();
  virType::code_AssignVar_withoutCursor(functorBasis, functor);
  cm mode = _code_GeneralCase(info, alternatives, elsePart, functorBasis, functor, location, parameter);
  variables().releaseTempVariable(functor);
  return mode;
}

} // namespace

bool useJumpTable(std::int32_t functors, std::size_t alternatives, const eTerm* elsePart) {
  return is<eTerm::noterm>(elsePart) && functors >= 4 && alternatives == static_cast<std::size_t>(functors);
}

cm _code_CommonCase(eBaseInfo* info, const eLocation* location, eList<eCaseMatch> alternatives,
                    const eTerm* elsePart, schemaParameter& parameter) {
  const eTypeExpression* type = eTools::_getType_eLocation(location);
  std::vector<const eCaseMatch*> list = listOf(alternatives);
  variables().enterRootBranch();
  cm mode = eTypeTools::is_CompoundType(type)
                ? _code_FunctorCase(info, location, type, list, elsePart, parameter)
                : _code_GeneralCase(info, list, elsePart, genTools::_getBasisType_eTypeExpression(type),
                                    location, location, parameter);
  variables().leaveBranch();
  return mode;
}

} // namespace cvx::compiler::Generation::caseCodeSchema
