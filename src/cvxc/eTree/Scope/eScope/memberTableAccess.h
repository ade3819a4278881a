// What the name table asks of member declarations, for the tables of the scopes: names and
// arities from the member information, the delay of a predicate or fact variable whose type is
// still a domain name, and the resolution of that type in phase 4.
#pragma once

#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/nameTable/namesTable.h"
#include "cvxc/eTree/eTreeForward.h"

#include <atomic>

namespace cvx::compiler::eTree {

struct memberTableAccess {
  using decl = const eMemberDeclaration*;
  using scope = eScope*;
  static symbol nameOf(decl d) { return d->name->name.symbol; }
  static arityOptional arityOf(decl d) { return static_cast<arityOptional>(d->info->getArity()); }
  static bool isPredicate(decl d) { return is<eMemberDeclaration::predicate>(d); }
  // Predicates, constructors and reserved terms: a name may have any number of them.
  static bool isOverloadable(decl d) {
    return is<eMemberDeclaration::predicate>(d) || is<eMemberDeclaration::constructor>(d) ||
           is<eMemberDeclaration::reservedterm>(d);
  }
  static bool isFunctor(decl d) { return is<eMemberDeclaration::functor>(d); }
  static bool isFactVariable(decl d) { return is<eMemberDeclaration::factvariable>(d); }
  static bool isDomain(decl d) { return is<eMemberDeclaration::domain>(d); }
  static bool hasArrowType(decl d);
  static bool isEllipsisPredicate(decl d);
  static void setDelayed(decl d) { d->info->isDelayed(true); }
  static bool resolvedTypeIsArrow(decl d);
  static cursor typeCursor(decl d);
  static arityOptional updateTypeAndArity(decl d);
  static bool checkConflicts(const namesTableT<memberTableAccess>& table, decl d);
  static std::u16string memberText(decl d);
  static symbol scopeName(scope s) { return s->name(); }
  // Counts the properties entered into any scope's table: while there are none, a look-up that
  // found nothing need not search again for properties whose value is a predicate.
  static void entered(decl d) {
    if (is<eMemberDeclaration::property>(d)) propertiesEntered.fetch_add(1, std::memory_order_relaxed);
  }
  static bool anyPropertyEntered() { return propertiesEntered.load(std::memory_order_relaxed) != 0; }
  static inline std::atomic<std::size_t> propertiesEntered{0};
};

using namesTable = namesTableT<memberTableAccess>;

} // namespace cvx::compiler::eTree
