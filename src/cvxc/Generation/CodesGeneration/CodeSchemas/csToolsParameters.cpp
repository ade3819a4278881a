// Call parameters: sizes, pushes and the call instructions (see csToolsParameters.h).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/generationError.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::Generation::csTools {

using namespace eTree;

namespace {

// It does not return, so code_Out_ParameterLocation can end its default case with this call and
// needs no code after the switch.
[[noreturn]] void unexpectedOutputLocation(const eLocation* location) {
  messageMgr::internalErrorf(eTools::_getCursor_eLocation(location),
                             u"%s: Unexpected location '%' for output parameter",
                             u"csTools::code_Out_ParameterLocation", eTools::_location2Message(location));
}

// Builds the text for the error message in code_EllipsisLocation_IfAny. Only the values enter it,
// so a block that has types but no values prints as varyingparameters([]).
std::u16string varyingText(const genTools::varyingParametersDescr& varying) {
  std::u16string text = u"varyingparameters([";
  for (std::size_t i = 0; i < varying.values.size(); ++i) {
    if (i) text += u", ";
    text += eTools::_term2Message(varying.values[i]);
  }
  return text + u"])";
}

// Loads the structure's address, then the part at the offset in the basis type, and pushes it.
void pushPartAt(const eLocation* address, std::int32_t offset, const genTools::basisType* basis) {
  // The address is loaded again for each part, so no part depends on a value left over from the
  // push before it. The location must therefore stay valid until the last part is pushed.
  virType::code_Variable(genTools::_getBasisType_Address(), address);
  cgen::VI_Code_IndexContent(basis, offset);
  cgen::VI_Code_PusParm(basis);
}

} // namespace

// The by-value flag concerns the fixed parameters only; the varying part is measured by the stack
// sizes of its types.
std::uint32_t _getCallParametersSize(const genTools::call_Attributes& attributes, bool byValueCheck) {
  return checkedAdd(_getFixedParametersSize(attributes.fixedParameters, byValueCheck),
                    _getVaryingParametersSize(attributes.varyingParameters), "call parameters size");
}

// Pass the same byValueCheck here as to code_ParameterList: there it decides whether a structure
// is pushed whole or as a single value, and a different flag here could give a size that does not
// match what is pushed.
std::uint32_t _getFixedParametersSize(std::span<const genTools::parameterDescr> parameters,
                                      bool byValueCheck) {
  std::uint32_t size = 0;
  for (const genTools::parameterDescr& descriptor : parameters)
    size = checkedAdd(size,
                      eTypeTools::_getTypeSize_InParameters(descriptor.type, descriptor.flow, byValueCheck),
                      "fixed parameters size");
  return size;
}

// Measures the types and ignores the values. An absent block counts 0 even if its lists are
// filled, and so does a present one without types.
std::uint32_t _getVaryingParametersSize(const genTools::varyingParametersDescr& varying) {
  if (is_EmptyVaryingParameters(varying)) return 0;
  return _getInputParametersSize(varying.types);
}

// An empty list gives 0. The sum is checked at each step, so an overflow is caught at the type
// that causes it.
std::uint32_t _getInputParametersSize(std::span<const eTypeExpression* const> types) {
  std::uint32_t size = 0;
  for (const eTypeExpression* type : types)
    size = checkedAdd(size, eTypeTools::_getTypeSize_InStack(type), "input parameters size");
  return size;
}

// Looks through bound metavariables, named types and box types until another kind of type decides.
// A named type over a box over a type variable gives true after two recursive steps.
bool isUnknownType(const eTypeExpression* type) {
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::typevariable:
    return true;
  case eTypeExpression::Kind::typemetavariable: {
    const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
    // A metavariable that is not bound yet counts as known, so _getParameterType keeps it and does
    // not ask the argument for its context type.
    return bound && isUnknownType(bound);
  }
  case eTypeExpression::Kind::formallynamedtype:
    return isUnknownType(as<eTypeExpression::formallynamedtype>(type).type);
  case eTypeExpression::Kind::boxtype:
    return isUnknownType(as<eTypeExpression::boxtype>(type).type);
  default:
    return false;
  }
}

