// poolBlockSource: the pool's blocks as committed pages, with the blocks given back last kept
// warm for the next object file.
#include "cvxcgen/backend/poolBlockSource.h"

#include "platform/committedPages.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace cvx::cgen {

namespace {
// The pages a block of `bytes` takes: whole large pages as they are, else whole pages (one at
// least).
std::size_t mappedBytes(std::size_t bytes) {
  if (bytes != 0 && bytes % platform::largePageSize == 0) return bytes;
  const std::size_t page = platform::pageSize();
  return bytes == 0 ? page : (bytes + page - 1) / page * page;
}

// The blocks kept mapped after they were given back, newest last.
struct warmBlocks {
  struct block {
    void* address;
    std::size_t mapped;
  };
  std::mutex mutex;
  std::vector<block> blocks;
  std::size_t bytes = 0;
};

// Never destroyed: object files that live to the end of the process give their blocks back
// after the destructors of statics have run.
warmBlocks& warm() {
  static auto* kept = new warmBlocks;
  return *kept;
}

// A warm block of `mapped` bytes taken out of the list, or null.
void* takeWarm(std::size_t mapped) {
  warmBlocks& w = warm();
  std::lock_guard lock(w.mutex);
  const auto found = std::find_if(w.blocks.rbegin(), w.blocks.rend(),
                                  [&](const warmBlocks::block& b) { return b.mapped == mapped; });
  if (found == w.blocks.rend()) return nullptr;
  void* address = found->address;
  w.bytes -= mapped;
  w.blocks.erase(std::next(found).base());
  return address;
}

// Whether the block was kept warm (else its pages are for the system).
bool keepWarm(void* address, std::size_t mapped) {
  warmBlocks& w = warm();
  std::lock_guard lock(w.mutex);
  if (w.bytes + mapped > poolBlockSource::warmBlockBytes) return false;
  w.blocks.push_back({address, mapped});
  w.bytes += mapped;
  return true;
}
} // namespace

std::size_t poolBlockSource::warmBytes() {
  warmBlocks& w = warm();
  std::lock_guard lock(w.mutex);
  return w.bytes;
}

void* poolBlockSource::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (alignment > platform::pageSize()) throw std::bad_alloc();
  const std::size_t mapped = mappedBytes(bytes);
  void* block = takeWarm(mapped);
  if (block) {
    std::memset(block, 0, mapped);
  } else {
    block = mapped % platform::largePageSize == 0 ? platform::commitLargePages(mapped)
                                                  : platform::commitPages(mapped);
    if (block == nullptr) throw std::bad_alloc();
  }
  bytesHeld_ += bytes;
  newestBlockEnd_ = static_cast<const std::byte*>(block) + bytes;
  return block;
}

void poolBlockSource::do_deallocate(void* block, std::size_t bytes, std::size_t) {
  bytesHeld_ -= bytes;
  const std::size_t mapped = mappedBytes(bytes);
  if (!keepWarm(block, mapped)) platform::releasePages(block, mapped);
}

} // namespace cvx::cgen
