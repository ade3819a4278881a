// Lists that a pass rebuilds element by element, filled in place in the current region.
#pragma once

#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTreeCommon.h"

#include <cstdint>

namespace cvx::compiler::eTree {

// A list of `count` elements in the current region, element i made by `make(i)` in order. The
// array is taken before the elements are made and filled in place, so a pass that rebuilds a list
// needs no temporary; `make` may allocate in the region too (a region made current inside it is
// given back before it returns).
template <class T, class Make> eList<T> mkListOf(std::uint32_t count, Make&& make) {
  eList<T> list;
  if (count == 0) return list;
  auto** items =
      static_cast<const T**>(currentRegion().allocate(count * sizeof(const T*), alignof(const T*)));
  for (std::uint32_t i = 0; i < count; ++i) items[i] = make(i);
  list.items = items;
  list.count = count;
  return list;
}

} // namespace cvx::compiler::eTree
