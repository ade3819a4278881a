// Small tests and look-ups on declarations and terms that later passes share: modes with several
// solutions, fact-database constants, generated fact initialisers and property predicates,
// declaration names of scopes, object facts, the domain of a term or declaration, and argument
// numbers of arrow types whose argument list has grown.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTools {

// pm_multi and pm_nondeterm.
bool modeWithManySolutions(basicTypes::predicateMode mode);
// A constant whose value term is the type name "factdb" used as a term.
bool isFactDbConstant(const eConstantInfo& constant);
// A predicate named "_class_facts_initializer" or "_object_facts_initializer".
bool isInternalFactsInitializer(const eMemberDeclaration* member);
// A predicate that implements a property.
bool isInternalPropertyPredicate(const eMemberDeclaration* member);
// The list without property predicates, in the same order.
eList<eMemberDeclaration> _cutOffInternalPropertyPredicates(eList<eMemberDeclaration> members);

// The scope's name, prefixed by its namespace path ("a\b\list", "\a\list" from the root).
eSymbol _scope2DeclarationName(eScope* scope);
// Each name's symbol followed by a backslash; a leading root name gives a single backslash.
std::u16string _namespace2DeclarationName(eList<eNamespaceName> path);
std::u16string _namespace2DeclarationName_internal(eList<eNamespaceName> path);

// The domain of the term's type, or of the declaration it names when it has no type.
eDomainInfo* _tryGetDomainInfo_eTerm(const eTerm* term);
eDomainInfo* _tryGetDomainInfo_eMemberDeclaration(const eMemberDeclaration* member);
bool isObjectFact_eTerm(const eTerm* term);
// False only for an object fact or fact variable.
bool isNotObjectFact(const eMemberDeclaration* member);

// The number shifted by the arguments an arrow type gained beyond its original arity; an
// overflow or a negative result is an internal error.
std::int32_t _getActualArgumentNumber(std::int32_t number, const eTypeExpression* type);

} // namespace cvx::compiler::eTree::eTools
