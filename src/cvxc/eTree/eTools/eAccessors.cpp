// Accessors of terms, locations, member declarations, type names and resolutions, and the
// conversion of binding states into flows. None of them reports anything.
#include "cvxc/eTree/eTools/eAccessors.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {

// Finds the information object of a term, looking through references first. The result is null for
// a circular chain and for kinds not listed in the switch, so callers must test it.
eFormulaInfo* _tryGetTermInfo(const eTerm* term) {
  using K = eTerm::Kind;
  // Chains of references are followed in a loop; a chain that comes back to a reference already
  // passed (found by a second walker at half speed) stands for no term.
  const eTerm* behind = term;
  // The leading pointer moves every round and the trailing one every second round. For R1 -> R2 ->
  // R1 the pairs (leading, trailing) are (R2, R1), (R1, R2), (R2, R2), and the third round returns
  // null. In a chain that ends, the trailing pointer stays behind and they never meet.
  for (bool moveBehind = false; is<eTerm::termreference>(term); moveBehind = !moveBehind) {
    term = as<eTerm::termreference>(term).info->term();
    if (moveBehind) behind = as<eTerm::termreference>(behind).info->term();
    if (term == behind) return nullptr;
  }
  // Each listed info converts implicitly to eFormulaInfo*. A new term kind whose info derives from
  // it needs a case here, or it silently falls to the default.
  switch (static_cast<K>(term->kind)) {
  case K::cutscope:
    return as<eTerm::cutscope>(term).info;
  case K::andterm:
    return as<eTerm::andterm>(term).info;
  case K::orterm:
    return as<eTerm::orterm>(term).info;
  case K::notterm:
    return as<eTerm::notterm>(term).info;
  case K::ifthenelseterm:
    return as<eTerm::ifthenelseterm>(term).info;
  case K::foreachterm:
    return as<eTerm::foreachterm>(term).info;
  case K::hasdomainterm:
    return as<eTerm::hasdomainterm>(term).info;
  case K::trapterm:
    return as<eTerm::trapterm>(term).info;
  case K::finallyterm:
    return as<eTerm::finallyterm>(term).info;
  case K::location:
    return as<eTerm::location>(term).info;
  case K::namedterm:
    return as<eTerm::namedterm>(term).info;
  case K::objectselectorapplication:
    return as<eTerm::objectselectorapplication>(term).info;
  case K::box:
    return as<eTerm::box>(term).info;
  case K::unbox:
    return as<eTerm::unbox>(term).info;
  case K::typelib:
    return as<eTerm::typelib>(term).info;
  case K::factoperation:
    return as<eTerm::factoperation>(term).info;
  case K::childthis:
    return as<eTerm::childthis>(term).info;
  case K::findalloperation:
    return as<eTerm::findalloperation>(term).info;
  case K::tobooleanoperation:
    return as<eTerm::tobooleanoperation>(term).info;
  case K::constant:
    return as<eTerm::constant>(term).info;
  case K::termapplication:
    return as<eTerm::termapplication>(term).info;
  case K::conversionoperation:
    return as<eTerm::conversionoperation>(term).info;
  case K::anonymouspredicateterm:
    return as<eTerm::anonymouspredicateterm>(term).info;
  default:
    return nullptr;
  }
}

const eMemberDeclaration* _tryGetMemberDeclaration_eSelector(const eSelector* selector) {
  return selector->info->_tryGetMemberDeclaration();
}

// Peels boxes and unboxes in a loop until a selector is found: box(unbox(namedterm)) gives the
// member of the named term's selector. Term references are not followed here, unlike in
// _tryGetTermInfo, so a reference gives null.
const eMemberDeclaration* _tryGetMemberDeclaration_eTerm(const eTerm* term) {
  for (;;) {
    if (is<eTerm::box>(term)) {
      term = as<eTerm::box>(term).value;
    } else if (is<eTerm::unbox>(term)) {
      term = as<eTerm::unbox>(term).value;
    } else if (is<eTerm::namedterm>(term)) {
      return _tryGetMemberDeclaration_eSelector(as<eTerm::namedterm>(term).selector);
    } else if (is<eTerm::objectselectorapplication>(term)) {
      return _tryGetMemberDeclaration_eSelector(as<eTerm::objectselectorapplication>(term).selector);
    } else {
      return nullptr;
    }
  }
}

// A term without an information object is skipped silently. For a reference the type is set on the
// term it leads to, so every other reference to that term sees the change.
void resetContextType(const eTerm* term, const eTypeExpression* type) {
  if (eFormulaInfo* info = _tryGetTermInfo(term)) info->resetContextType(type);
}

const eBindingState* _getBindingStateBefore(const eLocation* location) {
  return _getEVariableInfo(location)->_getBindingStateBefore();
}

const eBindingState* _getBindingStateAfter(const eLocation* location) {
  return _getEVariableInfo(location)->_getBindingStateAfter();
}

// The kind test is what makes the static_cast valid, since the cast checks nothing at run time.
// Members of other kinds give null.
eFactInfo* _tryGetFactInfo(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::fact>(member) || is<eMemberDeclaration::factvariable>(member))
    return static_cast<eFactInfo*>(member->info);
  return nullptr;
}

// A functor is asked for its fact information through its own info; any other member is handled as
// in _tryGetFactInfo.
eFactInfo* _tryGetFactInfoFromFactOrFunctor(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::functor>(member))
    return static_cast<eFunctorInfo*>(member->info)->_tryGet_FactInfo();
  return _tryGetFactInfo(member);
}

// A property's info is itself a predicate info, so it is returned directly; other members are left
// to _tryGetPredicateInfo.
ePredicateInfo* _tryGetPredicateOrPropertyPredicateInfo(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::property>(member)) return static_cast<ePropertyInfo*>(member->info);
  return _tryGetPredicateInfo(member);
}

