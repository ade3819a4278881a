/*
 * Converts the types of clause variables and finds where the type library of a type variable lies
 * at run time. A type variable leads to a registered term, and the term to a location or to an
 * internal fact of the current object. A location can lead to another type variable, which
 * restarts the search, so the lookup functions call each other. They read the clause, the
 * implementation and the way to THIS from the walk state; THIS must therefore be resolved before a
 * library kept in an object fact can be found.
 */
#include "cvxc/browse/browseETreeVariableTypes.h"

#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/browse/browseETreeAccessWays.h"
#include "cvxc/browse/browseETreeState.h"
#include "cvxc/browse/browseETreeTypes.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::browse::browseETree {

namespace {

using namespace eTree;
using brw::typeExpression;
using brw::valueNestingLimit;
using brw::varAccessWay;

// Declared ahead because byTerm needs it, while byLocation gets back to byTerm through the lookup
// by type variable.
std::optional<varAccessWay> byLocation(const eLocation* location, variableInfo* variable);

// For a scope parameter the class implementation is asked first, and the clause is the fallback;
// other named type variables are looked up in the clause alone. Outside a clause there is no term,
// even when an implementation is set.
const eTerm* typeLibraryTerm_byTV(const eTypeVariable* tv) {
  walkState& walk = state();
  if (!is<eTypeVariable::name>(tv) || !walk.clause) return nullptr;
  if (as<eTypeVariable::name>(tv).isScopeParameter && walk.implementation)
    if (const eTerm* term = walk.implementation->_tryGetTypeLibraryTerm(tv)) return term;
  return walk.clause->_tryGetTermByTypeVar(tv);
}

// The variable info is read only after isVariableInfoSet has confirmed it; byLocation and
// bySameAsLocation keep the same order.
bool isArgumentOfInput(const eLocation* location) {
  return location && is<eLocation::argument>(location) && location->info &&
         location->info->isVariableInfoSet() && !location->info->_getVariableInfo()->isOutputArgument;
}

// An argument that is read from the stack pointer: the clause has no frame of its own.
bool isVariableAccessByESP(variableInfo* variable) {
  // A null variable gives false, so lookups made without a variable keep the argument's ordinary
  // place. A variable that has a value is excluded as well.
  return variable && variable->_needs2DebugInfo() && isArgumentOfInput(variable->_tryGetSameAsLocation()) &&
         !variable->valueOpt && state().clause && !state().clause->deb_StackFrameInfo().flag;
}

// The byte offset, in the current object, of the internal object fact the term names.
std::optional<std::int32_t> typeLibraryFactOffset(const eTerm* term) {
  // The checks narrow the term to an internal object member held as a fact; other terms have no
  // offset in the object.
  if (!is<eTerm::namedterm>(term)) return std::nullopt;
  const eSelector* selector = as<eTerm::namedterm>(term).selector;
  const eMemberDeclaration* member =
      selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  if (!member || !is<eMemberDeclaration::factvariable>(member) ||
      as<eMemberDeclaration::factvariable>(member).memberKind != eMemberKind::objectmember ||
      !member->info->isInternal())
    return std::nullopt;
  // The cast yields null both when no implementation is being written and when it is not a class
  // implementation scope, so one test covers the two cases.
  const auto* implementation = dynamic_cast<const eClassImplementationScope*>(state().implementation);
  const Generation::objectClassData* data = implementation ? implementation->objectClassDataOpt() : nullptr;
  if (!data) return std::nullopt;
  return data->_tryGetTypeLibraryFactOffset(member->name->name.symbol);
}

std::optional<varAccessWay> byTerm(const eTerm* term, variableInfo* variable) {
  // A location is followed directly. Other terms can only be facts of the current object, and
  // these need the way to THIS, so without it there is no result.
  if (is<eTerm::location>(term)) return byLocation(as<eTerm::location>(term).where, variable);
  const std::optional<varAccessWay>& self = state().thisAccessWay;
  std::optional<std::int32_t> offset = self ? typeLibraryFactOffset(term) : std::nullopt;
  if (!offset) return std::nullopt;
  // THIS is reached through a register, so the fact's offset is appended to the way as four bytes,
  // lowest first. An offset of 0x1234 adds 34 12 00 00, and -4 adds FC FF FF FF; the cast to
  // unsigned keeps the shifts well defined for negative values.
  if (self->how == varAccessWay::kind::registerBase) {
    varAccessWay way = *self;
    for (int b = 0; b < 4; ++b)
      way.offsets.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(*offset) >> (8 * b)));
    return way;
  }
  // THIS lies in a frame slot, so the way needs two offsets: the slot's from the frame base, then
  // the fact's within the object. With the slot at 8 and the fact at 12 the list is {8, 12}.
  if (self->how == varAccessWay::kind::ebpRegisterBase)
    return registerBaseWay(frameBaseRegisterID, {self->offset, *offset});
  // A way to THIS of another kind cannot be extended by an offset.
  return std::nullopt;
}

