// retract and retractAll. A known determ fact is tested and its word cleared. A known nondeterm
// fact's chain is walked with OldPtr, the address of the link word that points to the current item
// (the chain's head word, or the next-item word of the last item kept):
//   retract:    OldPtr := &head; Loop: Item := [OldPtr]; Item = 0 -> fail; <location>;
//               <leading unifications -> Skip>; F := 1; stackback3(Back, &OldPtr); <test>; F := 0;
//               <unlink>; jmp Cont; Back: backentry; F = 0 -> Loop; Skip: OldPtr := Item + 4;
//               jmp Loop; Cont: FinishRetract(Item, OldPtr)
//   retractAll: the same walk under one internal backtrack point, dropped at the chain's end.
// Unlinking stores Item's next item into [OldPtr]; when Item was the tail, the new tail is the item
// whose next-item word OldPtr is (OldPtr - 4), or none when OldPtr is the head word. The tail is
// never taken from a remembered item: another retract may have removed that item meanwhile, and
// the run time's FinishRetract moves OldPtr (a backtrack point's cursor) past it, not such a copy.
// A fact term the compiler does not know goes to the run time's full-term routines.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::factCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;
using R = basicTypes::factRepresentationKind;
using cgen::LocalLabel;

const genTools::basisType* retractAddress() {
  return genTools::_getBasisType_Address();
}

// --- Chain steps shared by retract and retractAll --------------------------------------------

const eLocation* _createAndInit_OldPtrControlVariable(const basicTypes::cursor& position, eFactInfo* fact,
                                                      schemaParameter& parameter) {
  const eLocation* oldPtr = variables()._createAddressTempVariable();
  code_FactAddress_cursor(&position, fact, parameter);
  virType::code_AssignVar_withoutCursor(retractAddress(), oldPtr);
  return oldPtr;
}

const eLocation* _code_GetNextNondetermFact(const eLocation* oldPtr) {
  virType::code_Variable(retractAddress(), oldPtr);
  cgen::VI_Code_IndexContent(retractAddress(), 0);
  const eLocation* item = variables()._createAddressTempVariable();
  virType::code_AssignVar_withoutCursor(retractAddress(), item);
  return item;
}

// [OldPtr] := Item's next; when Item was the tail, tail := the item OldPtr is the next-item word
// of, or 0 when OldPtr is the head word; then a jump to the label.
void code_UpdateKnownNondetermFactChainOnRetract(const basicTypes::cursor& position, eFactInfo* fact,
                                                 const eLocation* oldPtr, const eLocation* item,
                                                 LocalLabel* label, schemaParameter& parameter) {
  virType::code_Variable(retractAddress(), item);
  cgen::VI_Code_IndexContent(retractAddress(), 4);
  virType::code_Variable(retractAddress(), oldPtr);
  cgen::VI_Code_IndexAssign(retractAddress(), 0);
  virType::code_Variable(retractAddress(), item);
  cgen::VI_Code_IndexContent(retractAddress(), 4);
  virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(0), label, cgen::virType::virCompKind::necomp);
  // Item was the tail. (comp jumps when the relation does not hold.)
  LocalLabel* emptied = cgen::GEN_CreateLocalLabel();
  virType::code_Variable(retractAddress(), oldPtr);
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_Comp(cgen::virType::virCompKind::necomp, retractAddress(), emptied,
                     virType::viCursorOf(position));
  virType::code_Variable(retractAddress(), oldPtr);
  cgen::VI_Code_EffAddr(-4);
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_IndexAssign(retractAddress(), 4);
  cgen::VI_Code_Jmp(label);
  cgen::VI_Code_LabelDef(emptied);
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(0));
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_IndexAssign(retractAddress(), 4);
  cgen::VI_Code_Jmp(label);
}

// Item stays in the chain: OldPtr := Item + 4.
void code_UpdateControlVariablesOnRetractKnownNondetermFact(const eLocation* oldPtr, const eLocation* item) {
  virType::code_Variable(retractAddress(), item);
  cgen::VI_Code_EffAddr(4);
  virType::code_AssignVar_withoutCursor(retractAddress(), oldPtr);
}

// A walk over a nondeterministic fact's chain: OldPtr, the loop's label and the item read there.
struct chainWalk {
  const eLocation* oldPtr;
  LocalLabel* loop;
  const eLocation* item;
};

