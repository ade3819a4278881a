// The program's own DLLs (made by cvxlink -TPD): looked for by file name in the image's folder
// (letter case not mattering), mapped, relocated and bound like the image, their entries called
// with the process attach reason (reserved null for a load by LoadLibraryW, non-null for one by an
// import) and then, while they stay loaded, with the thread reasons on each thread the program
// starts and the process detach reason when the program ends or frees them. A loaded DLL is known
// to the run time's LoadProcAddress by its name. A DLL that imports, directly or through others, a
// DLL still being loaded is refused as an import cycle; a missing DLL, a missing export and a DLL
// whose entry refuses to attach are refused with their names.
#pragma once

#include "cvxexec/peImage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::exec {

// A DLL that could not be loaded: the reason, and the system's error code for LoadLibraryW.
class dllLoadError : public loadError {
public:
  dllLoadError(const std::string& reason, std::uint32_t systemCode)
      : loadError(reason), systemCode(systemCode) {}
  std::uint32_t systemCode;
};

// The folder the program's DLLs are looked for in (a host path; empty for the current folder).
void setProgramFolder(std::string hostFolder);
// Where the imports of the image and of its DLLs are bound: systemImportSource for the system's
// DLL names, the program's DLLs (loaded on their first import) for every other name.
importSource programImportSource();
// LoadLibraryW: the handle of the DLL (its base, or a handle of a library of the system), loading
// it when it is not loaded yet. Throws dllLoadError.
void* loadProgramDll(std::string_view name);
// GetProcAddress: the export of a DLL by name; null for an unknown handle or name.
const void* findDllExport(void* handle, std::string_view name, bool& knownHandle);
// FreeLibrary: false for an unknown handle. A DLL that imports bound stays loaded.
bool freeProgramDll(void* handle);
// Calls the entries of the loaded DLLs with the process detach reason, the last loaded first; only
// the first call does anything.
void detachProgramDlls();

} // namespace cvx::exec
