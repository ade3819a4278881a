// Texts for messages about errors: a short hexadecimal view of binary data and the system's text
// of a system error code, both as pointer-free strings on the collected heap.
#include "cvxkern/errorInternals.h"
#include "cvxkern/heap.h"
#include "platform/i386/memoryAccess.h"
#include "platform/processServices.h"

namespace cvx::kernel {
namespace {

// Turns binary data and system error codes into short texts, each copied to a new heap string so
// that no result points into the input or a local. The form for size-prefixed binaries works out
// the data length and hands over to the plain one, which checks that the memory is readable before
// it formats a byte.
constexpr std::uint32_t kShownBytes = 10;
constexpr std::uint32_t kStringContext = 10;

const char16_t* heapText(const std::u16string& text, std::uint32_t context) {
  char16_t* copy = AllocHeapStringWithContext(static_cast<std::uint32_t>(text.size()), context);
  for (std::size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
  return copy;
}

} // namespace

const char16_t* CVX_STDCALL PrepareBinaryForErrorMessage(const void* data, std::uint32_t length) {
  // Only the bytes to be shown are checked and read: 0A FF gives $[0A,FF], and twelve bytes give
  // ten pairs and the dots.
  std::uint32_t n = length < kShownBytes ? length : kShownBytes;
  if (!platform::isReadable(data, n)) {
    const char16_t* text = detail::findErrorText(KernelModule(), kernelError::unreadableMemory);
    std::u16string message = text ? std::u16string(text).substr(0, 100) : u"Unknown Error";
    return heapText(message, detail::kErrorManagementContext);
  }
  const char16_t* hex = u"0123456789ABCDEF";
  std::u16string text = u"$[";
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i) text.push_back(u',');
    text.push_back(hex[bytes[i] >> 4]);
    text.push_back(hex[bytes[i] & 15]);
  }
  if (length > kShownBytes) text += u" ... ";
  text.push_back(u']');
  return heapText(text, detail::kErrorManagementContext);
}

const char16_t* CVX_STDCALL PrepareBinaryForErrorMessageB(const void* binary) {
  const auto* sizeWord = static_cast<const std::uint32_t*>(binary) - 1;
  if (!platform::isReadable(sizeWord, 4)) return PrepareBinaryForErrorMessage(nullptr, 1);
  std::uint32_t size = *sizeWord;
  // The size word counts its own four bytes, so 7 means 3 data bytes; below 4 the subtraction
  // would wrap to a huge length.
  return PrepareBinaryForErrorMessage(binary, size >= 4 ? size - 4 : 0);
}

const char16_t* CVX_STDCALL GetErrorCodeAsString(std::uint32_t systemErrorCode) {
  return heapText(platform::systemErrorText(systemErrorCode), kStringContext);
}

} // namespace cvx::kernel