// Starts the walk: OldPtr made and set to the chain's head, then at the loop's label the next
// item read into Item and the accumulator (0 at the chain's end).
chainWalk code_StartChainWalk(const basicTypes::cursor& position, eFactInfo* fact,
                              schemaParameter& parameter) {
  const eLocation* oldPtr = _createAndInit_OldPtrControlVariable(position, fact, parameter);
  LocalLabel* loop = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_LabelDef(loop);
  const eLocation* item = _code_GetNextNondetermFact(oldPtr);
  virType::code_Variable(retractAddress(), item);
  return {oldPtr, loop, item};
}

// The run time moves the thread's chain cursors off the removed item.
void code_FinishRetract(const basicTypes::cursor& position, const eLocation* item, const eLocation* oldPtr) {
  virType::code_Variable(retractAddress(), oldPtr);
  cgen::VI_Code_PusParm(retractAddress());
  virType::code_Variable(retractAddress(), item);
  cgen::VI_Code_PusParm(retractAddress());
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(rtf::rtf_finishretractwcts),
                                   virType::viCursorOf(position));
}

void code_Remove_KnownFact_AsDeterm(const basicTypes::cursor& position, eFactInfo* fact,
                                    schemaParameter& parameter) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(0));
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_IndexAssign(retractAddress(), 0);
}

void singleFactCannotBeRetracted(const basicTypes::cursor& position, const eFactInfo* fact,
                                 std::u16string_view operation, std::u16string_view format) {
  messageMgr::internalErrorf(position, format, operation, std::u16string(fact->originalName()));
}

bool is_LegalFactLocation_FullTermRetraction(const eFactLocation* location) {
  const eLocation* where = locationOf(location);
  return !where || is<eLocation::anonymous>(where);
}

// --- retract ---------------------------------------------------------------------------------

void code_Retract_KnownFact_AsNonDeterm(const basicTypes::cursor& position, eFactInfo* fact,
                                        const eLocation* location, const eTerm* test,
                                        schemaParameter& parameter) {
  // OldPtr, Item and F stay allocated: the backtrack point refers to OldPtr and resumes reading
  // Item and F.
  const auto [oldPtr, loop, item] = code_StartChainWalk(position, fact, parameter);
  LocalLabel* present = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(0), present, cgen::virType::virCompKind::necomp);
  virType::code_Fail();
  cgen::VI_Code_LabelDef(present);
  code_BindFactLocationIfAny_KnownNondetermFact(location, fact, item);
  LocalLabel* skip = cgen::GEN_CreateLocalLabel();
  if (!isTestAbsent(test)) code_LeadingInlineUnificationsInTest_IfAny(test, skip, parameter);
  const eLocation* testing = variables()._createAddressTempVariable();
  csTools::code_AssignDWordVariable(testing, 1);
  LocalLabel* back = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_3(back, oldPtr);
  executeTest_IfPresent(test, parameter);
  csTools::code_AssignDWordVariable(testing, 0);
  LocalLabel* removed = cgen::GEN_CreateLocalLabel();
  code_UpdateKnownNondetermFactChainOnRetract(position, fact, oldPtr, item, removed, parameter);
  cgen::VI_Code_LabelDef(back);
  cgen::VI_Code_BackEntry();
  // F = 0: a goal after the removal failed; [OldPtr] already holds the removed item's successor.
  virType::code_Variable(retractAddress(), testing);
  virType::code_TestThen(cgen::VI_MkCVal_DWord(0), loop);
  cgen::VI_Code_LabelDef(skip);
  code_UpdateControlVariablesOnRetractKnownNondetermFact(oldPtr, item);
  cgen::VI_Code_Jmp(loop);
  cgen::VI_Code_LabelDef(removed);
  code_FinishRetract(position, item, oldPtr);
}

void validate_RetractFullTerm_Parameters(const eTerm* factTerm, const eFactLocation* location,
                                         const eTerm* test, std::u16string_view operation,
                                         std::u16string_view format) {
  if (!is_LegalFactLocation_FullTermRetraction(location) || !isTestAbsent(test))
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(factTerm), format, operation,
                               eTools::_term2Message(factTerm));
}

