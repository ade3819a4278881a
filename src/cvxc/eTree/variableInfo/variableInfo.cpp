// Shared variable information.
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler {

using namespace eTree;

// The keeper and the information base (12 words), the flags (2), the pointers and the branch marks
// (11), the kind and a flag (1).
static_assert(sizeof(void*) != 8 || sizeof(variableInfo) == 208);

// A new variable has no place yet, so the keeper starts with an empty one. The name goes to the
// keeper as text and is also kept as a symbol, which _getType needs to name a meta-variable.
variableInfo::variableInfo(eSymbol name, variableKind kind)
    : placeKeeper(std::nullopt, std::u16string_view(name)), name_(name), kind_(kind) {}

variableInfo* variableInfo::_new(eSymbol name) {
  return currentRegion().make<variableInfo>(name, variableKind::vk_internal);
}

variableInfo* variableInfo::_new(eSymbol name, eClauseInfo& clause) {
  variableInfo* v = _new(name);
  // The variable becomes visible to walks over the clause's variables here, still with the kind
  // vk_internal.
  clause.addVariableInfo(v);
  return v;
}

variableInfo* variableInfo::_newUserVariable(eSymbol name, eClauseInfo& clause) {
  variableInfo* v = _new(name, clause);
  // _new gives vk_internal, so the kind is corrected after the variable has joined the clause.
  v->kind_ = variableKind::vk_userdefined;
  // The flag and the record are set together because _needs2DebugInfo answers the record only when
  // both are there. A record that _getDebugInfo makes later leaves the flag off, so the deb_
  // methods still treat such a variable as one without debug information.
  if (std::u16string_view(name) != u"_" && compilerState::isDebugFull()) {
    v->needs2DebugInfo_ = true;
    v->debugInfo_ = v->holderRegion().make<variableInfo_deb>();
  }
  return v;
}

variableInfo* variableInfo::_newTemporaryLocalVariable(eSymbol name) {
  return currentRegion().make<variableInfo>(name, variableKind::vk_tempforgeneration);
}

void variableInfo::setType(const eTypeExpression* type) {
  // A stored type is never silently replaced here, even by an equal one; resetType is the way to
  // change it.
  if (const auto* stored = type_.tryGet()) {
    messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(type), u"%s: Type already set: %s (new: %)",
                               u"variableInfo::setType", eTools::_typeExpression2Message(*stored),
                               eTools::_typeExpression2Message(type));
  }
  type_.set(*this, type, "type_db");
}

void variableInfo::resetType(const eTypeExpression* type) {
  // The field takes one value at most, so the old type must go before the new one is set. After
  // notypeexpression the field stays empty and the next _getType makes a fresh meta-variable.
  type_.clear();
  if (!is<eTypeExpression::notypeexpression>(type)) type_.set(*this, type, "type_db");
}

// A read can change the variable: when no type is stored, a meta-variable is made and kept, so
// later reads get the same one. Code that must not alter the tree uses _tryGetType.
const eTypeExpression* variableInfo::_getType() {
  if (const auto* type = type_.tryGet()) return *type;
  // The meta-variable is stored in this variable, so it is made in the variable's own region and
  // not in whichever region the caller has current.
  regionGuard guard(holderRegion());
  const eTypeExpression* made = eTools::_mk_eTypeMetaVariable(name_);
  type_.set(*this, made, "type_db");
  return made;
}

void variableInfo::setSameAsLocation(const eLocation* location) {
  // A second location is ignored without an error, unlike a second type. To change the link,
  // breakSameAsLocationLink_IfAny has to come first.
  if (sameAsLocation_) return;
  checkFieldStore(*this, location, "sameaslocation_db");
  sameAsLocation_ = location;
}

void variableInfo::breakSameAsLocationLink_IfAny() {
  sameAsLocation_ = nullptr;
  // The flag is dropped along with the link, so that it does not outlive the location it went
  // with.
  isLocationBoundToArgument = false;
}

void variableInfo::setTypeLibLocation(const eLocation* location) {
  typeLibLocation_.set(*this, location, "typeliblocation");
}

const eLocation* variableInfo::_tryGetTypeLibLocation() const {
  // The same-as chain is followed in a loop; a cycle (which no pass makes) ends the walk.
  const variableInfo* at = this;
  // The nearest variable with a location of its own wins. The test against the start ends a cycle
  // that returns to it; the step limit ends one that does not, such as A to B to C and back to B.
  for (std::uint32_t steps = 0; steps < 1000000; ++steps) {
    if (const auto* own = at->typeLibLocation_.tryGet()) return *own;
    if (!at->sameAsLocation_) return nullptr;
    at = eTools::_getVariableInfo(at->sameAsLocation_);
    if (at == this) return nullptr;
  }
  return nullptr;
}

