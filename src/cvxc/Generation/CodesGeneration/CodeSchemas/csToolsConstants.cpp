// Constant values, terms fit for read-only data, and the run-time internal error.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

namespace cvx::compiler::Generation::csTools {

namespace {
// The run-time error code of code that a correct program never reaches.
constexpr std::uint32_t unreachableCodeError = 999;
} // namespace

// The source position is attached to the constant only while the parameter has cursors switched
// on; the constant itself is the same either way.
void code_ConstantValue(const cgen::virType::virCVal* constant, const basicTypes::cursor& position,
                        const schemaParameter& parameter) {
  if (parameter.cursorOn())
    cgen::VI_Code_Constant_cursor(constant, virType::viCursorOf(position));
  else
    cgen::VI_Code_Constant(constant);
}

// While the compiler state reports a read-only term, the answer is false even for constant data.
// The list form below applies the same condition, so the two must change together.
bool is_OkForReadOnlyData_eTerm(const eTree::eTerm* term) {
  return !compilerState::isReadOnlyTerm() && eTree::eTools::isConstantData_eTerm(term);
}

bool is_OkForReadOnlyData_eTerm_list(eTree::eList<eTree::eTerm> terms) {
  return !compilerState::isReadOnlyTerm() && eTree::eTools::isConstantData_eTerm_list(terms);
}

// The type expected by the context takes precedence over the term's own type, which is used only
// when there is no context type. The choice is resolved to its effective type before the test.
bool is_SymbolLiteral(eTree::eTermInfo* info) {
  const eTree::eTypeExpression* type = info->_tryGetContextType();
  return eTree::eTypeTools::is_SymbolType(eTree::eTools::_getEffectiveType(type ? type : info->_getType()));
}

// The error code has to be pushed as an unsigned 32-bit parameter before the call that consumes
// it. The call carries the cursor, so the error is tied to the source position.
void code_InternalError(const basicTypes::cursor& position) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(unreachableCodeError));
  cgen::VI_Code_PusParm(genTools::_createBasisType__Integral(32, false));
  cgen::VI_Code_CallRunTimeExtended_cursor(
      runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_errorexit),
      cgen::virType::saveRegistersMode::srm_none, virType::viCursorOf(position));
}

// The action must be one of the get kinds: it leaves the thread's value as the current value,
// which the assignment then stores as a DWORD.
void get_ThreadDependentValue(const eTree::eLocation* location, cgen::virType::tlsDataAction action) {
  cgen::VI_Code_SetOrGetTLS(action);
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_DWord(), location);
}

// The mirror of get_ThreadDependentValue, with the steps reversed: the saved DWORD has to be
// loaded first, because the set action takes the current value.
void set_ThreadDependentValue(const eTree::eLocation* location, cgen::virType::tlsDataAction action) {
  virType::code_Variable(genTools::_getBasisType_DWord(), location);
  cgen::VI_Code_SetOrGetTLS(action);
}

// Emit this before the trap frame is pushed, as code_TryConvertTrapped does; afterwards the
// location would hold the new frame instead of the older top to return to.
void code_SaveTrapTop(const eTree::eLocation* location) {
  get_ThreadDependentValue(location, cgen::virType::tlsDataAction::tls_gettraptop);
}
void code_SaveBackTrackTop(const eTree::eLocation* location) {
  get_ThreadDependentValue(location, cgen::virType::tlsDataAction::tls_getbacktracktop);
}
// The location must already hold a top stored by code_SaveTrapTop on every path that reaches this
// code.
void code_LoadTrapTop(const eTree::eLocation* location) {
  set_ThreadDependentValue(location, cgen::virType::tlsDataAction::tls_settraptop);
}
void code_LoadBackTrackTop(const eTree::eLocation* location) {
  set_ThreadDependentValue(location, cgen::virType::tlsDataAction::tls_setbacktracktop);
}

// The exception id arrives as the return value on entry to the handler, so this has to be emitted
// before any other call there, which would overwrite it.
void code_ExceptionId2Variable_OnTrapEntry(const eTree::eLocation* location) {
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_DWord());
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_DWord(), location);
}

void code_AssignDWordVariable(const eTree::eLocation* location, std::uint32_t value) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(value));
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_DWord(), location);
}

} // namespace cvx::compiler::Generation::csTools
