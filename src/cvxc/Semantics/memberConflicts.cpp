// The member conflicts between scopes. The supported scopes come from the member semantics;
// homonymous members are paired by the sorted merge, so that a scope with many members of one
// name is checked in time proportional to its members, not to their square.
#include "cvxc/Semantics/memberConflicts.h"

#include "cvxc/Semantics/conflictRules.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/predicateConflicts.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace cvx::compiler::conflictChecker {

using namespace eTree;
using builtIn::embeddedScopesBuilder;

namespace {

// The callback always answers true, so the enumeration runs to its end and the list is complete
// before a caller starts comparing and reporting.
std::vector<eScope*> supportedScopes(auto enumerate) {
  std::vector<eScope*> scopes;
  enumerate([&](eScope* scope) {
    scopes.push_back(scope);
    return true;
  });
  return scopes;
}

bool isEmbedded(eScope* scope) {
  return embeddedScopesBuilder::isEmbeddedScope(scope);
}

// c251 when a local predicate redeclares a supported one, c278 otherwise; at the local member.
void reportHomonymousSameAritySupportedPredicateConflict(const eMemberDeclaration* supported, eScope* scope,
                                                         const eMemberDeclaration* local) {
  eMemberInfo* info = eTools::_getMemberInfo(local);
  // A constructor counts as a predicate here, so a local constructor that meets a supported
  // predicate also gets c251.
  const bool localIsPredicate =
      is<eMemberDeclaration::predicate>(local) || is<eMemberDeclaration::constructor>(local);
  // The supported side decides too: a local predicate that meets a supported property takes the
  // other branch and gets c278, which names both members instead of the supported scope.
  if (localIsPredicate && !is<eMemberDeclaration::property>(supported)) {
    info->errorAndContinue(info->_getCursor(), message::predicateredeclaration(eTools::_member2Message(local),
                                                                               scope->_message()));
  } else {
    info->errorAndContinue(info->_getCursor(), message::duplicateddecl(eTools::_member2Message(supported),
                                                                       eTools::_member2Message(local)));
  }
}

// Visits the local non-domain members of one name and arity. The matches are collected first and
// visited afterwards, so a visit that reports an error does not run inside the scope's own
// enumeration. A scope without a support object has nothing to visit.
template <class Visit> void localNonDomains(eScope* local, eSymbol name, std::uint32_t arity, Visit visit) {
  eScopeSupport* support = local->_scopeSupport();
  if (!support) return;
  for (const eMemberDeclaration* member : collected<const eMemberDeclaration*>(
           [&](auto yield) { support->_getNonDomain_nd(name, arity, yield); }))
    visit(member);
}

// Finds the local counterparts by look-up instead of walking the local scope. A supported
// predicate with an ellipsis is looked up under noArity, so it is compared only with what the
// local scope holds under that same value, not with local members of a fixed arity.
void checkLocalMembersAndSupportedPredicateConflicts(eScope* local, const eMemberDeclaration* supported,
                                                     eScope* scope) {
  const auto [name, arity] = getPredicateArityAndName(supported);
  localNonDomains(local, name, arity, [&](const eMemberDeclaration* member) {
    if (isConflict_LocalMemberAndSupportedPredicate(member, supported))
      reportHomonymousSameAritySupportedPredicateConflict(supported, scope, member);
  });
}

void checkLocalMembersAndSupportedProperty(eScope* local, const ePropertyInfo& property,
                                           const eMemberDeclaration* supported, eScope* scope) {
  const eSymbol name = supported->name->name.symbol;
  // The bound is inclusive: a read-only property is looked up with arity 0 alone, any other
  // property with arity 0 and then 1. A local member of the property's name with arity 2 is
  // therefore not looked at here.
  for (std::uint32_t arity = 0; arity <= (property.isReadOnly() ? 0u : 1u); ++arity)
    localNonDomains(local, name, arity, [&](const eMemberDeclaration* member) {
      if (isHomonymousConflict_forProperty(property, member))
        reportHomonymousSameAritySupportedPredicateConflict(supported, scope, member);
    });
}

// Whether the scope declares no member at all: no member of it can take part in a conflict.
bool declaresNothing(eScope* scope) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return true;
  bool any = false;
  // Returning false stops the walk at the first member, so the answer does not cost a walk over a
  // large scope.
  support->_getMemberDeclaration_nd([&](const eMemberDeclaration*) {
    any = true;
    return false;
  });
  return !any;
}