const eMemberName* _getMemberName(const eMemberDeclaration* member) {
  return member->name;
}

eText _getMemberNameName(const eMemberDeclaration* member) {
  return member->name->name.text;
}

eSymbol _getMemberNameSymbol(const eMemberDeclaration* member) {
  return member->name->name.symbol;
}

const eTypeExpression* _getMemberType(const eMemberDeclaration* member) {
  return member->info->_getType();
}

// For a property this gives the arrow type of its predicate, not the type _getMemberType returns;
// for other members both functions agree.
const eTypeExpression* _getActualMemberType(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::property>(member))
    return static_cast<const ePropertyInfo*>(member->info)->_getPredicateArrowType();
  return _getMemberType(member);
}

const eTypeExpression* _getMemberNormalizedType(const eMemberDeclaration* member) {
  return member->info->_getMayBeNormalizedType();
}

std::int32_t _getArity(const eMemberDeclaration* member) {
  return member->info->getArity();
}

// Decides by kind alone. A fact variable gives false although _tryGetFactInfo accepts it, and so
// does a functor.
bool memberCanBeCalled(const eMemberDeclaration* member) {
  using K = eMemberDeclaration::Kind;
  switch (static_cast<K>(member->kind)) {
  case K::predicate:
  case K::constructor:
  case K::fact:
  case K::property:
    return true;
  default:
    return false;
  }
}

// Procedure is the fallback both for types that are not arrows and for arrows with no mode
// recorded, so the result does not tell an absent mode from an explicit procedure.
basicTypes::predicateMode _getMode_eTypeExpression(const eTypeExpression* type) {
  if (is<eTypeExpression::arrowtype>(type))
    if (auto mode = as<eTypeExpression::arrowtype>(type).info->_tryGetMode()) return *mode;
  return basicTypes::predicateMode::pm_procedure;
}

eDomainInfo* _getDomainInfo_eTypeName(const eTypeName* name) {
  return name->info->domainInfo();
}

const eMemberDeclaration* _tryGetMemberDeclaration_eTypeName(const eTypeName* name) {
  return name->info->_tryGetDeclaration();
}

// Wrappers, boxes included, are removed first. A plain type name and a type application both lead
// to the declaration of their name, the application's parameters being ignored; other types give
// null.
const eMemberDeclaration* _tryGetMemberDeclaration_eTypeExpression(const eTypeExpression* type) {
  type = eTypeTools::_beneathWrappers(type, {.boxes = true});
  if (is<eTypeExpression::typename_>(type))
    return _tryGetMemberDeclaration_eTypeName(as<eTypeExpression::typename_>(type).name);
  if (is<eTypeExpression::typeapplication>(type))
    return _tryGetMemberDeclaration_eTypeName(as<eTypeExpression::typeapplication>(type).name);
  return nullptr;
}

// Tests the term as it stands: an ellipsis behind a reference or inside a box is not recognised.
bool isEllipsisTerm(const eTerm* term) {
  return is<eTerm::location>(term) && is<eLocation::ellipsis>(as<eTerm::location>(term).where);
}

bool isExternalPredicateResolution(const eResolution* resolution) {
  return is<eResolution::externalpredicateresolution>(resolution) ||
         is<eResolution::externalfrompredicateresolution>(resolution);
}

// Gives the predicate for the four predicate kinds, including both that
// isExternalPredicateResolution accepts. An interface resolution has no predicate and gives null.
const ePredicateResolution* _tryGetPredicateResolution(const eResolution* resolution) {
  using K = eResolution::Kind;
  switch (static_cast<K>(resolution->kind)) {
  case K::externalpredicateresolution:
    return as<eResolution::externalpredicateresolution>(resolution).predicate;
  case K::externalfrompredicateresolution:
    return as<eResolution::externalfrompredicateresolution>(resolution).predicate;
  case K::fromscopepredicateresolution:
    return as<eResolution::fromscopepredicateresolution>(resolution).predicate;
  case K::renamepredicateresolution:
    return as<eResolution::renamepredicateresolution>(resolution).predicate;
  case K::interfaceresolution:
    return nullptr;
  }
  return nullptr;
}

// Bound becomes input and free becomes output; a compound state keeps its functor and is converted
// component by component. For example, a compound with components bound and free becomes a
// compound flow with input and output. The flow carries the info of the state it came from.
const eFlow* _toFlow(const eBindingState* state) {
  using K = eBindingState::Kind;
  switch (static_cast<K>(state->kind)) {
  case K::boundbs:
    return mkFlow::input(state->info);
  case K::freebs:
    return mkFlow::output(state->info);
  case K::compoundbs: {
    const auto& c = as<eBindingState::compoundbs>(state);
    eList<eFlow> components;
    // Conversion recurses through _toFlow_list once per level of nesting, hence the deepStack
    // call. The result is assigned through the captured reference and used right after.
    deepStack::call([&] { components = _toFlow_list(c.components); });
    return mkFlow::compound(state->info, c.functor, components);
  }
  }
  // A kind outside the cases above counts as input.
  return mkFlow::input(state->info);
}

// Keeps order and length, so component i of a compound flow still belongs to argument i of the
// functor. An empty list gives an empty list.
eList<eFlow> _toFlow_list(eList<eBindingState> states) {
  std::vector<const eFlow*> flows;
  flows.reserve(states.size());
  for (const eBindingState* s : states) flows.push_back(_toFlow(s));
  return mkList<eFlow>(std::span<const eFlow* const>(flows));
}

} // namespace cvx::compiler::eTree::eTools
