// The library's process-wide state and its error raising.
#include "libraryState.h"

#include "cvxkern/errors.h"
#include "cvxkern/heap.h"
#include "platform/windowing/headlessClipboard.h"
#include "platform/windowing/headlessCommonDialogs.h"
#include "platform/windowing/headlessDde.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessPrinting.h"
#include "platform/windowing/headlessUi.h"

#include <algorithm>
#include <string_view>

namespace cvx::gui {

namespace {
// Null in one of these pointers means that the matching accessor falls back to the library's own
// headless service.
platform::nativeUi* replacement = nullptr;
platform::nativeClipboard* clipboardReplacement = nullptr;
platform::nativeGraphics* graphicsReplacement = nullptr;
platform::nativeCommonDialogs* dialogReplacement = nullptr;
platform::nativePrinting* printingReplacement = nullptr;
platform::nativeDde* ddeReplacement = nullptr;
} // namespace

// The state is built on the first call, so code that runs during static initialisation can already
// use it. Every caller shares the one object.
libraryState& state() {
  static libraryState s;
  return s;
}

// Word 44 counts only while the initialised flag (word 0) and word 1 are both set; otherwise the
// answer is 0, whatever word 44 holds.
platform::windowHandle mdiClientWindow() {
  const CVX_XGI::_task_data& task = state().taskData;
  return task.words[0] != 0 && task.words[1] != 0 ? task.words[44] : 0;
}

// The library's own model is built on the first call even when a replacement is installed, and it
// keeps its windows while the replacement is in use.
platform::nativeUi& windowService() {
  static platform::headlessUi own = [] {
    platform::headlessUi ui;
    ui.keepLog(false); // nobody reads the library's own log: it must not grow for the program's life
    return ui;
  }();
  return replacement ? *replacement : own;
}

// Only the pointer is stored: the caller keeps ownership and must keep the service alive until
// another one or null is set. References obtained earlier from windowService still name the former
// service.
void useWindowService(platform::nativeUi* service) {
  replacement = service;
}

platform::nativeClipboard& clipboardService() {
  static platform::headlessClipboard own;
  return clipboardReplacement ? *clipboardReplacement : own;
}

void useClipboardService(platform::nativeClipboard* service) {
  clipboardReplacement = service;
}

platform::nativeGraphics& graphicsService() {
  static platform::headlessGraphics own = [] {
    platform::headlessGraphics graphics;
    graphics.keepLog(false);
    return graphics;
  }();
  return graphicsReplacement ? *graphicsReplacement : own;
}

void useGraphicsService(platform::nativeGraphics* service) {
  graphicsReplacement = service;
}

platform::nativeCommonDialogs& commonDialogService() {
  static platform::headlessCommonDialogs own;
  return dialogReplacement ? *dialogReplacement : own;
}

void useCommonDialogService(platform::nativeCommonDialogs* service) {
  dialogReplacement = service;
}

platform::nativePrinting& printingService() {
  static platform::headlessPrinting own; // no printer
  return printingReplacement ? *printingReplacement : own;
}

void usePrintingService(platform::nativePrinting* service) {
  printingReplacement = service;
}

platform::nativeDde& ddeService() {
  static platform::headlessDde own; // no services
  return ddeReplacement ? *ddeReplacement : own;
}

void useDdeService(platform::nativeDde* service) {
  ddeReplacement = service;
}

// The service packs both units into one value, the horizontal one in the low word and the vertical
// one in the high word: 0x00100008 gives {8, 16}.
baseUnits systemBaseUnits() {
  const std::uint32_t units = windowService().dialogBaseUnits();
  return {static_cast<std::int32_t>(units & 0xFFFF), static_cast<std::int32_t>(units >> 16)};
}

void raiseGuiError(std::int32_t code, const char16_t* text) {
  // The handler is looked up at each raise, so one registered later takes effect at once. The text
  // reaches only this function, not the kernel's error.
  if (errorFunction f = state().errorHandler) {
    f(code, text);
  }
  // Without a registered function (or one that came back, which it must not), the kernel's
  // run-time error with the code alone.
  kernel::RunTimeError(static_cast<std::uint32_t>(code));
}

void raiseGuiError(std::int32_t code, const char16_t* text, const char16_t* argument) {
  // Built on the collected heap (the error function may keep it, and nothing here is unwound).
  const std::u16string_view first = text ? text : u"", second = argument ? argument : u"";
  // The 5 extra characters are the four of " : '" and the closing quote. For "Class" and "EDIT"
  // the length is 5 + 4 + 5 = 14, exactly what the copies below write.
  const auto length = static_cast<std::uint32_t>(first.size() + second.size() + 5);
  char16_t* whole = kernel::AllocHeapString(length);
  char16_t* at = std::copy(first.begin(), first.end(), whole);
  for (char16_t c : std::u16string_view(u" : '")) *at++ = c;
  at = std::copy(second.begin(), second.end(), at);
  *at = u'\'';
  // The two-argument form does the raising, so both forms choose between handler and kernel in the
  // same way.
  raiseGuiError(code, whole);
}

} // namespace cvx::gui
