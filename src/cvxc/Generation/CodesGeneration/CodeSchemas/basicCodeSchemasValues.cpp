// Values: reading locations, binding free locations, and literals.
//
// An output argument holds the address where the caller wants the value: it is read and written
// through that pointer. A binding to the result location makes the clause's return value.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

namespace {

using namespace eTree;

void notImplementedAt(const eLocation* location, std::u16string_view what) {
  messageMgr::errorAndContinue(eTools::_getCursor_eLocation(location),
                               message::notimplemented(u"code schema for '" + std::u16string(what) + u"'"));
}

void code_OutputArgumentLocation(const eLocation* location, const genTools::basisType* basis) {
  virType::code_Variable(genTools::_getBasisType_Address(), location);
  cgen::VI_Code_IndexContent(basis, 0);
}

void code_ArgumentLocation(const eLocation* location, const genTools::basisType* basis,
                           const schemaParameter& parameter) {
  if (csTools::isOutputArgumentLocation(location, parameter))
    code_OutputArgumentLocation(location, basis);
  else if (const variableInfo* variable = eTools::_getVariableInfo(location);
           variable && variable->isByValueArgument)
    virType::code_VarAddr(location); // a structure copied into the argument area: its address
  else
    virType::code_Variable(basis, location);
}

// The value on the stack top goes where the output argument points.
void doCode_OutputClauseArgumentAssignment(const eLocation* location, const eTerm* term,
                                           schemaParameter& parameter) {
  _code_Term(term, parameter);
  virType::code_Variable(genTools::_getBasisType_Address(), location);
  cgen::VI_Code_IndexAssign(genTools::_getBasisType_eTerm(term), 0);
}

void code_OutputClauseArgumentAssignment(const eLocation* location, const eTerm* term,
                                         schemaParameter& parameter) {
  // The assignment is the clause's own bookkeeping: no source positions in its instructions.
  schemaParameter::cursorGuard noCursors(parameter, false);
  doCode_OutputClauseArgumentAssignment(location, term, parameter);
}

const eLocation* argumentOf(const eTerm* term) {
  if (!is<eTerm::location>(term)) return nullptr;
  const eLocation* where = as<eTerm::location>(term).where;
  return is<eLocation::argument>(where) ? where : nullptr;
}

[[noreturn]] void illegalBindingToResult(const eLocation* location) {
  messageMgr::internalErrorf(eTools::_getCursor_eLocation(location),
                             u"%s: Illegal binding to result location for: '%'",
                             u"check_BindingToResultLocation", eTools::_location2Message(location));
}

bool bindingHasNoEffect(const eLocation* location, const eTerm* term, const schemaParameter& parameter) {
  if (is<eTerm::location>(term) && is<eLocation::resultlocation>(as<eTerm::location>(term).where)) {
    const eLocation* result = as<eTerm::location>(term).where;
    const variableInfo* resultVariable = eTools::_getVariableInfo(result);
    if (eTools::is_VariableLocation(location) && resultVariable && resultVariable->_tryGetSameAsLocation())
      return true;
    illegalBindingToResult(location);
  }
  const variableInfo* variable =
      eTools::is_VariableLocation(location) ? eTools::_getVariableInfo(location) : nullptr;
  const eLocation* sameAs = variable ? variable->_tryGetSameAsLocation() : nullptr;
  const eLocation* argument = argumentOf(term);
  if (csTools::isVariableSameAsOutputArgument(location, parameter))
    return argument && as<eLocation::argument>(sameAs).index == as<eLocation::argument>(argument).index;
  if (!argument || !sameAs || !is<eLocation::argument>(sameAs) ||
      as<eLocation::argument>(sameAs).index != as<eLocation::argument>(argument).index)
    return false;
  const variableInfo* argumentVariable = eTools::_getVariableInfo(argument);
  return !(argumentVariable && argumentVariable->isByValueArgument);
}

void code_BindResultLocation(const eLocation* result, const eTerm* term, schemaParameter& parameter) {
  continuedMode mode = _code_Term(term, parameter);
  if (!csTools::isContinuedCodes(mode)) {
    cgen::VI_Code_ClearTop();
    return;
  }
  const genTools::basisType* basis = genTools::_getBasisType_eTerm(term);
  basicTypes::cursor position = eTools::_getCursor_eTerm(term);
  const variableInfo* resultVariable = eTools::_getVariableInfo(result);
  if (const eLocation* sameAs = resultVariable ? resultVariable->_tryGetSameAsLocation() : nullptr) {
    const genTools::basisType* sameAsBasis = genTools::_getBasisType_eLocation(sameAs);
    virType::code_AssignVar_withoutCursor(sameAsBasis, sameAs);
    virType::code_Variable(sameAsBasis, sameAs);
    basis = genTools::_getBasisType_eTypeExpression(eTools::_getEffectiveType(result->info->_getType()));
    position = result->info->_getCursor();
  }
  if (auto& delayed = parameter.delayedReturnValueOpt()) {
    if (basis->getSize() != delayed->basis->getSize() ||
        basis->getUnifyOperationKind() != delayed->basis->getUnifyOperationKind())
      messageMgr::internalErrorf(position, u"%s: the result does not match the delayed return value",
                                 u"code_MkReturnVal");
    virType::code_AssignVar_ByPlaceKeeper(position, basis,
                                          virType::_location2placeKeeper(delayed->temporary));
    return;
  }
  cgen::VI_Code_MkReturnVal(basis, virType::viCursorOf(position));
}

} // namespace