std::optional<varAccessWay> byLocation(const eLocation* location, variableInfo* variable) {
  if (!location || !location->info || !location->info->isVariableInfoSet()) return std::nullopt;
  if (is<eLocation::argument>(location)) {
    std::optional<placeKeeper::place> place = location->info->_gen_TryGetPlace();
    if (!place) return std::nullopt;
    // Only a stack place is rebased on the stack pointer; an argument kept elsewhere goes through
    // placeWay whatever the clause's frame is like.
    if (std::holds_alternative<cgen::placeKeeper::stack>(*place) && isVariableAccessByESP(variable))
      return registerBaseWay(stackPointerRegisterID, {std::get<cgen::placeKeeper::stack>(*place).offset});
    return placeWay(*place);
  }
  if (is<eLocation::variablename>(location)) {
    // A variable location counts only if the variable holds the type library of a scope parameter.
    // The search then starts again from that parameter, with the same variable deciding how an
    // argument is addressed.
    const eTypeExpression* type = location->info->_getVariableInfo()->_tryGetType();
    if (!type || !is<eTypeExpression::typelibtype>(type)) return std::nullopt;
    const eTypeExpression* inner = as<eTypeExpression::typelibtype>(type).type;
    if (!inner || !is<eTypeExpression::typevariable>(inner)) return std::nullopt;
    const eTypeVariable* tv = as<eTypeExpression::typevariable>(inner).variable;
    if (!is<eTypeVariable::name>(tv) || !as<eTypeVariable::name>(tv).isScopeParameter) return std::nullopt;
    return _tryGetTypeLibraryAccessWay_byTV(tv, variable);
  }
  return std::nullopt;
}

// Tries the type-library location of the shared variable info first and the term kept with this
// occurrence second. A location that leads nowhere does not stop the search.
std::optional<varAccessWay> bySameAsLocation(const eVariableInfo* occurrence) {
  if (!occurrence || !occurrence->isVariableInfoSet()) return std::nullopt;
  variableInfo* shared = occurrence->_getVariableInfo();
  if (const eLocation* location = shared->_tryGetTypeLibLocation())
    if (auto way = byLocation(location, shared)) return way;
  if (const eTerm* term = occurrence->typeLibTermOpt()) return byTerm(term, shared);
  return std::nullopt;
}

typeExpression libraryType(varAccessWay way) {
  typeExpression library;
  library.how = typeExpression::kind::typeLibrary;
  library.library = std::move(way);
  return library;
}

// The type variable a type leads to through boxes and bound meta-variables.
const eTypeVariable* typeLibraryAddressTV(const eTypeExpression* type, unsigned depth) {
  // Follows wrappers only: a box around a meta-variable bound to T gives T, while a box around a
  // named type gives null. The depth limit also ends a chain that is nested too deep.
  if (!type || depth >= valueNestingLimit) return nullptr;
  if (is<eTypeExpression::typevariable>(type)) return as<eTypeExpression::typevariable>(type).variable;
  if (is<eTypeExpression::boxtype>(type))
    return typeLibraryAddressTV(as<eTypeExpression::boxtype>(type).type, depth + 1);
  if (is<eTypeExpression::typemetavariable>(type)) {
    const auto& meta = as<eTypeExpression::typemetavariable>(type);
    return typeLibraryAddressTV(meta.info ? meta.info->_tryGetType() : nullptr, depth + 1);
  }
  return nullptr;
}

// Declared ahead because application converts its arguments through applyArgument, which calls
// application for nested ones.
std::optional<typeExpression> applyArgument(const eTypeExpression* type, unsigned depth);

std::optional<typeExpression> application(const eTypeName* name, eList<eTypeExpression> arguments,
                                          unsigned depth) {
  // Arguments go through applyArgument, so a type variable among them becomes the way to its
  // library and not its text. A single argument that cannot be converted empties the result.
  std::optional<typeExpression> applied = _eTypeExpression_2_brwTypeExpression_eTypeName(name);
  if (!applied) return std::nullopt;
  typeExpression result;
  result.how = typeExpression::kind::typeApplication;
  result.operands.push_back(std::move(*applied));
  for (const eTypeExpression* argument : arguments) {
    std::optional<typeExpression> converted = applyArgument(argument, depth + 1);
    if (!converted) return std::nullopt;
    result.operands.push_back(std::move(*converted));
  }
  return result;
}

