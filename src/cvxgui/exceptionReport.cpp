// The report of handler errors. The program's error handler is a predicate of the language
// (object, task window, error) called through errorHandlerCall.S inside a trap and a backtrack
// point of its own: an error it raises is dropped, and its failure just ends the call. Without one
// the library shows its own box, which names the error's code and text and offers to put that
// line on the clipboard.
#include "exceptionReport.h"

#include "cvxgui/core/clipboardBlocks.h"
#include "cvxkern/engine.h"
#include "guiExports.h"
#include "libraryState.h"

#include <string>

extern "C" void CVX_XGI_STDCALL cvxgui_CallErrorHandler(const void* code, void* object, long window,
                                                        cvx::kernel::trapInfo_interface* error);

namespace cvx::gui {
namespace {

bool reporting = false;                                    // the nested-exception guard
const kernel::trapInfo_interface* errorInReport = nullptr; // what xgi_ErrorMsg names

constexpr std::uint32_t answerYes = 6;
constexpr std::uint32_t messageBoxFlags =
    0x2000 | 0x10 | 0x4 | 0x100; // task-modal, error, Yes/No, No default

CVX_XGI::RAVAVE_ERRHANDLER_STRUCT currentErrorHandler() {
  const CVX_XGI::_task_data& task = state().taskData;
  if (task.words[0] != 0 && task.words[10] != 0)
    return {reinterpret_cast<const void*>(static_cast<std::uintptr_t>(task.words[10])),
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(task.words[11]))};
  return state().defaultErrorHandler;
}

struct errorHandlerCall {
  CVX_XGI::RAVAVE_ERRHANDLER_STRUCT handler;
  long window;
  kernel::trapInfo_interface* error;
};

void callInTrap(void* p) {
  auto* call = static_cast<errorHandlerCall*>(p);
  cvxgui_CallErrorHandler(call->handler.code, call->handler.object, call->window, call->error);
}

void callContained(void* p) {
  kernel::RunInTrap(&callInTrap, p); // an error of the error handler is dropped
}

// Puts the line on the clipboard as Unicode text, for the focus window; nothing when the
// clipboard cannot be used.
void copyToClipboard(const std::u16string& line) {
  platform::nativeClipboard& clipboard = clipboardService();
  if (!clipboard.open(windowService().focus())) return;
  if (clipboard.empty()) clipboard.setData(platform::clipboardFormat::unicodeText, unicodeTextBlock(line));
  clipboard.close();
}

} // namespace

std::u16string errorReportLine(const kernel::trapInfo_interface* error) {
  if (!error) return u"XGI: Nested exception cannot be handled";
  std::u16string line = u"XGI: Exception ";
  for (char c : std::to_string(error->getErrorCode())) line.push_back(static_cast<char16_t>(c));
  const char16_t* text = error->getDescription();
  if (text && *text) line.append(u": ").append(text);
  return line;
}

void reportHandlerException(kernel::trapInfo_interface* error) {
  if (reporting || !error) return;
  reporting = true;
  const CVX_XGI::RAVAVE_ERRHANDLER_STRUCT handler = currentErrorHandler();
  const platform::windowHandle task = state().taskWindow;
  if (handler.code && task != 0 && windowService().isWindow(task)) {
    errorHandlerCall call{handler, static_cast<long>(task), error};
    kernel::RunContained(&callContained, &call);
  } else {
    errorInReport = error;
    CVX_XGI::xgi_ErrorMsg();
    errorInReport = nullptr;
  }
  reporting = false;
}

} // namespace cvx::gui

namespace CVX_XGI {

void CVX_XGI_STDCALL xgi_ErrorMsg() {
  using namespace cvx::gui;
  const std::u16string line = errorReportLine(errorInReport);
  xgi_Alarm(2);
  cvx::platform::nativeUi& ui = windowService();
  if (ui.messageBox(ui.focus(), line + u"\r\nRegister On Clipboard?", u"Program Error", messageBoxFlags) ==
      answerYes)
    copyToClipboard(line);
}

} // namespace CVX_XGI
