// Registration of the run time's error texts and the bridge from CoreError to the kernel.
#include "runtimeErrors.h"

#include "platform/i386/structuredExceptions.h"
#include "platform/textEncoding.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace cvx::runtime {
namespace {

char runtimeModuleTag;

// The codes whose texts the run time owns (the kernel keeps the texts of its own codes).
constexpr ErrorCode ownCodes[] = {
    ErrorCode::invalidTermImage,
    ErrorCode::valueOutOfRange,
    ErrorCode::notPositive,
    ErrorCode::nonFloatingPointData,
    ErrorCode::floatingPointOverflow,
    ErrorCode::integerExpected,
    ErrorCode::unexpectedEndOfStream,
    ErrorCode::illegalUngetChar,
    ErrorCode::inlineTermOverrun,
    ErrorCode::unsupportedTypeDescriptor,
    ErrorCode::moduleNotLoaded,
    ErrorCode::procedureNotFound,
    ErrorCode::invalidObjectConversion,
    ErrorCode::cyclicInheritance,
    ErrorCode::determFactAsserted,
    ErrorCode::singleFactRetracted,
    ErrorCode::singleFactHasNoValue,
    ErrorCode::monitorApiFailed,
    ErrorCode::valueNotConvertible,
    ErrorCode::termsCannotBeMatched,
    // Reading and writing terms in their binary and text forms, formatted output, fact text.
    ErrorCode::invalidStringEscape,
    ErrorCode::invalidBinary,
    ErrorCode::functorNotInDomain,
    ErrorCode::arithmeticOverflow,
    ErrorCode::invalidTermText,
    ErrorCode::illegalComment,
    ErrorCode::illegalKeyword,
    ErrorCode::expectedSymbol,
    ErrorCode::invalidFormat,
    ErrorCode::wrongArgumentCount,
};

// The texts of the run time's codes, made from their templates when the first is looked up.
const kernel::ErrorText* ownTexts(std::uint32_t* count) {
  static std::vector<std::u16string> texts;
  static std::vector<kernel::ErrorText> table;
  for (ErrorCode code : ownCodes) {
    const std::string_view pattern = errorTemplate(code);
    texts.emplace_back(pattern.begin(), pattern.end());
  }
  for (std::size_t i = 0; i < std::size(ownCodes); ++i)
    table.push_back({static_cast<std::uint32_t>(ownCodes[i]), texts[i].c_str()});
  *count = static_cast<std::uint32_t>(table.size());
  return table.data();
}

// Registers the texts' source once, when the library is loaded.
struct TextRegistration {
  TextRegistration() { kernel::RegisterErrorTextSource(&runtimeModuleTag, &ownTexts); }
} registration;

// Copies of argument texts on the collected heap: UTF-16 for "%s", 8-bit for "%S".
std::uint32_t wideCopy(const std::string& text) {
  // The texts are ASCII or UTF-8; a four-byte sequence (a character outside the basic plane)
  // becomes its two units, shorter ones one unit (a lone surrogate's three bytes included).
  std::u16string wide;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || i + 1 >= text.size()) {
      wide.push_back(c);
    } else if (c < 0xE0) {
      wide.push_back(static_cast<char16_t>((c & 0x1F) << 6 | (text[i + 1] & 0x3F)));
      i += 1;
    } else if (c >= 0xF0 && i + 3 < text.size()) {
      const std::uint32_t point = (c & 0x07u) << 18 | (text[i + 1] & 0x3Fu) << 12 |
                                  (text[i + 2] & 0x3Fu) << 6 | (text[i + 3] & 0x3Fu);
      if (point < 0x10000 || point > 0x10FFFF) {
        wide.push_back(u'\uFFFD');
      } else {
        wide.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
        wide.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
      }
      i += 3;
    } else if (i + 2 < text.size()) {
      wide.push_back(
          static_cast<char16_t>((c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F)));
      i += 2;
    }
  }
  char16_t* copy = kernel::CopyStringToHeapWithLength(wide.c_str(), static_cast<std::uint32_t>(wide.size()));
  return reinterpret_cast<std::uint32_t>(copy);
}