bool isFreeVariable(const eTerm* factTerm) {
  if (!is<eTerm::location>(factTerm)) return false;
  const eLocation* where = as<eTerm::location>(factTerm).where;
  return is<eLocation::variablename>(where) && eTools::_getEVariableInfo(where)->_getBindingTransition() ==
                                                   eVariableInfo::bindingTransition::beingbound;
}

// A free variable receives each retracted fact of any functor of the database.
void code_RetractFactWithAssignment(const basicTypes::cursor& position, eDomainInfo* database,
                                    const eLocation* variable, schemaParameter& parameter) {
  virType::code_VarAddr(variable);
  cgen::VI_Code_PusParm(retractAddress());
  code_OptionalObjectParameter(position, database, parameter);
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntityWithBasisType(
      database->_gen_GetTypeLibraryReferedEntity(), retractAddress()));
  cgen::VI_Code_PusParm(retractAddress());
  rtf routine = database->isClassFactDB() ? rtf::rtf_retractclassfactwithassignmentwcts
                                          : rtf::rtf_retractobjectfactwithassignmentwcts;
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(routine),
                                   virType::viCursorOf(position));
}

void code_Retract_FullTerm(const basicTypes::cursor& position, const eTerm* factTerm,
                           const eFactLocation* location, const eTerm* test, schemaParameter& parameter) {
  validate_RetractFullTerm_Parameters(factTerm, location, test, u"validate_RetractFullTerm_Parameters",
                                      u"%s: Illegal retract(%s) with side effect");
  eDomainInfo* database = _getDbDomainInfo_eTerm(position, factTerm);
  if (isFreeVariable(factTerm))
    return code_RetractFactWithAssignment(position, database, as<eTerm::location>(factTerm).where, parameter);
  rtf routine =
      database->isClassFactDB() ? rtf::rtf_retractfulltermclasswcts : rtf::rtf_retractfulltermobjectwcts;
  code_CallRunTimeRoutine_FullTerm(position, database, routine, factTerm, parameter);
}

// --- retractAll ------------------------------------------------------------------------------

bool is_RetractAll_FullDatabase(const eTerm* factTerm, const eFactLocation* location, const eTerm* test) {
  if (!is<eTerm::location>(factTerm)) return false;
  const eLocation* where = as<eTerm::location>(factTerm).where;
  if (is<eLocation::anonymous>(where)) return true;
  return isFreeVariable(factTerm) && is<eFactLocation::nolocation>(location) &&
         (!test || is<eTerm::noterm>(test));
}

eList<eMemberDeclaration> _get_FactFunctors(eDomainInfo* database) {
  const eTypeExpression* type = database->_getBaseType_rec();
  if (!is<eTypeExpression::compoundtype>(type))
    messageMgr::internalErrorf(database->_getCursor(), u"%s: Illegal type for database '%s'",
                               u"get_FactFunctors", std::u16string(database->originalName()));
  return as<eTypeExpression::compoundtype>(type).functors;
}

// The fact's first `words` storage words become 0. The fill leaves the address on the operand
// stack, which is dropped: nothing may stay there across the calls and cuts that follow.
void code_ClearFactStorage(const basicTypes::cursor& position, eFactInfo* fact, std::uint32_t words,
                           schemaParameter& parameter) {
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_FillMemory(cgen::VI_MkCVal_DWord(0), words);
  cgen::VI_Code_ClearTop();
}

// Determ words and chains become empty; single and semi-single facts keep their values. No
// cursor is moved: the whole database is gone, so no walk over it has anything left to visit.
void code_RetractAll_FullDatabase(const basicTypes::cursor& position, eDomainInfo* database,
                                  schemaParameter& parameter) {
  for (const eMemberDeclaration* member : _get_FactFunctors(database)) {
    eFactInfo* fact = eTools::_getFunctorInfo(member)->_getFactInfo();
    std::uint32_t words = fact->factRepresentationKind() == R::representfactas_determ      ? 1
                          : fact->factRepresentationKind() == R::representfactas_nondeterm ? 2
                                                                                           : 0;
    if (words == 0) continue;
    code_ClearFactStorage(position, fact, words, parameter);
  }
}

