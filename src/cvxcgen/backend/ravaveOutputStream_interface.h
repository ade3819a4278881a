// The output stream through which the COFF writer writes an object file: sequential writes, and
// repositioning to go back and rewrite a 4-byte field and return to the end. The compiler passes
// its buffered file stream (fastOutputStream_file.h). Failures are raised as exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cvx::cgen {

class ravaveOutputStream_interface {
public:
  virtual ~ravaveOutputStream_interface() = default;
  virtual int64_t getPosition() = 0;
  virtual void setPosition(int64_t position) = 0;
  virtual void writeBytes(std::span<const std::byte> bytes) = 0;
};

} // namespace cvx::cgen
