// The compiler program's operator new and delete: objects of up to smallObjectHeap::largest bytes
// come from the heap of small objects, the rest from malloc. Linked into the program only (not
// into the libraries the tests and benchmarks link), and left out under the address sanitizer,
// which must see every allocation. Hand-written rather than a Debian allocator library: the
// compiler links no outside library but bdwgc.
#include "cvxc/Support/smallObjectHeap/smallObjectHeap.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CVX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CVX_ADDRESS_SANITIZER 1
#endif

#ifndef CVX_ADDRESS_SANITIZER

namespace {

namespace heap = cvx::compiler::smallObjectHeap;

// malloc's object, or what the new handler makes possible; std::bad_alloc when there is none.
// Under a limit of the address space, the small objects' range that is still uncut is given
// back first: malloc may need that room more (the fatal error's report is made after a failure).
void* fromMalloc(std::size_t bytes) {
  for (;;) {
    if (void* object = std::malloc(bytes == 0 ? 1 : bytes)) return object;
    if (heap::giveBackUncutRange()) continue;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* take(std::size_t bytes) {
  if (bytes <= heap::largest)
    if (void* object = heap::allocate(bytes)) return object;
  return fromMalloc(bytes);
}

void give(void* object) noexcept {
  if (!heap::release(object)) std::free(object);
}

} // namespace

void* operator new(std::size_t bytes) {
  return take(bytes);
}
void* operator new[](std::size_t bytes) {
  return take(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return take(bytes);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return take(bytes);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* object) noexcept {
  give(object);
}
void operator delete[](void* object) noexcept {
  give(object);
}
void operator delete(void* object, std::size_t) noexcept {
  give(object);
}
void operator delete[](void* object, std::size_t) noexcept {
  give(object);
}
void operator delete(void* object, const std::nothrow_t&) noexcept {
  give(object);
}
void operator delete[](void* object, const std::nothrow_t&) noexcept {
  give(object);
}

#endif