// The argument is consulted only when the declared type is unknown. If it has no term info, or the
// info has no context type, the declared type comes back after all, so the result is not null when
// the declared type is given.
const eTypeExpression* _getParameterType(const eTerm* argument, const eTypeExpression* declared) {
  if (!isUnknownType(declared)) return declared;
  const eFormulaInfo* info = eTools::_tryGetTermInfo(argument);
  const eTypeExpression* context = info ? info->_tryGetContextType() : nullptr;
  return context ? context : declared;
}

// For an output parameter the declared type does not matter: code_Out_ParameterLocation leaves the
// address of a place on the stack top, and the push has to use the basis type of that address.
const genTools::basisType* _getBasisType_Parameter(const eTerm* argument, const eTypeExpression* declared,
                                                   const eFlow* flow) {
  if (is<eFlow::output>(flow)) return genTools::_getBasisType_Address();
  return genTools::_getBasisType_eTypeExpression(_getParameterType(argument, declared));
}

void code_ParameterList(std::span<const genTools::parameterDescr> parameters, bool byValueCheck,
                        schemaParameter& parameter) {
  // The guard lives until the function ends, so its setting covers the coding of all the
  // arguments. Narrowing its scope would let source cursors back into the terms coded in the loop.
  schemaParameter::cursorGuard noCursors(parameter, false);
  for (const genTools::parameterDescr& descriptor : parameters)
    code_ParameterAndPush(descriptor, byValueCheck, parameter);
}

void code_ParameterAndPush(const genTools::parameterDescr& descriptor, bool byValueCheck,
                           schemaParameter& parameter) {
  // This test comes first because a structure may need several pushes, which
  // code_byValueParameterAndPush codes itself. The early return keeps the single push below from
  // adding one more value to the stack.
  if (byValueCheck && eTypeTools::isParameterForcedByValue(descriptor.type, descriptor.flow))
    return code_byValueParameterAndPush(descriptor.argument, descriptor.type, parameter);
  code_Parameter(descriptor.argument, descriptor.flow, parameter);
  cgen::VI_Code_PusParm(_getBasisType_Parameter(descriptor.argument, descriptor.type, descriptor.flow));
}

void code_Parameter(const eTerm* argument, const eFlow* flow, schemaParameter& parameter) {
  // Both conditions are needed: an output argument that is not a location is coded as an ordinary
  // term, and its value is then pushed with the address basis type.
  if (is<eFlow::output>(flow) && is<eTerm::location>(argument))
    return code_Out_ParameterLocation(as<eTerm::location>(argument).where, parameter);
  basicCodeSchemas::_code_Term(argument, parameter);
}

void code_Out_ParameterLocation(const eLocation* location, schemaParameter& parameter) {
  switch (static_cast<eLocation::Kind>(location->kind)) {
  case eLocation::Kind::variablename:
    // A variable that shares another location is replaced by that location, repeatedly if there is
    // a chain. The kind of the final location then decides: if it is an argument of the clause,
    // the caller's address is passed on and not the address of a separate variable.
    if (const variableInfo* variable = eTools::_getVariableInfo(location))
      if (const eLocation* sameAs = variable->_tryGetSameAsLocation())
        return code_Out_ParameterLocation(sameAs, parameter);
    // A variable without info, or without a shared location, is handled like an anonymous one: its
    // own storage receives the output.
    [[fallthrough]];
  case eLocation::Kind::anonymous:
    // The callee stores the value through the address, so no assignment is coded here that could
    // record the binding. It is registered at this point so that the current branch knows the
    // variable as bound.
    variables().registerVariableBindingInCurrentBranch(location);
    virType::code_VarAddr(location);
    return;
  case eLocation::Kind::argument:
    // An output argument of the clause holds the caller's address, which is passed on.
    virType::code_Variable(genTools::_getBasisType_Address(), location);
    return;
  // The callee writes straight into the component's place inside the parent's compound term, with
  // no copy afterwards.
  case eLocation::Kind::functorcomponent: {
    const auto& component = as<eLocation::functorcomponent>(location);
    return code_AddressOfFunctorComponent(component.parent, component.functor, component.index, parameter);
  }
  default:
    unexpectedOutputLocation(location);
  }
}

