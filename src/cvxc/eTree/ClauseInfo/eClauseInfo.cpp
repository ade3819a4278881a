// Clause information: locations with their shared variables, the member declaration with the
// retired check, type-variable terms, local subroutines, This, line numbers and the code range.
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/hashedSymbolText.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "runtimeCore/coreError.h"

#include <array>
#include <atomic>
#include <string>

namespace cvx::compiler::eTree {

// A clause makes the empty substitution if none exists yet, as it always did (its creation number
// is in the dumps).
// One per clause: the small fields in two words, then ten pointers.
static_assert(sizeof(void*) != 8 || sizeof(eClauseInfo) == 120);

eClauseInfo::eClauseInfo(const cursor& position) : eValidityInfo(position) {
  emptySubstitution();
}

eClauseInfo::eClauseInfo(eClauseInfo& other)
    : eValidityInfo(other, copiedCursor{}),
      isPropertyImplementationAsFact_(other.isPropertyImplementationAsFact_), isDelegate_(other.isDelegate_),
      isCloned_(true), stackFrameFlag_(other.stackFrameFlag_), stackFrameSize_(other.stackFrameSize_),
      firstGeneratedUserClauseIndex_(other.firstGeneratedUserClauseIndex_),
      totalUserClauses_(other.totalUserClauses_) {
  entryGuardInfoOpt(other.entryGuardInfoOpt());
  emptySubstitution(); // a copy starts with the empty substitution
  other.isCloned_ = true;
  for (std::uint32_t line : other.headLines_) headLines_.add(*this, line, "deb_headlineno_list");
  for (std::uint32_t line : other.lastLines_) lastLines_.add(*this, line, "deb_lastclauselineno_list");
}

eClauseInfo* eClauseInfo::_new(const cursor& position) {
  return currentRegion().make<eClauseInfo>(position);
}

eClauseInfo* eClauseInfo::_new_info(eClauseInfo& other) {
  return currentRegion().make<eClauseInfo>(other);
}

namespace {
// Nesting depth of a location: one per functor component it lies in.
std::uint32_t locationDepth(const eLocation* location) {
  std::uint32_t depth = 0;
  while (is<eLocation::functorcomponent>(location)) {
    if (depth == 0xFFFFFFFFu) runtime::raiseCoreError(runtime::ErrorCode::integerOverflow);
    ++depth;
    location = as<eLocation::functorcomponent>(location).parent;
  }
  return depth;
}
} // namespace

namespace {
// Whether a known location of the same depth is equal to the location. A family's list holds its
// arguments, its result and its components together, and every head argument of every clause is
// looked up in it: the kinds and indices are compared here, and only components whose index
// matches go on to the comparison along their parents.
bool isKnownLocation(const eLocation* known, const eLocation* location) {
  if (known->kind != location->kind) return false;
  switch (static_cast<eLocation::Kind>(location->kind)) {
  case eLocation::Kind::argument:
    return as<eLocation::argument>(known).index == as<eLocation::argument>(location).index;
  case eLocation::Kind::resultlocation:
    return true;
  case eLocation::Kind::functorcomponent:
    return as<eLocation::functorcomponent>(known).index == as<eLocation::functorcomponent>(location).index &&
           eTools::isEqual_eLocation(known, location);
  default:
    return eTools::isEqual_eLocation(known, location);
  }
}
} // namespace

bool eClauseInfo::shareKnownLocation(const eLocation* location, eVariableInfo* occurrence) const {
  const std::uint32_t depth = locationDepth(location);
  for (const locationEntry& e : locations_) {
    if (e.depth == depth && isKnownLocation(e.location, location)) {
      occurrence->setVariableInfo(e.variable);
      return true;
    }
  }
  return false;
}

void eClauseInfo::addLocation(std::u16string_view name, const eLocation* location, eVariableInfo* occurrence,
                              const eTypeExpression* type) {
  addLocation(runtime::InsertSymbol(name), location, occurrence, type);
}

void eClauseInfo::addLocation(eSymbol name, const eLocation* location, eVariableInfo* occurrence,
                              const eTypeExpression* type) {
  regionGuard guard(holderRegion());
  variableInfo* shared = variableInfo::_new(name, *this);
  shared->setType(type);
  occurrence->setVariableInfo(shared);
  locations_.add(*this, locationEntry{location, locationDepth(location), shared},
                 "location2variableinfo_fact");
}

void eClauseInfo::setVariableSharedInfo(eSymbol name, const eLocation* location, eVariableInfo* occurrence,
                                        const eTypeExpression* type) {
  if (!shareKnownLocation(location, occurrence)) addLocation(name, location, occurrence, type);
}

namespace {

// The name of a new component's variable: the text of its location. Accelerate the common
// component of an argument or the result ("@2.point#1", "@@.point#1"): it is composed with its
// symbol hash on the way, without a text of its own.
eSymbol componentName(const eLocation* location, const eLocation* parent, const eFunctor* functor,
                      std::uint32_t index) {
  const bool ofArgument = is<eLocation::argument>(parent) && as<eLocation::argument>(parent).index >= 0;
  if (!ofArgument && !is<eLocation::resultlocation>(parent))
    return runtime::InsertSymbol(eTools::_location2Message(location));
  const std::u16string_view functorName = functor->name.text;
  hashedSymbolText name(2 + 10 + 1 + functorName.size() + 1 + 10);
  name.put(u'@');
  if (ofArgument)
    name.putDecimal(static_cast<std::uint32_t>(as<eLocation::argument>(parent).index));
  else
    name.put(u'@');
  name.put(u'.');
  name.put(functorName);
  name.put(u'#');
  name.putDecimal(index);
  return name.insert();
}

} // namespace

const eLocation* eClauseInfo::_mk_functorComponent(const eTypeExpression* type, eVariableInfo* occurrence,
                                                   const eLocation* parent, const eFunctor* functor,
                                                   std::uint32_t index) {
  eTools::_getVariableInfo(parent)->isConverted2FunctorComponent = true;
  const eLocation* location = mkLocation::functorcomponent(occurrence, parent, functor, index);
  // The name is written only for a new location.
  if (!shareKnownLocation(location, occurrence))
    addLocation(componentName(location, parent, functor, index), location, occurrence, type);
  return location;
}

namespace {

// "@<index>": the name of an argument location's variable.
eSymbol argumentName(std::int32_t index) {
  auto spelled = [](std::int32_t number) {
    std::u16string name = u"@";
    appendDecimal(name, number);
    return runtime::InsertSymbol(name);
  };
  // The names of the first arguments are looked up once: every clause of every predicate asks for
  // them. Threads that race for one store the same symbol.
  constexpr std::int32_t known = 32;
  static std::array<std::atomic<eSymbol>, known> first{};
  if (index < 0 || index >= known) return spelled(index);
  eSymbol name = first[index].load(std::memory_order_relaxed);
  if (!name) {
    name = spelled(index);
    first[index].store(name, std::memory_order_relaxed);
  }
  return name;
}

} // namespace

const eLocation* eClauseInfo::_mk_argument(const eTypeExpression* type, eVariableInfo* occurrence,
                                           std::int32_t index) {
  const eLocation* location = mkLocation::argument(occurrence, index);
  if (shareKnownLocation(location, occurrence)) return location;
  addLocation(argumentName(index), location, occurrence, type);
  return location;
}

const eLocation* eClauseInfo::_mk_resultLocation(const eTypeExpression* type, eVariableInfo* occurrence) {
  static const eSymbol result = runtime::InsertSymbol(u"@@");
  const eLocation* location = mkLocation::resultlocation(occurrence);
  setVariableSharedInfo(result, location, occurrence, type);
  return location;
}

const eMemberDeclaration* eClauseInfo::_getMemberDeclaration() const {
  const auto* declaration = memberDeclaration_.tryGet();
  if (!declaration) raiseEntityException(classNameText, u"getMemberDeclaration", u"Declaration not set");
  return *declaration;
}

void eClauseInfo::checkMemberCanHaveClause(const eMemberDeclaration* declaration) {
  eMemberInfo* member = eTools::_getMemberInfo(declaration);
  if (!member->isRetired()) return;
  messageMgr::errorAndContinue(member->_getCursor(),
                               message::implementationforretiredentity(eTools::_member2Message(declaration)));
  messageMgr::seeAlso(_getCursor());
}

void eClauseInfo::setMemberDeclaration(const eMemberDeclaration* declaration) {
  memberDeclaration_.set(*this, declaration, "memberdeclaration_fact");
  checkMemberCanHaveClause(declaration);
}

void eClauseInfo::resetMemberDeclaration(const eMemberDeclaration* declaration) {
  memberDeclaration_.reset(*this, declaration, "memberdeclaration_fact");
  checkMemberCanHaveClause(declaration);
}

const eMemberDeclaration* eClauseInfo::_tryGetMemberDeclaration() const {
  const auto* declaration = memberDeclaration_.tryGet();
  return declaration ? *declaration : nullptr;
}

typeSubstitution* eClauseInfo::emptySubstitution() {
  return typeSubstitution::null();
}

void eClauseInfo::setTypeSubstitution(typeSubstitution* substitution) {
  checkFieldStore(*this, substitution, "typesubstitution");
  const bool other = substitution != runContext().nullSubstitution;
  if (!other && !hasTypeSubstitution_) return;
  setSideFieldValue(*this, sideField::clauseSubstitution, other ? substitution : nullptr);
  hasTypeSubstitution_ = other;
}

void eClauseInfo::entryGuardInfoOpt(std::optional<entryGuardInfo> guard) {
  if (!guard && !hasEntryGuard_) return;
  setSideFieldValue(*this, sideField::clauseEntryGuard,
                    guard ? holderRegion().make<entryGuardInfo>(*guard) : nullptr);
  hasEntryGuard_ = guard.has_value();
}

void eClauseInfo::addVariableInfo(variableInfo* variable) {
  variables_.add(*this, variable, "variableinfo_fact");
}

void eClauseInfo::_getVariableInfo_nd(eYield<variableInfo*> yield) const {
  for (variableInfo* v : variables_)
    if (!yield(v)) return;
}

void eClauseInfo::addDeletedVariableInfo(variableInfo* variable) {
  deletedVariables_.add(*this, variable, "deletedvariableinfo_fact");
}

void eClauseInfo::_getDeletedVariableInfo_nd(eYield<variableInfo*> yield) const {
  for (variableInfo* v : deletedVariables_)
    if (!yield(v)) return;
}

// A constructor's clause runs on an object, like an object member's: it gets THIS although a
// constructor declaration carries no member kind of its own.
bool eClauseInfo::isObjectMember() const {
  const eMemberDeclaration* declaration = _tryGetMemberDeclaration();
  return declaration && !eTools::is_ClassMember(declaration);
}

bool eClauseInfo::isFact() const {
  const eMemberDeclaration* declaration = _tryGetMemberDeclaration();
  return declaration && eTools::is_Fact(declaration);
}

void eClauseInfo::addTypeVar2term(const eTypeVariable* variable, const eTerm* term) {
  typeVariables_.add(*this, typeVarEntry{variable, term}, "typevar2term_fact");
}

const eTerm* eClauseInfo::_tryGetTermByTypeVar(const eTypeVariable* variable) const {
  for (const typeVarEntry& e : typeVariables_) {
    if (is<eTypeVariable::anonymous>(variable)) {
      if (is<eTypeVariable::anonymous>(e.variable) &&
          as<eTypeVariable::anonymous>(e.variable).info == as<eTypeVariable::anonymous>(variable).info)
        return e.term;
    } else if (is<eTypeVariable::name>(e.variable)) {
      const auto& wanted = as<eTypeVariable::name>(variable);
      const auto& entry = as<eTypeVariable::name>(e.variable);
      if (entry.variable.symbol == wanted.variable.symbol &&
          entry.isScopeParameter == wanted.isScopeParameter)
        return e.term;
    }
  }
  return nullptr;
}

void eClauseInfo::getTypeVar2term_nd(eYield<const eTypeVariable*, const eTerm*> yield) const {
  for (const typeVarEntry& e : typeVariables_)
    if (!yield(e.variable, e.term)) return;
}

void eClauseInfo::registerLocalSubroutine(eTermReferenceInfo* reference) {
  for (eTermReferenceInfo* r : localSubroutines_)
    if (r == reference) return;
  localSubroutines_.add(*this, reference, "localsubroutine_fact");
}

void eClauseInfo::_getLocalSubroutine_nd(eYield<eTermReferenceInfo*> yield) const {
  for (eTermReferenceInfo* r : localSubroutines_)
    if (!yield(r)) return;
}

bool eClauseInfo::isThisVariable_eLocation(const eLocation* location) const {
  return thisVariable_ && eTools::_getEVariableInfo(location)->_getVariableInfo() == thisVariable_;
}

bool eClauseInfo::isThisVariable_eTerm(const eTerm* term) const {
  return is<eTerm::location>(term) && isThisVariable_eLocation(as<eTerm::location>(term).where);
}

void eClauseInfo::thisVariableInfoOpt(variableInfo* variable) {
  checkFieldStore(*this, variable, "thisvariableinfoopt");
  thisVariable_ = variable;
}

void eClauseInfo::deb_SaveClauseLineNumbers(const eCursorInfo& other) {
  if (!compilerState::isAnyDebugOn()) return;
  const cursor position = other._getCursor();
  if (basicTypes::isPredefinedCursor(position)) return;
  headLines_.add(*this, position.start >> 12, "deb_headlineno_list");
  lastLines_.add(*this, position.end >> 12, "deb_lastclauselineno_list");
}

eAddressRange* eClauseInfo::deb_AddressRange() {
  if (const auto* range = addressRange_.peekValue()) return *range;
  regionGuard guard(holderRegion());
  eAddressRange* range = eAddressRange::_new();
  addressRange_.set(*this, range, "addressrange_fact");
  return range;
}

bool eClauseInfo::isAnonymous() const {
  const eMemberDeclaration* declaration = _tryGetMemberDeclaration();
  if (!declaration || !is<eMemberDeclaration::predicate>(declaration)) return false;
  return static_cast<ePredicateInfo*>(declaration->info)->isAnonymous();
}

} // namespace cvx::compiler::eTree