// A snapshot of the scope's members, empty when the scope has no support object. Callers loop over
// the copy, so the look-ups and reports they make happen after the enumeration has ended.
std::vector<const eMemberDeclaration*> allMembers(eScope* scope) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return {};
  return collected<const eMemberDeclaration*>([&](auto yield) { support->_getMemberDeclaration_nd(yield); });
}

void checkLocalMembersAndSupportedPredicatesConflicts_eInterfaceDefinition(eInterfaceDefinition* interface) {
  // Tested before the supported scopes are enumerated, because an interface without members of its
  // own would make that whole walk useless.
  if (declaresNothing(interface)) return;
  for (eScope* supported : supportedScopes(
           [&](auto yield) { installedMemberSemantics().getSupportedScopeAll_nd(interface, yield); }))
    checkLocalMembersAndSupportedPredicatesOrPropertiesConflicts(interface, supported);
}

void checkLocalMembersAndSupportedPredicatesConflicts_eClassDeclaration(eClassDeclaration* declaration) {
  if (declaresNothing(declaration)) return;
  for (eScope* supported : supportedScopes(
           [&](auto yield) { installedMemberSemantics().getSupportedScopeAll_Class_nd(declaration, yield); }))
    checkLocalMembersAndSupportedPredicatesOrPropertiesConflicts(declaration, supported);
}

// Two rounds: the implementation's own members against the scopes listed for it, then the members
// of its class declaration against the scopes that the implementation supports. In the second
// round the class declaration is the local side, so errors are reported at its members.
void checkLocalMembersAndSupportedPredicatesConflicts_eClassImplementation(
    eClassImplementation* implementation) {
  memberSemantics& members = installedMemberSemantics();
  // An empty implementation skips only the first round. Returning here would also lose the second
  // one, which depends on the class declaration having members.
  if (!declaresNothing(implementation))
    for (eScope* supported :
         supportedScopes([&](auto yield) { members.getSupportedScopeAll_Impl_nd(implementation, yield); }))
      checkLocalMembersAndSupportedPredicatesOrPropertiesConflicts(implementation, supported);
  eClassDeclarationScope* declaration =
      static_cast<eClassImplementationScope*>(implementation)->_tryGetClassDeclaration();
  if (!declaration || declaresNothing(declaration)) return;
  for (eScope* supported :
       supportedScopes([&](auto yield) { members.getSupportedScopeAll_nd(implementation, yield); }))
    checkLocalMembersAndSupportedPredicatesOrPropertiesConflicts(declaration, supported);
}

// The homonymous predicates of P and Q of one arity and kind that are not copies of one original.
void getHomonymousSameArityPredicates_nd(eScope* p, eScope* q, pairYield yield) {
  eScopeSupport* other = q->_scopeSupport();
  if (!other) return;
  // Walks P and asks Q for the same name and arity, so each member of P meets only its namesakes
  // in Q. A false from the yield ends both loops.
  for (const eMemberDeclaration* a : allMembers(p)) {
    if (!isPredicateOrContructor_forCheck(a)) continue;
    const auto [name, arity] = getPredicateArityAndName(a);
    for (const eMemberDeclaration* b : collected<const eMemberDeclaration*>(
             [&](auto visit) { other->_getMemberDeclaration_nd(name, arity, visit); })) {
      if (!isPredicateOrContructor_forCheck(b) || !isSamePredicateOrFunctionKind(a, b) ||
          eTools::isSamePredicatesFromOriginalScope(a, b))
        continue;
      if (!yield(a, b)) return;
    }
  }
}

// Only a class implementation can settle an ambiguity, by a renaming between the two predicates in
// either direction. For an interface or a class declaration the answer is false, so the ambiguity
// is reported there.
bool isConflictSolved(eScope* scope, const eMemberDeclaration* a, const eMemberDeclaration* b) {
  eClassImplementation* implementation = scope->_isClassImplementation();
  if (!implementation) return false;
  const auto* concrete = static_cast<eClassImplementationScope*>(implementation);
  return concrete->isRenamedFrom(a, b) || concrete->isRenamedFrom(b, a);
}

