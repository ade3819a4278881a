// Monitors over the platform's monitor objects, LoadProcAddress over the export tables of the
// loaded modules, and the custom output thread.
#include "monitorExports.h"

#include "exportTable.h"
#include "platform/debuggerOutput.h"
#include "platform/i386/structuredExceptions.h"
#include "platform/i386/threadBlock.h"
#include "platform/monitorSync.h"
#include "runtimeCore/termTextWriter.h"
#include "runtimeErrors.h"

#include <mutex>
#include <string>
#include <vector>

namespace cvx::runtime {
namespace {

constexpr std::uint32_t languageTrue = 2;
// Each number is reported twice, as itself and as the text that GetErrorCodeAsString gives for it.
constexpr std::uint32_t errorModuleNotFound = 126, errorProcedureNotFound = 127;

// `function` is the name of the system call that is reported as failing, not that of the exported
// function.
[[noreturn]] void raiseMonitorError(const char16_t* function, std::uint32_t error) {
  kernel::RunTimeErrorFromModule(runtimeModule(), static_cast<std::uint32_t>(ErrorCode::monitorApiFailed),
                                 function, error, kernel::GetErrorCodeAsString(error));
}

struct KnownModule {
  std::u16string name; // lower case, without ".dll"
  ExportFinder finder;
};

// Guards both the table of known modules and the loader. It is not recursive, so neither a finder
// nor the loader may be called while it is held.
std::mutex modulesMutex;
std::vector<KnownModule>& knownModules() {
  static auto* modules =
      new std::vector<KnownModule>{{u"cvxkern", &kernel::findKernelExport}, {u"cvxrun", &findRunTimeExport}};
  return *modules;
}

// Folds only A to Z and then drops the suffix: "CvxKern.DLL" becomes "cvxkern.dll" and then
// "cvxkern". A name that is just ".dll" stays whole, since the length must exceed four.
// Registration and lookup both go through this key, so they agree on spelling.
std::u16string moduleKey(std::u16string_view name) {
  std::u16string key;
  for (char16_t c : name) key.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
  if (key.size() > 4 && key.compare(key.size() - 4, 4, u".dll") == 0) key.resize(key.size() - 4);
  return key;
}

// Until setModuleLoader is called this is an empty function, which tests false and makes
// LoadProcAddress skip the loading step.
ModuleLoader& moduleLoader() {
  static ModuleLoader loader;
  return loader;
}

// Returns a copy of the finder, so the caller can use it after the lock is released and a later
// registration cannot change it underneath. An empty finder means that the name is unknown.
ExportFinder findModule(const char16_t* name) {
  const std::u16string key = moduleKey(name);
  std::lock_guard lock(modulesMutex);
  for (const KnownModule& module : knownModules())
    if (module.name == key) return module.finder;
  return nullptr;
}

} // namespace

void setModuleLoader(ModuleLoader loader) {
  std::lock_guard lock(modulesMutex);
  moduleLoader() = std::move(loader);
}

void registerLoadedModule(std::u16string_view moduleName, ExportFinder finder) {
  const std::u16string key = moduleKey(moduleName);
  std::lock_guard lock(modulesMutex);
  // Registering a known name again replaces its finder, so the table keeps one entry per key.
  for (KnownModule& module : knownModules())
    if (module.name == key) {
      module.finder = finder;
      return;
    }
  knownModules().push_back({key, finder});
}

namespace api {

MonitorHandle CVX_STDCALL createMonitor() {
  std::uint32_t error = 0;
  platform::MonitorMutex* mutex = platform::createMonitorMutex(&error);
  if (!mutex) raiseMonitorError(u"CreateMutex", error);
  return mutex;
}

void CVX_STDCALL enterMonitor(MonitorHandle monitor) {
  std::uint32_t error = 0;
  if (!platform::enterMonitorMutex(static_cast<platform::MonitorMutex*>(monitor), &error))
    raiseMonitorError(u"WaitForSingleObject", error);
}

void CVX_STDCALL leaveMonitor(MonitorHandle monitor) {
  std::uint32_t error = 0;
  if (!platform::leaveMonitorMutex(static_cast<platform::MonitorMutex*>(monitor), &error))
    raiseMonitorError(u"ReleaseMutex", error);
}

MonitorHandle CVX_STDCALL createEntryGuard(std::uint32_t signalled) {
  std::uint32_t error = 0;
  // Any value other than 2, including 1, creates the event unsignalled.
  platform::ManualResetEvent* event = platform::createManualResetEvent(signalled == languageTrue, &error);
  if (!event) raiseMonitorError(u"CreateEvent", error);
  return event;
}

void CVX_STDCALL setSignaled(MonitorHandle guard, std::uint32_t signalled) {
  std::uint32_t error = 0;
  const bool set = signalled == languageTrue;
  // Both directions use one platform call, so the reported name is chosen from the requested
  // state.
  if (!platform::setManualResetEvent(static_cast<platform::ManualResetEvent*>(guard), set, &error))
    raiseMonitorError(set ? u"SetEvent" : u"ResetEvent", error);
}

void CVX_STDCALL enterGuardedMonitor(MonitorHandle monitor, MonitorHandle guard) {
  std::uint32_t error = 0;
  // Mutex and guard go into a single platform call instead of a wait for the guard followed by
  // enterMonitor, which would let the guard change between the two steps.
  if (!platform::enterMonitorMutexWhenSignalled(static_cast<platform::MonitorMutex*>(monitor),
                                                static_cast<platform::ManualResetEvent*>(guard), &error))
    raiseMonitorError(u"WaitForMultipleObjects", error);
}

Procedure CVX_STDCALL LoadProcAddress(const char16_t* moduleName, const char* functionName,
                                      Procedure* result) {
  ExportFinder finder = findModule(moduleName);
  if (!finder) {
    // The loader is copied under the lock but called outside it, because it registers the module
    // through registerLoadedModule, which takes the same mutex and would otherwise deadlock.
    ModuleLoader loader;
    {
      std::lock_guard lock(modulesMutex);
      loader = moduleLoader();
    }
    // A true result is not enough by itself: the finder comes from a second lookup, so the loader
    // must have registered the module under a name with the same key.
    if (loader && loader(moduleName)) finder = findModule(moduleName);
  }
  if (!finder)
    kernel::RunTimeErrorFromModule(runtimeModule(), static_cast<std::uint32_t>(ErrorCode::moduleNotLoaded),
                                   moduleName, errorModuleNotFound,
                                   kernel::GetErrorCodeAsString(errorModuleNotFound));
  // The function name is passed on unchanged; only module names are folded.
  const auto procedure = reinterpret_cast<Procedure>(const_cast<void*>(finder(functionName)));
  if (!procedure)
    kernel::RunTimeErrorFromModule(runtimeModule(), static_cast<std::uint32_t>(ErrorCode::procedureNotFound),
                                   functionName, moduleName, errorProcedureNotFound,
                                   kernel::GetErrorCodeAsString(errorProcedureNotFound));
  *result = procedure;
  return procedure;
}

namespace {

// Carries the input pair and the resulting text through the single pointer argument that
// runGuarded hands to its callback.
struct TextRun {
  const std::uint32_t* pair;
  const char16_t* text;
};

// The term's text on the collected heap, or null when writing it raised an error.
void termText(void* r) {
  auto* run = static_cast<TextRun*>(r);
  // Cleared first, so that any failure below leaves null for the caller to test.
  run->text = nullptr;
  try {
    HeapTermAllocator allocator(50);
    const std::u16string text = termToString(processMemory(), allocator, run->pair[0], run->pair[1]);
    // The local string ends with this function, so its text is copied to the collected heap to
    // outlive the guarded call.
    run->text = kernel::CopyStringToHeapWithLength(text.c_str(), static_cast<std::uint32_t>(text.size()));
  } catch (...) {
  }
}

void writeText(void* text) {
  platform::outputDebugString(static_cast<const char16_t*>(text));
}

} // namespace

std::uint32_t CVX_STDCALL CustomOutputThread(void* typeAndTerm) {
  // A thread without a thread block is attached before any heap use, and only a thread attached
  // here is detached at the end; one that was already attached keeps its state.
  const bool attached = platform::currentThreadBlock() == nullptr;
  if (attached) kernel::ThreadAttachCurrent();
  platform::ExceptionRecord caught{};
  platform::runGuarded(writeText, const_cast<char16_t*>(u"CustomOutput: thread started..."), &caught);
  TextRun run{static_cast<const std::uint32_t*>(typeAndTerm), nullptr};
  // Two failures are told apart here: runGuarded returns false when the callback was cut short,
  // while a C++ exception caught inside termText shows only as a null text. Either way the term is
  // not written and the thread still returns 0.
  if (platform::runGuarded(termText, &run, &caught) && run.text)
    platform::runGuarded(writeText, const_cast<char16_t*>(run.text), &caught);
  if (attached) kernel::ThreadDetachCurrent();
  return 0;
}

} // namespace api
} // namespace cvx::runtime
