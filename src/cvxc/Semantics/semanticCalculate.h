// The semantics of domain declarations, computed once per domain on demand: the bounds and bit
// size of an integral domain are evaluated at compile time, checked against the bit size and the
// base domain, and stored as its numeric properties with its type rewritten in complete form
// (both bounds and the bit size filled in). The compile-time evaluator reaches it through the
// calculate services that phase 4 installs.
#pragma once

#include "cvxc/Semantics/phase4Context.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"

namespace cvx::compiler::semanticCalculate {

// Computes the domain's semantics unless they are done; a non-compound domain met again while
// its own semantics are computed is c211.
void domainSemantic(eTree::eDomainInfo& domain);
// A compound domain: its alignment (c226, c202), then its functors numbered and laid out with
// their inline arguments; a functorless union: its components, then its layout.
void compoundDomainSemantic(eTree::eDomainInfo& domain);
// The alignment the align term of a compound domain gives; noterm keeps the default.
void setAlignment_DomainInfo(eTree::eDomainInfo& domain, const eTree::eTerm* alignment);
// The constant's value, calculated unless it is stored (c211 for a constant that depends on itself,
// c204 for an outermost value that is not constant).
void constantSemantic(phase4Context& context, eTree::eConstantInfo& constant);
// The attributes of a member and of its type's arguments; facts and delayed members are passed over.
void attributesSemantic_eMemberDeclaration(const eTree::eMemberDeclaration* member);
// The component of a resolution "from" a component: a string literal, or a named string constant
// (marked used whether its value is a string or not); otherwise c200 and an empty text.
std::u16string _getFromComponentName(const eTree::eTerm* component);
// Over the members of the run's scopes, in table order: the attributes of every member, then the
// value of every constant, then the semantics of every domain.
void memberCalculations_eCompilationUnit(phase4Context& context, bool implementationsRun);

} // namespace cvx::compiler::semanticCalculate
