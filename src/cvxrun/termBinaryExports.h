// The exported binary form of terms: toBinary writes a term of any domain as a binary,
// binary2Term reads it back (error 304 for bad data, 302 for a value out of range) and
// tryBinary2Term fails where binary2Term raises; toBinary6x and binary6x2Term use the older layout.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

const void* CVX_STDCALL toBinary(const rTypeLibrary* library, std::uint32_t term);
std::uint32_t CVX_STDCALL binary2Term(const rTypeLibrary* library, const void* binary);
std::uint32_t CVX_STDCALL tryBinary2Term(const rTypeLibrary* library, const void* binary);
// The older layout: a memory image of compound, functorless and aligned terms with offsets in
// place of references; other terms as toBinary writes them. No failing form.
const void* CVX_STDCALL toBinary6x(const rTypeLibrary* library, std::uint32_t term);
std::uint32_t CVX_STDCALL binary6x2Term(const rTypeLibrary* library, const void* binary);

} // namespace cvx::runtime::api
