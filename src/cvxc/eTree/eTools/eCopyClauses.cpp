// Copies of clause families, predicate and property members and declarations under a
// substitution: each clause by the part copy (eCopyParts.cpp), the member's type by the type
// copy, the member information by its class's copy constructors.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::eTree::eTools {
namespace {

// The copy of a predicate or property member with the given information copies; `operation`
// names the internal error for any other member.
template <class CopyPredicate, class CopyProperty>
const eMemberDeclaration* copyMemberWith(const eMemberDeclaration* member, const char16_t* operation,
                                         const cursor& errorAt, CopyPredicate copyPredicate,
                                         CopyProperty copyProperty) {
  // The kind test has to come first: it is what makes the static_cast of the member's information
  // to the predicate class valid. The property branch below relies on the same pairing of kind and
  // class.
  if (is<eMemberDeclaration::predicate>(member)) {
    const auto& s = as<eMemberDeclaration::predicate>(member);
    ePredicateInfo* info = copyPredicate(*static_cast<const ePredicateInfo*>(member->info));
    // The type is copied from the source member's information and set on the new object, so both
    // callers get a type of their own whichever information copy they passed in.
    info->setType(_copyTypeExpression(member->info->_getType()));
    const eTerm* linkName = _copyTerm(s.linkName);
    return mkMemberDeclaration::predicate(info, member->name, s.memberKind, linkName);
  }
  if (is<eMemberDeclaration::property>(member)) {
    const auto& s = as<eMemberDeclaration::property>(member);
    ePropertyInfo* info = copyProperty(*static_cast<const ePropertyInfo*>(member->info));
    // Here the declaration is made before the type is set. It is handed the pointer to the
    // information object, so the type set afterwards is seen through it.
    const eMemberDeclaration* copy = mkMemberDeclaration::property(info, member->name, s.memberKind);
    info->setType(_copyTypeExpression(member->info->_getType()));
    return copy;
  }
  // No return follows, so this call must not come back to the function.
  messageMgr::internalErrorf(errorAt, u"%s: Unexpected member: %s", std::u16string_view(operation),
                             _member2Message(member));
}

} // namespace

eList<eClause> _copyClauseFamily(eList<eClause> clauses) {
  if (clauses.empty()) return {};
  auto** items = static_cast<const eClause**>(
      currentRegion().allocate(clauses.size() * sizeof(const eClause*), alignof(const eClause*)));
  // Slot i receives the copy of clause i, which keeps the family's order and size. In a family of
  // three, clauses 1 and 2 are read ahead while 0 and 1 are copied; at the last one the guard
  // keeps the index inside the list.
  for (std::uint32_t i = 0; i < clauses.size(); ++i) {
    if (i + 1 < clauses.size()) readAheadClause(clauses[i + 1]);
    items[i] = _copyClause(clauses[i]);
  }
  return eList<eClause>{items, clauses.size()};
}

const eMemberDeclaration* _copyMember(const eMemberDeclaration* member) {
  return copyMemberWith(
      member, u"copyMember", member->info->_getCursor(),
      [](const ePredicateInfo& info) { return ePredicateInfo::_new_copy(info); },
      [](const ePropertyInfo& info) { return ePropertyInfo::_new_copy(info); });
}

// The position goes into the new information object and serves as the place of the internal error.
// The type and the link name are copied without it.
const eMemberDeclaration* _copyMember_withCursor(const eMemberDeclaration* member, const cursor& position) {
  return copyMemberWith(
      member, u"copyMember_withCursor", position,
      [&](const ePredicateInfo& info) { return ePredicateInfo::_new_copyWithCursor(info, position); },
      [&](const ePropertyInfo& info) { return ePropertyInfo::_new_copyWithCursor(info, position); });
}

// Only the member is made anew; the copy refers to the same substitution as its source.
const declSubst* _copyDeclSubst_withCursor(const declSubst* declaration, const cursor& position) {
  return mk_declSubst(_copyMember_withCursor(declaration->declaration, position), declaration->substitution);
}

} // namespace cvx::compiler::eTree::eTools