void reportAmbigous(eScope* scope, eScope* p, eScope* q, const eMemberDeclaration* a,
                    const eMemberDeclaration* b) {
  // The error is raised through the info of A but placed at the scope that brings P and Q
  // together, since neither supported interface is wrong by itself. The message names Q before P,
  // and the two "See also" lines keep that order: B, which comes from Q, then A.
  eTools::_getMemberInfo(a)->errorAndContinue(
      scope->_getCursor(),
      message::ambiguousdeclarations(eTools::_member2Message_NameAndArity(a), q->_message(), p->_message()));
  messageMgr::seeAlso(eTools::_getCursor_eMemberDeclaration(b));
  messageMgr::seeAlso(eTools::_getCursor_eMemberDeclaration(a));
}

} // namespace

// The look-up key of a predicate. An ellipsis in the arrow type gives noArity whatever getArity
// would say; otherwise a member whose getArity is 2 gives its name with 2. The check of local
// duplicates casts the second part back to a signed number, where noArity has to read as -1 to
// sort first.
std::pair<eSymbol, std::uint32_t> getPredicateArityAndName(const eMemberDeclaration* member) {
  const eSymbol name = member->name->name.symbol;
  const eEllipsisType* ellipsis = eTools::_tryGetEllipsisType_arrowType(member->info->_getType());
  if (ellipsis && is<eEllipsisType::ellipsis>(ellipsis)) return {name, noArity};
  return {name, static_cast<std::uint32_t>(member->info->getArity())};
}

// The internal predicates of a property are left out because the property is compared as a member
// of its own; counting them as well would bring the same clash up a second time.
bool isPredicateOrContructor_forCheck(const eMemberDeclaration* member) {
  return (is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member)) &&
         !scopeSupport::isInternalPropertyPredicate(member);
}

// A function and a predicate that is not a function are of different kinds, so sharing a name and
// arity does not by itself put them in conflict in the checks that ask this.
bool isSamePredicateOrFunctionKind(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  return isFunction(a) == isFunction(b);
}

// Expects two members already matched by name and arity, as it compares neither. A local predicate
// is judged by kind alone, without its argument types, and a wrap constructor never conflicts. A
// local property goes through the property rule with the supported predicate as the other member.
// Other local kinds answer false here and are left to the homonymous pairs.
bool isConflict_LocalMemberAndSupportedPredicate(const eMemberDeclaration* local,
                                                 const eMemberDeclaration* supported) {
  if (const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(local))
    return !predicate->isWrapConstructor() && isSamePredicateOrFunctionKind(supported, local);
  if (const ePropertyInfo* property = propertyInfo(local))
    return isHomonymousConflict_forProperty(*property, supported);
  return false;
}

// First each supported predicate or property looks up its namesakes in the local scope; then a
// merge of both scopes finds the local members of other kinds. The local scope is not tested for
// emptiness here: the callers do that once, before their loop over the supported scopes.
void checkLocalMembersAndSupportedPredicatesOrPropertiesConflicts(eScope* local, eScope* supported) {
  if (declaresNothing(supported)) return;
  for (const eMemberDeclaration* member : allMembers(supported)) {
    if (isPredicateOrContructor_forCheck(member))
      checkLocalMembersAndSupportedPredicateConflicts(local, member, supported);
    else if (const ePropertyInfo* property = propertyInfo(member))
      checkLocalMembersAndSupportedProperty(local, *property, member, supported);
  }
  // Local members of other kinds that a use could not tell from a supported predicate.
  getHomonymousPairs(supported, local, pairsWanted::notBothPredicates,
                     [&](const eMemberDeclaration* x, const eMemberDeclaration* y) {
                       // X comes from the supported scope and Y from the local one, in the order
                       // the scopes were passed. The pairs wanted can also hold a supported member
                       // that is no predicate, so both sides are tested again.
                       if (isPredicateOrContructor_forCheck(x) && !isPredicateOrContructor_forCheck(y) &&
                           isUsageHomonymousConflict(x, y))
                         reportHomonymousSameAritySupportedPredicateConflict(x, supported, y);
                       return true;
                     });
}

