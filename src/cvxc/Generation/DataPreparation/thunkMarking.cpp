// Finding the direct calls of inherited predicates and constructors.
#include "cvxc/Generation/DataPreparation/thunkMarking.h"

#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

#include <vector>

namespace cvx::compiler::Generation::dataPreparation {

namespace {

using eTree::eMemberDeclaration;
using eTree::eTerm;
using eTree::eTypeExpression;
using K = eTerm::Kind;

// A member counts as the class's own when it is declared in the implementation or in the class
// declaration, so both scopes must be compared. Such members are called on the class's own object
// reference and need no thunk.
bool is_NativeMemberOfClass(const eMemberDeclaration* member,
                            eTree::eClassImplementationScope& implementation) {
  const eTree::eScope* owner = member->info->getOwnScope();
  return owner == &implementation || owner == implementation._tryGetClassDeclaration();
}

bool memberCanRequireThunk(const eMemberDeclaration* member,
                           eTree::eClassImplementationScope& implementation) {
  if (is_NativeMemberOfClass(member, implementation)) return false;
  // Predicates qualify only as object members, because a thunk exists to adjust an object
  // reference and class members receive none. Constructors qualify whatever their member kind.
  if (eTree::is<eMemberDeclaration::predicate>(member))
    return eTree::as<eMemberDeclaration::predicate>(member).memberKind == eTree::eMemberKind::objectmember;
  return eTree::is<eMemberDeclaration::constructor>(member);
}

eTree::ePredicateInfo* notNativePredicate(const eTree::eSelector* selector,
                                          eTree::eClassImplementationScope& implementation) {
  // A selector may have no member declaration; null then means the same as for a member that needs
  // no thunk, and callers drop the call.
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  if (!member || !memberCanRequireThunk(member, implementation)) return nullptr;
  return eTree::eTools::_getPredicateInfo(member);
}

bool is_PrivatelySupportedObjectPredicate(eTree::ePredicateInfo* predicate,
                                          eTree::eClassImplementationScope& implementation) {
  // Constructors are excluded first, since they are not reached through a supported interface;
  // tryGetThunkAttributesForMember handles them on a path of its own.
  if (predicate->isConstructor()) return false;
  eTree::eInterfaceDefinition* interface = predicate->_tryGetPredicateOwnerInterface();
  return interface && implementation.support().isSupportedInterface(interface);
}

// The variable that holds the object of the class itself inside its inherited classes' code.
bool isChildThisTerm(const eTerm* term) {
  // One conversion around the variable is looked through, so a converted child$this is still
  // recognised.
  if (eTree::is<eTerm::conversionoperation>(term)) term = eTree::as<eTerm::conversionoperation>(term).term;
  if (!eTree::is<eTerm::location>(term)) return false;
  const eTree::eLocation* where = eTree::as<eTerm::location>(term).where;
  return eTree::is<eTree::eLocation::variablename>(where) &&
         eTree::as<eTree::eLocation::variablename>(where).name.text == u"child$this";
}

const eTree::eScope* objectScopeOf(const eTypeExpression* type) {
  // Named types and boxes can be nested in any order, so the loop peels one layer per round until
  // it reaches something else. A box around a named type around an object type takes two rounds
  // and yields the object type's scope.
  while (eTree::is<eTypeExpression::formallynamedtype>(type) || eTree::is<eTypeExpression::boxtype>(type))
    type = eTree::is<eTypeExpression::boxtype>(type)
               ? eTree::as<eTypeExpression::boxtype>(type).type
               : eTree::as<eTypeExpression::formallynamedtype>(type).type;
  return eTree::is<eTypeExpression::objecttype>(type) ? eTree::as<eTypeExpression::objecttype>(type).scope
                                                      : nullptr;
}

bool objectQualifiedCallCanRequireThunk(const eTree::eTermInfo* info, const eTerm* object) {
  // An implicit This means that the source wrote a plain member name, so the call may reach an
  // inherited member. If the object is child$this, the decision falls to the type test below.
  if (info->isImplicitQualificationWithTHIS() && !isChildThisTerm(object)) return true;
  if (!eTree::is<eTerm::location>(object)) return false;
  eTree::eScope* scope = const_cast<eTree::eScope*>(
      objectScopeOf(eTree::eTools::_getType_eLocation(eTree::as<eTerm::location>(object).where)));
  // What counts is the static type of the location: a class type can require a thunk, while an
  // interface type, or a type that is no object type at all, cannot.
  return scope && !scope->_isInterfaceDefinition();
}

void addThunkForCallIfNeeded(const eTerm* term, objectClassData& data) {
  const std::optional<thunkAttributes> attributes =
      tryGetThunkAttributesForCall(term, data.ownClassImplementation());
  if (!attributes) return;
  const eTree::eSelector* selector = eTree::eTools::_tryGetSelector_eTerm(term);
  if (!selector) return;
  // The pair holds the predicate first and the class second, while addFreeThunk takes the class
  // first. Adding the thunk and marking the selector belong together: a marked selector without a
  // thunk would leave code generation with nothing to call.
  data.addFreeThunk(attributes->second, attributes->first);
  selector->info->isCalledViaThunk(true);
}

// The sub-terms the walk enters, in order.
void pushParts(const eTerm* term, std::vector<const eTerm*>& parts) {
  switch (static_cast<K>(term->kind)) {
  case K::commoncase:
    for (const eTree::eCaseMatch* match : eTree::as<eTerm::commoncase>(term).cases)
      parts.push_back(match->branch);
    // This and other optional parts may be null; they are pushed as they are, and the walk drops
    // them when it pops them.
    parts.push_back(eTree::as<eTerm::commoncase>(term).otherwise);
    break;
  case K::bind:
    parts.push_back(eTree::as<eTerm::bind>(term).value);
    break;
  case K::unify:
    parts.insert(parts.end(), {eTree::as<eTerm::unify>(term).left, eTree::as<eTerm::unify>(term).right});
    break;
  case K::andterm:
    parts.insert(parts.end(), {eTree::as<eTerm::andterm>(term).left, eTree::as<eTerm::andterm>(term).right});
    break;
  case K::orterm:
    parts.insert(parts.end(), {eTree::as<eTerm::orterm>(term).left, eTree::as<eTerm::orterm>(term).right});
    break;
  case K::foreachterm:
    parts.insert(parts.end(),
                 {eTree::as<eTerm::foreachterm>(term).generator, eTree::as<eTerm::foreachterm>(term).body});
    break;
  case K::finallyterm:
    parts.insert(parts.end(),
                 {eTree::as<eTerm::finallyterm>(term).goal, eTree::as<eTerm::finallyterm>(term).always});
    break;
  case K::cutscope:
    parts.push_back(eTree::as<eTerm::cutscope>(term).goal);
    break;
  case K::notterm:
    parts.push_back(eTree::as<eTerm::notterm>(term).goal);
    break;
  case K::box:
    parts.push_back(eTree::as<eTerm::box>(term).value);
    break;
  case K::unbox:
    parts.push_back(eTree::as<eTerm::unbox>(term).value);
    break;
  case K::tobooleanoperation:
    parts.push_back(eTree::as<eTerm::tobooleanoperation>(term).goal);
    break;
  case K::ifthenelseterm: {
    const auto& t = eTree::as<eTerm::ifthenelseterm>(term);
    parts.insert(parts.end(), {t.condition, t.thenPart, t.elsePart});
    break;
  }
  // This kind of term is not expected to reach code generation, so meeting one is an internal
  // error and not a leaf to be skipped.
  case K::hasdomainterm:
    messageMgr::internalError(eTree::eTools::_getCursor_eTerm(term), u"addPossibleThunks_eTerm ",
                              eTree::eTools::_term2Message(term));
  case K::trapterm:
    parts.insert(parts.end(),
                 {eTree::as<eTerm::trapterm>(term).goal, eTree::as<eTerm::trapterm>(term).handler});
    break;
  case K::termapplication: {
    const auto& t = eTree::as<eTerm::termapplication>(term);
    // The applied term comes before the arguments. In a call it is typically the named term or
    // object selector that the walk tests for a thunk.
    parts.push_back(t.applied);
    for (const eTerm* argument : t.arguments) parts.push_back(argument);
    break;
  }
  case K::factoperation:
    parts.insert(parts.end(),
                 {eTree::as<eTerm::factoperation>(term).fact, eTree::as<eTerm::factoperation>(term).second});
    break;
  case K::findalloperation:
    // Only the goal is entered; calls elsewhere in the findall get no thunk from this walk.
    parts.push_back(eTree::as<eTerm::findalloperation>(term).goal);
    break;
  case K::conversionoperation:
    parts.push_back(eTree::as<eTerm::conversionoperation>(term).term);
    break;
  case K::termreference:
    // The reference is followed to the term it stands for, so calls inside that term are found
    // through it.
    parts.push_back(eTree::as<eTerm::termreference>(term).info->term());
    break;
  case K::anonymouspredicateterm: {
    const auto& t = eTree::as<eTerm::anonymouspredicateterm>(term);
    // The argument list itself is optional and must be tested before it is iterated.
    if (t.arguments)
      for (const eTerm* argument : *t.arguments) parts.push_back(argument);
    parts.insert(parts.end(), {t.result, t.body});
    break;
  }
  // Kinds not listed are treated as leaves. A new kind of term with sub-terms needs a case above,
  // or the calls within it would silently go without thunks.
  default:
    break;
  }
}

} // namespace

void addPossibleThunks_eClassImplementation(eTree::eClassImplementationScope& implementation,
                                            objectClassData& data) {
  implementation._getClauseFamily_nd([&](eTree::eClauseFamily family) {
    for (const eTree::eClause* clause : family) addPossibleThunks_eTerm(clause->body, data);
    return true;
  });
}

void addPossibleThunks_eTerm(const eTerm* term, objectClassData& data) {
  std::vector<const eTerm*> stack{term};
  // A scratch list, cleared for each term, that holds the parts in source order so that they can
  // be pushed in reverse.
  std::vector<const eTerm*> parts;
  while (!stack.empty()) {
    const eTerm* next = stack.back();
    stack.pop_back();
    if (!next) continue;
    // These two kinds are the ends of the walk: they are tested as calls and their own parts are
    // not entered.
    if (eTree::is<eTerm::namedterm>(next) || eTree::is<eTerm::objectselectorapplication>(next)) {
      addThunkForCallIfNeeded(next, data);
      continue;
    }
    parts.clear();
    pushParts(next, parts);
    // The stack gives back the last entry first, so the parts are pushed in reverse. For an
    // andterm the right side is pushed first and the left side is popped first, which keeps the
    // thunks in the order of the calls.
    stack.insert(stack.end(), parts.rbegin(), parts.rend());
  }
}

std::optional<thunkAttributes>
tryGetThunkAttributesForCall(const eTerm* term, eTree::eClassImplementationScope& implementation) {
  if (eTree::is<eTerm::namedterm>(term)) {
    const auto& named = eTree::as<eTerm::namedterm>(term);
    // Without a qualifier the class has to be worked out from the member itself, so the question
    // passes to tryGetThunkAttributesForMember.
    if (!eTree::is<eTree::eScopeExprOpt::scope>(named.scope)) {
      eTree::ePredicateInfo* predicate = notNativePredicate(named.selector, implementation);
      return predicate ? tryGetThunkAttributesForMember(predicate, implementation) : std::nullopt;
    }
    const eTree::eScopeExpr* qualifier = eTree::as<eTree::eScopeExprOpt::scope>(named.scope).expr;
    // An explicit qualifier needs a thunk only if it names an inherited class; the same syntax
    // also serves to name members of unrelated scopes.
    if (!implementation.is_InheritedClass(qualifier)) return std::nullopt;
    eTree::ePredicateInfo* predicate = notNativePredicate(named.selector, implementation);
    eTree::eClassDeclaration* inherited = eTree::eTools::_scopeExpr2Class(qualifier);
    if (!predicate || !inherited) return std::nullopt;
    // The class comes from the qualifier as written, so no search through the inherited classes
    // takes place, unlike in the unqualified case.
    return thunkAttributes{predicate, inherited};
  }
  if (eTree::is<eTerm::objectselectorapplication>(term)) {
    const auto& application = eTree::as<eTerm::objectselectorapplication>(term);
    // The object is judged before the selector, so a call on some interface object is dismissed
    // even if its member would qualify.
    if (!objectQualifiedCallCanRequireThunk(application.info, application.object)) return std::nullopt;
    eTree::ePredicateInfo* predicate = notNativePredicate(application.selector, implementation);
    return predicate ? tryGetThunkAttributesForMember(predicate, implementation) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<thunkAttributes>
tryGetThunkAttributesForMember(eTree::ePredicateInfo* predicate,
                               eTree::eClassImplementationScope& implementation) {
  if (predicate->isConstructor()) {
    // A constructor belongs to the class that declares it, so that class is the target of the
    // thunk and no inheritance look-up is needed. An owner that is not a class declaration is an
    // internal error.
    eTree::eScope* owner = predicate->getOwnScope();
    eTree::eClassDeclaration* declaration = owner ? owner->_isClassDeclaration() : nullptr;
    if (!declaration)
      messageMgr::internalError(predicate->_getCursor(), u"Is not a class: ",
                                eTree::eTools::_predicate2Message(predicate));
    return thunkAttributes{predicate, declaration};
  }
  // Two conditions keep the call direct: the predicate's interface is not among those the class
  // supports, or the class implements the predicate itself, in which case the call reaches its own
  // code.
  if (!is_PrivatelySupportedObjectPredicate(predicate, implementation) ||
      implementation.isSupportedPredicateImplemented(predicate))
    return std::nullopt;
  // The look-up returns the inherited class first and the predicate second, the reverse of
  // thunkAttributes, hence the swap below. The predicate passed on is the one found there, which
  // replaces the interface's predicate given by the caller.
  const auto inherited = implementation.tryGetInheritedPredicateProperties(predicate);
  if (!inherited) return std::nullopt;
  return thunkAttributes{inherited->second, inherited->first};
}

} // namespace cvx::compiler::Generation::dataPreparation
