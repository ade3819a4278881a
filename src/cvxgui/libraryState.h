// The library's process-wide state that its exports share: the argument-validation flag, the
// registered error function, whether the library is initialised, and the window service it
// drives (the headless model here).
#pragma once

#include "cvxgui/core/acceleratorKeys.h"
#include "cvxgui/core/timerTable.h"
#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cvx::gui {

using errorFunction = void (*)(int code, const char16_t* text); // must not return

struct libraryState {
  bool validation = true;
  bool initialised = false; // the timer table exists from initialisation on
  errorFunction errorHandler = nullptr;
  platform::windowHandle taskWindow = 0; // set by the task window's creation, never cleared
  CVX_XGI::_task_data taskData{};        // the process's task data; word 0 is the initialised flag
  timerTable timers;
  // The accelerator table the message loops translate against; none until one is set.
  std::optional<std::vector<nativeAccelerator>> accelerators;
};

libraryState& state();
platform::nativeUi& windowService();
// Replaces the window service (tests give their own model); null restores the library's own.
void useWindowService(platform::nativeUi* service);

// Raises a GUI error: to the registered error function, else as the kernel's run-time error with
// the code alone. Does not return.
[[noreturn]] void raiseGuiError(std::int32_t code, const char16_t* text);
// As raiseGuiError, with the text `text : 'argument'`.
[[noreturn]] void raiseGuiError(std::int32_t code, const char16_t* text, const char16_t* argument);

} // namespace cvx::gui
