// The library's process-wide state that its exports share: the argument-validation flag, the
// registered error function, whether the library is initialised, and the window service it
// drives (the headless model here).
#pragma once

#include "cvxgui/core/acceleratorKeys.h"
#include "cvxgui/core/dialogUnits.h"
#include "cvxgui/core/timerTable.h"
#include "guiRecords.h"
#include "platform/windowing/nativeClipboard.h"
#include "platform/windowing/nativeCommonDialogs.h"
#include "platform/windowing/nativeDde.h"
#include "platform/windowing/nativeGraphics.h"
#include "platform/windowing/nativePrinting.h"
#include "platform/windowing/nativeUi.h"
#include "printerState.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace cvx::gui {

using errorFunction = void (*)(int code, const char16_t* text); // must not return

// Task-data words the library keeps up to date: the window whose `e_destroy` is being delivered,
// whether a native hook's `e_native` is being delivered, and the current dialog (the one the loops
// give the dialog keyboard handling).
inline constexpr int destroyingWord = 8, nativeHookWord = 9, currentDialogWord = 47;

// A window the library subclassed for the program (win_SetSubClassHandler): its record (on the
// uncollectable heap) carries the program's handler; the procedures it replaced pass messages
// on. A list edit's edit field is subclassed with it as the second window.
struct subclassRecord {
  platform::windowHandle window = 0, second = 0;
  platform::windowProcedure previous, secondPrevious;
  CVX_XGI::_win_data* record = nullptr;
  bool drawTools = false;
};

struct libraryState {
  bool validation = true;
  bool initialised = false; // the timer table exists from initialisation on
  errorFunction errorHandler = nullptr;
  // Settings of the library that a program sets through attributes, before initialisation copies
  // some of them into the task data (those then live there until shutdown).
  struct librarySettings {
    std::uint32_t mdiMode = 0;
    std::int32_t topMargin = 0, bottomMargin = 0, rightMargin = 0, leftMargin = 0;
    std::uint32_t eraseBackgroundEvents = 1, editChangeSuppression = 0;
    std::uint32_t storedFlag408 = 0, storedFlag10009 = 1, closeWithoutAsking = 0;
  } settings;
  // -1 while the mouse cursor is shown, 1 while cursor_Hide keeps it hidden until the mouse moves.
  std::int32_t cursorHidden = -1;
  // The program's error handler until initialisation copies it into task-data words 10-11.
  CVX_XGI::RAVAVE_ERRHANDLER_STRUCT defaultErrorHandler{};
  platform::windowHandle taskWindow = 0; // set by the task window's creation, never cleared
  CVX_XGI::_task_data taskData{};        // the process's task data; word 0 is the initialised flag
  // The dialog being created, taken over by its initialisation: handler, kind (6 modal, 7
  // modeless), data word and owner. While it is set no `e_control` events are made.
  struct pendingDialog {
    CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{};
    std::int32_t kind = 0;
    std::uint32_t data = 0;
    platform::windowHandle owner = 0;
  } pending;
  bool dialogBeingCreated = false;
  // The records of the library's dialogs (dialog windows have no window word of their own for it).
  std::map<platform::windowHandle, CVX_XGI::_win_data*> dialogRecords;
  // The library's dialogs in the order they were made, each with the owner given at creation.
  std::vector<std::pair<platform::windowHandle, platform::windowHandle>> dialogOwners;
  timerTable timers;
  // Set by the window procedures when a WM_COMMAND reaches one: the loops learn from it whether
  // an accelerator's command was seen.
  bool commandSeen = false;
  // Standard controls whose own font the library deletes when they are destroyed.
  std::set<platform::windowHandle> fontOwningControls;
  // The windows subclassed for the program, in the order they were subclassed.
  std::vector<subclassRecord> subclasses;
  // The task window's active child (0: none), and whether a window acted on a click that its
  // parent is told of next (the parent then ignores it once).
  platform::windowHandle activeChild = 0;
  bool clickTold = false;
  // Multiple-document mode: the window menu that xgi_Init made and its title (task-data word 45
  // points at it), and the MDI frame's creation state (a close asked for meanwhile waits for it).
  platform::menuHandle windowMenu = 0;
  std::array<char16_t, 251> windowMenuTitle{};
  bool mdiFrameCreated = false, mdiCloseAsked = false;
  // The accelerator table the message loops translate against; none until one is set.
  std::optional<std::vector<nativeAccelerator>> accelerators;
  // The library's palette (libraryPalette.h); 0 for none.
  platform::gdiHandle palette = 0;
  // The printer-dialog record and the print job's state.
  printerState printer;
};

libraryState& state();
// The task window's MDI client in MDI mode; 0 otherwise.
platform::windowHandle mdiClientWindow();
platform::nativeUi& windowService();
// The dialog base units of the system font, as the window service gives them.
baseUnits systemBaseUnits();
// Replaces the window service (tests give their own model); null restores the library's own.
void useWindowService(platform::nativeUi* service);
platform::nativeClipboard& clipboardService();
// Replaces the clipboard (tests give their own); null restores the library's own.
void useClipboardService(platform::nativeClipboard* service);
platform::nativeGraphics& graphicsService();
// Replaces the graphics service (tests give their own); null restores the library's own.
void useGraphicsService(platform::nativeGraphics* service);
platform::nativeCommonDialogs& commonDialogService();
// Replaces the common dialogs (tests give their own); null restores the library's own.
void useCommonDialogService(platform::nativeCommonDialogs* service);
platform::nativePrinting& printingService();
// Replaces the printing service (tests give their own); null restores the library's own.
void usePrintingService(platform::nativePrinting* service);
platform::nativeDde& ddeService();
// Replaces the DDE service (tests give their own); null restores the library's own.
void useDdeService(platform::nativeDde* service);

// Raises a GUI error: to the registered error function, else as the kernel's run-time error with
// the code alone. Does not return.
[[noreturn]] void raiseGuiError(std::int32_t code, const char16_t* text);
// As raiseGuiError, with the text `text : 'argument'`.
[[noreturn]] void raiseGuiError(std::int32_t code, const char16_t* text, const char16_t* argument);

} // namespace cvx::gui
