// Look-up of members by criteria and the supported-interface closure.
#include "cvxc/MemberSemantics/predicateLookUp.h"

#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope/identitySet.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/readAhead.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

namespace cvx::compiler::predicateLookUp {

using namespace eTree;

namespace {

using kind = basicTypes::predicateOrFunction;

bool isPredicateOrConstructor(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member);
}

// The type a member is matched by: the declared type, or a property's predicate arrow type; null
// for members that do not qualify under the criteria.
const eTypeExpression* typeForCriteria(const eMemberDeclaration* member,
                                       const predicateLookUpCriteria& criteria) {
  // Predicates and constructors qualify whatever the two switches say; `tryFacts` and
  // `tryProperties` decide about the other two kinds below.
  if (isPredicateOrConstructor(member)) return member->info->_getType();
  if (is<eMemberDeclaration::fact>(member))
    return criteria.tryFacts == ifTryFacts::tryfacts ? member->info->_getType() : nullptr;
  if (is<eMemberDeclaration::property>(member) && criteria.tryProperties == ifTryProperties::tryproperties)
    return static_cast<const ePropertyInfo*>(member->info)->_getPredicateArrowType();
  // Reached by a property while `tryProperties` is off and by members of other kinds. The null is
  // a refusal in its own right: it turns the member down even when the criteria do not care about
  // types.
  return nullptr;
}

// Tests the kind alone, so facts and properties pass here even when the criteria exclude them;
// `typeForCriteria` turns those down afterwards.
bool canBeCalled(const eMemberDeclaration* member) {
  return isPredicateOrConstructor(member) || is<eMemberDeclaration::fact>(member) ||
         is<eMemberDeclaration::property>(member);
}

// A property standing where a one-argument predicate of its name is wanted.
bool wantsPropertyAsOneArgumentPredicate(const predicateLookUpCriteria& c) {
  // The conditions for the second pass of `_findPredicateOrFactOrPropertyForCriteria`, which
  // searches under arity 0 for a property whose predicate arrow type takes the one wanted
  // argument.
  return c.careOfType == ifCareOfTypeExpr::careoftypeexpr && c.arity == 1 &&
         c.ellipsis == eEllipsis::noellipsis && c.kind == kind::predicatekind &&
         c.tryProperties == ifTryProperties::tryproperties;
}

} // namespace

// A type that is not an arrow type carries no calling convention to object to, so it passes.
bool predicateTypeCanHaveClauses(const eTypeExpression* type) {
  if (!is<eTypeExpression::arrowtype>(type)) return true;
  return as<eTypeExpression::arrowtype>(type).info->_getCallingConvention() != eCallingConvention::cc_nocall;
}

bool memberCanHaveClauses(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::constructor>(member) || is<eMemberDeclaration::fact>(member) ||
      is<eMemberDeclaration::property>(member))
    return true;
  // Predicates are the one kind whose type matters here: with a `cc_nocall` arrow type they are
  // refused, while the kinds above pass unseen.
  return is<eMemberDeclaration::predicate>(member) && predicateTypeCanHaveClauses(member->info->_getType());
}

// With `notcareoftypeexpr` the answer is true even for a null type, so callers must rule out null
// themselves when it means a refusal.
bool isTypeExpressionForCriteria(const eTypeExpression* type, const predicateLookUpCriteria& criteria) {
  if (criteria.careOfType == ifCareOfTypeExpr::notcareoftypeexpr) return true;
  if (!type || !is<eTypeExpression::arrowtype>(type)) return false;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  // `noArity` skips this test only; ellipsis and kind still have to agree. With arity 2 wanted, an
  // arrow type of three arguments fails here.
  if (criteria.arity != noArity && arrow.arguments->_getArity() != criteria.arity) return false;
  const bool hasEllipsis = is<eEllipsisType::ellipsis>(arrow.ellipsis);
  if (hasEllipsis != (criteria.ellipsis == eEllipsis::ellipsis)) return false;
  // An arrow type without a return type is a predicate, one with a return type a function. A
  // wanted `functionkind` therefore needs `returnsValue` true, and a wanted predicate needs it
  // false.
  const bool returnsValue = !is<eTypeExpression::notypeexpression>(arrow.returnType);
  return returnsValue == (criteria.kind == kind::functionkind);
}

bool isPredicateOrFactOrPropertyForCriteria(const eMemberDeclaration* member,
                                            const predicateLookUpCriteria& criteria) {
  if (member->name->name.symbol != criteria.name) return false;
  const eTypeExpression* type = typeForCriteria(member, criteria);
  // The null test must come first: when types do not matter, the shape test would accept the null
  // that `typeForCriteria` returns for a member of an excluded kind.
  return type && isTypeExpressionForCriteria(type, criteria);
}

