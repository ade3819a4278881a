// The virtual-table indexes of the methods of an object type: every method of the interfaces an
// interface supports and its own, each once, numbered from 0 in order of first appearance (the
// supported interfaces depth first in their written order, then the interface's own predicates).
// Two predicate informations are one method when they copy the same original predicate. A hash
// map from the original information keeps building linear in the number of methods.
#pragma once

#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTreeForward.h"
#include "cvxc/eTree/eYield.h"

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::eTree {

class indexedMethodStore {
public:
  using vTableIndex = std::uint32_t;

  explicit indexedMethodStore(std::pmr::memory_resource* memory);
  // The store of the interface: the stores of the interfaces it supports are made first (without
  // the machine stack; an interface met again inside a supports cycle adds nothing).
  static indexedMethodStore* _create(eInterfaceDefinitionScope* interface);
  // One store for a list of interfaces, in list order, made in the current region with its tables
  // in `memory` (the memory of the region that holds its user, which frees nothing one by one).
  static indexedMethodStore* _createFromInterfaceList(std::span<eInterfaceDefinitionScope* const> interfaces,
                                                      std::pmr::memory_resource* memory);

  // The index of the method; the internal error "No VTBL index for method '<method>'" when it has
  // none (does not return).
  vTableIndex _getIndexByMethod(ePredicateInfo* method) const;
  std::optional<vTableIndex> _tryGetIndexByMethod(ePredicateInfo* method) const;
  void _getIndexedMethod_nd(eYield<ePredicateInfo*> yield) const;
  void getIndexAndMethod_nd(eYield<vTableIndex, ePredicateInfo*> yield) const;
  void finish_compile1Source();
  std::size_t size() const { return methods_.size(); }

private:
  // Room for `count` methods, so that building never rehashes.
  void reserve(std::size_t count);
  // Gives the method the next index unless it holds one.
  void index(ePredicateInfo* method);
  void indexAllOf(const indexedMethodStore& other);
  // Gives the interface its store: the methods of the supported interfaces that have a store, in
  // the order `supportedOf(visit)` visits them, then its own.
  template <class Supported>
  static void makeStore(eInterfaceDefinitionScope* interface, Supported supportedOf);

  std::pmr::vector<ePredicateInfo*> methods_; // in index order
  std::pmr::unordered_map<ePredicateInfo*, vTableIndex> byOriginal_;
};

} // namespace cvx::compiler::eTree
