// String and binary operations over the portable core's algorithms. Results that are not the
// argument itself are new heap strings in memory-profile context 10.
#include "stringExports.h"

#include "platform/systemStrings.h"
#include "runtimeCore/stringAlgorithms.h"
#include "runtimeErrors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace cvx::runtime::api {
namespace {

// Adapts the language's string and binary calls to the core algorithms, which work on views and
// vectors, and turns their results into heap blocks. Optional results become either a language
// boolean with an out parameter or a failure of the calling predicate. Work that builds host
// strings or vectors runs inside callCore, and a failure is raised only after that lambda has
// returned and its host objects are gone. Operations that leave the text unchanged, or need only
// its tail, return a pointer into the argument.
constexpr std::uint32_t stringContext = 10;

// The size counts UTF-16 units, so "abc" copies 6 bytes. No terminator is written here; the string
// relies on the allocation for it.
const char16_t* heapString(std::u16string_view text) {
  char16_t* copy = kernel::AllocHeapStringWithContext(static_cast<std::uint32_t>(text.size()), stringContext);
  // An empty view may carry a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * 2);
  return copy;
}

LanguageBoolean languageBoolean(bool value) {
  return value ? languageTrue : languageFalse;
}

// Fails the calling predicate unless the core produced a value; nothing destructible is live here.
template <class T> T valueOrFail(const std::optional<T>& value) {
  // Run_Fail must not come back here: the dereference below is valid only when a value is present.
  if (!value) kernel::Run_Fail();
  return *value;
}

// Builds a size-prefixed block and returns the address just past the prefix. The prefix counts
// itself: three data bytes give a 7-byte block with size word 7 and a result at offset 4. Text the
// core cannot convert leaves the lambda as an empty optional, so the failure is raised after the
// byte vector is destroyed.
const void* binaryOrFail(const char16_t* text, bool atomic) {
  const std::optional<const void*> result = callCore([&]() -> std::optional<const void*> {
    const std::optional<std::vector<std::uint8_t>> bytes = cvx::runtime::toBinaryCompact(text);
    if (!bytes) return std::nullopt;
    const auto size = static_cast<std::uint32_t>(bytes->size());
    // The atomic block is not scanned by the collector, so data that may hold heap references
    // needs the other kind.
    unsigned char* block = atomic ? kernel::AllocAtomicHeapWithContext(size + 4, 11, 0)
                                  : kernel::AllocHeapWithContext(size + 4, 20, 0);
    const std::uint32_t sizeWord = size + 4;
    std::memcpy(block, &sizeWord, 4);
    if (size) std::memcpy(block + 4, bytes->data(), size);
    return static_cast<const void*>(block + 4);
  });
  return valueOrFail(result);
}

} // namespace

// The string is allocated on the heap first and filled in place: a length the heap cannot hold is
// its error 206, never a host allocation of that size.
const char16_t* CVX_STDCALL create(std::uint32_t n) {
  char16_t* text = kernel::AllocHeapStringWithContext(n, stringContext);
  std::fill_n(text, n, u' ');
  return text;
}

// Repeats the pattern from its start until n units are filled: n = 5 with "ab" gives "ababa".
const char16_t* CVX_STDCALL create(std::uint32_t n, const char16_t* fill) {
  const std::u16string_view pattern(fill);
  // This must raise before the loop, where an empty pattern would make the modulo divide by zero.
  // With n = 0 the loop never runs, so an empty pattern is accepted.
  if (n != 0 && pattern.empty()) callCore([&] { createFilled(n, pattern); }); // error 305
  char16_t* text = kernel::AllocHeapStringWithContext(n, stringContext);
  for (std::uint32_t i = 0; i < n; ++i) text[i] = pattern[i % pattern.size()];
  return text;
}

const char* CVX_STDCALL create8(std::uint32_t n) {
  // n + 1 would wrap to 0 for the largest n: that request goes to the heap as it is and is refused.
  const std::uint32_t size = n == UINT32_MAX ? n : n + 1;
  // Atomic, since characters hold no references. For n = 3 the block has 4 bytes: three spaces and
  // the terminator at index 3.
  auto* text = reinterpret_cast<char*>(kernel::AllocAtomicHeapWithContext(size, stringContext, 0));
  std::memset(text, ' ', n);
  text[n] = 0;
  return text;
}