// Makes the record on first demand. A place set earlier could not be recorded by setPlace, since
// there was no record then, so its stack offset is copied now; later places arrive through
// setPlace.
variableInfo_deb* variableInfo::_getDebugInfo() {
  if (!debugInfo_) {
    debugInfo_ = holderRegion().make<variableInfo_deb>();
    std::optional<place> where = _tryGetPlace();
    // A variable without a place, or with a place other than a stack one, leaves the offset empty.
    if (const auto* stack = where ? std::get_if<cgen::placeKeeper::stack>(&*where) : nullptr)
      debugInfo_->stackOffset(stack->offset);
  }
  return debugInfo_;
}

void variableInfo::addUsage(eVariableInfo* occurrence) {
  checkFieldStore(*this, occurrence, "usagelist");
  // The cell goes in front, which costs the same however many occurrences there are and makes
  // _getUsageList yield the latest first.
  usages_ = holderRegion().make<usageCell>(usageCell{occurrence, usages_});
}

void variableInfo::addUsage_withPossibleCursorUpdate(eVariableInfo* occurrence) {
  addUsage(occurrence);
  // Occurrences need not be registered in source order, so one added later may move the start of
  // the shown range back. Nothing moves before the record has a cursor.
  if (variableInfo_deb* debug = _needs2DebugInfo()) debug->maybeUpdateStartCursor(occurrence->_getCursor());
}

void variableInfo::_getUsageList(eYield<eVariableInfo*> yield) const {
  // The walk ends when the receiver answers false. Usages added during the walk go in front of the
  // cells already reached and are not yielded.
  for (const usageCell* c = usages_; c; c = c->next)
    if (!yield(c->occurrence)) return;
}

void variableInfo::setOriginalNameAndCursor_IfNeed(eText name, const cursor& position) {
  // On repeated calls the last name wins, but the first cursor stays, because the record keeps the
  // first one it is given.
  if (name == u"_" || !needs2DebugInfo_ || !debugInfo_) return;
  debugInfo_->originalName(name);
  debugInfo_->sourceCursor(position);
}

void variableInfo::deb_updateDeletedVariable(const eTerm* term) {
  // The first term stays. deb_canBeShownInClauseHead2 and deb_isCompoundSubtermMatch read it later
  // to tell which component the variable stood for.
  if (_needs2DebugInfo() && !valueOpt) valueOpt = term;
}

namespace {
// The information of the member the functor names, or nullptr.
eMemberInfo* functorMember(const eFunctor* functor) {
  if (!functor || !functor->info) return nullptr;
  const eMemberDeclaration* declaration = functor->info->_tryGetMemberDeclaration();
  return declaration ? eTools::_getMemberInfo(declaration) : nullptr;
}
} // namespace

// For a component of g inside a component of f inside an argument, the loop tests g, then f, and
// answers the argument's occurrence. A location that is an argument itself is answered at once,
// whatever the kind.
eVariableInfo* variableInfo::_tryGetBaseArgumentInfoForCompoundSubterm(const eLocation* location,
                                                                       subTermKind kind) {
  // A chain of components outwards; a loop, no recursion, however deep the nesting.
  while (location) {
    if (is<eLocation::argument>(location)) return location->info;
    if (!is<eLocation::functorcomponent>(location)) return nullptr;
    const auto& component = as<eLocation::functorcomponent>(location);
    const eMemberDeclaration* declaration = component.functor && component.functor->info
                                                ? component.functor->info->_tryGetMemberDeclaration()
                                                : nullptr;
    // Only a functor declaration may pass, since the cast below takes its information as
    // eFunctorInfo without a check.
    if (!declaration || !is<eMemberDeclaration::functor>(declaration)) return nullptr;
    // Every functor on the path must be of the kind; one that is not ends the search, even if an
    // argument lies further out.
    if (!isSubtermKindForFunctor(kind, *static_cast<const eFunctorInfo*>(declaration->info))) return nullptr;
    location = component.parent;
  }
  return nullptr;
}

bool variableInfo::isSubtermKindForFunctor(subTermKind kind, const eFunctorInfo& functor) {
  switch (kind) {
  case subTermKind::sbt_any:
    return true;
  case subTermKind::sbt_withfunctor:
    return functor.hasFunctorValue();
  case subTermKind::sbt_withoutfunctor:
    // A union component without a functor value fits neither of the narrower kinds, only sbt_any.
    return !functor.hasFunctorValue() && !functor.isUnionComponent();
  }
  return false;
}

