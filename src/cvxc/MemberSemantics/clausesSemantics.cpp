// Clause linking. The walk takes the implementation's families as they stand when it starts:
// the copies it appends are linked as they are made, so they never need the walk.
#include "cvxc/MemberSemantics/clausesSemantics.h"

#include "cvxc/MemberSemantics/monitorSemantics.h"
#include "cvxc/MemberSemantics/predicateLookUp.h"
#include "cvxc/MemberSemantics/predicateResolutions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"

#include <vector>

namespace cvx::compiler::clausesSemantics {

using namespace eTree;

namespace {

// Ties each clause of a class implementation to the declaration it implements. For each class
// implementation that has a declaration, the walk goes through the clause families, looks up the
// matching declarations by a family's first clause, drops predicates that are clones of one
// another, checks that the rest may have clauses, and stores declaration and type substitution in
// every clause. A family that matches several declarations is copied, so that each declaration
// gets clauses of its own. Errors are recorded and linking goes on. Guards are validated last,
// over the linked clauses.
eClassImplementationScope* scopeOf(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

void clauseFamilySeeAlso(eClauseFamily family) {
  if (const eClause* first = eTools::_tryGetFirstClauseFromFamily(family))
    messageMgr::seeAlso(first->info->_getCursor());
}

// A clause named like a fact variable gets its own message with a pointer to the fact; any other
// name is reported as undeclared. Both stand at the clause's name.
void error_NoDeclarationForClause(const eClause* clause, eClassImplementation* implementation) {
  const std::u16string text = eTools::_clause2Message(clause);
  const cursor at = clause->name->info->_getCursor();
  if (eFactInfo* fact = implementation->_tryGetFactVariableByName(clause->name->name.symbol)) {
    clause->info->errorAndContinue(at, message::clauseforfactvariable(text));
    messageMgr::seeAlso(fact->_getCursor());
    return;
  }
  clause->info->errorAndContinue(at, message::undeclaredpredicateorfact(text));
}

// Null for a member whose type is not an arrow type, which the caller takes as nothing to check.
const eTypeExpression* declaredArrowType(const eMemberDeclaration* member) {
  const eTypeExpression* type = member->info->_getMayBeNormalizedType();
  return is<eTypeExpression::arrowtype>(type) ? type : nullptr;
}

// Predicates of the API convention, and predicates with an ellipsis outside the language's own
// convention, are bound to code written elsewhere and take no clauses.
void check_IfPredicateCannotHaveClause(const eMemberDeclaration* member, eClauseFamily family) {
  if (!is<eMemberDeclaration::predicate>(member) && !is<eMemberDeclaration::constructor>(member)) return;
  const eTypeExpression* type = declaredArrowType(member);
  if (!type) return;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  const std::optional<eCallingConvention> convention = arrow.info->_tryGetCallingConvention();
  if (!convention) return;
  // For example, cc_apicall is refused with or without an ellipsis, while cc_ravave passes even
  // with one.
  const bool forbidden =
      *convention == eCallingConvention::cc_apicall ||
      (is<eEllipsisType::ellipsis>(arrow.ellipsis) && *convention != eCallingConvention::cc_ravave);
  if (!forbidden) return;
  member->info->errorAndContinue(member->info->_getCursor(),
                                 message::predicatecannothaveclauses(eTools::_member2Message(member)));
  messageMgr::seeAlso(eTools::_getCursor_eClauseFamily(family));
}

bool isExternal(const eResolution* resolution) {
  return is<eResolution::externalpredicateresolution>(resolution) ||
         is<eResolution::externalfrompredicateresolution>(resolution);
}

// Clauses of a member that a resolution already provides: a default constructor takes no
// resolution at all; an external predicate has no clauses (an API predicate's external
// resolution needs its library).
void checkForPredicateResolvedExternally(eClauseFamily family, const eMemberDeclaration* member,
                                         eClassImplementation* implementation) {
  // May be null, so each use below tests it first.
  ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
  const eResolution* resolution =
      predicateResolutions::_tryGetResolutionForPredicateOrProperty(member, implementation);
  if (!resolution) return;
  // Tested before the kind of resolution is looked at, because here any resolution is an error,
  // external or not. The return keeps it to a single report.
  if (is<eMemberDeclaration::constructor>(member) && predicate && predicate->isDefaultConstructor()) {
    messageMgr::errorAndContinue(
        eTools::_getCursor_ePredicateResolution(eTools::_tryGetPredicateResolution(resolution)),
        message::illegalpredicateresolution(eTools::_member2Message(member)));
    return;
  }
  // A resolution that is not external can stand beside clauses, and so can any resolution of a
  // wrap constructor.
  if (!isExternal(resolution) || (predicate && predicate->isWrapConstructor())) return;
  const std::optional<eCallingConvention> convention =
      eTools::_tryGetCallingConvention_arrowType(member->info->_getMayBeNormalizedType());
  // A missing convention compares unequal to cc_apicall, so such a member falls through to the
  // general error at the end.
  if (convention == eCallingConvention::cc_apicall) {
    if (is<eResolution::externalfrompredicateresolution>(resolution)) return;
    member->info->errorAndContinue(eTools::_getCursor_eResolution(resolution),
                                   message::illegalpredicateresolution(eTools::_member2Message(member)));
    messageMgr::seeAlso(member->info->_getCursor());
    return;
  }
  member->info->errorAndContinue(member->info->_getCursor(),
                                 message::externallyresolvedpredicatehasclause(
                                     eTools::_member2Message(member), implementation->_message()));
  clauseFamilySeeAlso(family);
}

void link_ClauseFamilyToDeclaration(eClauseFamily family, const declSubstEntry& entry,
                                    eClassImplementation* implementation) {
  // The scope records only the family's first clause for the declaration; an empty family
  // registers nothing.
  if (const eClause* first = eTools::_tryGetFirstClauseFromFamily(family))
    scopeOf(implementation)->registerFirstClauseForMemberImplementation(entry.declaration, first->info);
  for (const eClause* clause : family) {
    clause->info->setMemberDeclaration(entry.declaration);
    clause->info->setTypeSubstitution(entry.substitution);
  }
}

void link_ClauseFamilyToDeclarationsWithPossibleCloning(eClauseFamily family,
                                                        const declSubstList& declarations,
                                                        eClassImplementation* implementation) {
  // One error, at the first clause, stands for the whole family, whose clauses stay without a
  // declaration.
  if (declarations.empty()) {
    if (const eClause* first = eTools::_tryGetFirstClauseFromFamily(family))
      error_NoDeclarationForClause(first, implementation);
    return;
  }
  // The original family goes to the first declaration, so the usual single match makes no copy.
  // With three declarations, entries 1 and 2 each get a copy.
  const declSubstEntry& first = declarations[0];
  checkForPredicateResolvedExternally(family, first.declaration, implementation);
  check_IfPredicateCannotHaveClause(first.declaration, family);
  link_ClauseFamilyToDeclaration(family, first, implementation);
  for (std::size_t i = 1; i < declarations.size(); ++i) {
    checkForPredicateResolvedExternally(family, declarations[i].declaration, implementation);
    // Linking sets the declaration in the clause's own info, so linking the same clauses again
    // would replace the previous declaration.
    const eClauseFamily copy = eTools::_copyClauseFamily(family);
    link_ClauseFamilyToDeclaration(copy, declarations[i], implementation);
    scopeOf(implementation)->addClauseFamily(copy);
  }
}

} // namespace

// Keeps the first entry of each group of clones and preserves the order, which decides who gets
// the original family. For example, from A, B and A2, where A2 is a clone of A, it keeps A and B.
declSubstList cutOffPredicatesFrom(const declSubstList& declarations) {
  declSubstList kept;
  for (const declSubstEntry& entry : declarations) {
    bool clone = false;
    for (const declSubstEntry& earlier : kept)
      if (eTools::arePredicatesFromClones(earlier.declaration, entry.declaration)) {
        clone = true;
        break;
      }
    if (!clone) kept.push_back(entry);
  }
  return kept;
}

void link_Clauses_eClassImplementation(eClassImplementation* implementation) {
  const std::vector<eClauseFamily> families = predicateLookUp::clauseFamiliesOf(implementation);
  // Only a family whose first clause has an entry guard has its guard validated; the copies made
  // here carry the guard of the family they copy. A walk without one leaves nothing to validate.
  bool guarded = false;
  for (std::size_t k = 0; k < families.size(); ++k) {
    predicateLookUp::readFirstClausesAhead(families, k);
    predicateLookUp::readClauseLookUpAhead(families, k, implementation);
    const eClauseFamily family = families[k];
    const eClause* first = eTools::_tryGetFirstClauseFromFamily(family);
    // Without a first clause there is no name to look up and no position for an error.
    if (!first) continue;
    // Noted before the test for linked families, so that a guard on a family linked earlier still
    // brings on the validation.
    if (first->info->entryGuardInfoOpt()) guarded = true;
    // Linking sets the declaration in all clauses of a family, so the first one answers for the
    // rest. This also keeps a repeated walk from copying families again.
    if (first->info->_tryGetMemberDeclaration()) continue;
    link_ClauseFamilyToDeclarationsWithPossibleCloning(
        family,
        cutOffPredicatesFrom(
            predicateLookUp::_getPredicatesAndFactsAndPropertiesForClause(first, implementation)),
        implementation);
  }
  // Runs after the loop because only then have all families been through linking and the copies
  // been added; one call serves the whole implementation.
  if (guarded) monitorSemantics::validateGuardsForClauses(implementation);
}

void link_Clauses(eCompilationUnit& unit) {
  unit._getClassImplementation_nd([](eClassImplementation* implementation) {
    // An implementation without a class declaration is passed over, so its clauses are neither
    // linked nor reported here.
    if (scopeOf(implementation)->_tryGetClassDeclaration()) link_Clauses_eClassImplementation(implementation);
    return true;
  });
}

} // namespace cvx::compiler::clausesSemantics
