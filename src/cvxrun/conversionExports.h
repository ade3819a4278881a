// The exported values of the universal type and general conversion. Every conversion has a
// raising form (error 332 when the value does not convert) and a failing form; the language's
// boolean chooses (true = 2 raises, false = 1 fails).
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

struct anyTermValue; // {type library, term word}
struct rNumericTypeDescriptor_common;

// Flags of generalConversion: bit 0, a numeric result of more than 4 bytes is delivered as a new
// block whose address is stored; bit 1, the source value is a term word (otherwise a source of
// more than 4 bytes is given by the address of its 8 bytes).
inline constexpr std::uint32_t resultAsTermWord = 1, sourceAsTermWord = 2;

// The value with its type; a value of the universal type comes back unchanged.
const anyTermValue* CVX_STDCALL toAny(const rTypeLibrary* library, const void* value);
const void* CVX_STDCALL convertFromUniversalType(const rTypeLibrary* target, const anyTermValue* value,
                                                 std::uint32_t raise);
void CVX_STDCALL convertFromUniversalType2numericType(const rNumericTypeDescriptor_common* target,
                                                      const anyTermValue* value, std::uint32_t raise,
                                                      void* output);
void CVX_STDCALL generalConversion(const rTypeLibrary* target, const rTypeLibrary* source, const void* value,
                                   std::uint32_t flags, std::uint32_t raise, void* output);

} // namespace cvx::runtime::api