ifTryProperties _predicatesResolutionContext_t_2_ifTryProperties(predicatesResolutionContext context) {
  switch (context) {
  case predicatesResolutionContext::prc_delegation:
  case predicatesResolutionContext::prc_propertiesfrom:
  case predicatesResolutionContext::prc_predicateresolve:
    return ifTryProperties::tryproperties;
  case predicatesResolutionContext::prc_predicatesfrom:
  case predicatesResolutionContext::prc_others:
    break;
  }
  // Properties stay out for the two contexts that break out of the switch, and so they would for
  // an enumerator added without a case of its own.
  return ifTryProperties::nottryproperties;
}

predicateLookUpCriteria _getPredicateResolutionLookUpCriteria(const ePredicateResolution* resolution,
                                                              predicatesResolutionContext context) {
  predicateLookUpCriteria criteria;
  criteria.name = resolution->name.symbol;
  // A resolution thus never selects a fact, whatever its context; the context decides about
  // properties alone.
  criteria.tryFacts = ifTryFacts::nottryfacts;
  criteria.tryProperties = _predicatesResolutionContext_t_2_ifTryProperties(context);
  using written = ePredicateResolutionProperties::predicateresolutionproperties;
  // A resolution may write a shape after the name or leave it out. With a shape, the arity,
  // ellipsis and kind are copied and become binding.
  if (is<written>(resolution->properties)) {
    const written& properties = as<written>(resolution->properties);
    criteria.arity = properties.arity;
    criteria.ellipsis = properties.ellipsis;
    criteria.kind = properties.predicateOrFunction;
    criteria.careOfType = ifCareOfTypeExpr::careoftypeexpr;
  } else {
    // Arity, ellipsis and kind keep their defaults, which the searches do not read in this mode. A
    // resolution that gives just a name therefore matches predicates of that name whatever their
    // arity.
    criteria.careOfType = ifCareOfTypeExpr::notcareoftypeexpr;
  }
  return criteria;
}

// Searches this one scope and not the interfaces it supports;
// `_getPredicatesAndFactsForCriteria_interf` calls it once for each scope of the closure. A scope
// without scope support yields nothing.
void _findPredicateOrFactOrPropertyForCriteria(eScope* scope, const predicateLookUpCriteria& criteria,
                                               eYield<const eMemberDeclaration*> yield) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return;
  auto fits = [&](const eMemberDeclaration* member) {
    return canBeCalled(member) && memberCanHaveClauses(member) &&
           isPredicateOrFactOrPropertyForCriteria(member, criteria);
  };
  // Keeps the caller's last answer across both passes, so that a caller who has stopped in the
  // first is not called again in the second.
  bool more = true;
  // Without a shape there is no arity to search by, so the members of the scope are walked and the
  // name test inside `fits` makes the selection.
  if (criteria.careOfType == ifCareOfTypeExpr::notcareoftypeexpr) {
    support->_getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
      if (fits(member)) more = yield(member);
      return more;
    });
    return;
  }
  // Here the names table is asked by name and arity, and `fits` then checks kind, ellipsis and
  // result.
  support->_getMemberDeclaration_nd(criteria.name, criteria.arity, [&](const eMemberDeclaration* member) {
    if (fits(member)) more = yield(member);
    return more;
  });
  // For a predicate `p` of arity 1, the first pass asks for `p` with arity 1 and the second for
  // `p` with arity 0. The second accepts properties alone, and their predicate arrow type must
  // still pass the shape test with its one argument.
  if (!more || !wantsPropertyAsOneArgumentPredicate(criteria)) return;
  support->_getMemberDeclaration_nd(criteria.name, 0, [&](const eMemberDeclaration* member) {
    if (is<eMemberDeclaration::property>(member) && member->name->name.symbol == criteria.name &&
        isTypeExpressionForCriteria(static_cast<const ePropertyInfo*>(member->info)->_getPredicateArrowType(),
                                    criteria))
      more = yield(member);
    return more;
  });
}

declSubstList _getPredicatesAndFactsAndPropertiesForCriteria_implDS(const predicateLookUpCriteria& criteria,
                                                                    eClassImplementation* implementation) {
  // The request leaves the arity open and is silent, so the filtering by shape happens in the
  // callback and a name that is not found gives an empty list without a message.
  const eScope::lookUpIdent request{criteria.name, noArity, eScope::lookUpKind::nodomainAny(),
                                    eScope::reportError::silent()};
  declSubstList found;
  // Nearly always one member or a few: searched in place, without allocating.
  identitySetOf<const eMemberDeclaration*> seen;
  implementation->_scopeSite()->_lookUpDS_inscope_and_supports_nd(
      typeSubstitution::null(), request, [&](const declSubstEntry& entry) {
        // The criteria are tested before `insert`, so `seen` holds matches alone. A declaration
        // reached again by another path is dropped even if its substitution differs; the entry met
        // first stays.
        if (isPredicateOrFactOrPropertyForCriteria(entry.declaration, criteria) &&
            seen.insert(entry.declaration))
          found.push_back(entry);
        // The look-up is never cut short, so the list holds each distinct match and the caller can
        // tell one candidate from several.
        return true;
      });
  return found;
}

