// The member questions of the scopes' name tables, answered from the member information.
#include "cvxc/eTree/Scope/eScope/memberTableAccess.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope/conflictHooks.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree {

// Answers a name table's questions about a declaration from the type and arity kept in its member
// information. The arrow and ellipsis tests look at the type as recorded, resolvedTypeIsArrow at
// its unfolded form; updateTypeAndArity writes the unfolded type back, so the plain tests see the
// resolved type from then on.
bool memberTableAccess::hasArrowType(decl d) {
  return is<eTypeExpression::arrowtype>(d->info->_getType());
}

bool memberTableAccess::isEllipsisPredicate(decl d) {
  const eTypeExpression* type = d->info->_getType();
  return is<eTypeExpression::arrowtype>(type) &&
         is<eEllipsisType::ellipsis>(as<eTypeExpression::arrowtype>(type).ellipsis);
}

bool memberTableAccess::resolvedTypeIsArrow(decl d) {
  return is<eTypeExpression::arrowtype>(eTools::_unfoldSynonymType(d->info->_getType()));
}

cursor memberTableAccess::typeCursor(decl d) {
  return eTools::_getCursor_eTypeExpression(d->info->_getType());
}

arityOptional memberTableAccess::updateTypeAndArity(decl d) {
  eMemberInfo* info = d->info;
  const eTypeExpression* type = info->_getType();
  // The named domain is marked used before setType below replaces the type: once a synonym is
  // unfolded, the member no longer leads to the name that was written.
  if (is<eTypeExpression::typename_>(type)) {
    eTypeNameInfo* name = as<eTypeExpression::typename_>(type).name->info;
    if (const eMemberDeclaration* named = name->_tryGetDeclaration();
        named && is<eMemberDeclaration::domain>(named))
      named->info->setUsed(eMemberInfo::isUsedState::usedstate);
  }
  const eTypeExpression* unfolded = eTools::_unfoldSynonymType(type);
  info->setType(unfolded);
  // An arrow with two arguments gives arity 2 and one with an empty list 0; for any other type the
  // arity recorded earlier stays and is returned.
  if (is<eTypeExpression::arrowtype>(unfolded)) {
    const auto arity = as<eTypeExpression::arrowtype>(unfolded).arguments->_getListOrEmpty().size();
    info->setArity(static_cast<std::int32_t>(arity));
  }
  return static_cast<arityOptional>(info->getArity());
}

// The downcast holds only for a table that is the base part of an eScopeSupport, so a table
// standing alone must not be passed.
bool memberTableAccess::checkConflicts(const namesTableT<memberTableAccess>& table, decl d) {
  // Every name table of a scope is the base of its common implementation.
  auto& support = const_cast<eScopeSupport&>(static_cast<const eScopeSupport&>(table));
  return eTree::checkConflicts(support, d);
}

std::u16string memberTableAccess::memberText(decl d) {
  return eTools::_member2Message(d);
}

} // namespace cvx::compiler::eTree
