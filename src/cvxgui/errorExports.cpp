// Exports of error reporting and argument validation.
#include "guiExports.h"
#include "libraryState.h"

namespace CVX_XGI {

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
  cvx::gui::state().validation = on != 0;
}

} // namespace CVX_XGI
