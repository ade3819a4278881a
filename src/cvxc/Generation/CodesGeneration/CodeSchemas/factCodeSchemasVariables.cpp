// Fact variables (single facts of one argument read as values) and retractFactDb.
// A single fact of a class database whose argument has a place of its own is that variable; any
// other single fact is its word at the fact address; a semi-single fact's word is the value, or a
// pointer to it for a type held by value, and 0xCCCCCCCC while it has none. Under fact checks a
// read tests for "no value" (0 for a single fact whose argument needs a pointer check, in a clause
// that needs the initialisation check; 0xCCCCCCCC for a semi-single fact) and raises error 329.
// A generic argument (of a type parameter) is checked by the run time, which also reads a
// semi-single one, as the argument's actual type requires.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::factCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;
using R = basicTypes::factRepresentationKind;

const eTypeExpression* _getTypeOfFactSingleArgument(const eFactInfo* fact) {
  eList<eTypeExpression> types = fact->factFunctor()->_getArgumentTypes();
  if (types.size() != 1)
    messageMgr::internalErrorf(fact->_getCursor(), u"%s: [ArgumentType] expected for '%s'",
                               u"getTypeOfFactSingleArgument", std::u16string(fact->originalName()));
  return types[0];
}

bool needFactVariableCheck(const eFactInfo* fact, const schemaParameter& parameter) {
  switch (fact->factRepresentationKind()) {
  case R::representfactas_data:
    return compilerState::isCheckFacts() &&
           fact->needFactInitializationCheckInClause(parameter.clauseInfo()) &&
           fact->gen_IsFactArgumentNeedRunTimePointerCheck(1);
  case R::representfactas_erroneous:
    return compilerState::isCheckFacts();
  default:
    return false;
  }
}

// The value to check is on the value stack and stays there: 329 when it is the no-value constant.
void code_FactVariableHasValue(const basicTypes::cursor& position, eFactInfo* fact,
                               const cgen::virType::virCVal* noValue) {
  csTools::code_StartCursor(position);
  cgen::LocalLabel* hasValue = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_TestThenFull(noValue, hasValue, cgen::virType::virCompKind::necomp, true);
  // The error does not return: the kept value is not needed on its way.
  cgen::VI_Code_ClearTop();
  code_Error_withFactFunctorAndDbTypeLibrary(position, fact, rtf::rtf_errorsinglefacthasnovalue);
  cgen::VI_Code_LabelDef(hasValue);
}

// The run-time check of a generic argument's value, which it consumes from the value stack: error
// 329 when the value is 0 and the argument's actual type keeps its value in the fact's word.
void code_FactVariableHasValue_byRunTime(const basicTypes::cursor& position, eFactInfo* fact,
                                         const eTerm* typeLibrary, schemaParameter& parameter) {
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  basicCodeSchemas::_code_Term(typeLibrary, parameter);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  code_PushFactFunctor(fact);
  code_PushDbTypeLibrary(fact);
  cgen::VI_Code_CallRunTimeExtended_cursor(runTimeData()._getRunTimeFunctionRE(rtf::rtf_checksinglefactinit),
                                           cgen::virType::saveRegistersMode::srm_exceptsavedbyc,
                                           virType::viCursorOf(position));
}

// The value on the value stack is checked by the run time for a generic argument: kept in a
// temporary while the routine consumes a copy, then loaded again.
void code_FactVariableHasValue_keptByRunTime(const basicTypes::cursor& position, eFactInfo* fact,
                                             const genTools::basisType* basis, const eTerm* typeLibrary,
                                             schemaParameter& parameter) {
  const eLocation* kept = variables()._createAddressTempVariable();
  virType::code_AssignVar_withoutCursor(basis, kept);
  virType::code_Variable(basis, kept);
  code_FactVariableHasValue_byRunTime(position, fact, typeLibrary, parameter);
  virType::code_Variable(basis, kept);
  variables().releaseTempVariable(kept);
}

