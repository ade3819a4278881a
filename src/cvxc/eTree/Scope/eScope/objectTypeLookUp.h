// Look-up of a member through an object expression whose type is one of several object types (an
// object selector during type analysis): the member must exist in every object type, is found
// with one type substitution per type, must be selectable from an object, and an ambiguity counts
// a predicate taken over from an interface as declared in that interface.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

#include <vector>

namespace cvx::compiler::eTree::scopeObjectTypes {

// A member found in every object type, with the substitution of each type, in the types' order.
struct declSubstL {
  const eMemberDeclaration* declaration;
  std::vector<typeSubstitution*> substitutions;
};
using declSubstLList = std::vector<declSubstL>;

// The selectable members named by the selector with the arity (noArity: any) in every type;
// `returnsVoid` tells the not-found diagnostic whether a predicate without result was expected.
// Not found: the diagnostics of an unknown name; found but not selectable: the diagnostic of the
// first member with a "See also" at it. Both give the empty list.
declSubstLList _lookUpInObjectTypes(eList<eTypeExpression> types, const eSelector* selector,
                                    std::uint32_t arity, bool returnsVoid);
// The members of the name in every object type, before the checks.
declSubstLList _lookUpInObjectTypes2(eList<eTypeExpression> types, const eScope::lookUpIdent& i);
// The scope in which a member is effectively declared: a predicate taken over from an interface
// counts as declared where its original is.
eScope* _getEffectiveScope(eMemberInfo* info);
// The result check with ambiguity over effective scopes (c217 with "See also" positions).
bool lookUpDS_CheckResult(const eScope::lookUpIdent& i, const declSubstLList& list);
bool isObjectSelectable(const eNamedTermInfo& use, const eMemberDeclaration* member);
// The diagnostic for a member that cannot be selected from an object.
message::message _getNotObjectSelectableMessage(const eMemberDeclaration* member, std::u16string_view name);

} // namespace cvx::compiler::eTree::scopeObjectTypes
