// The member semantics not built yet do nothing.
#include "cvxc/MemberSemantics/pendingMemberSemanticsStandIn.h"

namespace cvx::compiler::pendingMemberSemanticsStandIn {

void checkProperty(eTree::ePropertyInfo&, eTree::eSymbol, eTree::eMemberKind) {}
void checkIfFactVariableImplementsPropertyAll(eTree::eFactInfo&, eTree::eSymbol, eTree::eMemberKind) {}
void init_MonitorSupportAll(eTree::eCompilationUnit&) {}

} // namespace cvx::compiler::pendingMemberSemanticsStandIn
