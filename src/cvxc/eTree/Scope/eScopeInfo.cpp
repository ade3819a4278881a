// Scope information and monitor entries.
#include "cvxc/eTree/Scope/eScopeInfo.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eInfoDump.h"

namespace cvx::compiler::eTree {

// Makes scope information and monitor entries in the current region, and reads and records the
// scope. A copy takes over a scope only when the other object has one; otherwise its field stays
// unset, so setScope can still record a scope in the copy.
eScopeInfo::eScopeInfo(const eScopeInfo& other) : eBaseInfo(other, copiedCursor{}) {
  if (eScope* scope = other._tryGetScope()) scope_.set(*this, scope, "scope_db");
}

eScopeInfo* eScopeInfo::_new(const cursor& position) {
  return currentRegion().make<eScopeInfo>(position);
}

eScopeInfo* eScopeInfo::_new_info(const eScopeInfo& other) {
  return currentRegion().make<eScopeInfo>(other);
}

void eScopeInfo::setScope(eScope* scope) {
  scope_.set(*this, scope, "scope_db");
}

eScope* eScopeInfo::_getScope() const {
  // The test has to come before the dereference, as tryGet gives null for an unset field.
  if (!scope_.isSet()) messageMgr::internalError(_getCursor(), u"Scope not set");
  return *scope_.tryGet();
}

eScope* eScopeInfo::_tryGetScope() const {
  const auto* scope = scope_.tryGet();
  return scope ? *scope : nullptr;
}

eMonitorEntry* eMonitorEntry::_new(const eMemberDeclaration* entry) {
  return currentRegion().make<eMonitorEntry>(entry);
}

} // namespace cvx::compiler::eTree
