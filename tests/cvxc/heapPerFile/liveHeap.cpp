// Counting replacements of the global operator new and delete: each block carries its size in a
// header of one maximal alignment in front of it, so that delete knows what it gives back.
#include "liveHeap.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so allocations made by static initializers before main are already
// counted. Relaxed order is enough, since the counter guards no other data.
std::atomic<std::int64_t> liveBytes{0};
// A whole alignment unit rather than sizeof(std::size_t), so the address behind the header stays
// as aligned as malloc's block.
constexpr std::size_t headerSize = alignof(std::max_align_t);

void* allocate(std::size_t size) {
  void* block = std::malloc(size + headerSize);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  // Only the requested bytes count: with a 16-byte header, a request for 100 takes 116 from malloc
  // but adds 100.
  liveBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  return static_cast<char*>(block) + headerSize;
}

void release(void* pointer) noexcept {
  // Deleting null is legal and has no header to step back to.
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - headerSize;
  // The size must be read before std::free gives the header away.
  liveBytes.fetch_sub(static_cast<std::int64_t>(*static_cast<std::size_t*>(block)),
                      std::memory_order_relaxed);
  std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
// The exception has to end here, because leaving a noexcept function would terminate the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* pointer) noexcept {
  release(pointer);
}
void operator delete[](void* pointer) noexcept {
  release(pointer);
}
// The size argument is ignored; the header supplies exactly what allocate added.
void operator delete(void* pointer, std::size_t) noexcept {
  release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  release(pointer);
}

namespace cvx::compiler {

std::int64_t liveHeapBytes() {
  return liveBytes.load(std::memory_order_relaxed);
}

} // namespace cvx::compiler
