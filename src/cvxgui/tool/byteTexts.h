// Texts of byte blocks for the probe's log lines: bytes in hexadecimal, and text whose line ends
// and NULs are written out so that one log line shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvx::gui::probe {

// "41 42 0D": two hexadecimal digits per byte, separated by one space.
std::string hexBytes(const std::uint8_t* bytes, std::size_t size);
inline std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
  return hexBytes(bytes.data(), bytes.size());
}

// The bytes with CR, LF and NUL written as "\r", "\n" and "\0".
std::string visibleText(const std::vector<std::uint8_t>& bytes);

} // namespace cvx::gui::probe
