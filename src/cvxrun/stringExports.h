// The exported primitive string and binary operations: creation, searching, replacing, trimming,
// tokenizing and the compact hexadecimal form of binaries. Strings are NUL-terminated UTF-16 on the
// collected heap; booleans are the language's (false = 1, true = 2); "fails" is a failure of the
// calling predicate through the kernel.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

using LanguageBoolean = std::uint32_t;
constexpr LanguageBoolean languageFalse = 1, languageTrue = 2;

const char16_t* CVX_STDCALL create(std::uint32_t n);
const char16_t* CVX_STDCALL create(std::uint32_t n, const char16_t* fill);
const char* CVX_STDCALL create8(std::uint32_t n);
LanguageBoolean CVX_STDCALL search(const char16_t* text, const char16_t* part, std::uint32_t* position);
LanguageBoolean CVX_STDCALL searchch(const char16_t* text, char16_t c, std::uint32_t* position);
LanguageBoolean CVX_STDCALL searchBack(const char16_t* text, const char16_t* part, std::uint32_t* position);
std::uint32_t CVX_STDCALL searchBackCh(const char16_t* text, char16_t c);
std::uint32_t CVX_STDCALL searchForChar(const char16_t* text, char16_t c, std::uint32_t n); // fails
std::uint32_t CVX_STDCALL searchForChar8(const char* text, char c, std::uint32_t n);        // fails
const char16_t* CVX_STDCALL replace(const char16_t* text, const char16_t* old, const char16_t* with,
                                    std::int32_t caseMode, LanguageBoolean firstOnly);
const char16_t* CVX_STDCALL replace(const char16_t* text, const char16_t* old, const char16_t* with,
                                    std::int32_t caseMode, LanguageBoolean firstOnly, std::uint32_t* count);
const char16_t* CVX_STDCALL trimFront(const char16_t* text);
const char16_t* CVX_STDCALL trimLast(const char16_t* text);
const char16_t* CVX_STDCALL trimInner(const char16_t* text);
LanguageBoolean CVX_STDCALL isAlpha(const char16_t* text);
std::int32_t CVX_STDCALL compareN(const char16_t* a, const char16_t* b, std::uint32_t n);
LanguageBoolean CVX_STDCALL frontToken(const char16_t* text, const char16_t** token, const char16_t** rest);
void CVX_STDCALL tryCheckPosition(std::uint32_t n, const char16_t* text); // fails
const char16_t* CVX_STDCALL toStringCompact(const void* binary);
const void* CVX_STDCALL toBinaryCompact(const char16_t* text);          // fails
const void* CVX_STDCALL toBinaryCompactNonAtomic(const char16_t* text); // fails
std::uint32_t CVX_STDCALL binarySearch(const std::uint8_t* bytes, std::uint32_t length,
                                       const std::uint8_t* pattern,
                                       std::uint32_t patternLength); // fails

// System strings (BSTR) may hold 0x0000 and 0xFFFF, which the language's strings write as
// 0xFFFF 0xFFFF and 0xFFFF 0xFFFE.
std::uint32_t CVX_STDCALL getRavaveStringLength(const char16_t* systemString);
void CVX_STDCALL toString(const char16_t* systemString, char16_t* destination);
char16_t* CVX_STDCALL toBstr(const char16_t* text);

} // namespace cvx::runtime::api
