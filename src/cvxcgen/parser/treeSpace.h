// The tree space: one range of address space, reserved once per process, that holds every syntax
// tree (nodes, list cells, texts). Inside a tree, nodes refer to each other by 32-bit references
// (`yRef`: the distance from the space's base in 4-byte units, 0 for none) instead of 8-byte
// pointers, which makes the tree about a third smaller. Arenas take their blocks from the space
// (`takeTreeSpaceBlock`) and give them back when they are released.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvx::compiler::yTree {

namespace treeSpace {
// The base address of the space; set when the first block is taken (no reference exists before).
inline char* base = nullptr;
// The bytes a reference can reach: 2^32 units of 4 bytes.
constexpr std::size_t reach = std::size_t{1} << 34;
// The unit of references: nodes, cells and texts in the space are aligned to it.
constexpr std::size_t unit = 4;

// Whether `address` lies in the space (debug checks).
inline bool holds(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  return base != nullptr && at >= start + unit && at < start + reach && (at - start) % unit == 0;
}
// The reference of an address in the space, or of nullptr (0).
inline std::uint32_t refOf(const void* address) {
  if (!address) return 0;
  assert(holds(address));
  return static_cast<std::uint32_t>(
      (reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(base)) / unit);
}
// The address a reference stands for (nullptr for 0).
inline const void* addressOf(std::uint32_t ref) {
  return ref ? base + std::uintptr_t{ref} * unit : nullptr;
}
} // namespace treeSpace

// Takes `bytes` (a multiple of the page size) of committed, zeroed memory in the tree space,
// aligned to a large page when `bytes` is a multiple of one; throws std::bad_alloc when the space
// or the system has no room. Safe from any thread.
void* takeTreeSpaceBlock(std::size_t bytes);
// Gives a block back: its memory returns to the system, its addresses to the space for reuse.
void giveBackTreeSpaceBlock(void* block, std::size_t bytes);
// Gives back a block of which nothing but the first `writtenFront` and the last `writtenBack`
// bytes were written. Such blocks up to warmBlockBytes together (the one chunk a small file's tree
// takes) stay committed, with those bytes cleared again, and are handed out before any other: a
// run of many small files does not have the system map, clear and unmap fresh pages for each tree.
// The rest return as above: more chunks of a large tree given back behind its translation would
// only wait, resident, through the rest of its file's compile.
void giveBackWrittenTreeSpaceBlock(void* block, std::size_t bytes, std::size_t writtenFront,
                                   std::size_t writtenBack);
constexpr std::size_t warmBlockBytes = std::size_t{2} << 20;

// A reference to a node of type T in the tree space. It reads as the pointer it stands for and is
// made from one; it is a plain 32-bit value, so it may be copied anywhere.
template <class T> class yRef {
public:
  constexpr yRef() = default;
  constexpr yRef(std::nullptr_t) {}
  yRef(const T* node) : ref_(treeSpace::refOf(node)) {}

  const T* get() const { return static_cast<const T*>(treeSpace::addressOf(ref_)); }
  operator const T*() const { return get(); }
  const T* operator->() const { return get(); }
  const T& operator*() const { return *get(); }
  explicit operator bool() const { return ref_ != 0; }

private:
  std::uint32_t ref_ = 0;
};

// A reference to a node whose type its holder knows (a list cell's element). It reads as a
// pointer to any node type.
class yAnyRef {
public:
  constexpr yAnyRef() = default;
  constexpr yAnyRef(std::nullptr_t) {}
  yAnyRef(const void* node) : ref_(treeSpace::refOf(node)) {}

  const void* get() const { return treeSpace::addressOf(ref_); }
  template <class T> operator const T*() const { return static_cast<const T*>(get()); }
  explicit operator bool() const { return ref_ != 0; }

private:
  std::uint32_t ref_ = 0;
};

// A text in the tree space (its units aligned to the reference unit): reference and length in 8
// bytes, where a text view takes 16. It reads as a text view.
class yText {
public:
  constexpr yText() = default;
  yText(std::u16string_view text)
      : ref_(treeSpace::refOf(text.empty() ? nullptr : text.data())),
        size_(static_cast<std::uint32_t>(text.size())) {}

  std::u16string_view view() const { return {data(), size_}; }
  operator std::u16string_view() const { return view(); }
  const char16_t* data() const { return static_cast<const char16_t*>(treeSpace::addressOf(ref_)); }
  std::size_t size() const { return size_; }
  std::size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  char16_t operator[](std::size_t i) const { return data()[i]; }
  const char16_t* begin() const { return data(); }
  const char16_t* end() const { return data() + size_; }
  char16_t front() const { return data()[0]; }
  char16_t back() const { return data()[size_ - 1]; }
  friend bool operator==(const yText& a, std::u16string_view b) { return a.view() == b; }

private:
  std::uint32_t ref_ = 0;
  std::uint32_t size_ = 0;
};

} // namespace cvx::compiler::yTree
