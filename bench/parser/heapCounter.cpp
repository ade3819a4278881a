// The replaced global operator new and delete of the benchmark program: each block comes from
// malloc, and its usable size is added to the bytes in use (and to the peak) or taken off again.
// The benchmark is single-threaded; the counters are atomics only so that a stray thread of the
// run time cannot tear them.
#include "heapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Both counters hold usable block sizes, not the sizes asked for.
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

// Adds a new block and raises the peak if needed. With 100 bytes in use and a peak of 120, a block
// of 40 makes both 140.
void counted(void* p) {
  const std::size_t bytes = malloc_usable_size(p);
  const std::size_t now = inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::size_t before = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads the current peak into before, so the loop ends once the peak is at
  // least now.
  while (now > before && !peak.compare_exchange_weak(before, now, std::memory_order_relaxed)) {
  }
}

void* allocate(std::size_t bytes, std::size_t alignment) {
  // operator new must return a real pointer even for zero bytes, whereas malloc(0) may return
  // null, which would look like a failure here.
  if (bytes == 0) bytes = 1;
  // The size is rounded up to a multiple of the alignment for aligned_alloc: 100 bytes at
  // alignment 64 become 128.
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(bytes)
                : std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
  if (p) counted(p);
  return p;
}

void release(void* p) {
  if (!p) return;
  // The size has to be read before the block is freed. It is the same measure that was added, so
  // the two cancel out.
  inUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

void* allocateOrThrow(std::size_t bytes, std::size_t alignment) {
  void* p = allocate(bytes, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}

} // namespace

namespace cvx::bench {

std::size_t heapInUse() {
  return inUse.load(std::memory_order_relaxed);
}
std::size_t heapPeak() {
  return peak.load(std::memory_order_relaxed);
}
// Later peaks then show growth from this point, not from an earlier high.
void resetHeapPeak() {
  peak.store(inUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace cvx::bench

// Alignment 0 selects plain malloc.
void* operator new(std::size_t bytes) {
  return allocateOrThrow(bytes, 0);
}
void* operator new[](std::size_t bytes) {
  return allocateOrThrow(bytes, 0);
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
// The nothrow forms skip allocateOrThrow, so that a failure returns null instead of throwing out
// of a noexcept function.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocate(bytes, 0);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocate(bytes, 0);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(bytes, static_cast<std::size_t>(alignment));
}
// One release serves every form of delete, because free takes blocks from both malloc and
// aligned_alloc.
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
// The size passed in is ignored, since it can be smaller than the usable size that was counted.
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
// Called when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
