// The call profiler: counts (and, in the full form, times) the calls of profiled predicates by
// their code address, and reports the table sorted through a callback. A predicate's name is the
// UTF-16 text that the compiler places just before its code.
#pragma once

#include "cvxkern/kernelTypes.h"

namespace cvx::kernel {

using ProfileReport = void(CVX_STDCALL*)(const char16_t* name, std::uint32_t count,
                                         const std::uint64_t* time);

void CVX_STDCALL RegisteredCall(const void* code);
void CVX_STDCALL RegisteredEndCall(const void* code);
void CVX_STDCALL RegisteredCallMinProfile(const void* code);
void CVX_STDCALL Reset();
std::uint32_t CVX_STDCALL profileCount();
// Reports the count profile (by count), then the full profile (by time); the tables stay.
void CVX_STDCALL Transfer7(ProfileReport report);

} // namespace cvx::kernel
