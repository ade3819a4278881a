// Name pools: a binary search tree of names inside one block. Head {size, used, growth, root},
// nodes {left, right, value, name with its NUL} at offsets in the block. Names are sequences of
// units (UTF-16 code units, or bytes of the 8-bit engine held in char16_t); one deterministic
// comparison orders them: units compared after lowering, ties broken by the units themselves.
#pragma once

#include "cvxchain/core/byteTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cvx::chain {

using unitString = std::u16string;

int compareNames(const unitString& a, const unitString& b);

class namePool {
public:
  explicit namePool(std::uint32_t unitSize) : unitSize_(unitSize) {}
  static byteImage make(std::uint32_t growth);
  std::optional<std::uint32_t> find(const byteImage& pool, const unitString& name) const;
  // Adds a name that is not in the pool.
  void insert(byteImage& pool, const unitString& name, std::uint32_t value) const;
  // Removes a name and rebuilds the pool; a missing name changes nothing.
  void remove(byteImage& pool, const unitString& name) const;
  // Every (name, value) in order; false when the tree is malformed (bad offsets, a cycle).
  bool walk(const byteImage& pool, const std::function<void(const unitString&, std::uint32_t)>& visit) const;
  // Whether the pool is well formed and in the order of compareNames.
  bool wellFormed(const byteImage& pool) const;
  // Rebuilds a well-formed pool whose order is not ours.
  void reorder(byteImage& pool) const;

private:
  unitString nameAt(const byteImage& pool, std::uint32_t offset) const;
  void insertList(byteImage& pool, const std::vector<std::pair<unitString, std::uint32_t>>& list,
                  std::size_t lo, std::size_t hi) const;
  std::uint32_t unitSize_;
};

} // namespace cvx::chain
