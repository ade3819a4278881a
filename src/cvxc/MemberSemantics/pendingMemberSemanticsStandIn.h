// Stand-ins for the member semantics not built yet: the property semantics (properties meet their
// implementations, access clauses) and the generated monitor support. They do nothing, so valid
// programs pass phase 4 silently; the issues that bring the real parts delete this file.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {
class eCompilationUnit;
class eFactInfo;
class ePropertyInfo;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::pendingMemberSemanticsStandIn {

void checkProperty(eTree::ePropertyInfo& property, eTree::eSymbol name, eTree::eMemberKind kind);
void checkIfFactVariableImplementsPropertyAll(eTree::eFactInfo& fact, eTree::eSymbol name,
                                              eTree::eMemberKind kind);
void init_MonitorSupportAll(eTree::eCompilationUnit& unit);

} // namespace cvx::compiler::pendingMemberSemanticsStandIn
