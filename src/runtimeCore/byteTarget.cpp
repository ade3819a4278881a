// Collecting written bytes in one vector.
#include "byteTarget.h"

#include <algorithm>

namespace cvx::runtime {

void CVX_THISCALL ByteTarget::nextBuffer(std::uint8_t** start, std::uint32_t* size) {
  // Every buffer handed out before is complete and full; the next one extends the vector.
  const std::size_t used = storage_.size();
  const std::size_t grow = std::clamp<std::size_t>(used, 4096, 1u << 24);
  storage_.resize(used + grow);
  *start = storage_.data() + used;
  *size = static_cast<std::uint32_t>(grow);
}

std::vector<std::uint8_t> ByteTarget::bytes(const OutputStream& stream) {
  std::vector<std::uint8_t> result = std::move(storage_);
  result.resize(result.size() - (stream.bufferSize() - stream.position()));
  storage_.clear();
  return result;
}

} // namespace cvx::runtime
