// The exported symbol interning, string hash and random numbers of the run time.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

const char16_t* CVX_STDCALL InsertSymbol(const char16_t* text);
const char16_t* CVX_STDCALL InsertSymbolWithLength(const char16_t* text, std::uint32_t length);
std::uint32_t CVX_STDCALL HashValueString(const char16_t* text);
void CVX_STDCALL randomInit(std::uint32_t seed);
double CVX_STDCALL random_0();
std::uint32_t CVX_STDCALL random_1(std::uint32_t n);

} // namespace cvx::runtime::api
