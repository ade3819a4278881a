// The compiler's heap of small objects: the short-lived vectors, maps, strings and nodes that the
// phases make and drop by the hundred thousand. Objects of up to `largest` bytes are kept in 16
// classes of sizes; each class takes its objects from 64 KB slabs of one reserved range and puts
// them back on a list of its own per thread, so that taking one and giving it back are a few
// instructions. Larger objects, and every object once the range is used up, come from malloc:
// above 256 bytes the classes' slabs would hold memory that malloc gives to objects of other
// sizes (the whole compile's peak grew by 2 %), for few requests. The program's operator new and
// delete use it (compiler/globalAllocation.cpp); slabs are never given back, as glibc keeps small
// chunks too.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace cvx::compiler::smallObjectHeap {

constexpr std::size_t largest = 256;
constexpr std::size_t slabBytes = std::size_t{64} << 10;
constexpr unsigned classCount = 16;

struct freeObject {
  freeObject* next;
};

// What each thread holds: the objects given back per class and the rest of the slab it cuts
// them from. Zero-initialised, so that a new thread needs no set-up.
struct threadLists {
  freeObject* freed[classCount];
  char* cut[classCount];
  char* cutEnd[classCount];
};

namespace detail {
// Classes go in 16-byte steps: objects stay 16-byte aligned, and none wastes more than 15 bytes.
constexpr unsigned classOf(std::size_t bytes) {
  return bytes == 0 ? 0 : static_cast<unsigned>((bytes - 1) / 16);
}
constexpr std::size_t classBytes(unsigned sizeClass) {
  return (std::size_t{sizeClass} + 1) * 16;
}

extern constinit thread_local threadLists lists __attribute__((tls_model("initial-exec")));
// The reserved range, set once before its first slab is cut; its size is 0 while nothing is
// reserved, and shrinks only to the slabs already cut (giveBackUncutRange). Atomic so that every
// thread may read them without the lock.
extern std::atomic<std::uintptr_t> rangeBase;
extern std::atomic<std::size_t> rangeBytes;
extern std::uint8_t slabClass[]; // the class of each slab of the range

void* cutFromNewSlab(unsigned sizeClass);
} // namespace detail

// An object of `bytes` (at most `largest`, 16-byte aligned), or nullptr when the range is used
// up or cannot be had: the caller then takes it from malloc.
inline void* allocate(std::size_t bytes) {
  using namespace detail;
  const unsigned sizeClass = classOf(bytes);
  threadLists& mine = lists;
  if (freeObject* object = mine.freed[sizeClass]) {
    mine.freed[sizeClass] = object->next;
    return object;
  }
  char* cut = mine.cut[sizeClass];
  if (cut && cut + classBytes(sizeClass) <= mine.cutEnd[sizeClass]) {
    mine.cut[sizeClass] = cut + classBytes(sizeClass);
    return cut;
  }
  return cutFromNewSlab(sizeClass);
}

// Gives back an object that allocate gave, in any thread, and answers true; false (and nothing
// done) for nullptr and for malloc's objects.
inline bool release(void* object) {
  using namespace detail;
  const std::uintptr_t offset =
      reinterpret_cast<std::uintptr_t>(object) - rangeBase.load(std::memory_order_relaxed);
  if (offset >= rangeBytes.load(std::memory_order_relaxed)) return false;
  const unsigned sizeClass = slabClass[offset / slabBytes];
  auto* freed = static_cast<freeObject*>(object);
  threadLists& mine = lists;
  freed->next = mine.freed[sizeClass];
  mine.freed[sizeClass] = freed;
  return true;
}

// Gives the range's slabs not yet cut back to the system, so that malloc may map that space
// under a limit of the address space; true when there were any. No slab is cut afterwards.
bool giveBackUncutRange();

// The bytes of the class that serves a request of `bytes` (at most `largest`).
inline std::size_t classSizeFor(std::size_t bytes) {
  return detail::classBytes(detail::classOf(bytes));
}

} // namespace cvx::compiler::smallObjectHeap
