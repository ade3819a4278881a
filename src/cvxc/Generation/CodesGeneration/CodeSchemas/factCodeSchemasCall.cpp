// Fact calls. A data fact always holds: its location is the fact address. A determ fact fails
// while its word is 0. A nondeterm fact walks its chain with an item variable V in the frame:
//   V := first; Loop: V = 0 -> fail; L := item; V := next; <leading unifications -> Loop>;
//   stackback3(Back, &V); <test>; jmp End; Back: backentry; jmp Loop; End:
// The backtrack point keeps &V as its cursor, which the run time's retract moves past a retracted
// item. A call whose result only matters once (all arguments anonymous, a cut next) tests only
// that the chain is not empty.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::factCodeSchemas {

namespace {

using namespace eTree;
using R = basicTypes::factRepresentationKind;

const genTools::basisType* address() {
  return genTools::_getBasisType_Address();
}

} // namespace

void code_GetSemiSingleOrDetermArityOneGenericFactValue(const basicTypes::cursor& position, eFactInfo* fact,
                                                        const eTerm* typeLibrary,
                                                        const cgen::virType::virCVal* noValue,
                                                        schemaParameter& parameter) {
  cgen::VI_Code_Constant(noValue);
  cgen::VI_Code_PusParm(address());
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_PusParm(address());
  basicCodeSchemas::_code_Term(typeLibrary, parameter);
  cgen::VI_Code_PusParm(address());
  code_PushFactFunctor(fact);
  code_PushDbTypeLibrary(fact);
  cgen::VI_Code_CallRunTimeExtended_cursor(
      runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_getsemisingleordetermarityonefactvalue),
      cgen::virType::saveRegistersMode::srm_exceptsavedbyc, virType::viCursorOf(position));
  cgen::VI_Code_GetReturnVal(address());
}

bool isTestAbsent(const eTerm* test) {
  return !test || is<eTerm::noterm>(test) || is<eTerm::succeedterm>(test);
}

void executeTest_IfPresent(const eTerm* test, schemaParameter& parameter) {
  if (!isTestAbsent(test)) basicCodeSchemas::_code_Term(test, parameter);
}

const eLocation* locationOf(const eFactLocation* location) {
  return is<eFactLocation::location>(location) ? as<eFactLocation::location>(location).where : nullptr;
}

// The place of a determ or data fact's arguments, as a term without functor.
void code_KnownNotNondetermFactTermAddress(const basicTypes::cursor& position, eFactInfo* fact,
                                           schemaParameter& parameter) {
  code_FactAddress_cursor(&position, fact, parameter);
  if (fact->factRepresentationKind() == R::representfactas_data) return;
  if (fact->actualArity() != 1 || is_DetermOrErroneousFactOfArity1_ByValue(fact))
    cgen::VI_Code_IndexContent(address(), 0);
}

void code_Call_KnownFact_AsData(const basicTypes::cursor& position, eFactInfo* fact,
                                const eLocation* location, const eTerm* test, schemaParameter& parameter) {
  csTools::code_StartCursor(position);
  if (fact->actualArity() == 0) return;
  if (location) {
    code_KnownNotNondetermFactTermAddress(position, fact, parameter);
    virType::code_AssignVar_withoutCursor(address(), location);
  }
  executeTest_IfPresent(test, parameter);
}

namespace {

// A generic argument is read by the run time, which fails while the fact is absent. The fact
// location is a temporary holding the value, so that the test reads the argument at offset 0.
void code_Call_KnownDetermFact_genericArity1(const eTerm* typeLibrary, const eTerm* factTerm, eFactInfo* fact,
                                             const eLocation* location, const eTerm* test,
                                             schemaParameter& parameter) {
  code_GetSemiSingleOrDetermArityOneGenericFactValue(eTools::_getCursor_eTerm(factTerm), fact, typeLibrary,
                                                     cgen::VI_MkCVal_DWord(0), parameter);
  if (!location) {
    cgen::VI_Code_ClearTop();
    return executeTest_IfPresent(test, parameter);
  }
  const eLocation* value = variables()._createAddressTempVariable();
  virType::code_AssignVar_withoutCursor(address(), value);
  virType::code_VarAddr(value);
  virType::code_AssignVar_withoutCursor(address(), location);
  executeTest_IfPresent(test, parameter);
  variables().releaseTempVariable(value);
}

} // namespace

void code_Call_KnownFact_AsDeterm(const eTerm* factTerm, eFactInfo* fact, const eLocation* location,
                                  const eTerm* test, schemaParameter& parameter) {
  if (const eTerm* typeLibrary = fact->_gen_TryGetArgumentTypeLibrary(1))
    return code_Call_KnownDetermFact_genericArity1(typeLibrary, factTerm, fact, location, test, parameter);
  basicTypes::cursor position = eTools::_getCursor_eTerm(factTerm);
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_IndexContent(address(), 0);
  cgen::LocalLabel* present = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(0), present, cgen::virType::virCompKind::necomp);
  virType::code_Fail();
  cgen::VI_Code_LabelDef(present);
  if (location) {
    code_KnownNotNondetermFactTermAddress(position, fact, parameter);
    virType::code_AssignVar_withoutCursor(address(), location);
  }
  executeTest_IfPresent(test, parameter);
}

