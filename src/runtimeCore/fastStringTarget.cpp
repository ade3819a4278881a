// Chunks of the string target and their joining.
#include "fastStringTarget.h"

#include <cstring>

namespace cvx::runtime {

void FastStringTarget::nextBuffer(std::uint8_t** start, std::uint32_t* size) {
  if (!started_) {
    started_ = true;
    *start = inline_;
  } else {
    extra_.push_back(std::make_unique<std::uint8_t[]>(chunkBytes)); // zero-filled
    *start = extra_.back().get();
  }
  *size = chunkBytes;
}

std::u16string FastStringTarget::text(const OutputStream& stream) const {
  if (!started_) return {};
  const std::size_t bytes = extra_.size() * chunkBytes + stream.position();
  std::u16string result(bytes / sizeof(char16_t), u'\0');
  auto* out = reinterpret_cast<std::uint8_t*>(result.data());
  std::size_t done = 0;
  auto copy = [&](const std::uint8_t* chunk, std::size_t n) {
    std::memcpy(out + done, chunk, n);
    done += n;
  };
  const std::size_t evenBytes = result.size() * sizeof(char16_t);
  if (extra_.empty()) {
    copy(inline_, evenBytes);
    return result;
  }
  copy(inline_, chunkBytes);
  for (std::size_t i = 0; i + 1 < extra_.size(); ++i) copy(extra_[i].get(), chunkBytes);
  copy(extra_.back().get(), evenBytes - done);
  return result;
}

} // namespace cvx::runtime
