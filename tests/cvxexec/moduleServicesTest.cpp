// The loader's module services, called as an image calls them: a table of bad calls of
// LoadLibraryW, GetProcAddress and FreeLibrary with the system's failure values and last errors,
// and a library of the system loaded by name, its export found and its freeing accepted.
#include "cvxkern/exportTable.h"
#include "systemServiceCalls.h"

#include <functional>

namespace cvx::exec {
namespace moduleServicesTest {

using namespace serviceCalls;

using loadLibraryFn = void*(__attribute__((stdcall)) *)(const char16_t*);
using getProcAddressFn = const void*(__attribute__((stdcall)) *)(void*, const char*);
using freeLibraryFn = u32(__attribute__((stdcall)) *)(void*);
constexpr u32 moduleNotFound = 126, procedureNotFound = 127;

TEST(ModuleServicesTest, BadCallsFailAsTheSystemDoes) {
  auto loadLibrary = service<loadLibraryFn>("LoadLibraryW");
  auto getProcAddress = service<getProcAddressFn>("GetProcAddress");
  auto freeLibrary = service<freeLibraryFn>("FreeLibrary");
  void* kernel = loadLibrary(u"CVXKERN.DLL");
  ASSERT_NE(kernel, nullptr);
  const char* exitCode = "?GetExitCode@Kernel@CVX@@YGIXZ";
  EXPECT_EQ(getProcAddress(kernel, exitCode), kernel::findKernelExport(exitCode));
  void* unknown = reinterpret_cast<void*>(0x12345000);
  struct Case {
    const char* what;
    std::function<bool()> failed;
    u32 lastError;
  };
  const Case cases[] = {
      {"load: null name", [&] { return loadLibrary(nullptr) == nullptr; }, invalidParameter},
      {"load: unmapped name", [&] { return loadLibrary(reinterpret_cast<char16_t*>(0x10)) == nullptr; },
       noAccess},
      {"load: missing DLL", [&] { return loadLibrary(u"absentLibrary") == nullptr; }, moduleNotFound},
      {"load: a path", [&] { return loadLibrary(u"sub/absent.dll") == nullptr; }, moduleNotFound},
      {"find: unknown module", [&] { return getProcAddress(unknown, exitCode) == nullptr; }, moduleNotFound},
      {"find: missing name", [&] { return getProcAddress(kernel, "absent") == nullptr; }, procedureNotFound},
      {"find: an ordinal", [&] { return getProcAddress(kernel, reinterpret_cast<char*>(5)) == nullptr; },
       procedureNotFound},
      {"find: unmapped name",
       [&] { return getProcAddress(kernel, reinterpret_cast<char*>(0xFFFFF000u)) == nullptr; }, noAccess},
      {"free: unknown module", [&] { return freeLibrary(unknown) == 0; }, moduleNotFound},
  };
  for (const Case& c : cases) {
    setLastError(untouched);
    EXPECT_TRUE(c.failed()) << c.what;
    EXPECT_EQ(lastError(), c.lastError) << c.what;
  }
  setLastError(untouched);
  EXPECT_EQ(freeLibrary(kernel), 1u); // the system's libraries stay
  EXPECT_EQ(lastError(), untouched);
}

} // namespace moduleServicesTest
} // namespace cvx::exec