void getSupportedInterfacePairs_nd(eScope* scope,
                                   eYield<eInterfaceDefinition*, eInterfaceDefinition*> yield) {
  // The construction interface of an implementation's class goes in first, before the interfaces
  // the scope lists itself. That order decides which interface of a pair is yielded first and so
  // how the ambiguity message reads.
  std::vector<eInterfaceDefinition*> direct;
  if (eClassImplementation* implementation = scope->_isClassImplementation()) {
    if (eClassDeclarationScope* declaration =
            static_cast<eClassImplementationScope*>(implementation)->_tryGetClassDeclaration())
      if (eInterfaceDefinition* construction = declaration->_tryGetConstructionInterfaceDefinition())
        direct.push_back(construction);
  }
  if (eScopeSupport* support = scope->_scopeSupport())
    for (const eScopeExpr* expression : support->_getSupportedInterfaceList())
      if (eInterfaceDefinition* interface = eTools::_tryScopeExpr2Interface(expression))
        direct.push_back(interface);
  // Each interface at its last place.
  std::vector<eInterfaceDefinition*> lastOnly;
  std::unordered_set<eInterfaceDefinition*> seen;
  // Walking backwards keeps the last occurrence of each interface: A, B, A is read as A, B with
  // the final A dropped, and the reversal below turns it into B, A.
  for (auto it = direct.rbegin(); it != direct.rend(); ++it)
    if (seen.insert(*it).second) lastOnly.push_back(*it);
  std::reverse(lastOnly.begin(), lastOnly.end());
  // The pairs join the interfaces reached through two different direct supports.
  if (lastOnly.size() < 2) return;
  // Each direct support with the interfaces it reaches.
  std::vector<std::vector<eInterfaceDefinition*>> reached;
  for (eInterfaceDefinition* interface : lastOnly) {
    // The direct interface heads its own closure, so it is paired as well as the interfaces it
    // reaches. Scopes that are not interface definitions are passed over.
    std::vector<eInterfaceDefinition*> closure{interface};
    installedMemberSemantics().getSupportedScopeAll_nd(interface, [&](eScope* further) {
      if (eInterfaceDefinition* definition = further->_isInterfaceDefinition()) closure.push_back(definition);
      return true;
    });
    reached.push_back(std::move(closure));
  }
  // Pairs each closure with the earlier ones: three supports give (1,0), (2,0) and (2,1). With
  // closures {A, C} and {B, C} the pairs are (B,A), (B,C) and (C,A); C with itself is skipped. An
  // interface reached by several supports can make a pair come up again, which the caller must
  // expect.
  for (std::size_t x = 0; x < reached.size(); ++x)
    for (std::size_t y = 0; y < x; ++y)
      for (eInterfaceDefinition* first : reached[x])
        for (eInterfaceDefinition* second : reached[y])
          if (first != second && !yield(first, second)) return;
}

void checkConflictsAmongSupportedPredicates_eScope(eScope* scope) {
  // The interface pairs already reported for this scope, in both orders.
  std::set<std::pair<eScope*, eScope*>> reported;
  getSupportedInterfacePairs_nd(scope, [&](eInterfaceDefinition* p, eInterfaceDefinition* q) {
    // A pair can come back, also with its sides swapped, when an interface is reached through
    // several direct supports; this keeps its ambiguities from being reported again.
    if (reported.contains({p, q})) return true;
    getHomonymousSameArityPredicates_nd(p, q, [&](const eMemberDeclaration* a, const eMemberDeclaration* b) {
      // A renamed predicate is passed over without marking the pair, so other predicates of P and
      // Q are still compared.
      if (isConflictSolved(scope, a, b)) return true;
      reportAmbigous(scope, p, q, a, b);
      // The pair is marked while its members are still being walked, and the walk goes on: every
      // unsolved ambiguity of this first meeting is reported, and only later meetings of the pair
      // are skipped.
      reported.insert({p, q});
      reported.insert({q, p});
      return true;
    });
    return true;
  });
}

void checkHomonymousClassAndInterfaceConflicts(eScope* declaration, eScope* interface) {
  getHomonymousPairs(declaration, interface, pairsWanted::notBothPredicates,
                     [&](const eMemberDeclaration* x, const eMemberDeclaration* y) {
                       // The class member is marked only when the report was really made. The mark
                       // matters beyond this check: the comparison of local duplicates does not
                       // use a member with this flag as a reference.
                       if (isUsageHomonymousConflict(x, y) && tryReportNameAlreadyDeclared(x, y))
                         eTools::_getMemberInfo(x)->errorFlag(true);
                       return true;
                     });
}

