// The print job: one at a time, drawn page by page into a hidden window (task-data word 32) whose
// held context is the printer's (word 33), with a modeless cancel dialog (word 34) that shows the
// progress and whose Cancel button stops the job at the system's next question to the abort
// procedure.
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/printerConfig.h"
#include "drawingTarget.h"
#include "guiExports.h"
#include "hiddenWindows.h"
#include "libraryState.h"
#include "ownerWindow.h"
#include "printerRecord.h"
#include "programResources.h"

#include <string>

namespace cvx::gui {
namespace {

constexpr int cancelDialogWord = 34;
constexpr std::uint32_t scClose = 0xF060, mfGrayed = 0x1;
constexpr std::uint32_t cancelCaptionString = 9000, pageLabelString = 9001;
constexpr std::size_t longestCancelCaption = 509, longestPageLabel = 31;
constexpr std::int32_t transparentBackground = 1;

std::uint32_t* taskWords() {
  return state().taskData.words;
}

// The stored handle can outlive its window, so it is checked on each use; 0 means there is no task
// window to enable or disable.
platform::windowHandle liveTaskWindow() {
  const platform::windowHandle task = state().taskWindow;
  return task && windowService().isWindow(task) ? task : 0;
}

std::int32_t cancelDialogProcedure(platform::windowHandle dialog, std::uint32_t message, std::uint32_t wParam,
                                   std::uint32_t) {
  platform::nativeUi& ui = windowService();
  if (message == native::wmInitDialog) {
    // With Close greyed in the system menu, the dialog is left through its button, whose handler
    // below does the bookkeeping.
    if (const platform::menuHandle system = ui.systemMenu(dialog))
      ui.enableMenuItem(system, scClose, mfGrayed);
    // The template's own caption stays when the string resource is missing or empty.
    if (auto caption = platform::loadString(programModule(), cancelCaptionString);
        caption && !caption->empty())
      ui.setWindowText(ui.childWithId(dialog, cancelButtonId), caption->substr(0, longestCancelCaption));
    return 1;
  }
  // The low word of wParam is the control's id; the high word carries the notification code and is
  // ignored.
  if (message == native::wmCommand && (wParam & 0xFFFF) == cancelButtonId) {
    // Cancelling only raises this flag and removes the dialog. The job's window and printer
    // context stay until the program calls print_EndJob or print_AbortJob.
    printer().aborted = true;
    // The word is cleared before the dialog goes, so that showProgress and the message loop no
    // longer use its handle.
    if (taskWords()[cancelDialogWord] == dialog) taskWords()[cancelDialogWord] = 0;
    ui.destroyWindow(dialog);
    if (const platform::windowHandle task = liveTaskWindow()) ui.enableWindow(task, true);
    return 1;
  }
  return 0;
}

// Asked by the system while it spools: the thread's messages flow (the cancel dialog's first)
// until the user cancels.
bool printAbortProcedure() {
  platform::nativeUi& ui = windowService();
  platform::nativeMessage m;
  // The flag is tested before each message because the message just dispatched may have been the
  // click on Cancel.
  while (!printer().aborted && ui.nextMessage(m)) {
    // The handle is read afresh on each turn, since the Cancel handler can clear it in the middle
    // of the loop.
    const auto dialog = static_cast<platform::windowHandle>(taskWords()[cancelDialogWord]);
    // A message the dialog has taken, such as a Tab key, must not be dispatched a second time.
    if (dialog && ui.isDialogMessage(dialog, m)) continue;
    ui.translateMessage(m);
    ui.dispatch(m);
  }
  // False tells the system to cancel the document.
  return !printer().aborted;
}

// Does nothing when there is no dialog, for instance after the user cancelled.
void showProgress(std::u16string_view text) {
  platform::nativeUi& ui = windowService();
  const auto dialog = static_cast<platform::windowHandle>(taskWords()[cancelDialogWord]);
  if (dialog && ui.isWindow(dialog)) ui.setWindowText(ui.childWithId(dialog, progressLineId), text);
}

platform::windowHandle createCancelDialog(std::u16string_view title) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle dialog =
      ui.createDialog(printCancelDialogTemplate(), ownerWindowFromFocus(), &cancelDialogProcedure, 0);
  if (!dialog) return 0;
  // Disabling the task window makes the modeless dialog hold the user as a modal one would. The
  // Cancel handler and finishJob both enable it again.
  if (const platform::windowHandle task = liveTaskWindow()) ui.enableWindow(task, false);
  ui.setWindowText(dialog, title);
  return dialog;
}

// The document and its cancel dialog; false when either cannot be started.
bool startDocument(platform::gdiHandle dc, std::u16string_view title, const char16_t* output) {
  printerState& p = printer();
  // The flags outlive a job, so a cancelled one would otherwise make the next job's pages return
  // at once.
  p.aborted = p.failed = false;
  platform::nativePrinting& printing = printingService();
  const std::u16string outputName = output ? output : u"";
  // The abort procedure has to be set before the document starts. A null output prints to the
  // device; otherwise the name is that of the file to write.
  if (!printing.setAbortProcedure(dc, &printAbortProcedure) ||
      !printing.startDocument(dc, title, output ? &outputName : nullptr)) {
    p.failed = true;
    return false;
  }
  p.failed = false;
  const platform::windowHandle dialog = createCancelDialog(title);
  if (!dialog) {
    // The document has already started by now and must be cancelled; the context is left for the
    // caller to delete.
    printing.abortDocument(dc);
    return false;
  }
  // The word comes first because showProgress finds the dialog through it.
  taskWords()[cancelDialogWord] = dialog;
  showProgress(u"[Start]");
  return true;
}

// The window and job checks of the page and end operations.
void checkJobWindow(long window, const char16_t* notWindow, const char16_t* notJob) {
  // Error 6000 means the handle is no window at all, 6001 that it is a window but not the current
  // job's.
  const auto handle = static_cast<platform::windowHandle>(window);
  if (!windowService().isWindow(handle)) raiseGuiError(6000, notWindow);
  if (handle != taskWords()[heldWord::printWindow]) raiseGuiError(6001, notJob);
}

// Ends the document (abort: cancels it), then gives everything of the job back.
void finishJob(bool abort) {
  std::uint32_t* words = taskWords();
  printerState& p = printer();
  platform::nativePrinting& printing = printingService();
  const auto dc = static_cast<platform::gdiHandle>(words[heldWord::printDC]);
  if (abort) {
    // After the user's cancel the system has already been told to stop, so the document is not
    // aborted twice. In a normal end, a job with a failed page is aborted instead of completed.
    if (!p.aborted) printing.abortDocument(dc);
  } else if (!p.failed) {
    printing.endDocument(dc);
  } else if (!p.aborted) {
    printing.abortDocument(dc);
  }
  platform::nativeUi& ui = windowService();
  // The task window is enabled while the dialog still exists, so the system can activate it once
  // the dialog is gone.
  if (const platform::windowHandle task = liveTaskWindow()) ui.enableWindow(task, true);
  const auto dialog = static_cast<platform::windowHandle>(words[cancelDialogWord]);
  const auto window = static_cast<platform::windowHandle>(words[heldWord::printWindow]);
  // The handles are copied first and the words cleared before anything is destroyed, so code run
  // during the destruction finds no job in progress.
  words[heldWord::printWindow] = words[heldWord::printDC] = words[cancelDialogWord] = 0;
  if (dialog && ui.isWindow(dialog)) ui.destroyWindow(dialog);
  if (ui.isWindow(window)) CVX_XGI::win_Destroy(static_cast<long>(window));
  // The printer's context goes last, after the window that drew through it.
  printing.deletePrinterDC(dc);
}

long startJob(const char16_t* title, const char16_t* output) {
  std::uint32_t* words = taskWords();
  // The print window's word marks a running job, so it must be zero again, by print_EndJob or
  // print_AbortJob, before another can start.
  if (words[heldWord::printWindow] != 0) raiseGuiError(6180, u"print_StartJob: printing already in progress");
  words[heldWord::printDC] = 0;
  if (!ensureDefaultPrinter()) raiseGuiError(6003, u"Default printer is not found");
  const printerState& p = printer();
  const auto names = readDeviceNames(*p.deviceNames);
  platform::nativePrinting& printing = printingService();
  const platform::gdiHandle dc =
      names ? printing.createPrinterDC(names->driver, names->device, *p.deviceMode) : 0;
  if (!dc) raiseGuiError(6182, u"print_StartJob: Cannot create DC");
  const std::uint16_t from = recordU16(printRecord::fromPage);
  // A from-page of 0 counts as page 1. The number serves the progress text.
  printer().pageNumber = from ? from : 1;
  const std::u16string_view jobTitle = title ? title : u"";
  if (!startDocument(dc, jobTitle, output)) {
    printing.deletePrinterDC(dc);
    raiseGuiError(6184, u"print_StartJob: Cannot initialize printing");
  }
  // Drawing starts at the corner of the printable area, so the offset is taken off once: a paper
  // width of 4960 with an offset of 100 leaves 4860 up to the paper's edge.
  std::int32_t width = printing.printerCapability(dc, platform::printerCapabilityIndex::physicalWidth) -
                       printing.printerCapability(dc, platform::printerCapabilityIndex::physicalOffsetX);
  std::int32_t height = printing.printerCapability(dc, platform::printerCapabilityIndex::physicalHeight) -
                        printing.printerCapability(dc, platform::printerCapabilityIndex::physicalOffsetY);
  if (deviceModeOrientation() == landscape) std::swap(width, height);
  // Both words are filled before the test because finishJob takes the handles from them, also when
  // the window could not be made.
  words[heldWord::printDC] = dc;
  words[heldWord::printWindow] = createHiddenWindow(CVX_XGI::rect_struct{0, 0, width, height});
  if (words[heldWord::printWindow] == 0) {
    finishJob(true);
    raiseGuiError(6184, u"print_StartJob: Cannot initialize printing");
  }
  return static_cast<long>(words[heldWord::printWindow]);
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

long CVX_XGI_STDCALL print_StartJob(const char16_t* title) {
  return startJob(title, nullptr);
}

long CVX_XGI_STDCALL print_StartJobToFile(const char16_t* title, const char16_t* output) {
  return startJob(title, output);
}

// Returns 1 when the page is open and 0 once the user has cancelled. That test precedes the window
// checks, so a cancelled job raises nothing here.
int CVX_XGI_STDCALL print_StartPage(long window) {
  printerState& p = printer();
  if (p.aborted) return 0;
  checkJobWindow(window, u"print_StartPage: Window handle is invalid",
                 u"print_StartPage: Unsupported window type");
  auto label = cvx::platform::loadString(programModule(), pageLabelString);
  const std::u16string pageLabel = label && !label->empty() ? label->substr(0, longestPageLabel) : u"Page";
  // The text shows the number before it is raised: a job from page 3 shows 3 first, and then 4.
  showProgress(printProgressText(pageLabel, p.pageNumber));
  p.pageNumber += 1;
  const auto dc = static_cast<cvx::platform::gdiHandle>(state().taskData.words[heldWord::printDC]);
  if (!printingService().startPage(dc)) raiseGuiError(6181, u"print_StartPage: Cannot Start Page");
  // Set anew for each page, so that text does not paint a background box behind its letters.
  graphicsService().setBackMode(dc, transparentBackground);
  return 1;
}

void CVX_XGI_STDCALL print_EndPage(long window) {
  printerState& p = printer();
  if (p.aborted) return;
  checkJobWindow(window, u"print_EndPage: Window handle is invalid",
                 u"print_EndPage: Unsupported window type");
  // A page error is raised once; later calls return quietly.
  if (p.failed) return;
  const auto dc = static_cast<cvx::platform::gdiHandle>(state().taskData.words[heldWord::printDC]);
  // The abort procedure can run during endPage, so the flag is looked at again afterwards: a
  // failure caused by the user's cancel is no error.
  if (!printingService().endPage(dc) && !p.aborted) {
    p.failed = true;
    raiseGuiError(6183, u"print_EndPage: Cannot End Page");
  }
}

// Needed after a cancel or a failed page too, since it is what gives back the window and the
// context and lets a new job start.
void CVX_XGI_STDCALL print_EndJob(long window) {
  checkJobWindow(window, u"print_EndJob: Window handle is invalid", u"print_EndJob: Unsupported window type");
  finishJob(false);
}

void CVX_XGI_STDCALL print_AbortJob(long window) {
  checkJobWindow(window, u"print_AbortJob: Window handle is invalid",
                 u"print_AbortJob: Unsupported window type");
  finishJob(true);
}

} // namespace CVX_XGI
