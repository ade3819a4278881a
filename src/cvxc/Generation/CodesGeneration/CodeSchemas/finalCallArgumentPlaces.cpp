// The argument places of a final call. Slots lie below the frame pointer, the first argument
// highest; each argument's slot is the running offset minus its real size (an 8-byte value takes 8).
//
// Leading arguments that are the clause's own parameters at their own positions stay in place.
// With the allocation mode on (a final call whose parameters fit in the clause's area) the rest are
// read straight from their variables while the slots are written, as long as no store can overwrite
// a parameter still to be read: a clause parameter is read only into a slot at or above its own,
// and the slots are written from the highest down; a term fit for read-only data reads nothing and
// is evaluated into its slot. When some argument cannot be placed that way, the general list
// evaluates it into a temporary before the first store; constants (literals up to 32 bits, strings,
// enumeration functors, class predicate values) are stored last.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallArguments.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/matchCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/generationError.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <limits>

namespace cvx::compiler::Generation::finalCallCodeSchemas {

namespace {

using namespace eTree;
using lastCall = eApplicationInfo::lastCallOptimizationMode;
using ar = argumentRepresentation;

variableInfo* variableOf(const eLocation* location) {
  return location->info ? location->info->_getVariableInfo() : nullptr;
}

const eLocation* sameAsOf(const eLocation* location) {
  const variableInfo* variable = variableOf(location);
  return variable ? variable->_tryGetSameAsLocation() : nullptr;
}

std::optional<std::int32_t> argumentIndex(const eLocation* location) {
  if (!is<eLocation::argument>(location)) return std::nullopt;
  return as<eLocation::argument>(location).index;
}

// The call passes the clause's parameter `head` here: the parameter itself or a variable that is
// the same as it.
bool isClauseParameter(const eTerm* head, const eTerm* passed) {
  if (!is<eTerm::location>(head) || !is<eTerm::location>(passed)) return false;
  std::optional<std::int32_t> index = argumentIndex(as<eTerm::location>(head).where);
  if (!index) return false;
  const eLocation* where = as<eTerm::location>(passed).where;
  if (argumentIndex(where) == index) return true;
  const eLocation* sameAs = is<eLocation::variablename>(where) ? sameAsOf(where) : nullptr;
  return sameAs && argumentIndex(sameAs) == index;
}

bool isClauseFlow(const eFlow* clause, const eFlow* call) {
  return (is<eFlow::input>(clause) && is<eFlow::input>(call)) ||
         (is<eFlow::output>(clause) && is<eFlow::output>(call));
}

std::int32_t sizeOf(const genTools::parameterDescr& descriptor) {
  std::uint32_t size = eTypeTools::_getTypeSize_InParameters(descriptor.type, descriptor.flow, false);
  if (size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    throw generationOverflow("final-call argument size");
  return static_cast<std::int32_t>(size);
}

const genTools::basisType* basisOf(const genTools::parameterDescr& descriptor) {
  return csTools::_getBasisType_Parameter(descriptor.argument, descriptor.type, descriptor.flow);
}

bool isOutputClauseArgumentOrSameAsIt(const eLocation* location, const schemaParameter& parameter) {
  return csTools::isOutputArgumentLocation(location, parameter) ||
         csTools::isVariableSameAsOutputArgument(location, parameter);
}

// A clause parameter read into the slot at `destination`: only when its own place is at or below
// the slot, so that the stores above it, made first, leave it intact. The variables that are the
// same as an output parameter do not stand for its value, the address.
std::optional<argumentPlace> headArgumentPlace(const eLocation* location, const eFlow* flow,
                                               const genTools::basisType* basis, std::int32_t destination,
                                               std::vector<const eLocation*> sameAs,
                                               const schemaParameter& parameter) {
  const variableInfo* variable = variableOf(location);
  auto where = variable ? variable->_tryGetPlace() : std::nullopt;
  if (!where || !std::holds_alternative<cgen::placeKeeper::stack>(*where)) return std::nullopt;
  std::int32_t own = std::get<cgen::placeKeeper::stack>(*where).offset;
  if (destination < own) return std::nullopt;
  if (is<eFlow::input>(flow) && isOutputClauseArgumentOrSameAsIt(location, parameter))
    return argumentPlace{ar::ar_address, location, nullptr, nullptr, basis, destination, {}};
  if (variable->isOutputArgument) sameAs.clear();
  return argumentPlace{own == destination ? ar::ar_ready : ar::ar_variable,
                       location,
                       nullptr,
                       nullptr,
                       basis,
                       destination,
                       std::move(sameAs)};
}

// The place of a location read directly, following same-as links to the clause parameter; the
// variables passed on the way are the same-as locations of the place.
std::optional<argumentPlace> locatedPlace(const eLocation* location, const eFlow* flow,
                                          const genTools::basisType* basis, std::int32_t destination,
                                          std::vector<const eLocation*> sameAs,
                                          const schemaParameter& parameter) {
  if (is<eLocation::argument>(location))
    return headArgumentPlace(location, flow, basis, destination, std::move(sameAs), parameter);
  if (!is<eLocation::variablename>(location)) return std::nullopt;
  if (const eLocation* same = sameAsOf(location)) {
    sameAs.insert(sameAs.begin(), location);
    return locatedPlace(same, flow, basis, destination, std::move(sameAs), parameter);
  }
  // A local variable lies below the parameter area, which the slots of such a call never leave.
  if (!is<eFlow::input>(flow)) return std::nullopt;
  return argumentPlace{ar::ar_variable, location, nullptr, nullptr, basis, destination, std::move(sameAs)};
}

// A term fit for read-only data is evaluated straight into its slot (it reads no variable); a
// location is read from its place.
std::optional<argumentPlace> optimizedPlace(const genTools::parameterDescr& descriptor,
                                            std::int32_t destination, const schemaParameter& parameter) {
  if (csTools::is_OkForReadOnlyData_eTerm(descriptor.argument))
    return argumentPlace{ar::ar_self, nullptr, descriptor.argument, nullptr, basisOf(descriptor),
                         destination, {}};
  if (!is<eTerm::location>(descriptor.argument)) return std::nullopt;
  return locatedPlace(as<eTerm::location>(descriptor.argument).where, descriptor.flow, basisOf(descriptor),
                      destination, {}, parameter);
}

bool isReallyCompoundType(const eTypeExpression* type) {
  return eTypeTools::is_CompoundType(type) && !eTypeTools::is_EnumericType(type);
}

// An input argument that may be read from its own place: a variable or clause parameter, where a
// parameter reached through same-as links is not of a compound domain.
bool finalCallLocationPlaceCanBeOptimized(const eLocation* location,
                                          const genTools::parameterDescr& descriptor) {
  if (!is<eFlow::input>(descriptor.flow)) return false;
  if (!is<eLocation::anonymous>(location) && !is<eLocation::variablename>(location) &&
      !is<eLocation::argument>(location))
    return false;
  for (const eLocation* at = location; at; at = is<eLocation::argument>(at) ? nullptr : sameAsOf(at))
    if (is<eLocation::argument>(at)) return !isReallyCompoundType(descriptor.type);
  return true;
}

// A named member as a constant: a class predicate's value (in the compiled convention the address
// of a read-only {entry, 0}, in a foreign one the entry itself) and an enumeration functor's number.
const cgen::virType::virCVal* memberConstant(const eMemberDeclaration* member,
                                             const schemaParameter& parameter) {
  if (!member) return nullptr;
  if (is<eMemberDeclaration::predicate>(member) &&
      as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::classmember) {
    cgen::TReferedEntity* entry =
        genTools::_getCalledEntityActualRE(member, nullptr, parameter.implementation());
    // The predicate's own convention, as the term's code has it (the type may be a domain's name).
    genTools::calledTypeProperties properties =
        genTools::_getCalledTypeProperties(eTools::_getPredicateInfo(member)->_getMayBeNormalizedType());
    if (properties.callingConvention() == eCallingConvention::cc_ravave)
      return cgen::VI_MkCVal_ReferedEntity(namedTermCodeSchemas::_createRavaveClassPredicateValue(entry));
    return cgen::VI_MkCVal_ReferedEntity(entry);
  }
  if (is<eMemberDeclaration::functor>(member)) {
    const eFunctorInfo* functor = eTools::_getFunctorInfo(member);
    if (eTools::_getDomainInfo(functor->_getDomain())->isEnumeric())
      return cgen::VI_MkCVal_DWord(functor->functorValue());
  }
  return nullptr;
}

// A literal as a constant: a string is the address of its read-only copy (its pooled symbol for
// a symbol), unless read-only terms are refused and strings are copied at run time; a predicate
// literal without object is its member's constant; a binary is built by its term.
const cgen::virType::virCVal* literalConstant(const eTerm* term, const eTypeExpression* type,
                                              const schemaParameter& parameter) {
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  if (is<eLiteral::predicate>(literal)) {
    const auto& predicate = as<eLiteral::predicate>(literal);
    if (!is<eTerm::noterm>(predicate.object)) return nullptr;
    return memberConstant(predicate.selector->info->_tryGetMemberDeclaration(), parameter);
  }
  if (is<eLiteral::string>(literal)) {
    if (compilerState::isReadOnlyTerm()) return nullptr;
    std::u16string_view text = as<eLiteral::string>(literal).value;
    if (csTools::is_SymbolLiteral(as<eTerm::constant>(term).info))
      return cgen::VI_MkCVal_ReferedEntityWithBasisType(runTimeData()._createSymbol(text),
                                                        genTools::_getBasisType_Address());
    return cgen::VI_MkCVal_ReferedEntityWithBasisType(runTimeData()._createString(text),
                                                      genTools::_createBasisType__String());
  }
  if (is<eLiteral::binary>(literal) || is<eLiteral::nativebinary>(literal)) return nullptr;
  return matchCodeSchemas::_mk_CVal_eLiteral(literal, genTools::_getBasisType_eTypeExpression(type));
}

// An argument as a constant stored straight into its slot; none for a value wider than 32 bits.
const cgen::virType::virCVal* _tryGetConstantValue_finalCallArgument(const eTerm* term,
                                                                     const eTypeExpression* type,
                                                                     const schemaParameter& parameter) {
  if (is<eTerm::constant>(term))
    return isSpecialLargeType(type) ? nullptr : literalConstant(term, type, parameter);
  if (is<eTerm::namedterm>(term))
    return memberConstant(as<eTerm::namedterm>(term).selector->info->_tryGetMemberDeclaration(), parameter);
  if (is<eTerm::termapplication>(term) && as<eTerm::termapplication>(term).arguments.size() == 0)
    return _tryGetConstantValue_finalCallArgument(as<eTerm::termapplication>(term).applied, type, parameter);
  return nullptr;
}

argumentPlace generalPlace(bool allocationMode, const genTools::parameterDescr& descriptor,
                           std::int32_t destination, schemaParameter& parameter) {
  const genTools::basisType* basis = basisOf(descriptor);
  const eTerm* argument = descriptor.argument;
  if (is<eFlow::output>(descriptor.flow)) {
    // An output parameter of the clause passed on in its own slot stays there: no other store
    // writes that slot.
    if (allocationMode)
      if (auto place = locatedPlace(as<eTerm::location>(argument).where, descriptor.flow, basis, destination,
                                    {}, parameter);
          place && place->representation == ar::ar_ready)
        return *place;
    // The address the callee writes to: the one the clause's caller supplied, or a component's.
    const eLocation* temporary = variables()._createAddressTempVariable();
    csTools::code_Out_ParameterLocation(as<eTerm::location>(argument).where, parameter);
    virType::code_AssignVar_withoutCursor(genTools::_getBasisType_Address(), temporary);
    return {ar::ar_tempvariable, temporary, nullptr, nullptr, genTools::_getBasisType_Address(),
            destination,         {}};
  }
  if (allocationMode && is<eTerm::location>(argument)) {
    const eLocation* location = as<eTerm::location>(argument).where;
    if (finalCallLocationPlaceCanBeOptimized(location, descriptor))
      if (auto place = locatedPlace(location, descriptor.flow, basis, destination, {}, parameter))
        return *place;
  }
  if (const cgen::virType::virCVal* constant =
          _tryGetConstantValue_finalCallArgument(argument, descriptor.type, parameter))
    return {ar::ar_constant, nullptr, nullptr, constant, basis, destination, {}};
  const eLocation* temporary = variables()._createTypedTempVariable(
      static_cast<std::uint32_t>(sizeOf(descriptor)), csTools::_getParameterType(argument, descriptor.type));
  basicCodeSchemas::_code_Expression(temporary, argument, parameter);
  std::vector<const eLocation*> sameAs;
  if (is<eTerm::location>(argument)) sameAs.push_back(as<eTerm::location>(argument).where);
  return {ar::ar_tempvariable, temporary, nullptr, nullptr, basis, destination, std::move(sameAs)};
}

} // namespace

std::size_t _getInPlaceFixedArguments(const genTools::call_Attributes& attributes,
                                      const schemaParameter& parameter) {
  eList<eTerm> heads = parameter.clause()->arguments;
  eList<eFlow> flows = parameter.properties().flows;
  std::size_t count = 0;
  while (count < attributes.fixedParameters.size() && count < heads.size() && count < flows.size() &&
         isClauseParameter(heads[count], attributes.fixedParameters[count].argument) &&
         isClauseFlow(flows[count], attributes.fixedParameters[count].flow))
    ++count;
  return count;
}

bool _getFinalCallArgumentPlaceAllocationMode(lastCall mode, std::uint32_t size,
                                              const genTools::call_Attributes& attributes,
                                              const schemaParameter& parameter) {
  return mode == lastCall::finalcall && parameter.argumentsSize() >= size &&
         csTools::is_EmptyVaryingParameters(attributes.varyingParameters);
}

std::vector<argumentPlace> _mk_FinalCallArgumentPlaceList(bool allocationMode,
                                                          const genTools::call_Attributes& attributes,
                                                          std::size_t inPlace, schemaParameter& parameter) {
  const std::vector<genTools::parameterDescr>& arguments = attributes.fixedParameters;
  std::int32_t start = 0;
  for (std::size_t i = 0; i < inPlace; ++i) start -= sizeOf(arguments[i]);
  std::vector<argumentPlace> places;
  places.reserve(arguments.size() - inPlace);
  if (allocationMode) {
    std::int32_t offset = start;
    for (std::size_t i = inPlace; i < arguments.size(); ++i) {
      offset -= sizeOf(arguments[i]);
      std::optional<argumentPlace> place = optimizedPlace(arguments[i], offset, parameter);
      if (!place) break;
      places.push_back(*place);
    }
    if (places.size() == arguments.size() - inPlace) return places;
    places.clear();
  }
  schemaParameter::cursorGuard cursors(parameter, false);
  std::int32_t offset = start;
  for (std::size_t i = inPlace; i < arguments.size(); ++i) {
    offset -= sizeOf(arguments[i]);
    places.push_back(generalPlace(allocationMode, arguments[i], offset, parameter));
  }
  return places;
}

void releaseTempVariable_ifNeed(const argumentPlace& place) {
  if (place.representation == ar::ar_tempvariable) variables().releaseTempVariable(place.location);
}

bool isSpecialLargeType(const eTypeExpression* type) {
  for (; type; type = eTypeTools::_tryGetOriginalBoxedType(type))
    if (eTypeTools::isNumericType_withSizeGreaterThanDWORD(type)) return true;
  return false;
}

} // namespace cvx::compiler::Generation::finalCallCodeSchemas
