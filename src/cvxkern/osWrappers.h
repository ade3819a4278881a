// Thin wrappers over system services under one stable name each: memory, UTF-16 and 8-bit
// strings, pointer tests, code pages, character classes and write protection of code.
#pragma once

#include "cvxkern/kernelTypes.h"

namespace cvx::kernel {

void CVX_CDECL OSCopyMemory(void* destination, const void* source, std::uint32_t n);
void CVX_CDECL OSMoveMemory(void* destination, const void* source, std::uint32_t n);
void CVX_CDECL OSFillMemory(void* destination, std::uint32_t n, std::uint8_t byte);
void CVX_CDECL OSZeroMemory(void* destination, std::uint32_t n);
int CVX_STDCALL OSCompareMemory(const void* a, const void* b, std::uint32_t n);
int CVX_STDCALL OSlstrlen(const char16_t* text);
int CVX_STDCALL OSlstrlenA(const char* text);
char16_t* CVX_STDCALL OSlstrcpy(char16_t* destination, const char16_t* source);
char16_t* CVX_STDCALL OSlstrcat(char16_t* destination, const char16_t* source);
char16_t* CVX_STDCALL OSlstrcpyn(char16_t* destination, const char16_t* source, int maximum);
bool CVX_STDCALL OSIsBadReadPtr(const void* address, std::uint32_t n);
bool CVX_STDCALL OSIsBadCodePtr(const void* address);
bool CVX_STDCALL OSIsBadStringPtr(const char16_t* text, std::uint32_t maximum);
bool CVX_STDCALL OSIsBadStringAPtr(const char* text, std::uint32_t maximum);
// Code pages: 65001 converts to and from UTF-8; every other page, the ANSI page 0 among them, is
// Windows-1252 (characters outside it become '?'). An output size of 0 asks for the size needed.
int CVX_STDCALL OSConvertUnicodeToANSI(const char16_t* text, char* buffer, int bufferSize,
                                       std::uint32_t codePage);
int CVX_STDCALL OSConvertAnsiToUnicode(const char* text, char16_t* buffer, int bufferSize,
                                       std::uint32_t codePage);
int CVX_STDCALL OSCharConvertUnicodeToANSI(char16_t character, char* buffer, std::uint32_t codePage);
int CVX_STDCALL OSCompareStrings(const char16_t* a, const char16_t* b);
int CVX_STDCALL OSCompareStringsA(const char* a, const char* b);
int CVX_STDCALL OSCompareStringsIgnoreCase(const char16_t* a, const char16_t* b);
char16_t CVX_STDCALL OSConvertCharToLowerCase(char16_t character);
char16_t CVX_STDCALL OSConvertCharToLowerCase2(char16_t character);
char16_t* CVX_STDCALL OSConvertStringToLowerCase(const char16_t* text);
std::uint32_t CVX_STDCALL OSProtectWrite(void* address, std::uint32_t n);
void CVX_STDCALL OSProtectRestore(void* address, std::uint32_t n, std::uint32_t previous);
bool CVX_STDCALL IsCharWhiteSpace(char16_t character);
bool CVX_STDCALL IsCharLowerCase(char16_t character);
bool CVX_STDCALL IsValid1stFunctorName(char16_t character);
bool CVX_STDCALL IsCharAlphaNumerical(char16_t character);

} // namespace cvx::kernel
