// Test helpers for the loader's kernel32 services: each service is called through the address the
// loader binds for its standard name, with the system's signature, as an image calls it.
#pragma once

#include "cvxexec/systemImports.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace cvx::exec::serviceCalls {

#define SERVICE __attribute__((stdcall))
using u32 = std::uint32_t;
using getStdHandleFn = u32(SERVICE*)(u32);
using transferFn = u32(SERVICE*)(u32, void*, u32, u32*, void*);
using consoleModeFn = u32(SERVICE*)(u32, u32*);
using setConsoleModeFn = u32(SERVICE*)(u32, u32);
using noArgumentFn = u32(SERVICE*)();
using oneArgumentFn = u32(SERVICE*)(u32);
using createFileFn = u32(SERVICE*)(const char16_t*, u32, u32, void*, u32, u32, u32);
using nameFn = u32(SERVICE*)(const char16_t*);
using fileSizeFn = u32(SERVICE*)(u32, u32*);
using setFilePointerFn = u32(SERVICE*)(u32, std::int32_t, std::int32_t*, u32);
using commandLineFn = const char16_t*(SERVICE*)();
using setLastErrorFn = void(SERVICE*)(u32);
#undef SERVICE

template <typename F> F service(const char* name) {
  const void* address = findSystemImport(name);
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<F>(const_cast<void*>(address));
}

constexpr u32 stdInput = static_cast<u32>(-10), stdOutput = static_cast<u32>(-11);
constexpr u32 invalidHandleValue = 0xFFFFFFFFu;
constexpr u32 genericRead = 0x80000000u, genericWrite = 0x40000000u;
constexpr u32 createNew = 1, createAlways = 2, openExisting = 3, openAlways = 4, truncateExisting = 5;
// Error codes as the system numbers them.
constexpr u32 fileNotFound = 2, pathNotFound = 3, accessDenied = 5, invalidHandle = 6, sharingViolation = 32,
              fileExists = 80, invalidParameter = 87, negativeSeek = 131, alreadyExists = 183, noAccess = 998;
// The last error a test sets before a call that must keep it.
constexpr u32 untouched = 0x4D2;

inline u32 lastError() {
  return service<noArgumentFn>("GetLastError")();
}
inline void setLastError(u32 code) {
  service<setLastErrorFn>("SetLastError")(code);
}

} // namespace cvx::exec::serviceCalls
