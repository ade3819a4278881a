// The candidate lists that named terms keep, made once per distinct list. Many names of a program
// find the same declarations (every call of one predicate, every use of one operator), and the
// nodes and lists are immutable, so one list serves all of them: the linker then allocates nothing
// for a name whose candidates it met before. Lists are made in the region current at the request
// and shared only within that region, so a holder never points into a region it outlives; a list
// whose declarations all live in the run or the file region (the built-in operators', the file's
// classes') and take no substitution is made in the file region instead, once for the file, and
// serves the names of every implementation of the file.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::scopeLinker {

class candidateListCache {
public:
  // The candidates as the list a named term keeps, in their order.
  eTree::eList<eTree::declSubst> listOf(const eTree::declSubstList& candidates);
  // The same list with the region it lives in: the current region, or the file region for a list
  // of declarations the file outlasts (null for no candidates).
  struct placedList {
    eTree::eList<eTree::declSubst> list;
    const eTree::eRegion* region = nullptr;
  };
  placedList placedListOf(const eTree::declSubstList& candidates);
  // Forgets every list made outside the file region (the end of a run: the lists stay where they
  // are, owned by their region). Those of the file region are kept until it is released.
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

  struct madeLists {
    std::unordered_map<std::size_t, std::vector<madeList>> lists;
    std::unordered_map<nodeKey, const eTree::declSubst*, nodeKeyHash> nodes;
  };

  const eTree::declSubst* nodeOf(madeLists& made, const eTree::declSubstEntry& entry);
  eTree::eList<eTree::declSubst> listIn(madeLists& made, const eTree::declSubstList& candidates);
  // The lists of the file region, forgotten first if it was released since they were made.
  madeLists& fileLists();

  madeLists lists_;
  madeLists fileLists_;
  std::uint64_t fileReleases_ = 0;
};

} // namespace cvx::compiler::scopeLinker