// The same search, order and removal of repeats as the `implDS` variant, with the substitutions
// dropped. A caller that needs the types as the implementation sees them must use the other one.
memberList _getPredicatesAndFactsAndPropertiesForCriteria_impl(const predicateLookUpCriteria& criteria,
                                                               eClassImplementation* implementation) {
  memberList found;
  for (const declSubstEntry& entry :
       _getPredicatesAndFactsAndPropertiesForCriteria_implDS(criteria, implementation))
    found.push_back(entry.declaration);
  return found;
}

std::vector<eClauseFamily> clauseFamiliesOf(eClassImplementation* implementation) {
  std::vector<eClauseFamily> families;
  implementation->_getClauseFamily_nd([&](eClauseFamily family) {
    families.push_back(family);
    return true;
  });
  return families;
}

// Each request is guarded by its own bound, so the last steps ask for less. With ten families,
// step 1 asks for families 9, 5 and 3, while step 2 asks for 6 and 4 because 10 is past the end.
void readFirstClausesAhead(const std::vector<eClauseFamily>& families, std::size_t k) {
  if (k + 8 < families.size()) readAhead(families[k + 8].items);
  if (k + 4 < families.size() && !families[k + 4].empty()) readAhead(families[k + 4][0]);
  if (k + 2 < families.size() && !families[k + 2].empty()) {
    // This reads the clause node itself, which step `k - 2` asked for when the same family was
    // four ahead. The distances depend on each other: changing one alone can make this read wait.
    const eClause* clause = families[k + 2][0];
    const char* info = reinterpret_cast<const char*>(clause->info);
    readAhead(info);
    readAhead(info + 64);
    // The last byte is asked for as well because an object that does not start on a 64-byte
    // boundary can reach into one more line than its size suggests.
    readAhead(info + sizeof(eClauseInfo) - 1);
    readAhead(clause->name);
    readAhead(clause->result);
  }
}

void readClauseLookUpAhead(const std::vector<eClauseFamily>& families, std::size_t k,
                           eClassImplementation* implementation) {
  if (k + 1 >= families.size() || families[k + 1].empty()) return;
  // Reads the name of the next family's first clause, which `readFirstClausesAhead` asked for one
  // step earlier, when that family was two ahead.
  const eSymbol name = families[k + 1][0]->name->name.symbol;
  auto* scope = static_cast<eClassImplementationScope*>(implementation);
  if (const eScopeSupport* own = scope->_scopeSupport()) own->readNonDomainAhead(name);
  // An implementation may have no class declaration; then its own table is the only one asked for.
  if (eClassDeclarationScope* declaration = scope->_tryGetClassDeclaration())
    if (const eScopeSupport* support = declaration->_scopeSupport()) support->readNonDomainAhead(name);
}

predicateLookUpCriteria _getClauseLookUpCriteria(const eClause* clause) {
  predicateLookUpCriteria criteria;
  criteria.name = clause->name->name.symbol;
  // Fills both fields from the argument list. A clause with two arguments and a result asks for
  // arity 2 and `functionkind`; without the result it asks for a predicate of arity 2.
  eTools::getArgumentsArityAndEllipsis(clause->arguments, criteria.arity, criteria.ellipsis);
  criteria.kind = is<eTerm::noterm>(clause->result) ? kind::predicatekind : kind::functionkind;
  criteria.careOfType = ifCareOfTypeExpr::careoftypeexpr;
  criteria.tryFacts = ifTryFacts::tryfacts;
  criteria.tryProperties = ifTryProperties::tryproperties;
  return criteria;
}

declSubstList _getPredicatesAndFactsAndPropertiesForClause(const eClause* clause,
                                                           eClassImplementation* implementation) {
  return _getPredicatesAndFactsAndPropertiesForCriteria_implDS(_getClauseLookUpCriteria(clause),
                                                               implementation);
}

