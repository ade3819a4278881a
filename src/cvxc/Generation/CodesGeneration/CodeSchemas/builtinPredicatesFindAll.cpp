// findAll: the list of the template's values over every solution of the goal, in the order the
// goal gives them; the empty list when it has none. The list is linked front to back through a
// tail variable that holds the address of the word the next cell goes into:
//   Tail := &Result; stackback2 Resume; <goal>; Cell := new cell; Cell.head := Template;
//   *Tail := Cell; Tail := &Cell.tail; fail; Resume: backentry; *Tail := []
// Tail, Cell and Result are frame slots, read after the resume label where no register survives.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/builtinPredicatesCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::builtinPredicatesCodeSchemas {

namespace {
using namespace eTree;
using rtf = runTimeFunctionKind;
} // namespace

void code_FindAll(csTools::targetLocation target, eTermInfo* info, const eTerm* collected, const eTerm* goal,
                  schemaParameter& parameter) {
  // Normalisation binds every other template to a variable of the goal first.
  if (!is<eTerm::location>(collected) || !is<eLocation::variablename>(as<eTerm::location>(collected).where))
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(collected),
                               u"%s: The collected term is not a variable: '%s'", u"code_FindAll",
                               eTools::_term2Message(collected));
  const eLocation* element = as<eTerm::location>(collected).where;
  const genTools::basisType* address = genTools::_getBasisType_Address();
  schemaParameter::nextStatementGuard next(parameter, mkTerm::noterm());
  csTools::code_StartCursor_eBaseInfo(info);
  basicTypes::cursor position = info->_getCursor();
  const eLocation* result = csTools::_getAddressTargetLocation(target);
  const eLocation* tail = variables()._createAddressTempVariable();
  const eLocation* cell = variables()._createAddressTempVariable();
  virType::code_VarAddr(result);
  virType::code_AssignVar_withoutCursor(address, tail);
  cgen::LocalLabel* resume = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_2_cursor(resume, position);
  {
    schemaParameter::orLevelGuard level(parameter);
    basicCodeSchemas::_code_Term(goal, parameter);
  }
  // A cell whose head may hold a pointer is scanned whole; otherwise only its tail.
  rtf allocation = eTypeTools::isFunctorArgumentTreatedAsPointer(eTools::_getType_eLocation(element), true)
                       ? rtf::rtf_alloclistelementwithcontext
                       : rtf::rtf_alloclistelement_wca;
  csTools::code_CallRoutine(allocation, {});
  cgen::VI_Code_GetReturnVal(address);
  virType::code_AssignVar_withoutCursor(address, cell);
  const genTools::basisType* elementBasis = genTools::_getBasisType_eLocation(element);
  const auto& machine = compilerState::target();
  virType::code_Variable(elementBasis, element);
  virType::code_Variable(address, cell);
  cgen::VI_Code_IndexAssign(elementBasis, static_cast<std::int32_t>(machine.list_termFieldOffset()));
  virType::code_Variable(address, cell);
  virType::code_Variable(address, tail);
  cgen::VI_Code_IndexAssign(address, 0);
  virType::code_Variable(address, cell);
  cgen::VI_Code_EffAddr(static_cast<std::int32_t>(machine.list_nextFieldOffset()));
  virType::code_AssignVar_withoutCursor(address, tail);
  virType::code_Fail_cursor(position);
  cgen::VI_Code_LabelDef_cursor(resume, virType::viCursorOf(position));
  cgen::VI_Code_BackEntry();
  csTools::code_CallRoutine(rtf::rtf_allocnil, {});
  cgen::VI_Code_GetReturnVal(address);
  virType::code_AssignVar_withoutCursor(address, cell);
  virType::code_Variable(address, cell);
  virType::code_Variable(address, tail);
  cgen::VI_Code_IndexAssign(address, 0);
  csTools::code_TargetLocation_maybeWithRelease(target, address, result);
  variables().releaseTempVariable(tail);
  variables().releaseTempVariable(cell);
}

} // namespace cvx::compiler::Generation::builtinPredicatesCodeSchemas
