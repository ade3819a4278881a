// A buffer provider that collects written bytes in one growing vector: the binary-form writers
// put an OutputStream over it and take the bytes at the end. Handed-out buffers grow with the
// bytes already written, so a long term costs few buffer changes.
#pragma once

#include "outputStream.h"

#include <vector>

namespace cvx::runtime {

class ByteTarget final : public BufferProvider {
public:
  void CVX_THISCALL nextBuffer(std::uint8_t** start, std::uint32_t* size) override;
  void CVX_THISCALL nextBufferAgain(std::uint8_t** start, std::uint32_t* size) override {
    nextBuffer(start, size);
  }
  // The bytes written through `stream`, which must write into this target.
  std::vector<std::uint8_t> bytes(const OutputStream& stream);

private:
  std::vector<std::uint8_t> storage_;
};

} // namespace cvx::runtime
