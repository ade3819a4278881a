// Message boxes in the library's numbering: icon, buttons, default button and suspend kind mapped
// to the native flags (an unknown number raises 6010 whatever the validation), the native answer
// mapped to the position of the pressed button; and the note and error boxes with OK alone.
#include "cvxgui/core/messageBoxMaps.h"
#include "guiExports.h"
#include "libraryState.h"
#include "ownerWindow.h"

#include <string_view>

namespace cvx::gui {
namespace {

std::u16string_view textOf(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

int CVX_XGI_STDCALL dlg_MessageBox(long owner, const char16_t* caption, const char16_t* text, int icon,
                                   int buttons, int defaultButton, int suspendKind) {
  const messageBoxFlags style = messageBoxStyle(icon, buttons, defaultButton, suspendKind);
  if (style.error) raiseGuiError(style.error.code, style.error.text.c_str());
  const std::int32_t answer = windowService().messageBox(static_cast<cvx::platform::windowHandle>(owner),
                                                         textOf(text), textOf(caption), style.flags);
  return messageBoxResult(answer, buttons);
}

int CVX_XGI_STDCALL dlg_MessageBox(const char16_t* caption, const char16_t* text, int icon, int buttons,
                                   int defaultButton, int suspendKind) {
  return dlg_MessageBox(static_cast<long>(ownerWindowFromFocus()), caption, text, icon, buttons,
                        defaultButton, suspendKind);
}

void CVX_XGI_STDCALL dlg_Note(const char16_t* caption, const char16_t* text) {
  windowService().messageBox(ownerWindowFromFocus(), textOf(text), textOf(caption), mbNoteFlags);
}

void CVX_XGI_STDCALL dlg_Error(const char16_t* caption, const char16_t* text) {
  windowService().messageBox(ownerWindowFromFocus(), textOf(text), textOf(caption), mbErrorFlags);
}

} // namespace CVX_XGI