// True, with the next assert marked to skip its presence test, when the next statement asserts
// the same determ fact: the assert overwrites the word, so the retractAll emits nothing.
bool iffNextTermIsSameFactAssertion(const eFactInfo* fact, schemaParameter& parameter) {
  const eTerm* next = parameter.nextStatement();
  if (!next || !is<eTerm::factoperation>(next)) return false;
  const auto& operation = as<eTerm::factoperation>(next);
  if (!eTools::isAssertionFactOperation(operation.operation) ||
      _tryGetKnownDbFact_eTerm(operation.fact) != fact)
    return false;
  operation.info->setOptimizationKind(eFormulaInfo::optimizationKind::opk_skipfactpresencecheck);
  return true;
}

void code_RetractAll_KnownFact_AsDeterm(const basicTypes::cursor& position, eFactInfo* fact,
                                        const eLocation* location, const eTerm* test,
                                        schemaParameter& parameter) {
  if (isTestAbsent(test)) {
    if (iffNextTermIsSameFactAssertion(fact, parameter)) return;
    return code_Remove_KnownFact_AsDeterm(position, fact, parameter);
  }
  LocalLabel* end = cgen::GEN_CreateLocalLabel();
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_IndexContent(retractAddress(), 0);
  virType::code_TestThen(cgen::VI_MkCVal_DWord(0), end);
  if (location) {
    code_KnownNotNondetermFactTermAddress(position, fact, parameter);
    virType::code_AssignVar_withoutCursor(retractAddress(), location);
  }
  // The test under an internal backtrack point, dropped again when it holds.
  const eLocation* esp = variables()._createAddressTempVariable();
  virType::code_SaveESP(esp);
  const eLocation* backTrackTop = variables()._createAddressTempVariable();
  csTools::code_SaveBackTrackTop(backTrackTop);
  LocalLabel* failed = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_2_cursor(failed, eTools::_getCursor_eTerm(test));
  executeTest_IfPresent(test, parameter);
  basicCodeSchemas::code_RemoveInternalBackTrackPoint(nullptr, backTrackTop, esp);
  code_Remove_KnownFact_AsDeterm(position, fact, parameter);
  LocalLabel* done = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_Jmp(done);
  cgen::VI_Code_LabelDef(failed);
  cgen::VI_Code_BackEntry();
  cgen::VI_Code_LabelDef(done);
  variables().releaseTempVariable(backTrackTop);
  variables().releaseTempVariable(esp);
  cgen::VI_Code_LabelDef(end);
}

// Every item unlinked from the head, each reported to the run time, then head and tail emptied.
void code_RetractAll_NonDetermKnownFact_optimizedCase(const basicTypes::cursor& position, eFactInfo* fact,
                                                      schemaParameter& parameter) {
  const auto [oldPtr, loop, item] = code_StartChainWalk(position, fact, parameter);
  LocalLabel* end = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen(cgen::VI_MkCVal_DWord(0), end);
  virType::code_Variable(retractAddress(), item);
  cgen::VI_Code_IndexContent(retractAddress(), 4);
  virType::code_Variable(retractAddress(), oldPtr);
  cgen::VI_Code_IndexAssign(retractAddress(), 0);
  code_FinishRetract(position, item, oldPtr);
  cgen::VI_Code_Jmp(loop);
  cgen::VI_Code_LabelDef(end);
  code_ClearFactStorage(position, fact, 2, parameter);
  variables().releaseTempVariable(item);
  variables().releaseTempVariable(oldPtr);
}

// The walk under one internal backtrack point: an item whose test fails resumes it and is kept
// (a new point is pushed for the next item); an item that passes is unlinked under the same point.
void code_RetractAll_NonDetermKnownFact_commonCase(const basicTypes::cursor& position, eFactInfo* fact,
                                                   const eLocation* location, const eTerm* test,
                                                   schemaParameter& parameter) {
  const eLocation* oldPtr = _createAndInit_OldPtrControlVariable(position, fact, parameter);
  const eLocation* esp = variables()._createAddressTempVariable();
  virType::code_SaveESP(esp);
  const eLocation* backTrackTop = variables()._createAddressTempVariable();
  csTools::code_SaveBackTrackTop(backTrackTop);
  LocalLabel* loop = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_LabelDef(loop);
  LocalLabel* back = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_3(back, oldPtr);
  LocalLabel* next = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_LabelDef(next);
  const eLocation* item = _code_GetNextNondetermFact(oldPtr);
  virType::code_Variable(retractAddress(), item);
  LocalLabel* end = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen(cgen::VI_MkCVal_DWord(0), end);
  code_BindFactLocationIfAny_KnownNondetermFact(location, fact, item);
  executeTest_IfPresent(test, parameter);
  LocalLabel* removed = cgen::GEN_CreateLocalLabel();
  code_UpdateKnownNondetermFactChainOnRetract(position, fact, oldPtr, item, removed, parameter);
  cgen::VI_Code_LabelDef(back);
  cgen::VI_Code_BackEntry();
  code_UpdateControlVariablesOnRetractKnownNondetermFact(oldPtr, item);
  cgen::VI_Code_Jmp(loop);
  cgen::VI_Code_LabelDef(removed);
  code_FinishRetract(position, item, oldPtr);
  cgen::VI_Code_Jmp(next);
  cgen::VI_Code_LabelDef(end);
  basicCodeSchemas::code_RemoveInternalBackTrackPoint(nullptr, backTrackTop, esp);
  variables().releaseTempVariable(item);
  variables().releaseTempVariable(backTrackTop);
  variables().releaseTempVariable(esp);
  variables().releaseTempVariable(oldPtr);
}