void code_Location(const eLocation* location, const schemaParameter& parameter) {
  code_Location_WithBasisType(location, genTools::_getBasisType_eLocation(location), parameter);
}

void code_Location_WithBasisType(const eLocation* location, const genTools::basisType* basis,
                                 const schemaParameter& parameter) {
  if (eTools::is_VariableLocation(location)) {
    if (csTools::isVariableSameAsOutputArgument(location, parameter))
      code_OutputArgumentLocation(location, basis);
    else
      virType::code_Variable(basis, location);
    return;
  }
  if (is<eLocation::argument>(location)) return code_ArgumentLocation(location, basis, parameter);
  if (is<eLocation::functorcomponent>(location)) return notImplementedAt(location, u"functorcomponent");
  messageMgr::internalErrorf(eTools::_getCursor_eLocation(location), u"%s: Illegal usage of location '%'",
                             u"code_Location_WithBasisType", eTools::_location2Message(location));
}

void code_Bind(const eLocation* location, const eTerm* term, schemaParameter& parameter) {
  if (is<eLocation::argument>(location))
    return code_OutputClauseArgumentAssignment(location, term, parameter);
  if (is<eLocation::resultlocation>(location)) return code_BindResultLocation(location, term, parameter);
  if (bindingHasNoEffect(location, term, parameter)) return;
  if (csTools::isVariableSameAsOutputArgument(location, parameter))
    return code_OutputClauseArgumentAssignment(location, term, parameter);
  if (eTools::is_VariableLocation(location)) {
    _code_Term(term, parameter);
    virType::code_AssignVar(genTools::_getBasisType_eLocation(location), location);
    return;
  }
  if (is<eLocation::functorcomponent>(location))
    return notImplementedAt(location, u"binding a functorcomponent");
  messageMgr::internalErrorf(eTools::_getCursor_eLocation(location), u"%s: Illegal location for binding: '%'",
                             u"code_Bind", eTools::_location2Message(location));
}

void code_Literal(const eTerm* term, schemaParameter&) {
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  if (!is<eLiteral::integral>(literal)) return notImplementedSchema(term, u"constant of this kind");
  cgen::VI_Code_Constant(virType::_mk_CVal_CompileTimeInt(as<eLiteral::integral>(literal).value.value,
                                                          genTools::_getBasisType_eTerm(term)));
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
