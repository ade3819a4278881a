// Growing a vector that is filled by the hundreds of thousands of elements (an object file's list
// of sections, a table's index): its new buffer is offered large pages before the elements move
// in, so that it takes fewer faults than one per small page.
#pragma once

#include "platform/committedPages.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace cvx::platform {

// Below this many bytes a buffer takes its few faults: asking costs more than it saves.
inline constexpr std::size_t committedVectorBytes = 65536;

// Room for `capacity` elements (more than the vector holds), the elements moved in order into a
// buffer that was offered large pages when it is large.
template <class T, class Allocator>
void reserveCommitted(std::vector<T, Allocator>& list, std::size_t capacity) {
  if (capacity * sizeof(T) < committedVectorBytes) return list.reserve(capacity);
  std::vector<T, Allocator> grown(list.get_allocator());
  grown.reserve(capacity);
  offerLargePages(grown.data(), grown.capacity() * sizeof(T));
  grown.insert(grown.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  list.swap(grown);
}

} // namespace cvx::platform