void code_RetractAll_FullTerm(const basicTypes::cursor& position, const eTerm* factTerm,
                              const eFactLocation* location, const eTerm* test, schemaParameter& parameter) {
  validate_RetractFullTerm_Parameters(factTerm, location, test, u"code_RetractAll_FullTerm",
                                      u"%s: Illegal retractAll(%s) with side effect");
  eDomainInfo* database = _getDbDomainInfo_eTerm(position, factTerm);
  rtf routine = database->isClassFactDB() ? rtf::rtf_retractallfulltermclasswcts
                                          : rtf::rtf_retractallfulltermobjectwcts;
  code_CallRunTimeRoutine_FullTerm(position, database, routine, factTerm, parameter);
}

} // namespace

void code_Retract(eTermInfo* info, const eTerm* factTerm, const eFactLocation* factLocation,
                  const eTerm* test, schemaParameter& parameter) {
  basicTypes::cursor position = info->_getCursor();
  eFactInfo* fact = _tryGetKnownDbFact_eTerm(factTerm);
  if (!fact) return code_Retract_FullTerm(position, factTerm, factLocation, test, parameter);
  const eLocation* location = locationOf(factLocation);
  switch (fact->factRepresentationKind()) {
  case R::representfactas_determ:
    code_Call_KnownFact_AsDeterm(factTerm, fact, location, test, parameter);
    return code_Remove_KnownFact_AsDeterm(position, fact, parameter);
  case R::representfactas_nondeterm:
    return code_Retract_KnownFact_AsNonDeterm(position, fact, location, test, parameter);
  case R::representfactas_data:
  case R::representfactas_erroneous:
    break;
  }
  singleFactCannotBeRetracted(position, fact, u"code_Retract", u"%s: Single fact '%s' cannot be retracted");
}

void code_RetractAll(eTermInfo* info, const eTerm* factTerm, const eFactLocation* factLocation,
                     const eTerm* test, schemaParameter& parameter) {
  basicTypes::cursor position = info->_getCursor();
  if (is_RetractAll_FullDatabase(factTerm, factLocation, test))
    return code_RetractAll_FullDatabase(position, _getDbDomainInfo_eTerm(position, factTerm), parameter);
  eFactInfo* fact = _tryGetKnownDbFact_eTerm(factTerm);
  if (!fact) return code_RetractAll_FullTerm(position, factTerm, factLocation, test, parameter);
  const eLocation* location = locationOf(factLocation);
  switch (fact->factRepresentationKind()) {
  case R::representfactas_determ:
    return code_RetractAll_KnownFact_AsDeterm(position, fact, location, test, parameter);
  case R::representfactas_nondeterm:
    if (allArgumentsAnonymous(factTerm) && isTestAbsent(test))
      return code_RetractAll_NonDetermKnownFact_optimizedCase(position, fact, parameter);
    return code_RetractAll_NonDetermKnownFact_commonCase(position, fact, location, test, parameter);
  case R::representfactas_data:
  case R::representfactas_erroneous:
    break;
  }
  singleFactCannotBeRetracted(position, fact, u"factCodeSchemas::code_RetractAll_KnownFact",
                              u"%s: (Semi) Single fact '%s' cannot be retracted");
}

} // namespace cvx::compiler::Generation::factCodeSchemas