// The fact location of a chain item: the item itself for arity 0 and 1 (its value word is the
// argument), else the term without functor its value word points to.
void code_BindFactLocationIfAny_KnownNondetermFact(const eLocation* location, const eFactInfo* fact,
                                                   const eLocation* item) {
  if (!location) return;
  virType::code_Variable(address(), item);
  if (fact->actualArity() > 1) cgen::VI_Code_IndexContent(address(), 0);
  virType::code_AssignVar_withoutCursor(address(), location);
}

// The test's leading inline-comparable unifications, each jumping back to the loop when it does
// not hold; they are marked so that the test codes them no more.
void code_LeadingInlineUnificationsInTest_IfAny(const eTerm* test, cgen::LocalLabel* loop,
                                                schemaParameter& parameter) {
  std::vector<const eTerm*> leading;
  std::vector<const eTerm*> pending{test};
  while (!pending.empty() && pending.back()) {
    const eTerm* term = pending.back();
    pending.pop_back();
    if (is<eTerm::andterm>(term)) {
      pending.push_back(as<eTerm::andterm>(term).right);
      pending.push_back(as<eTerm::andterm>(term).left);
      continue;
    }
    if (!is<eTerm::unify>(term) ||
        !csTools::is_InlineComparableType(eTools::_getContextType(as<eTerm::unify>(term).left)))
      break;
    leading.push_back(term);
  }
  for (const eTerm* term : leading) {
    const auto& unification = as<eTerm::unify>(term);
    {
      schemaParameter::inlineBackTrackingGuard inlineTests(parameter, {{unification.info}, loop});
      operationCodeSchemas::code_InlineUnifyForFactOperation(unification.info, unification.left,
                                                             unification.right, parameter);
    }
    unification.info->isGeneratedMark(true);
  }
}

bool allArgumentsAnonymous(const eTerm* factTerm) {
  if (!is<eTerm::termapplication>(factTerm)) return true;
  for (const eTerm* argument : as<eTerm::termapplication>(factTerm).arguments)
    if (!is<eTerm::location>(argument) || !is<eLocation::anonymous>(as<eTerm::location>(argument).where))
      return false;
  return true;
}

namespace {

void code_Call_KnownFact_AsNonDeterm(const eTerm* factTerm, eFactInfo* fact, const eLocation* location,
                                     const eTerm* test, schemaParameter& parameter) {
  basicTypes::cursor position = eTools::_getCursor_eTerm(factTerm);
  const eTerm* next = parameter.nextStatement();
  if (allArgumentsAnonymous(factTerm) && isTestAbsent(test) && next && is<eTerm::cutterm>(next)) {
    // Only the first fact can matter: the chain is not empty.
    code_FactAddress_cursor(&position, fact, parameter);
    cgen::VI_Code_IndexContent(address(), 0);
    cgen::LocalLabel* present = cgen::GEN_CreateLocalLabel();
    virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(0), present, cgen::virType::virCompKind::necomp);
    virType::code_Fail();
    return cgen::VI_Code_LabelDef(present);
  }
  const eLocation* item = variables()._createAddressTempVariable();
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_IndexContent(address(), 0);
  virType::code_AssignVar_withoutCursor(address(), item);
  cgen::LocalLabel* loop = cgen::GEN_CreateLocalLabel();
  cgen::LocalLabel* back = cgen::GEN_CreateLocalLabel();
  cgen::LocalLabel* end = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_LabelDef(loop);
  virType::code_Variable(address(), item);
  cgen::LocalLabel* present = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(0), present, cgen::virType::virCompKind::necomp);
  virType::code_Fail();
  cgen::VI_Code_LabelDef(present);
  code_BindFactLocationIfAny_KnownNondetermFact(location, fact, item);
  virType::code_Variable(address(), item);
  cgen::VI_Code_IndexContent(address(), 4);
  virType::code_AssignVar_withoutCursor(address(), item);
  if (!isTestAbsent(test)) code_LeadingInlineUnificationsInTest_IfAny(test, loop, parameter);
  virType::code_StackBack_3(back, item);
  executeTest_IfPresent(test, parameter);
  cgen::VI_Code_Jmp(end);
  cgen::VI_Code_LabelDef(back);
  cgen::VI_Code_BackEntry();
  cgen::VI_Code_Jmp(loop);
  cgen::VI_Code_LabelDef(end);
  // The item variable stays: the backtrack point refers to its slot.
}

} // namespace

void code_FactCall(const eTerm* factTerm, const eFactLocation* factLocation, const eTerm* test,
                   schemaParameter& parameter) {
  eFactInfo* fact = _tryGetKnownDbFact_eTerm(factTerm);
  if (!fact)
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(factTerm), u"%s: Call to unknown fact '%s'",
                               u"code_FactCall", eTools::_term2Message(factTerm));
  const eLocation* location = locationOf(factLocation);
  switch (fact->factRepresentationKind()) {
  case R::representfactas_data:
    return code_Call_KnownFact_AsData(eTools::_getCursor_eTerm(factTerm), fact, location, test, parameter);
  case R::representfactas_determ:
    return code_Call_KnownFact_AsDeterm(factTerm, fact, location, test, parameter);
  case R::representfactas_nondeterm:
    return code_Call_KnownFact_AsNonDeterm(factTerm, fact, location, test, parameter);
  case R::representfactas_erroneous:
    break;
  }
  messageMgr::internalErrorf(eTools::_getCursor_eTerm(factTerm),
                             u"%s: Unsupported representation kind '%s' for fact call", u"code_FactCall",
                             u"representfactas_erroneous");
}

} // namespace cvx::compiler::Generation::factCodeSchemas
