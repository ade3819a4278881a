// Starting other programs: xgi_RunProcess waits for the program's end while the caller's events
// keep flowing; xgi_CreateProcess returns at once and, given a parent window, leaves a hidden
// watcher window ("ZBLRunApp32") that looks at the program every 100 ms and sends the parent the
// end message (0xC000, the process handle as second parameter) once, when it has ended. Process
// handles are records that the library keeps in a table of live records: a handle whose program
// has ended (or that never was one) is refused, never read.
#include "cvxgui/core/nativeConstants.h"
#include "guiExports.h"
#include "libraryState.h"
#include "platform/childProcess.h"
#include "runtimeCore/languageBoolean.h"

#include <map>
#include <memory>
#include <string>

namespace cvx::gui {
namespace {

constexpr std::uint32_t watcherTimerId = 9009, watcherPeriodMs = 100, sleepBetweenLooksMs = 10;
constexpr char16_t watcherClass[] = u"ZBLRunApp32";

struct processRecord {
  std::int32_t process = 0;
  platform::windowHandle watcher = 0;
  platform::windowHandle parent = 0;
};

// Live process records by handle; a handle is never reused.
struct processTable {
  std::map<long, std::unique_ptr<processRecord>> live;
  long nextHandle = 0x5000;
};
processTable& processes() {
  static processTable table;
  return table;
}

processRecord* liveRecord(long handle) {
  auto& live = processes().live;
  const auto found = live.find(handle);
  return found == live.end() ? nullptr : found->second.get();
}

long handleOfWatcher(platform::windowHandle watcher) {
  for (const auto& [handle, record] : processes().live)
    if (record->watcher == watcher) return handle;
  return 0;
}

std::int32_t watcherProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                              std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  const long handle = handleOfWatcher(window);
  if (message == native::wmTimer && wParam == watcherTimerId && handle) {
    processRecord* record = liveRecord(handle);
    if (platform::childProcessExitCode(record->process, 0)) {
      ui.killTimer(window, watcherTimerId);
      const platform::windowHandle parent = record->parent;
      record->watcher = 0; // the end is reported once; the record goes after the report
      ui.send(parent, native::wmEndApplication, 0, static_cast<std::uint32_t>(handle));
      processes().live.erase(handle);
      ui.destroyWindow(window);
      return 0;
    }
  } else if (message == native::wmDestroy && handle) {
    // Destroyed before the end (with its parent): no report, the program runs on.
    ui.killTimer(window, watcherTimerId);
    processes().live.erase(handle);
  }
  return ui.defaultProcedure(window, message, wParam, lParam);
}

std::u16string textOf(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

int CVX_XGI_STDCALL xgi_RunProcess(const char16_t* program, const char16_t* arguments) {
  const auto process = cvx::platform::startChildProcess(textOf(program), textOf(arguments));
  if (!process) raiseGuiError(6171, u"xgi_RunProcess: cannot start process");
  // The caller's events flow while the program runs; between looks the thread waits on the
  // program itself, never spinning.
  for (;;) {
    if (const auto code = cvx::platform::childProcessExitCode(*process, sleepBetweenLooksMs)) return *code;
    xgi_ProcessEvents(static_cast<int>(cvx::runtime::languageTrue),
                      static_cast<int>(cvx::runtime::languageFalse));
  }
}

long CVX_XGI_STDCALL xgi_CreateProcess(long parent, const char16_t* program, const char16_t* arguments,
                                       int viewState) {
  const bool knownView = viewState == 11 || viewState == 14 || viewState == 15 || viewState == 16;
  if (!knownView && state().validation) raiseGuiError(6010, u"xgi_CreateProcess: unsupported view state");
  const auto process = cvx::platform::startChildProcess(textOf(program), textOf(arguments));
  if (!process) raiseGuiError(6171, u"xgi_CreateProcess: Cannot start process");
  if (parent == 0) return -1; // unwatched: the program runs on
  cvx::platform::nativeUi& ui = windowService();
  if (!ui.classExists(watcherClass)) ui.registerClass(watcherClass, 0, &watcherProcedure);
  const long handle = processes().nextHandle++;
  auto record = std::make_unique<processRecord>();
  record->process = *process;
  record->parent = static_cast<cvx::platform::windowHandle>(parent);
  processRecord* kept = record.get();
  processes().live.emplace(handle, std::move(record));
  cvx::platform::windowCreation c;
  c.className = watcherClass;
  c.style = native::wsChild;
  c.parent = static_cast<cvx::platform::windowHandle>(parent);
  kept->watcher = ui.createWindow(c);
  if (!kept->watcher || !ui.setTimer(kept->watcher, watcherTimerId, watcherPeriodMs)) {
    if (kept->watcher) ui.destroyWindow(kept->watcher);
    processes().live.erase(handle);
    raiseGuiError(6171, u"xgi_CreateProcess: cannot open window to handle started process");
  }
  return handle;
}

void CVX_XGI_STDCALL xgi_CloseProcess(long process) {
  // Other programs' windows are not visible through this window service: a live handle has no
  // window to ask, which is not an error; an unknown or ended handle is.
  if (!liveRecord(process)) raiseGuiError(6172, u"xgi_CloseProcess: process was not opened for handling");
}

long CVX_XGI_STDCALL xgi_GetProcessWindow(long process) {
  (void)process;
  raiseGuiError(6173, u"xgi_GetProcessWindow: process was not opened for handling");
}

} // namespace CVX_XGI
