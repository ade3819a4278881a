// Shared types of record streams: the header, the errors a writer raises and the checked
// narrowing of values to their field widths.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace cvx::compiler::recordStreaming {

// The header of a record stream: its name, two version numbers and the offset of the string
// table (0 when the stream has none; patched when the table is written).
struct recordStreamVersion {
  std::u16string name;
  std::uint32_t firstVersion = 17;
  std::uint32_t secondVersion = 1;
  std::uint32_t stringTableOffset = 0;
};

// String identifiers are 16 bits and 0 stands for the empty string; the identifier after the
// last one must fit too, so a stream carries at most this many distinct non-empty strings.
inline constexpr std::size_t maximumDistinctStrings = 65534;

// Misuse of a record stream: names the class, the operation and what went wrong.
class recordStreamError : public std::runtime_error {
public:
  recordStreamError(const std::string& className, const std::string& operation, const std::string& message)
      : std::runtime_error(className + "::" + operation + ": " + message), message_(message) {}
  const std::string& message() const { return message_; }

private:
  std::string message_;
};

// A value that does not fit its field width.
class recordRangeError : public std::range_error {
public:
  explicit recordRangeError(const std::string& what) : std::range_error(what) {}
};

template <typename Narrow, typename Wide> Narrow checkedNarrow(Wide value, const char* what) {
  bool outOfRange =
      static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(static_cast<Narrow>(~Narrow{0}));
  if constexpr (std::is_signed_v<Wide>) outOfRange = outOfRange || value < 0;
  if (outOfRange)
    throw recordRangeError(std::string("value out of range for ") + what + ": " + std::to_string(value));
  return static_cast<Narrow>(value);
}

} // namespace cvx::compiler::recordStreaming
