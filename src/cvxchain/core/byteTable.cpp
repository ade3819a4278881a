// Growable tables of the database (chain table, B+tree table, ref table).
#include "cvxchain/core/byteTable.h"

namespace cvx::chain::table {

// Entries start zeroed, even those already included in count. Capacity 10 with 16-byte entries
// gives 20 + 160 = 180 bytes, which is stored in the first word.
byteImage make(std::uint32_t capacity, std::uint32_t count, std::uint32_t growth, std::uint32_t entrySize) {
  byteImage t(20 + std::size_t(capacity) * entrySize, 0);
  setWordAt(t, 0, static_cast<std::uint32_t>(t.size()));
  setWordAt(t, 4, capacity);
  setWordAt(t, 8, count);
  setWordAt(t, 12, growth);
  setWordAt(t, 16, entrySize);
  return t;
}

// A stored growth of 0 counts as 1, so a full table always gains room. Growing can move the image,
// so pointers into it must not be kept across this call.
std::uint32_t append(byteImage& t) {
  std::uint32_t index = count(t);
  if (index == capacity(t)) {
    std::uint32_t growth = wordAt(t, 12) ? wordAt(t, 12) : 1;
    std::uint32_t newCapacity = capacity(t) + growth;
    t.resize(20 + std::size_t(newCapacity) * entrySize(t), 0);
    setWordAt(t, 0, static_cast<std::uint32_t>(t.size()));
    setWordAt(t, 4, newCapacity);
  }
  setWordAt(t, 8, index + 1);
  return index;
}

// The sizes are compared in 64 bits, so a huge capacity cannot wrap round to a matching length.
bool wellFormed(const byteImage& t, std::uint32_t expectedEntrySize) {
  if (t.size() < 20) return false;
  std::uint64_t bytes = wordAt(t, 0), capacity = wordAt(t, 4), count = wordAt(t, 8);
  return wordAt(t, 16) == expectedEntrySize && bytes == t.size() &&
         bytes == 20 + capacity * expectedEntrySize && count <= capacity;
}

} // namespace cvx::chain::table
