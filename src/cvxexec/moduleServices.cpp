// The module services of kernel32 for images: LoadLibraryW, GetProcAddress and FreeLibrary over
// the program's own DLLs and the libraries of the system (programModules.h).
#include "cvxexec/callerMemory.h"
#include "cvxexec/programModules.h"
#include "cvxexec/serviceCall.h"
#include "cvxexec/serviceTables.h"
#include "platform/textEncoding.h"

namespace cvx::exec {
namespace {

constexpr std::uint32_t moduleNotFound = 126, procedureNotFound = 127;
constexpr std::size_t longestModuleName = 32767;

void* STDCALL loadLibraryW(const char16_t* name) {
  serviceCall call;
  if (!name) return call.fail(winError::invalidParameter, static_cast<void*>(nullptr));
  std::optional<std::u16string_view> text = callerText(name, longestModuleName);
  if (!text) return call.fail(winError::noAccess, static_cast<void*>(nullptr));
  try {
    return loadProgramDll(platform::utf16ToUtf8(*text));
  } catch (const dllLoadError& error) {
    return call.fail(error.systemCode, static_cast<void*>(nullptr));
  }
}

// Names only: an ordinal (a "name" below 0x10000) finds nothing, as no export is kept by ordinal.
const void* STDCALL getProcAddress(void* module, const char* name) {
  serviceCall call;
  if (reinterpret_cast<std::uintptr_t>(name) < 0x10000)
    return call.fail(procedureNotFound, static_cast<const void*>(nullptr));
  std::optional<std::string_view> text = callerText(name, longestModuleName);
  if (!text) return call.fail(winError::noAccess, static_cast<const void*>(nullptr));
  bool knownModule = false;
  const void* address = findDllExport(module, *text, knownModule);
  if (!knownModule) return call.fail(moduleNotFound, static_cast<const void*>(nullptr));
  if (!address) return call.fail(procedureNotFound, static_cast<const void*>(nullptr));
  return address;
}

std::uint32_t STDCALL freeLibrary(void* module) {
  serviceCall call;
  if (!freeProgramDll(module)) return call.fail(moduleNotFound, 0u);
  return 1;
}

} // namespace

std::span<const systemService> moduleServices() {
  // Constant data, ready for a look-up during static initialisation too.
  static const systemService moduleTable[] = {
      CVX_SERVICE_ENTRY(loadLibraryW, "LoadLibraryW"),
      CVX_SERVICE_ENTRY(getProcAddress, "GetProcAddress"),
      CVX_SERVICE_ENTRY(freeLibrary, "FreeLibrary"),
  };
  return moduleTable;
}

} // namespace cvx::exec