std::uint32_t narrowCopy(const std::string& text) {
  auto* copy = reinterpret_cast<char*>(kernel::AllocAtomicHeap(static_cast<std::uint32_t>(text.size() + 1)));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return reinterpret_cast<std::uint32_t>(copy);
}

// Raises the processor's exception with its own code, as the checking instruction would, so that
// a trap receives it like any other processor exception.
[[noreturn]] void raiseProcessorException(std::uint32_t code) {
  for (;;) platform::cvxp_RaiseException(code, 0, 0, nullptr);
}

// The first character of a UTF-8 argument as the kernel's %c takes it: a code point, which it
// writes as one or two UTF-16 units.
std::uint32_t firstCharacter(const std::string& utf8) {
  const std::u16string units = platform::utf8ToUtf16(utf8);
  if (units.empty()) return 0;
  if (units.size() >= 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 &&
      units[1] <= 0xDFFF)
    return 0x10000 + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u);
  return units[0];
}

} // namespace

kernel::ModuleHandle runtimeModule() {
  return &runtimeModuleTag;
}

PendingError prepareForKernel(const CoreError& error) {
  PendingError pending;
  pending.code = static_cast<std::uint32_t>(error.code());
  const std::string_view pattern = errorTemplate(error.code());
  const std::vector<std::string>& arguments = error.arguments();
  for (std::size_t i = 0; i + 1 < pattern.size() && pending.argumentCount < 4; ++i) {
    if (pattern[i] != '%') continue;
    const char kind = pattern[++i];
    const std::uint32_t n = pending.argumentCount;
    const std::string argument = n < arguments.size() ? arguments[n] : std::string();
    switch (kind) {
    case 's':
      pending.arguments[pending.argumentCount++] = wideCopy(argument);
      break;
    case 'S':
      pending.arguments[pending.argumentCount++] = narrowCopy(argument);
      break;
    case 'u':
    case 'd':
      pending.arguments[pending.argumentCount++] =
          static_cast<std::uint32_t>(std::strtoll(argument.c_str(), nullptr, 10));
      break;
    case 'c':
      pending.arguments[pending.argumentCount++] = firstCharacter(argument);
      break;
    default:
      break;
    }
  }
  if (error.code() == ErrorCode::internalError && !arguments.empty()) {
    pending.argumentCount = 1;
    pending.arguments[0] = wideCopy(arguments[0]);
  }
  return pending;
}

PendingError heapExhaustedForKernel() {
  PendingError pending;
  pending.code = kernel::kernelError::heapExhausted;
  return pending;
}

void raiseThroughKernel(const PendingError& error) {
  if (error.code == kernel::kernelError::heapExhausted)
    kernel::RunTimeError(error.code, std::uint32_t{0xFFFFFFFF}, std::uint32_t{0xFFFFFFFF});
  if (error.code == static_cast<std::uint32_t>(ErrorCode::integerOverflow) ||
      error.code == static_cast<std::uint32_t>(ErrorCode::integerDivideByZero))
    raiseProcessorException(error.code);
  if (error.code == static_cast<std::uint32_t>(ErrorCode::internalError)) {
    kernel::InternalError(u"%s", error.arguments[0]);
  }
  const kernel::ModuleHandle module = runtimeModule();
  const std::uint32_t* a = error.arguments;
  switch (error.argumentCount) {
  case 0:
    kernel::RunTimeErrorFromModule(module, error.code);
  case 1:
    kernel::RunTimeErrorFromModule(module, error.code, a[0]);
  case 2:
    kernel::RunTimeErrorFromModule(module, error.code, a[0], a[1]);
  case 3:
    kernel::RunTimeErrorFromModule(module, error.code, a[0], a[1], a[2]);
  default:
    kernel::RunTimeErrorFromModule(module, error.code, a[0], a[1], a[2], a[3]);
  }
}

} // namespace cvx::runtime
