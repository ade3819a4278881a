// The groups of members that a build of `_builtIn` adds, in the order the assembly calls them:
// constants, types and domains (with the empty type library), then the predicates with the
// operators among them. Each group walks its own table.
#pragma once

#include "cvxc/eTree/Scope/builtIn/builtInConstruction.h"

namespace cvx::compiler::eTree::builtIn::groups {

void addBuiltInConstants(eClassDeclarationScope* scope);
void addBuiltInTypes(eClassDeclarationScope* scope);
void addEmptyTypeLib(eClassDeclarationScope* scope);
// The compile-time domain that carries fact databases, over the argument type.
void addInternalFactDBDomain(const eTypeExpression* argument, const eTypeName* resultName,
                             eClassDeclarationScope* scope);
void addBuiltInPredicates(eClassDeclarationScope* scope);
void addOperationsAll(eClassDeclarationScope* scope);
// The inline domain of the name and size, made in the scope at the cursor.
const eMemberDeclaration* createInlineDomain(eSymbol name, eScope* scope, std::uint32_t size);

} // namespace cvx::compiler::eTree::builtIn::groups
