// The scopes nested in a scope (or registered in a compilation unit), by name. One name may hold
// many scopes; they are yielded in registration order, and a scope can be removed again. A look-up
// touches only the scopes of its own name, so 100,000 scopes of one name in different namespaces
// cost nothing to the look-up of another name.
#pragma once

#include "cvxc/eTree/Scope/nameTable/memberTable.h"

#include <algorithm>
#include <memory_resource>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::eTree {

template <typename Scope> class scopeTable {
public:
  explicit scopeTable(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : memory_(memory), tree_(memory) {}

  void insert(symbol name, Scope scope) {
    auto found = tree_.find(name);
    if (found == tree_.end()) found = tree_.emplace(name, std::pmr::vector<Scope>(memory_)).first;
    found->second.push_back(std::move(scope));
  }

  // Visits the scopes registered under the name in registration order; `visit(const Scope&)`
  // returns false to stop.
  template <typename Visit> bool find_nd(symbol name, Visit&& visit) const {
    const auto found = tree_.find(name);
    if (found == tree_.end()) return true;
    // By index: a visit may register another scope of the name.
    const auto& scopes = found->second;
    for (std::size_t i = 0; i < scopes.size(); ++i) {
      if (!visit(scopes[i])) return false;
    }
    return true;
  }

  // Removes the registration of that very scope under the name (and the name with its last
  // scope); nothing when there is none.
  void remove(symbol name, const Scope& scope) {
    const auto found = tree_.find(name);
    if (found == tree_.end()) return;
    auto& scopes = found->second;
    // The most recently registered scopes are the ones removed in practice.
    const auto at = std::find(scopes.rbegin(), scopes.rend(), scope);
    if (at != scopes.rend()) scopes.erase(std::next(at).base());
    if (scopes.empty()) tree_.erase(found);
  }

private:
  std::pmr::memory_resource* memory_;
  std::pmr::unordered_map<symbol, std::pmr::vector<Scope>> tree_;
};

} // namespace cvx::compiler::eTree
