// Exports of error reporting and argument validation.
#include "guiExports.h"
#include "libraryState.h"
#include "runtimeCore/languageBoolean.h"

#include <cstdint>

namespace CVX_XGI {

// Keeps the program's error callback, its error handler and the validation switch in the shared
// library state, and passes raised errors on to raiseGuiError. Storing a handler calls nothing:
// the report code reads it when a handler error is reported.
void CVX_XGI_STDCALL registerExceptionHandler(void (*handler)(int, const char16_t*)) {
  cvx::gui::state().errorHandler = handler;
}

void CVX_XGI_STDCALL XZBL_runXgiException(int code, const char16_t* text) {
  cvx::gui::raiseGuiError(code, text);
}

void CVX_XGI_STDCALL XZBL_runXgiException2(int code, const char16_t* text, const char16_t* argument) {
  cvx::gui::raiseGuiError(code, text, argument);
}

void CVX_XGI_STDCALL xgi_ArgValidation(int on) {
  cvx::gui::state().validation = cvx::runtime::isLanguageTrue(on);
}

void CVX_XGI_STDCALL xgi_SetErrorHandler(const RAVAVE_ERRHANDLER_STRUCT* handler) {
  using namespace cvx::gui;
  const RAVAVE_ERRHANDLER_STRUCT value = handler ? *handler : RAVAVE_ERRHANDLER_STRUCT{};
  _task_data& task = state().taskData;
  // While word 0 is zero the handler becomes the default. Later ones go to words 10 and 11, and a
  // null handler clears these, so currentErrorHandler falls back to the default.
  if (task.words[0] == 0) {
    state().defaultErrorHandler = value;
    return;
  }
  task.words[10] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value.code));
  task.words[11] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value.object));
}

void CVX_XGI_STDCALL xgi_Alarm(int kind) {
  using namespace cvx::gui;
  // MB_ICONASTERISK, MB_ICONQUESTION, MB_ICONHAND, MB_ICONEXCLAMATION; else the simple beep.
  static constexpr unsigned sounds[] = {0x40, 0x20, 0x10, 0x30};
  if (kind < 0 || kind > 3) {
    // With validation off, a kind such as 4 or -1 raises no error and just gives the simple beep.
    if (state().validation) raiseGuiError(6010, u"xgi_Alarm: unsupported type");
    windowService().beep(0);
    return;
  }
  windowService().beep(sounds[kind]);
}

} // namespace CVX_XGI
