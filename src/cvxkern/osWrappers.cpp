// Implements the thin system wrappers of osWrappers.h.
#include "cvxkern/osWrappers.h"

#include "cvxkern/errors.h"
#include "cvxkern/heap.h"
#include "platform/charClass.h"
#include "platform/executableMemory.h"
#include "platform/i386/memoryAccess.h"
#include "platform/memoryProtection.h"
#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <cstring>
#include <string>

namespace cvx::kernel {
namespace {

// Gives memory, string, pointer-test, code-page and page-protection operations fixed calling
// conventions over the C library and the platform layer. The functions keep no state of their own,
// so they can be called in any order, except that OSProtectRestore needs the value that
// OSProtectWrite returned. Wide strings are NUL-terminated and measured here in 16-bit units, so a
// character outside the basic plane counts as two. Null text is accepted by the two length
// functions, while the copying and comparing ones read their arguments directly.
std::size_t wideLength(const char16_t* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

} // namespace

// The two blocks must not overlap; OSMoveMemory is the one for overlapping blocks.
void CVX_CDECL OSCopyMemory(void* destination, const void* source, std::uint32_t n) {
  std::memcpy(destination, source, n);
}
void CVX_CDECL OSMoveMemory(void* destination, const void* source, std::uint32_t n) {
  std::memmove(destination, source, n);
}
// The count comes before the byte here, the reverse of memset.
void CVX_CDECL OSFillMemory(void* destination, std::uint32_t n, std::uint8_t byte) {
  std::memset(destination, byte, n);
}
void CVX_CDECL OSZeroMemory(void* destination, std::uint32_t n) {
  std::memset(destination, 0, n);
}

int CVX_STDCALL OSCompareMemory(const void* a, const void* b, std::uint32_t n) {
  int c = std::memcmp(a, b, n);
  // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 for callers that
  // test for exact values.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CVX_STDCALL OSlstrlen(const char16_t* text) {
  return text ? static_cast<int>(wideLength(text)) : 0;
}
int CVX_STDCALL OSlstrlenA(const char* text) {
  return text ? static_cast<int>(std::strlen(text)) : 0;
}

// Copies the terminator too: "ab" takes (2 + 1) * 2 = 6 bytes. The destination must have that room
// and must not overlap the source.
char16_t* CVX_STDCALL OSlstrcpy(char16_t* destination, const char16_t* source) {
  std::memcpy(destination, source, (wideLength(source) + 1) * 2);
  return destination;
}

// The destination must already be terminated and have room for both texts and one NUL.
char16_t* CVX_STDCALL OSlstrcat(char16_t* destination, const char16_t* source) {
  OSlstrcpy(destination + wideLength(destination), source);
  return destination;
}

// The maximum counts the terminator: "hello" with a maximum of 4 gives "hel" and a NUL. With a
// maximum of 0 or less nothing is written, not even the NUL.
char16_t* CVX_STDCALL OSlstrcpyn(char16_t* destination, const char16_t* source, int maximum) {
  if (maximum <= 0) return destination;
  int i = 0;
  for (; i < maximum - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
  return destination;
}

// True means bad, the opposite of the platform test. The answer holds only for the moment of the
// call, since another thread may change the mapping.
bool CVX_STDCALL OSIsBadReadPtr(const void* address, std::uint32_t n) {
  return !platform::isReadable(address, n);
}
bool CVX_STDCALL OSIsBadCodePtr(const void* address) {
  return !platform::isExecutable(address);
}
bool CVX_STDCALL OSIsBadStringPtr(const char16_t* text, std::uint32_t maximum) {
  // The 2 is the size of one character in bytes; the 8-bit variant passes 1.
  return !platform::isReadableText(text, 2, maximum);
}
bool CVX_STDCALL OSIsBadStringAPtr(const char* text, std::uint32_t maximum) {
  return !platform::isReadableText(text, 1, maximum);
}

// Both conversions follow the platform's code pages, as the chain database's 8-bit engine does.
// An output size of 0 asks for the size needed, NUL included; a smaller output gets nothing.
int CVX_STDCALL OSConvertUnicodeToANSI(const char16_t* text, char* buffer, int bufferSize,
                                       std::uint32_t codePage) {
  // The size is known only after converting, because one UTF-16 unit may need several bytes or
  // share them with its neighbour. "abc" in a single-byte code page needs 4 bytes with the NUL:
  // size 0 returns 4, size 3 returns 0 and leaves the buffer alone.
  std::string bytes = platform::utf16ToCodePage(std::u16string_view(text, wideLength(text)), codePage);
  bytes.push_back('\0');
  if (bufferSize == 0) return static_cast<int>(bytes.size());
  if (!buffer || static_cast<int>(bytes.size()) > bufferSize) return 0;
  std::memcpy(buffer, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

int CVX_STDCALL OSConvertAnsiToUnicode(const char* text, char16_t* buffer, int bufferSize,
                                       std::uint32_t codePage) {
  std::u16string units = platform::codePageToUtf16(text, codePage);
  units.push_back(0);
  // Sizes are in 16-bit units here, not bytes; the copy below doubles them.
  if (bufferSize == 0) return static_cast<int>(units.size());
  if (!buffer || static_cast<int>(units.size()) > bufferSize) return 0;
  std::memcpy(buffer, units.data(), units.size() * 2);
  return static_cast<int>(units.size());
}

int CVX_STDCALL OSCharConvertUnicodeToANSI(char16_t character, char* buffer, std::uint32_t codePage) {
  std::string bytes = platform::utf16ToCodePage(std::u16string_view(&character, 1), codePage);
  // Only a character that converts to exactly one byte is stored. Otherwise the result is 0 and
  // the buffer is untouched; no NUL is added on success.
  if (bytes.size() != 1) return 0;
  *buffer = bytes[0];
  return 1;
}

// Orders by the numeric value of the units, not by language rules. A text that is a prefix of the
// other sorts first, because its NUL is compared with a character: "ab" comes before "abc".
int CVX_STDCALL OSCompareStrings(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

int CVX_STDCALL OSCompareStringsA(const char* a, const char* b) {
  int c = std::strcmp(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CVX_STDCALL OSCompareStringsIgnoreCase(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    // Both sides are folded before they are ordered, which moves the characters between the cases:
    // "_" (0x5F) sorts before "A", since "A" is compared as "a" (0x61).
    char16_t x = platform::charLower(*a), y = platform::charLower(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

char16_t CVX_STDCALL OSConvertCharToLowerCase(char16_t character) {
  return platform::charLower(character);
}
char16_t CVX_STDCALL OSConvertCharToLowerCase2(char16_t character) {
  return platform::charLower(character);
}

// The source stays unchanged; the result is a new string on the collected heap. The loop writes
// just the n characters, so the terminator is left to AllocHeapString.
char16_t* CVX_STDCALL OSConvertStringToLowerCase(const char16_t* text) {
  std::size_t n = wideLength(text);
  char16_t* copy = AllocHeapString(static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) copy[i] = platform::charLower(text[i]);
  return copy;
}

// Keep the result and give it to OSProtectRestore with the same address and size. Execution stays
// allowed, so code on the same pages can still run while they are writable.
std::uint32_t CVX_STDCALL OSProtectWrite(void* address, std::uint32_t n) {
  std::uint32_t previous = 0;
  if (!platform::protectPages(address, n, platform::kPageExecuteReadWrite, &previous))
    SystemAPIError("VirtualProtect");
  return previous;
}

void CVX_STDCALL OSProtectRestore(void* address, std::uint32_t n, std::uint32_t previous) {
  if (!platform::protectPages(address, n, previous, nullptr)) SystemAPIError("VirtualProtect");
}

bool CVX_STDCALL IsCharWhiteSpace(char16_t character) {
  return platform::isCharSpace(character);
}
bool CVX_STDCALL IsCharLowerCase(char16_t character) {
  return platform::isCharLower(character);
}
bool CVX_STDCALL IsValid1stFunctorName(char16_t character) {
  return character == u'@' || platform::isCharLower(character);
}
bool CVX_STDCALL IsCharAlphaNumerical(char16_t character) {
  return platform::isCharAlphaNumeric(character);
}

} // namespace cvx::kernel
