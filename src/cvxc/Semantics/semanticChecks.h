// Declaration checks around the linking steps: interfaces that support themselves through a
// chain (c235, the closing link removed), object members and constructors in classes that make no
// objects (c295, c249), and the type variables of types: a local variable must not take a scope
// parameter's name (c178), scope parameters are not allowed in class entities (c356) and must be
// parameters of the scope (c353); every use of a parameter marks it used, for the c352 check.
#pragma once

#include "cvxc/Semantics/phase4Context.h"

namespace cvx::compiler::semanticChecks {

void checkInterfaceRecursion(phase4Context& context);
void check_MemberDeclarations_preSemantic(phase4Context& context, bool implementationsRun);
// The type variables and the kind-specific check of every member of the run's scopes.
void check_MemberDeclarations(phase4Context& context, bool implementationsRun);
// The type variables of written types (scope arguments), scope parameters allowed.
void checkTypeVariables_eTypeExpression_list(eTree::eScope* scope,
                                             eTree::eList<eTree::eTypeExpression> types);
void checkTypeVariables_memberDeclaration(eTree::eScope* scope, const eTree::eMemberDeclaration* member);

} // namespace cvx::compiler::semanticChecks