bool variableInfo::sameFunctors_byInfo(const eFunctor* a, const eFunctor* b) {
  const eMemberInfo* first = functorMember(a);
  // Two functors whose members are both unresolved give nullptr twice; the test of the first keeps
  // them from counting as the same.
  return first && first == functorMember(b);
}

void variableInfo::registerFunctorComponentField(variableInfo* field, variableInfo* compound,
                                                 const eFunctor* functor) {
  // The functor must be resolved and name a functor member, because the cast below is unchecked.
  // The compound gets a debug record here if it has none.
  const eMemberDeclaration* declaration = functor->info->_getMemberDeclaration();
  auto* functorInfo = static_cast<eFunctorInfo*>(eTools::_getMemberInfo(declaration));
  compound->_getDebugInfo()->addFunctorComponentField(variableInfo_deb::componentField{field, functorInfo});
}

void variableInfo::deb_maybeSetFunctorComponentInfo_onBinding(const eLocation* location) {
  if (!compilerState::isDebugFull()) return;
  variableInfo_deb* debug = _needs2DebugInfo();
  if (!debug) return;
  const bool isComponent = is<eLocation::functorcomponent>(location);
  // With sbt_any the functors on the path may be of any kind; deb_canBeShownInClauseHead2 applies
  // the stricter test when it reads the record.
  if (eVariableInfo* argument = _tryGetBaseArgumentInfoForCompoundSubterm(location, subTermKind::sbt_any)) {
    debug->functorComponentInfoOpt(
        variableInfo_deb::functorComponentInfo{location, argument->_getVariableInfo()});
    if (isComponent) {
      const auto& component = as<eLocation::functorcomponent>(location);
      registerFunctorComponentField(this, eTools::_getVariableInfo(component.parent), component.functor);
    }
    return;
  }
  if (!isComponent) return;
  const auto& component = as<eLocation::functorcomponent>(location);
  variableInfo* compound = eTools::_getVariableInfo(component.parent);
  // Without an enclosing argument the component can only be reached through the compound's
  // variable, so that variable must have debug information and still exist.
  if (!compound->_needs2DebugInfo() || compound->isRemovedByOptimization) return;
  debug->functorComponentInfoOpt(variableInfo_deb::functorComponentInfo{location, nullptr});
  registerFunctorComponentField(this, compound, component.functor);
}

bool variableInfo::deb_canBeShownInClauseHead() const {
  return !deb_isDisabledInHead && _needs2DebugInfo() && deb_canBeShownInClauseHead2();
}

bool variableInfo::deb_canBeShownInClauseHead2() const {
  // The three sources are tried in order, and the first that leads to an argument decides: the
  // same-as link, the value of a deleted variable, then the component recorded at its binding.
  if (sameAsLocation_ && is<eLocation::argument>(sameAsLocation_))
    return !sameAsLocation_->info->_getVariableInfo()->isOutputArgument;
  if (valueOpt && is<eTerm::location>(valueOpt))
    if (eVariableInfo* argument = _tryGetBaseArgumentInfoForCompoundSubterm(
            as<eTerm::location>(valueOpt).where, subTermKind::sbt_withoutfunctor))
      return !argument->_getVariableInfo()->isOutputArgument;
  const variableInfo_deb* debug = _needs2DebugInfo();
  const auto component = debug ? debug->functorComponentInfoOpt() : std::nullopt;
  if (!component || !component->argument || component->argument->isOutputArgument) return false;
  // The recorded argument was found with sbt_any. The walk is repeated with sbt_withoutfunctor, so
  // a path through a functor that has a value is refused here.
  const eVariableInfo* argument =
      _tryGetBaseArgumentInfoForCompoundSubterm(component->location, subTermKind::sbt_withoutfunctor);
  return argument && argument->_getVariableInfo() == component->argument;
}

bool variableInfo::deb_isCompoundSubtermMatch(const eLocation* location, const eFunctor* functor) const {
  if (!valueOpt || !is<eTerm::location>(valueOpt)) return false;
  const eLocation* where = as<eTerm::location>(valueOpt).where;
  if (!is<eLocation::functorcomponent>(where)) return false;
  const auto& component = as<eLocation::functorcomponent>(where);
  // Functors are compared by the member they name and parents by isEqual_eLocation, so separately
  // built trees can match.
  return sameFunctors_byInfo(functor, component.functor) &&
         eTools::isEqual_eLocation(component.parent, location);
}

} // namespace cvx::compiler