void code_FactVariable_internal(const eLocation* target, eTermInfo* info, eFactInfo* fact,
                                schemaParameter& parameter) {
  basicTypes::cursor position = info->_getCursor();
  const eTypeExpression* type = _getTypeOfFactSingleArgument(fact);
  const genTools::basisType* basis = genTools::_getBasisType_eTypeExpression(type);
  bool check = needFactVariableCheck(fact, parameter);
  // A generic argument (one with a type library) is checked by the run time, and a semi-single
  // one is read by it.
  const eTerm* typeLibrary = fact->_gen_TryGetArgumentTypeLibrary(1);
  auto checkLoadedValue = [&](const cgen::virType::virCVal* noValue) {
    if (!check) return;
    if (typeLibrary)
      code_FactVariableHasValue_keptByRunTime(position, fact, basis, typeLibrary, parameter);
    else
      code_FactVariableHasValue(position, fact, noValue);
  };
  if (const placeKeeper* place = fact->_gen_TryGetFactArgumentPlaceKeeper(1)) {
    auto* keeper = const_cast<placeKeeper*>(place);
    if (info->getOptimizationKind() == eFormulaInfo::optimizationKind::opk_skiplinenoinfo)
      cgen::VI_Code_Variable(basis, keeper);
    else
      cgen::VI_Code_Variable_cursor(basis, keeper, virType::viCursorOf(position));
    checkLoadedValue(cgen::VI_MkCVal_DWord(0));
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  if (fact->factRepresentationKind() == R::representfactas_erroneous && typeLibrary) {
    code_GetSemiSingleOrDetermArityOneGenericFactValue(position, fact, typeLibrary,
                                                       cgen::VI_MkCVal_ErroneousValue(), parameter);
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  code_FactAddress_cursor(&position, fact, parameter);
  if (fact->factRepresentationKind() != R::representfactas_erroneous) {
    cgen::VI_Code_IndexContent(basis, 0);
    checkLoadedValue(cgen::VI_MkCVal_DWord(0));
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  if (is_DetermOrErroneousFactOfArity1_ByValue(fact)) {
    // The word points to the value. Without fact checks an unset fact is still never dereferenced:
    // 0xCCCCCCCC is no address, and reading through it would be a fault, not the fact's error.
    cgen::VI_Code_IndexContent(genTools::_getBasisType_Address(), 0);
    code_FactVariableHasValue(position, fact, cgen::VI_MkCVal_ErroneousValue());
    cgen::VI_Code_IndexContent(basis, 0);
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  cgen::VI_Code_IndexContent(basis, 0);
  if (check) code_FactVariableHasValue(position, fact, cgen::VI_MkCVal_ErroneousValue());
  csTools::stackTop2targetLocation_IfAny(target);
}

const eTerm* _getFactDbArgument_WithCheck(const basicTypes::cursor& position, eList<eTerm> arguments) {
  if (arguments.size() != 1 || !eTypeTools::is_FactDbType(eTools::_getType(arguments[0]))) {
    std::u16string text;
    for (const eTerm* argument : arguments)
      text += (text.empty() ? u"" : u", ") + eTools::_term2Message(argument);
    messageMgr::internalError(position, u"getFactDbArgument_WithCheck",
                              u": Illegal arguments for retractFactDb - [", text, u"]");
  }
  return arguments[0];
}

} // namespace

void code_FactVariable(const eLocation* target, eTermInfo* info, eFactInfo* fact,
                       schemaParameter& parameter) {
  code_FactVariable_internal(target, info, fact, parameter);
}

void code_RetractFactDB(const basicTypes::cursor& position, eList<eTerm> arguments,
                        schemaParameter& parameter) {
  const eTerm* database = _getFactDbArgument_WithCheck(position, arguments);
  basicCodeSchemas::_code_Term(database, parameter);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(rtf::rtf_retractfactdatabasewcts),
                                   virType::viCursorOf(position));
}

} // namespace cvx::compiler::Generation::factCodeSchemas
