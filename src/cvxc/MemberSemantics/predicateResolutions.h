// Which entry of a class implementation's resolve section stands for one of its members: a
// resolution names a member by its name and, when written, by its kind, arity and ellipsis.
// Interface resolutions never stand for a single member; they only narrow inheritance.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::predicateResolutions {

// The resolution names this member (its name, and its shape when the resolution gives one). A
// written shape against a member whose type is no arrow type reports c200 at the type and the
// member then counts as having neither a result nor an ellipsis.
bool isResolutionOfPredicateOrProperty(const eTree::ePredicateResolution* resolution,
                                       const eTree::eMemberDeclaration* member);
// The first resolution of the implementation, in its order, that is not an interface resolution
// and names the member; null when there is none.
const eTree::eResolution*
_tryGetResolutionForPredicateOrProperty(const eTree::eMemberDeclaration* member,
                                        eTree::eClassImplementation* implementation);

// The member of the class named by a renaming resolution (`from`) that stands for the member under
// the new name: a member of the class's construction interface with the member's arity whose
// types, flow pattern and mode are the member's, without ellipsis. None is c277 at `from`.
const eTree::eMemberDeclaration*
_tryGetRenameResolutionPredicateOrProperty(const eTree::eMemberDeclaration* member,
                                           const eTree::eScopeExpr* from, eTree::eSymbol newName);

// A renaming resolution from a class whose renamed member is found: the member is recorded as
// inherited from that class under the renamed member (c384 for a monitor entry).
bool tryInheritByRenameResolution(const eTree::eResolution* resolution,
                                  const eTree::eMemberDeclaration* member,
                                  eTree::eClassImplementation* implementation);

} // namespace cvx::compiler::predicateResolutions