void checkImplementAndClassMembersConflicts_ClassImplementation(eClassImplementation* implementation) {
  eClassDeclarationScope* declaration =
      static_cast<eClassImplementationScope*>(implementation)->_tryGetClassDeclaration();
  if (!declaration) return;
  // This merge leaves out pairs of two predicates, which need their flows and types compared and
  // are handled by the loop below. The implementation's member is passed first to the rule and to
  // the report, although the merge yields the class member first.
  getHomonymousPairs(declaration, implementation, pairsWanted::notBothPredicates,
                     [&](const eMemberDeclaration* x, const eMemberDeclaration* y) {
                       if (isUsageHomonymousConflict(y, x)) tryReportNameAlreadyDeclared(y, x);
                       return true;
                     });
  // Predicates of one name and arity, told apart by their flows and types: each implementation
  // predicate meets only the class predicates of its name and arity.
  eScopeSupport* classTable = declaration->_scopeSupport();
  if (!classTable) return;
  for (const eMemberDeclaration* y : allMembers(implementation)) {
    if (!isPredicateOrContructor_forCheck(y)) continue;
    const auto [name, arity] = getPredicateArityAndName(y);
    for (const eMemberDeclaration* x : collected<const eMemberDeclaration*>(
             [&](auto visit) { classTable->_getMemberDeclaration_nd(name, arity, visit); }))
      if (isPredicateOrContructor_forCheck(x) && isPredicateConflicts(y, x))
        tryReportNameAlreadyDeclared(y, x);
  }
}

void checkMemberConflicts(eCompilationUnit* unit, bool implementationsRun) {
  // Ambiguities among the supported interfaces come first, for every scope of the run that is not
  // embedded, before any scope's own members are compared with what it supports.
  for (eScope* scope : passScopes(unit, implementationsRun))
    if (!isEmbedded(scope)) checkConflictsAmongSupportedPredicates_eScope(scope);
  // Interfaces and class declarations are checked only in the run that is not for implementations,
  // so their conflicts are not reported again in the other one.
  if (!implementationsRun) {
    for (eInterfaceDefinition* interface :
         collected<eInterfaceDefinition*>([&](auto yield) { unit->_getInterfaceDefinition_nd(yield); }))
      if (!embeddedScopesBuilder::isPredefinedObjectInterface(interface)) {
        // The guard lives for one turn of the loop, so its region is closed before the next
        // interface is checked.
        const fileHolderRegionGuard withScope(interface);
        checkLocalMembersAndSupportedPredicatesConflicts_eInterfaceDefinition(interface);
      }
    for (eClassDeclaration* declaration :
         collected<eClassDeclaration*>([&](auto yield) { unit->_getClassDeclaration_nd(yield); })) {
      if (isEmbedded(declaration)) continue;
      // What the checks make for a file's own declaration (its construction type) goes with it.
      const fileHolderRegionGuard withScope(declaration);
      checkLocalMembersAndSupportedPredicatesConflicts_eClassDeclaration(declaration);
      auto* concrete = static_cast<eClassDeclarationScope*>(declaration);
      // A class without a formal construction type is done at this point; the construction
      // interface is asked for only after this test.
      if (!concrete->_tryGetFormalConstructionType()) continue;
      eInterfaceDefinition* construction = concrete->_tryGetConstructionInterfaceDefinition();
      // The construction interface may be absent. Its members are compared with the class's only
      // when the two scopes are homonymous.
      if (construction && eTools::isHomonymousScopes(declaration, construction))
        checkHomonymousClassAndInterfaceConflicts(declaration, construction);
    }
  }
  for (eClassImplementation* implementation : classImplementations(unit)) {
    if (isEmbedded(implementation)) continue;
    checkLocalMembersAndSupportedPredicatesConflicts_eClassImplementation(implementation);
    checkImplementAndClassMembersConflicts_ClassImplementation(implementation);
  }
}

} // namespace cvx::compiler::conflictChecker