// The position is written only when the part is found; on languageFalse the caller's variable
// keeps its old value.
LanguageBoolean CVX_STDCALL search(const char16_t* text, const char16_t* part, std::uint32_t* position) {
  const std::optional<std::size_t> at = searchText(text, part);
  if (at) *position = static_cast<std::uint32_t>(*at);
  return languageBoolean(at.has_value());
}

LanguageBoolean CVX_STDCALL searchch(const char16_t* text, char16_t c, std::uint32_t* position) {
  const std::optional<std::size_t> at = searchChar(text, c);
  if (at) *position = static_cast<std::uint32_t>(*at);
  return languageBoolean(at.has_value());
}

LanguageBoolean CVX_STDCALL searchBack(const char16_t* text, const char16_t* part, std::uint32_t* position) {
  const std::optional<std::size_t> at = searchTextBack(text, part);
  if (at) *position = static_cast<std::uint32_t>(*at);
  return languageBoolean(at.has_value());
}

// There is no separate not-found signal: whatever the core returns is narrowed to 32 bits and
// passed on.
std::uint32_t CVX_STDCALL searchBackCh(const char16_t* text, char16_t c) {
  return static_cast<std::uint32_t>(searchBackChar(text, c));
}

// Looks at no more than n units and stops at the terminator before comparing, so searching for 0
// fails. Searching "abc" for 'c' with n = 2 also fails, because only indices 0 and 1 are read.
std::uint32_t CVX_STDCALL searchForChar(const char16_t* text, char16_t c, std::uint32_t n) {
  std::optional<std::uint32_t> found;
  for (std::uint32_t i = 0; i < n && text[i] != 0 && !found; ++i)
    if (text[i] == c) found = i;
  return valueOrFail(found);
}

// The same scan over bytes: the result is a byte index, not a character count in multibyte text.
std::uint32_t CVX_STDCALL searchForChar8(const char* text, char c, std::uint32_t n) {
  std::optional<std::uint32_t> found;
  for (std::uint32_t i = 0; i < n && text[i] != 0 && !found; ++i)
    if (text[i] == c) found = i;
  return valueOrFail(found);
}

const char16_t* CVX_STDCALL replace(const char16_t* text, const char16_t* old, const char16_t* with,
                                    std::int32_t caseMode, LanguageBoolean firstOnly, std::uint32_t* count) {
  return callCore([&] {
    // Only languageTrue limits the work to the first match; any other word, 0 included, counts as
    // false.
    const Replacement r = replaceText(text, old, with, caseMode, firstOnly == languageTrue);
    *count = static_cast<std::uint32_t>(r.count);
    // Without a new text the argument itself is returned, so the caller can get the same pointer
    // back.
    return r.text ? heapString(*r.text) : text;
  });
}

const char16_t* CVX_STDCALL replace(const char16_t* text, const char16_t* old, const char16_t* with,
                                    std::int32_t caseMode, LanguageBoolean firstOnly) {
  // The full form always writes a count, so a local receives it and is dropped.
  std::uint32_t count;
  return replace(text, old, with, caseMode, firstOnly, &count);
}

const char16_t* CVX_STDCALL trimFront(const char16_t* text) {
  // The result shares the argument's tail and terminator, so nothing is allocated: an index of 2
  // simply skips two units.
  return text + trimFrontIndex(text);
}

const char16_t* CVX_STDCALL trimLast(const char16_t* text) {
  const std::u16string_view view(text);
  const std::size_t length = trimLastLength(view);
  // Cutting the end needs a copy, because a shorter text would need a terminator inside the
  // argument. An unchanged length returns the argument.
  return length == view.size() ? text : callCore([&] { return heapString(view.substr(0, length)); });
}