void code_AddressOfFunctorComponent(const eLocation* parent, const eFunctor* functor, std::uint32_t number,
                                    schemaParameter& parameter) {
  // The parent location's value is the address of the compound term, so loading it gives the base
  // to which the component's offset is added.
  basicCodeSchemas::code_Location(parent, parameter);
  // At offset 0 the component's address equals that of the term already on the stack top, and no
  // instruction is coded.
  if (std::int32_t offset = _getFunctorArgumentActualOffset(functor, number)) cgen::VI_Code_EffAddr(offset);
}

// Finds the address, splits the size into a tail and whole dwords, then pushes from the highest
// offset down. For 10 bytes the split is (8, 2): the tail at 8 is pushed first, the tail step
// returns 4, and the dwords at 4 and 0 follow.
void code_byValueParameterAndPush(const eTerm* argument, const eTypeExpression* type,
                                  schemaParameter& parameter) {
  auto [address, isTemporary] = code_byValueParameterAddress(argument, parameter);
  auto [lastOffset, tail] =
      getLastOffsetAndTaliSize_byValueParameter(eTypeTools::_getTypeSize_InMemory(type));
  std::int32_t next = tail ? _code_PushByValue_tail(address, lastOffset, tail) : lastOffset;
  code_PushByValueParameter(address, next);
  // The release must come after the last push, because each part reloads the address from this
  // temporary.
  if (isTemporary) variables().releaseTempVariable(address);
}

// A location holds the structure's address, except a by-value argument of the clause: the structure
// itself lies in the argument area, and its address is taken (varaddr) into a temporary.
std::pair<const eLocation*, bool> code_byValueParameterAddress(const eTerm* argument,
                                                               schemaParameter& parameter) {
  if (is<eTerm::location>(argument)) {
    const eLocation* where = as<eTerm::location>(argument).where;
    const variableInfo* variable = is<eLocation::argument>(where) ? eTools::_getVariableInfo(where) : nullptr;
    // A location that already holds the address is returned as it is, with no code produced. The
    // false tells the caller not to release it, since it is not a temporary made here.
    if (!variable || !variable->isByValueArgument) return {where, false};
  }
  // Reached by terms that are not locations and by by-value arguments. Coding the term leaves the
  // structure's address on the stack top, from where it is stored in the temporary. The caller
  // takes over the temporary and releases it, as the true in the result says.
  const eLocation* temporary = variables()._createAddressTempVariable();
  basicCodeSchemas::_code_Term(argument, parameter);
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_Address(), temporary);
  return {temporary, true};
}

// The offset is that of the part to be pushed first. Size 3 gives (0, 3), size 8 gives (4, 0) and
// size 10 gives (8, 2).
std::pair<std::int32_t, std::uint32_t> getLastOffsetAndTaliSize_byValueParameter(std::uint32_t size) {
  if (size < 4) return {0, size};
  std::uint32_t tail = size % 4;
  // Without a tail the first part is the top dword itself, which starts four bytes before the end.
  // With a tail the offset is the start of the tail, just above the last whole dword.
  if (tail == 0) return {static_cast<std::int32_t>(size - 4), 0};
  return {static_cast<std::int32_t>(size - tail), tail};
}

