// The exported binary form of terms: toBinary writes a term of any domain as a binary,
// binary2Term reads it back (error 304 for bad data, 302 for a value out of range) and
// tryBinary2Term fails where binary2Term raises.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

const void* CVX_STDCALL toBinary(const rTypeLibrary* library, std::uint32_t term);
std::uint32_t CVX_STDCALL binary2Term(const rTypeLibrary* library, const void* binary);
std::uint32_t CVX_STDCALL tryBinary2Term(const rTypeLibrary* library, const void* binary);

} // namespace cvx::runtime::api
