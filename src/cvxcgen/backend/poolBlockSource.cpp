// poolBlockSource: the pool's blocks as committed pages.
#include "cvxcgen/backend/poolBlockSource.h"

#include "platform/committedPages.h"

#include <new>

namespace cvx::cgen {

namespace {
// The pages a block of `bytes` takes: whole large pages as they are, else whole pages (one at
// least).
std::size_t mappedBytes(std::size_t bytes) {
  if (bytes != 0 && bytes % platform::largePageSize == 0) return bytes;
  const std::size_t page = platform::pageSize();
  return bytes == 0 ? page : (bytes + page - 1) / page * page;
}
} // namespace

void* poolBlockSource::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (alignment > platform::pageSize()) throw std::bad_alloc();
  const std::size_t mapped = mappedBytes(bytes);
  void* block = mapped % platform::largePageSize == 0 ? platform::commitLargePages(mapped)
                                                      : platform::commitPages(mapped);
  if (block == nullptr) throw std::bad_alloc();
  bytesHeld_ += bytes;
  newestBlockEnd_ = static_cast<const std::byte*>(block) + bytes;
  return block;
}

void poolBlockSource::do_deallocate(void* block, std::size_t bytes, std::size_t) {
  bytesHeld_ -= bytes;
  platform::releasePages(block, mappedBytes(bytes));
}

} // namespace cvx::cgen