// Goes through `_findPredicateOrFactOrPropertyForCriteria`, which also demands
// `memberCanHaveClauses`, so a `cc_nocall` predicate of an interface is not returned.
memberList _getPredicatesAndFactsForCriteria_interf(const predicateLookUpCriteria& criteria,
                                                    eInterfaceDefinition* interface) {
  memberList found;
  for (eScope* scope : supportedInterfaceClosure({interface}))
    _findPredicateOrFactOrPropertyForCriteria(scope, criteria, [&](const eMemberDeclaration* member) {
      found.push_back(member);
      return true;
    });
  return found;
}

memberList
_getPredicatesOrPropertiesForPredicateResolution_Implementation(eClassImplementation* implementation,
                                                                const ePredicateResolution* resolution,
                                                                predicatesResolutionContext context) {
  return _getPredicatesAndFactsAndPropertiesForCriteria_impl(
      _getPredicateResolutionLookUpCriteria(resolution, context), implementation);
}

memberList _getPredicatesOrPropertiesForPredicateResolution_Interface(eInterfaceDefinition* interface,
                                                                      const ePredicateResolution* resolution,
                                                                      predicatesResolutionContext context) {
  return _getPredicatesAndFactsForCriteria_interf(_getPredicateResolutionLookUpCriteria(resolution, context),
                                                  interface);
}

namespace {
// The interfaces the scope's own supports list names, in order (entries that name no scope are
// skipped); an implementation's construction interface is not among them.
std::vector<eScope*> directSupports(eScope* scope) {
  eScopeSupport* support = scope->_scopeSupport();
  return support ? support->_getSupportedInterfaceScopeList() : std::vector<eScope*>{};
}
} // namespace

// The levels lie one after the other in `collected`: [begin, end) is the level being expanded. A
// set that searches in place while it holds few scopes keeps the ordinary short chains free of
// allocation.
std::vector<eScope*> supportedInterfaceClosure(std::vector<eScope*> start) {
  std::vector<eScope*> collected = std::move(start);
  identitySetOf<eScope*> seen;
  // Only marks the start scopes as seen; a scope that stands twice in the start list stays there
  // twice.
  for (eScope* scope : collected) seen.insert(scope);
  std::size_t begin = 0;
  while (begin < collected.size()) {
    // Fixed before the inner loop because `push_back` lengthens the list while it is walked.
    // Indexes are used since growth may move the storage and would invalidate iterators.
    const std::size_t end = collected.size();
    for (std::size_t k = begin; k < end; ++k) {
      eScopeSupport* support = collected[k]->_scopeSupport();
      if (!support) continue;
      support->_getSupportedInterfaceScope_nd_base([&](eScope* supported) {
        // If A supports B and C and both support D, the list grows from A to A, B, C and then D,
        // which C offers in vain. If D supports A again, `insert` refuses it, the level adds
        // nothing and the outer loop ends.
        if (seen.insert(supported)) collected.push_back(supported);
        return true;
      });
    }
    begin = end;
  }
  return collected;
}

namespace {
// The closure is complete before the first scope is handed out, so a false answer stops the calls
// but saves none of the collecting.
void yieldAll(const std::vector<eScope*>& scopes, eYield<eScope*> yield) {
  for (eScope* scope : scopes)
    if (!yield(scope)) return;
}

} // namespace

void _getSupportedScopeAll_nd(eScope* scope, eYield<eScope*> yield) {
  yieldAll(supportedInterfaceClosure(directSupports(scope)), yield);
}

void _getSupportedScopeAll_Class_nd(eClassDeclaration* declaration, eYield<eScope*> yield) {
  auto* scope = static_cast<eClassDeclarationScope*>(declaration);
  if (eInterfaceDefinition* construction = scope->_tryGetConstructionInterfaceDefinition())
    yieldAll(supportedInterfaceClosure({construction}), yield);
}

std::vector<eScope*> supportedScopeListOfImplementation(eClassImplementation* implementation) {
  auto* scope = static_cast<eClassImplementationScope*>(implementation);
  eClassDeclarationScope* declaration = scope->_tryGetClassDeclaration();
  // No class declaration and no construction interface are treated alike: both give null and lead
  // to the plain closure below.
  eInterfaceDefinition* construction =
      declaration ? declaration->_tryGetConstructionInterfaceDefinition() : nullptr;
  if (!construction) return supportedInterfaceClosure(directSupports(implementation));
  std::vector<eScope*> start{construction};
  scope->_scopeSupport()->_getSupportedInterface_nd([&](const eScopeExpr* entry) {
    eScope* supported = entry->info->_tryGetScope();
    if (supported && supported != construction) start.push_back(supported);
    return true;
  });
  return supportedInterfaceClosure(std::move(start));
}

void _getSupportedScopeAll_Impl_nd(eClassImplementation* implementation, eYield<eScope*> yield) {
  yieldAll(supportedScopeListOfImplementation(implementation), yield);
}

} // namespace cvx::compiler::predicateLookUp
