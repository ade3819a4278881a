// The program's own DLLs (see programModules.h).
#include "cvxexec/programModules.h"

#include "cvxexec/dllExports.h"
#include "cvxexec/inputFile.h"
#include "cvxexec/systemImports.h"
#include "cvxexec/systemLibraries.h"
#include "cvxexec/threadEvents.h"
#include "cvxrun/monitorExports.h"
#include "platform/moduleResources.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace cvx::exec {
namespace {

using dllEntry = std::uint32_t(__attribute__((stdcall)) *)(void* module, std::uint32_t reason,
                                                           void* reserved);
// The order of these values matters to nobody here, but the pairing does: an entry gets
// processAttach once before its DLL joins loadedDlls, and processDetach when the DLL is freed or
// the process ends.
constexpr std::uint32_t processDetach = 0, processAttach = 1, threadAttach = 2, threadDetach = 3;
// The system's codes for LoadLibraryW's failures.
constexpr std::uint32_t moduleNotFound = 126, badImageFormat = 193, dllInitFailed = 1114;
// The reserved argument of an entry called for an import or at the end of the process.
void* const staticLoad = reinterpret_cast<void*>(1);

// One loaded DLL. Only LoadLibraryW calls are counted in dynamicReferences; an import sets pinned
// instead, and the two can both hold for the same DLL.
struct programDll {
  std::string name; // lower case, with its extension
  mappedImage image;
  dllExports exports;
  int dynamicReferences = 0;
  bool pinned = false; // loaded for an import: never freed
  // A zero entry offset means the DLL has no entry routine, so callers test the result for null
  // before calling it.
  dllEntry entry() const {
    return image.entry ? reinterpret_cast<dllEntry>(image.base + image.entry) : nullptr;
  }
};

// Guards the state below. It has to be recursive: binding a DLL's imports goes back through
// programImportSource on the same thread while loadProgramDll still holds the lock.
std::recursive_mutex modulesMutex;
std::string programFolder;
// Held by pointer so that a programDll& from loadDll stays valid when the vector grows. A DLL's
// imports are bound, and so attached, before the DLL itself is added; walking backwards therefore
// reaches an importer before the DLLs loaded for it.
std::vector<std::unique_ptr<programDll>> loadedDlls; // in the order their entries attached
std::vector<std::string> loadingChain;               // the DLLs being bound, outermost first
bool detached = false;

// Gives the one spelling under which a DLL is stored and compared: ASCII capitals are lowered and
// ".dll" is added only when there is no dot, so "Shapes" becomes "shapes.dll" while "shapes.drv"
// keeps its extension.
std::string dllKey(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  if (key.find('.') == std::string::npos) key += ".dll";
  return key;
}

programDll* loadedDll(std::string_view key) {
  for (auto& dll : loadedDlls)
    if (dll->name == key) return dll.get();
  return nullptr;
}

// Runs the attach entries in load order, while threadEnding runs the detach entries in the reverse
// order.
void threadStarted(platform::ThreadBlock&) {
  std::lock_guard guard(modulesMutex);
  for (auto& dll : loadedDlls)
    if (dllEntry entry = dll->entry()) entry(dll->image.base, threadAttach, nullptr);
}

void threadEnding(platform::ThreadBlock&) {
  std::lock_guard guard(modulesMutex);
  for (auto at = loadedDlls.rbegin(); at != loadedDlls.rend(); ++at)
    if (dllEntry entry = (*at)->entry()) entry((*at)->image.base, threadDetach, nullptr);
}

// LoadProcAddress finds a loaded DLL's exports by its name through this.
const void* exportOfLoaded(std::u16string_view moduleName, std::string_view function) {
  std::lock_guard guard(modulesMutex);
  programDll* dll = loadedDll(dllKey(platform::utf16ToUtf8(moduleName)));
  return dll ? dll->exports.find(function) : nullptr;
}

// Puts the DLL's name before the reason, once per level of nested imports. A cycle message already
// names the DLLs of the cycle, so it passes through unchanged.
std::string prefixed(const std::string& key, const loadError& error) {
  std::string reason = error.what();
  return reason.starts_with("an import cycle") ? reason : key + ": " + reason;
}

// Returns the DLL of that name, loading it if needed; the caller must hold modulesMutex. The
// stages are map, read exports, bind imports, call the entry, register. A failure before
// registration throws dllLoadError and leaves this DLL out of loadedDlls, though DLLs already
// loaded for its imports stay. The dynamic flag only selects the entry's reserved argument;
// counting and pinning are left to the callers.
programDll& loadDll(std::string_view name, bool dynamic) {
  std::string key = dllKey(name);
  if (key.find_first_of("/\\") != std::string::npos)
    throw dllLoadError(key + ": a DLL is looked for by its file name alone", moduleNotFound);
  if (programDll* dll = loadedDll(key)) return *dll;
  // The key is in the chain only while its imports are being bound. If a.dll imports b.dll and
  // b.dll imports a.dll, the chain is a.dll, b.dll when a.dll is asked for again, giving "an
  // import cycle: a.dll -> b.dll -> a.dll".
  if (std::find(loadingChain.begin(), loadingChain.end(), key) != loadingChain.end()) {
    std::string cycle = "an import cycle:";
    for (auto at = std::find(loadingChain.begin(), loadingChain.end(), key); at != loadingChain.end(); ++at)
      cycle += " " + *at + " ->";
    throw dllLoadError(cycle + " " + key, dllInitFailed);
  }
  std::string path = platform::folderEntryAfterMiss(programFolder, platform::utf8ToUtf16(key));
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readWholeFile(path, largestInputFile);
  } catch (const platform::fileError& error) {
    throw dllLoadError(key + ": cannot be read (" + platform::utf16ToUtf8(error.systemMessage()) + ")",
                       moduleNotFound);
  }
  auto dll = std::make_unique<programDll>();
  dll->name = key;
  try {
    dll->image = mapImage(bytes, imageKind::library);
  } catch (const loadError& error) {
    throw dllLoadError(prefixed(key, error), badImageFormat);
  }
  // Pushed before binding, because bindImage can come back into loadDll for the imports; both the
  // failure path and the normal path pop it again.
  loadingChain.push_back(key);
  try {
    if (dll->image.tlsDirectorySize) throw loadError("thread-local storage of a DLL is not supported");
    dll->exports = readExports(dll->image);
    bindImage(dll->image, programImportSource());
  } catch (const loadError& error) {
    loadingChain.pop_back();
    unmapImage(dll->image);
    // When the failure came from a DLL further down, its own system code is kept, so a missing
    // import is reported as moduleNotFound and not as badImageFormat.
    auto* inner = dynamic_cast<const dllLoadError*>(&error);
    throw dllLoadError(prefixed(key, error), inner ? inner->systemCode : badImageFormat);
  }
  loadingChain.pop_back();
  // The entry runs only after binding, since its code may call imported functions. A zero result
  // refuses the load, and the image is unmapped before anything has been registered.
  if (dllEntry entry = dll->entry();
      entry && !entry(dll->image.base, processAttach, dynamic ? nullptr : staticLoad)) {
    unmapImage(dll->image);
    throw dllLoadError(key + ": its entry refused to attach", dllInitFailed);
  }
  platform::recordMappedModule(dll->image.base, dll->image.size);
  if (loadedDlls.empty()) addThreadObservers(threadStarted, threadEnding);
  // The callback captures the key, not the programDll, and looks the DLL up at each call; once the
  // DLL has been freed it yields null instead of using a dangling pointer.
  runtime::registerLoadedModule(platform::utf8ToUtf16(key), [key](std::string_view function) {
    return exportOfLoaded(platform::utf8ToUtf16(key), function);
  });
  loadedDlls.push_back(std::move(dll));
  return *loadedDlls.back();
}

} // namespace