const char16_t* CVX_STDCALL trimInner(const char16_t* text) {
  return callCore([&] {
    const std::optional<std::u16string> result = cvx::runtime::trimInner(text);
    return result ? heapString(*result) : text;
  });
}

LanguageBoolean CVX_STDCALL isAlpha(const char16_t* text) {
  return languageBoolean(isAllLetters(text));
}

std::int32_t CVX_STDCALL compareN(const char16_t* a, const char16_t* b, std::uint32_t n) {
  return cvx::runtime::compareN(a, b, n);
}

// Neither output is written when there is no token. If the core finds begin 1 and end 3 in " ab
// cd", the token is a new string "ab" and the rest points at " cd" inside the text.
LanguageBoolean CVX_STDCALL frontToken(const char16_t* text, const char16_t** token, const char16_t** rest) {
  const std::u16string_view view(text);
  const std::optional<Token> found = cvx::runtime::frontToken(view);
  if (!found) return languageFalse;
  // A token that reaches the end of the text is the rest of the text itself.
  *token = found->end == view.size()
               ? text + found->begin
               : callCore([&] { return heapString(view.substr(found->begin, found->end - found->begin)); });
  *rest = text + found->end;
  return languageTrue;
}

// Succeeds when at least n units precede the terminator, reading no further than needed: n = 3
// passes for "abc" and fails for "ab".
void CVX_STDCALL tryCheckPosition(std::uint32_t n, const char16_t* text) {
  std::uint32_t length = 0;
  while (length < n && text[length] != 0) ++length;
  if (length < n) kernel::Run_Fail();
}

const char16_t* CVX_STDCALL toStringCompact(const void* binary) {
  return callCore([&] {
    const auto* data = static_cast<const std::uint8_t*>(binary);
    std::uint32_t sizeWord;
    std::memcpy(&sizeWord, data - 4, 4);
    // The size word counts its own 4 bytes, so a word of 7 describes 3 data bytes.
    const std::u16string text = cvx::runtime::toStringCompact(std::span(data, sizeWord - 4));
    // Allocated here and not through heapString, which would charge the string to context 10
    // instead of 5.
    char16_t* copy = kernel::AllocHeapStringWithContext(static_cast<std::uint32_t>(text.size()), 5);
    if (!text.empty()) std::memcpy(copy, text.data(), text.size() * 2);
    return static_cast<const char16_t*>(copy);
  });
}

const void* CVX_STDCALL toBinaryCompact(const char16_t* text) {
  return binaryOrFail(text, true);
}
const void* CVX_STDCALL toBinaryCompactNonAtomic(const char16_t* text) {
  return binaryOrFail(text, false);
}

std::uint32_t CVX_STDCALL binarySearch(const std::uint8_t* bytes, std::uint32_t length,
                                       const std::uint8_t* pattern, std::uint32_t patternLength) {
  const std::optional<std::size_t> at =
      cvx::runtime::binarySearch(std::span(bytes, length), std::span(pattern, patternLength));
  return valueOrFail(at ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*at)) : std::nullopt);
}

// The length comes from the system string itself, not from a search for a terminator, since zeros
// may be part of its content.
std::uint32_t CVX_STDCALL getRavaveStringLength(const char16_t* systemString) {
  return static_cast<std::uint32_t>(escapedSystemStringLength(
      std::u16string_view(systemString, platform::systemStringLength(systemString))));
}

// The caller's buffer must hold the whole escaped text; no terminator is appended.
void CVX_STDCALL toString(const char16_t* systemString, char16_t* destination) {
  callCore([&] {
    const std::u16string text =
        escapeSystemString(std::u16string_view(systemString, platform::systemStringLength(systemString)));
    std::memcpy(destination, text.data(), text.size() * 2);
  });
}

char16_t* CVX_STDCALL toBstr(const char16_t* text) {
  return callCore([&] {
    const std::u16string system = unescapeToSystemString(text);
    // The explicit length keeps embedded zeros, such as the one that 0xFFFF 0xFFFF in the text
    // stands for.
    return platform::allocSystemString(system.data(), static_cast<std::uint32_t>(system.size()));
  });
}

} // namespace cvx::runtime::api
