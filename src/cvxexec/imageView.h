// Checked reads of a mapped image by relative address: every word and name is checked to lie
// inside the size of image (and a name to end there) before it is read.
#pragma once

#include "cvxexec/coffObject.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cvx::exec {

struct ImageView {
  std::uint8_t* base;
  std::uint32_t size;
  bool holds(std::uint64_t rva, std::uint64_t length) const { return rva <= size && length <= size - rva; }
  std::uint32_t u32(std::uint64_t rva, const char* what) const {
    if (!holds(rva, 4)) throw loadError(std::string(what) + " lies outside the image");
    std::uint32_t v;
    std::memcpy(&v, base + rva, 4);
    return v;
  }
  std::string_view name(std::uint32_t rva, const char* what) const {
    if (rva >= size) throw loadError(std::string(what) + " lies outside the image");
    const void* nul = std::memchr(base + rva, 0, size - rva);
    if (!nul) throw loadError(std::string(what) + " is not terminated");
    return std::string_view(reinterpret_cast<const char*>(base + rva),
                            static_cast<const std::uint8_t*>(nul) - (base + rva));
  }
};

} // namespace cvx::exec
