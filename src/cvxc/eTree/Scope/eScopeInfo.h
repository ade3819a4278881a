// The information object of a scope expression: its source position and, once resolved, the
// scope it denotes. The translator makes one per written scope reference; the scope linker sets
// the scope.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eBaseInfo.h"

namespace cvx::compiler::eTree {

class eScopeInfo : public eBaseInfo {
public:
  explicit eScopeInfo(const cursor& position) : eBaseInfo(position) {}
  // The other's cursor and, when it has one, its scope.
  explicit eScopeInfo(const eScopeInfo& other);
  static eScopeInfo* _new(const cursor& position);
  static eScopeInfo* _new_info(const eScopeInfo& other);

  // Records the scope; run-time error 311 when one is recorded already (the first stays).
  void setScope(eScope* scope);
  // The recorded scope; without one the internal error "Scope not set" at this object's cursor.
  eScope* _getScope() const;
  eScope* _tryGetScope() const;

  CVX_INFO_CLASS(eScopeInfo)

private:
  atMostOneField<eScope*> scope_;
};

// One entry of a monitor class: the predicate or property, and the guard predicate and guard
// control fact when the class guards it.
class eMonitorEntry {
public:
  explicit eMonitorEntry(const eMemberDeclaration* entry) : predicateOrProperty_(entry) {}
  static eMonitorEntry* _new(const eMemberDeclaration* entry);

  const eMemberDeclaration* predicateOrProperty() const { return predicateOrProperty_; }
  void guardPredicate(const eMemberDeclaration* guard) { guardPredicate_ = guard; }
  const eMemberDeclaration* guardPredicate() const { return guardPredicate_; }
  void guardControlFact(const eMemberDeclaration* fact) { guardControlFact_ = fact; }
  const eMemberDeclaration* guardControlFact() const { return guardControlFact_; }

private:
  const eMemberDeclaration* predicateOrProperty_;
  const eMemberDeclaration* guardPredicate_ = nullptr; // none
  const eMemberDeclaration* guardControlFact_ = nullptr;
};

} // namespace cvx::compiler::eTree
