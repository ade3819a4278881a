// What the tests of the library's exports share: binding an export by its decorated name as the
// program loader does, and an error function that throws what the library raises.
#pragma once

#include "cvxexec/importBinding.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace cvx::gui::test {

#define STDCALL __attribute__((stdcall))

template <class F> F* bound(const char* name) {
  const void* address = exec::libraryImportResolver(nullptr, nullptr)(name);
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<F*>(const_cast<void*>(address));
}

struct raisedError {
  int code = 0;
  std::u16string text;
};

inline void throwingHandler(int code, const char16_t* text) {
  throw raisedError{code, text ? text : u""};
}

// Registers the throwing error function with the library.
inline void raiseByThrowing() {
  bound<void STDCALL(void (*)(int, const char16_t*))>("?registerExceptionHandler@CVX_XGI@@YGXP6AXHPBG@Z@Z")(
      &throwingHandler);
}

// The error a call raised; code 0 when it raised none.
inline raisedError raisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const raisedError& e) {
    return e;
  }
  return {};
}

} // namespace cvx::gui::test