std::int32_t _code_PushByValue_tail(const eLocation* address, std::int32_t offset, std::uint32_t tail) {
  if (tail == 1) {
    pushPartAt(address, offset, genTools::_getBasisType_Byte());
  } else if (tail == 2) {
    pushPartAt(address, offset, genTools::_getBasisType_Word());
  } else {
    // Three bytes cannot be read as one operand: they are moved into a dword temporary whose
    // value is pushed (its fourth byte is not cleared).
    const eLocation* word = variables()._createDWordTempVariable();
    // The count, the source and the destination are pushed in this order, because
    // code_Call2MoveMemory pushes nothing itself and expects all three on the stack.
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(3));
    cgen::VI_Code_PusParm(genTools::_getBasisType_DWord());
    virType::code_Variable(genTools::_getBasisType_Address(), address);
    cgen::VI_Code_EffAddr(offset);
    cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
    virType::code_VarAddr(word);
    cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
    // The call also removes its three parameters, so the temporary's value pushed next takes the
    // place meant for the tail.
    code_Call2MoveMemory();
    virType::code_Variable(genTools::_getBasisType_DWord(), word);
    cgen::VI_Code_PusParm(genTools::_getBasisType_DWord());
    variables().releaseTempVariable(word);
  }
  // For a structure of 1 to 3 bytes the tail is at offset 0 and the result is -4, which ends the
  // loop in code_PushByValueParameter before its first turn.
  return offset - 4;
}

void code_PushByValueParameter(const eLocation* address, std::int32_t offset) {
  const genTools::basisType* dword = genTools::_createBasisType__Integral(32, false);
  // The offset has to be signed and a multiple of 4: from 8 the loop pushes 8, 4 and 0, then stops
  // at -4. An unsigned offset would wrap after 0 and the loop would not end.
  for (; offset >= 0; offset -= 4) pushPartAt(address, offset, dword);
}

// A block that is present but has no values, types or type libraries is treated the same as an
// absent one.
bool is_EmptyVaryingParameters(const genTools::varyingParametersDescr& varying) {
  return !varying.present ||
         (varying.values.empty() && varying.types.empty() && varying.typeLibraries.empty());
}

bool is_CallWithEllipsisBlock(eCallingConvention convention,
                              const genTools::varyingParametersDescr& varying) {
  // Only the presence is tested here, not is_EmptyVaryingParameters, so a present block with empty
  // lists is still judged by its convention and values.
  return varying.present && genTools::is_UsingOfEllipsisBlock(convention, varying.values);
}

void code_EllipsisLocation_IfAny(const genTools::varyingParametersDescr& varying) {
  if (is_EmptyVaryingParameters(varying)) return;
  // The count is tested first, so values[0] is not read from an empty list. A block with types but
  // no values therefore ends in the internal error.
  if (varying.values.size() != 1 || !genTools::is_EllipsisTerm(varying.values[0]) ||
      !is<eTerm::location>(varying.values[0]))
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Ellipsis location is expected '%'",
                               u"csTools::code_EllipsisLocation_IfAny", varyingText(varying));
  // The location holds the address of the clause's ellipsis block, so one address is pushed and
  // not the separate values.
  virType::code_Variable(genTools::_getBasisType_Address(), as<eTerm::location>(varying.values[0]).where);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
}

void code_Call(cgen::TReferedEntity* entity, const basicTypes::cursor& position) {
  cgen::VI_Code_Call(entity, virType::viCursorOf(position));
}

void code_VirtualCall(std::int32_t slotOffset, eCallingConvention convention,
                      const basicTypes::cursor& position) {
  // The back end numbers the conventions as the semantic tree does.
  cgen::VI_Code_VirtCall(slotOffset, static_cast<cgen::eTree::eCallingConvention>(convention),
                         virType::viCursorOf(position));
}

void code_VarCall(bool callNotJump, const basicTypes::cursor& position) {
  cgen::VI_Code_VarCall(callNotJump, virType::viCursorOf(position));
}

void code_CallRunTime_cursor(cgen::TReferedEntity* entity, const basicTypes::cursor& position) {
  cgen::VI_Code_CallRunTime_cursor(entity, virType::viCursorOf(position));
}

// Any mode not listed here counts as one that returns, including a mode added to the enumeration
// later.
bool isModeWithoutReturn(basicTypes::predicateMode mode) {
  return mode == basicTypes::predicateMode::pm_failure || mode == basicTypes::predicateMode::pm_erroneous;
}

} // namespace cvx::compiler::Generation::csTools
