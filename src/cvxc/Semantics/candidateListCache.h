// The candidate lists that named terms keep, made once per distinct list. Many names of a program
// find the same declarations (every call of one predicate, every use of one operator), and the
// nodes and lists are immutable, so one list serves all of them: the linker then allocates nothing
// for a name whose candidates it met before. Lists are made in the region current at the request
// and shared only within that region, so a holder never points into a region it outlives.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::scopeLinker {

class candidateListCache {
public:
  // The candidates as the list a named term keeps, in their order.
  eTree::eList<eTree::declSubst> listOf(const eTree::declSubstList& candidates);
  // Forgets every list (the end of a run: the lists stay where they are, owned by their region).
  void clear();

private:
  struct madeList {
    const eTree::eRegion* region;
    eTree::eList<eTree::declSubst> list;
  };
  struct nodeKey {
    const eTree::eRegion* region;
    eTree::declSubstEntry entry;
    friend bool operator==(const nodeKey&, const nodeKey&) = default;
  };
  struct nodeKeyHash {
    std::size_t operator()(const nodeKey& key) const;
  };

  const eTree::declSubst* nodeOf(const eTree::declSubstEntry& entry);

  std::unordered_map<std::size_t, std::vector<madeList>> lists_;
  std::unordered_map<nodeKey, const eTree::declSubst*, nodeKeyHash> nodes_;
};

} // namespace cvx::compiler::scopeLinker
