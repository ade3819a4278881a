// Checks of callers' memory (see callerMemory.h), through the platform's guarded probes.
#include "cvxexec/callerMemory.h"

#include "platform/i386/memoryAccess.h"

namespace cvx::exec {
namespace {

// Checks a caller's buffer in two steps, first that the range does not wrap round the address
// space and then, by a platform probe, that its memory can be reached; texts are probed and then
// scanned for their zero unit.
bool fitsAddressSpace(const void* buffer, std::uint64_t size) {
  std::uint64_t start = reinterpret_cast<std::uintptr_t>(buffer);
  return buffer != nullptr && size <= UINTPTR_MAX - start + 1;
}

} // namespace

bool isCallerReadable(const void* buffer, std::uint64_t size) {
  // An empty range passes whatever the pointer is, null included.
  if (size == 0) return true;
  return fitsAddressSpace(buffer, size) && platform::isReadable(buffer, static_cast<std::size_t>(size));
}

bool isCallerWritable(void* buffer, std::uint64_t size) {
  if (size == 0) return true;
  return fitsAddressSpace(buffer, size) && platform::isWritable(buffer, static_cast<std::size_t>(size));
}

namespace {
template <typename Unit>
std::optional<std::basic_string_view<Unit>> textOf(const Unit* text, std::size_t maximumUnits) {
  // One unit more than the maximum is allowed for, to hold the terminating zero.
  if (!text || !platform::isReadableText(text, sizeof(Unit), maximumUnits + 1)) return std::nullopt;
  std::size_t length = 0;
  while (length <= maximumUnits && text[length] != 0) ++length;
  // With a maximum of 3, "abc" and its zero stop at length 3, while four non-zero units reach 4
  // and give nothing.
  if (length > maximumUnits) return std::nullopt;
  return std::basic_string_view<Unit>(text, length);
}
} // namespace

std::optional<std::u16string_view> callerText(const char16_t* text, std::size_t maximumUnits) {
  return textOf(text, maximumUnits);
}

std::optional<std::string_view> callerText(const char* text, std::size_t maximumUnits) {
  return textOf(text, maximumUnits);
}

} // namespace cvx::exec