void setProgramFolder(std::string hostFolder) {
  std::lock_guard guard(modulesMutex);
  programFolder = std::move(hostFolder);
}

// The returned source first picks out the system's names, then loads any other DLL under the lock.
// Pinning happens on each import, so a DLL first loaded by LoadLibraryW also becomes permanent
// once something imports from it. An empty import name means the import is by ordinal.
importSource programImportSource() {
  return [](std::string_view dll, importedName imported) -> const void* {
    static const importSource system = systemImportSource();
    if (findSystemLibrary(dll) || dllKey(dll) == "kernel32.dll" || dllKey(dll) == "cvxprobe.dll")
      return system(dll, imported);
    std::lock_guard guard(modulesMutex);
    programDll& loaded = loadDll(dll, false);
    loaded.pinned = true;
    return imported.name.empty() ? loaded.exports.find(imported.ordinal) : loaded.exports.find(imported.name);
  };
}

void* loadProgramDll(std::string_view name) {
  if (systemLibrary* library = findSystemLibrary(name)) {
    // The exports are requested now so that a failure surfaces as a failed load with a system
    // code, not at a later look-up.
    try {
      library->exports();
    } catch (const loadError& error) {
      throw dllLoadError(error.what(), moduleNotFound);
    }
    return library;
  }
  std::lock_guard guard(modulesMutex);
  programDll& dll = loadDll(name, true);
  // Counted for each successful call, including those that find the DLL already loaded;
  // freeProgramDll takes one off per call.
  ++dll.dynamicReferences;
  return dll.image.base;
}

// Sets knownHandle apart from the result, so that a caller can tell a missing export (true, null)
// from a bad handle (false, null). System libraries use their object's address as handle, program
// DLLs their image base.
const void* findDllExport(void* handle, std::string_view name, bool& knownHandle) {
  for (systemLibrary* library : systemLibraries())
    if (handle == library) {
      knownHandle = true;
      return library->find(name);
    }
  std::lock_guard guard(modulesMutex);
  for (auto& dll : loadedDlls)
    if (dll->image.base == handle) {
      knownHandle = true;
      return dll->exports.find(name);
    }
  knownHandle = false;
  return nullptr;
}

bool freeProgramDll(void* handle) {
  for (systemLibrary* library : systemLibraries())
    if (handle == library) return true;
  std::lock_guard guard(modulesMutex);
  auto at = std::find_if(loadedDlls.begin(), loadedDlls.end(),
                         [handle](const auto& dll) { return dll->image.base == handle; });
  // A DLL present only through imports has no reference to give back, so freeing it is refused as
  // for an unknown handle.
  if (at == loadedDlls.end() || (*at)->dynamicReferences == 0) return false;
  programDll& dll = **at;
  // After two loads the first free only lowers the count from 2 to 1; the second reaches 0 and
  // goes on to detach and unmap, unless the DLL is pinned.
  if (--dll.dynamicReferences > 0 || dll.pinned) return true;
  // The entry must run while its code is still mapped. Its reserved argument is null here, but
  // non-null when the process ends.
  if (dllEntry entry = dll.entry()) entry(dll.image.base, processDetach, nullptr);
  unmapImage(dll.image);
  loadedDlls.erase(at);
  return true;
}

void detachProgramDlls() {
  std::lock_guard guard(modulesMutex);
  if (detached) return;
  // Set before the entries run, so an entry that itself ends the process comes back here and
  // returns at once instead of detaching again. The images stay mapped.
  detached = true;
  for (auto at = loadedDlls.rbegin(); at != loadedDlls.rend(); ++at)
    if (dllEntry entry = (*at)->entry()) entry((*at)->image.base, processDetach, staticLoad);
}

} // namespace cvx::exec
