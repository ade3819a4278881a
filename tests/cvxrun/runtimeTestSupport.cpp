// Implements the helpers of runtimeTestSupport.h.
#include "runtimeTestSupport.h"

#include "cvxrun/exportTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

extern "C" int drv_callFails(const void* stkb2, void (*fn)(void*), void* argument);

namespace cvx::runtime::test {

// The driver takes a plain function and one pointer, so a lambda without captures receives the
// address of call and invokes it. The const_cast only fits the pointer type; call is not modified.
bool fails(const std::function<void()>& call) {
  return drv_callFails(
             reinterpret_cast<const void*>(&kernel::Stkb2),
             [](void* argument) { (*static_cast<const std::function<void()>*>(argument))(); },
             const_cast<std::function<void()>*>(&call)) != 0;
}

// Passes call through a pointer as fails does. A null error means that the call returned, and the
// result keeps its defaults with raised false.
TrappedError trapped(const std::function<void()>& call) {
  kernel::trapInfo_interface* error =
      kernel::RunInTrap([](void* argument) { (*static_cast<const std::function<void()>*>(argument))(); },
                        const_cast<std::function<void()>*>(&call));
  TrappedError result;
  if (!error) return result;
  result.raised = true;
  result.code = error->getErrorCode();
  result.exceptionCode = error->getExceptionCode();
  // The description can be null, from which a string must not be constructed.
  if (error->getDescription()) result.description = error->getDescription();
  return result;
}

std::filesystem::path uniqueTemporaryPath(std::string_view prefix) {
  static int counter = 0;
  return std::filesystem::temp_directory_path() /
         (std::string(prefix) + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
}

const void* exportedAddress(std::string_view decoratedName) {
  const void* address = findRunTimeExport(decoratedName);
  // EXPECT records the failure without leaving the function, so the null address still reaches the
  // caller.
  EXPECT_NE(address, nullptr) << decoratedName;
  return address;
}

} // namespace cvx::runtime::test
