// The qualification sections that relate a scope to other scopes by predicate resolutions:
// predicates from and properties from of an interface, resolve and delegate of a class
// implementation, with the clash tests of predicate resolutions that drop repeated ones.
#pragma once

#include "cvxc/y2eTranslator/y2eTranslator.h"

namespace cvx::compiler::y2eTranslator {

// --- Predicate resolutions ---------------------------------------------------------------------------
// Both select a common predicate.
bool isConflictResolutionProperties(const eTree::ePredicateResolutionProperties* a,
                                    const eTree::ePredicateResolutionProperties* b);
// Exactly one of the two has no properties.
bool isResolutionPropertiesOverride(const eTree::ePredicateResolutionProperties* a,
                                    const eTree::ePredicateResolutionProperties* b);
bool isPredicateResolutionOverride(const eTree::ePredicateResolution* a,
                                   const eTree::ePredicateResolution* b);
// c228 (duplicate) or c259 (override) at `a` with a see-also at `b`, and true; false otherwise.
bool isConflictPredicateResolutions(const eTree::ePredicateResolution* a,
                                    const eTree::ePredicateResolution* b);

// --- Predicates from and properties from ---------------------------------------------------------------
void translatePredicatesOrPropertiesFromSectionContent(bool predicates, const yScopeExpr* source,
                                                       yList<yPredicateResolution> resolutions,
                                                       eInterfaceDefinition* interface);

// --- Resolve and delegate ---------------------------------------------------------------------------------
void translateResolutionList(yList<yResolution> resolutions, eClassImplementation* implementation);
const eTree::eResolution* _translateResolution(const yResolution* resolution);
void addResolutionToImplementation(const eTree::eResolution* resolution,
                                   eClassImplementation* implementation);
void addDelegations(eClassImplementation* implementation, yList<yDelegation> delegations);
const eTree::eDelegation* _translateDelegation(const yDelegation* delegation);
void addDelegations_withCheck(eClassImplementation* implementation, const eTree::eDelegation* delegation);

} // namespace cvx::compiler::y2eTranslator
