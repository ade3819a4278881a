// Thread-local storage of a mapped image for the thread that runs it: the image's directory is
// checked, the template is copied into a new block (followed by its zero fill), the index
// variable gets 0, the thread block's thread-local slot points at an array whose entry 0 is the
// block, and the callbacks of the directory are called with (image base, 1, 0) before the entry.
// Every thread that gets a thread block later gets its own copy of the template the same way, and
// the callbacks with reason 2 on that thread when it starts and 3 when it releases its block.
#pragma once

#include "cvxexec/peImage.h"

#include <cstdint>
#include <vector>

namespace cvx::exec {

struct threadLocalPlan {
  const std::uint8_t* templateStart = nullptr;
  std::uint32_t templateSize = 0;
  std::uint32_t zeroFill = 0;
  std::uint8_t* indexVariable = nullptr;
  std::vector<std::uint32_t> callbacks; // addresses
};

// Checks the directory against the image (every address, the callback table up to its null
// entry, the zero fill's size); an image without a directory gives an empty plan. Throws
// loadError.
threadLocalPlan planThreadLocalStorage(const mappedImage& image);
// Gives the calling thread its block (does nothing for an empty plan), has later threads given
// theirs, then calls the callbacks. `image` must stay in place while threads run.
void startThreadLocalStorage(const mappedImage& image, const threadLocalPlan& plan);

} // namespace cvx::exec