std::optional<typeExpression> applyArgument(const eTypeExpression* type, unsigned depth) {
  if (!type || depth >= valueNestingLimit) return std::nullopt;
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::typevariable: {
    // Stricter than the top level of variableType: a library that cannot be found fails the
    // application here and is not recorded as inaccessible.
    auto way = _tryGetTypeLibraryAccessWay_byTV(as<eTypeExpression::typevariable>(type).variable, nullptr);
    if (!way) return std::nullopt;
    return libraryType(std::move(*way));
  }
  case eTypeExpression::Kind::typeapplication: {
    const auto& applied = as<eTypeExpression::typeapplication>(type);
    return application(applied.name, applied.parameters, depth);
  }
  case eTypeExpression::Kind::typemetavariable: {
    const auto& meta = as<eTypeExpression::typemetavariable>(type);
    // An unbound meta-variable passes null on, which ends as no result; it is not written by name
    // as in the conversion for member types.
    return applyArgument(meta.info ? meta.info->_tryGetType() : nullptr, depth + 1);
  }
  case eTypeExpression::Kind::boxtype:
    return applyArgument(as<eTypeExpression::boxtype>(type).type, depth + 1);
  case eTypeExpression::Kind::typename_:
  case eTypeExpression::Kind::objecttype:
    return _eTypeExpression_2_brwTypeExpression(type);
  default:
    return std::nullopt;
  }
}

// The variable is handed down unchanged through the wrappers because _getTypeLibAccess may fall
// back on the variable's own locations.
std::optional<typeExpression> variableType(const eTypeExpression* type, variableInfo* variable,
                                           unsigned depth) {
  if (!type || depth >= valueNestingLimit) return std::nullopt;
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::formallynamedtype:
    return variableType(as<eTypeExpression::formallynamedtype>(type).type, variable, depth + 1);
  case eTypeExpression::Kind::typename_:
  case eTypeExpression::Kind::objecttype:
    return _eTypeExpression_2_brwTypeExpression(type);
  case eTypeExpression::Kind::typemetavariable: {
    const auto& meta = as<eTypeExpression::typemetavariable>(type);
    return variableType(meta.info ? meta.info->_tryGetType() : nullptr, variable, depth + 1);
  }
  case eTypeExpression::Kind::typeapplication: {
    const auto& applied = as<eTypeExpression::typeapplication>(type);
    return application(applied.name, applied.parameters, depth);
  }
  // An arrow type can be named only through the predicate domain it came from; without one the
  // variable has no type to record.
  case eTypeExpression::Kind::arrowtype: {
    const eArrowTypeInfo* info = as<eTypeExpression::arrowtype>(type).info;
    const eMemberDeclaration* domain = info ? info->originalPredicateDomainOpt() : nullptr;
    if (!domain || !is<eMemberDeclaration::domain>(domain)) return std::nullopt;
    return _domainInfo2fisTypeName(*static_cast<const eDomainInfo*>(domain->info));
  }
  case eTypeExpression::Kind::boxtype:
    // A box that leads to a type variable is described by that variable's library; any other box
    // by its content. The depth is passed on unchanged because typeLibraryAddressTV starts at the
    // box itself.
    if (const eTypeVariable* tv = typeLibraryAddressTV(type, depth))
      return libraryType(_getTypeLibAccess(variable, tv));
    return variableType(as<eTypeExpression::boxtype>(type).type, variable, depth + 1);
  // This case gives a type even when no library is found: the way is then inaccessible, so the
  // variable can still be recorded.
  case eTypeExpression::Kind::typevariable:
    return libraryType(_getTypeLibAccess(variable, as<eTypeExpression::typevariable>(type).variable));
  default:
    return std::nullopt;
  }
}

} // namespace

std::optional<varAccessWay> _tryGetTypeLibraryAccessWay_byTV(const eTypeVariable* tv,
                                                             variableInfo* variable) {
  const eTerm* term = typeLibraryTerm_byTV(tv);
  if (!term) return std::nullopt;
  return byTerm(term, variable);
}

// Goes from the most direct source to the weakest: the term registered for the type variable, then
// the variable's own type-library location, then the variable it shares a location with. The first
// way found wins.
varAccessWay _getTypeLibAccess(variableInfo* variable, const eTypeVariable* tv) {
  if (auto way = _tryGetTypeLibraryAccessWay_byTV(tv, variable)) return *way;
  if (variable) {
    // With null in place of the variable, byLocation uses the argument's ordinary place and does
    // not switch to the stack pointer.
    if (const eLocation* location = variable->_tryGetTypeLibLocation())
      if (auto way = byLocation(location, nullptr)) return *way;
    if (const eLocation* same = variable->_tryGetSameAsLocation())
      if (auto way = bySameAsLocation(eTools::_getEVariableInfo(same))) return *way;
  }
  return {};
}

std::optional<typeExpression> _tryGetVariable_brwTE(const eTypeExpression* type, variableInfo* variable) {
  return variableType(type, variable, 0);
}

} // namespace cvx::compiler::browse::browseETree
