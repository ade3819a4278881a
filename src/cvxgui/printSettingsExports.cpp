// The printer settings: orientation, the printer-configuration binary that saves and restores
// them, and the print and page set-up dialogs.
#include "cvxgui/core/printerConfig.h"
#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "ownerWindow.h"
#include "printerRecord.h"

#include <algorithm>

namespace CVX_XGI {

using namespace cvx::gui;

// Reads and changes the one printer state the library shares: a dialog record plus the device-mode
// and device-names blocks. Apart from loading a saved configuration, which replaces that state
// outright, the exports first call ensureDefaultPrinter, which fills only an empty record, so
// earlier choices survive. Orientation lives inside the device-mode block rather than in the
// record, so it travels with the block into the saved binary and the print dialog. The page set-up
// dialog hands its answer to the caller and stores nothing here.
void CVX_XGI_STDCALL print_SetOrientation(int landscapeWanted) {
  ensureDefaultPrinter();
  if (!setDeviceModeOrientation(landscapeWanted ? landscape : portrait)) return;
  // A running job's window takes the new shape; its printer context keeps the old one, and the
  // new orientation applies to the next job.
  const auto job = static_cast<cvx::platform::windowHandle>(state().taskData.words[32]);
  if (job && windowService().isWindow(job)) {
    const cvx::platform::nativeRect client = windowService().clientRect(job);
    windowService().moveWindow(job, {0, 0, client.bottom - client.top, client.right - client.left});
  }
}

int CVX_XGI_STDCALL print_GetOrientation() {
  ensureDefaultPrinter();
  // Without a device mode long enough to hold the field the optional is empty, compares unequal
  // and gives 0, the same answer as portrait.
  return deviceModeOrientation() == landscape ? 1 : 0;
}

unsigned char* CVX_XGI_STDCALL print_GetConfig() {
  // The blocks dereferenced below exist only when this check passes.
  if (!ensureDefaultPrinter()) raiseGuiError(6003, u"Default printer is not found");
  const printerState& p = printer();
  // The size field may come from a loaded binary, so it is capped at the 66-byte record: a field
  // of 40 saves 40 bytes, one of 100 saves 66.
  const auto recordLength = std::min<std::size_t>(recordU32(printRecord::structSize), p.record.size());
  return heapBinary(
      writePrinterConfig(byteView(p.record.data(), recordLength), *p.deviceMode, *p.deviceNames));
}

void CVX_XGI_STDCALL print_SetConfig(const unsigned char* binary) {
  printerConfig config = readPrinterConfig(binaryData(binary));
  // Checked before anything is stored, so a rejected binary leaves the current settings as they
  // were.
  if (config.error) raiseGuiError(config.error.code, config.error.text.c_str());
  printerState& p = printer();
  std::copy(config.dialogRecord.begin(), config.dialogRecord.end(), p.record.begin());
  p.deviceMode = std::move(config.deviceMode);
  p.deviceNames = std::move(config.deviceNames);
  // Must follow the copy above, which brings in the handle values of the saved record.
  setRecordU32(printRecord::deviceMode, 1);
  setRecordU32(printRecord::deviceNames, 2);
}

void CVX_XGI_STDCALL dlg_PrintSetup(int pages, int* range, int* copies, int* first, int* last) {
  // Every dialog starts from the system's default printer, with the orientation chosen before.
  ensureDefaultPrinter();
  // Read before the reset, which drops the device mode; 0 stands for no orientation to restore.
  const std::int16_t orientation = deviceModeOrientation().value_or(0);
  resetToDefaultPrinter();
  if (orientation != 0) setDeviceModeOrientation(orientation);
  const auto maxPage = static_cast<std::uint16_t>(pages ? pages : 1000);
  setRecordU16(printRecord::minPage, 1);
  setRecordU16(printRecord::maxPage, maxPage);
  setRecordU32(printRecord::owner, ownerWindowFromFocus());
  setRecordU16(printRecord::fromPage, 1);
  // With 12 pages the dialog offers 1 to 12; with 0, meaning no known count, it offers 1 to 1 but
  // accepts up to 1000.
  setRecordU16(printRecord::toPage, static_cast<std::uint16_t>(pages ? pages : 1));
  printerState& p = printer();
  cvx::platform::printDialogRecord dialog;
  dialog.owner = recordU32(printRecord::owner);
  dialog.flags = recordU32(printRecord::flags);
  dialog.minPage = 1;
  dialog.maxPage = maxPage;
  dialog.fromPage = recordU16(printRecord::fromPage);
  dialog.toPage = recordU16(printRecord::toPage);
  dialog.copies = recordU16(printRecord::copies);
  if (p.deviceMode && p.deviceNames) dialog.printer = {*p.deviceMode, *p.deviceNames};
  const bool chosen = printingService().printDialog(dialog);
  if (chosen) {
    setRecordU32(printRecord::flags, dialog.flags);
    setRecordU16(printRecord::copies, dialog.copies);
    setRecordU16(printRecord::fromPage, dialog.fromPage);
    setRecordU16(printRecord::toPage, dialog.toPage);
    // The two blocks are replaced only as a pair, so one printer's mode never joins another's
    // names.
    if (!dialog.printer.deviceMode.empty() && !dialog.printer.deviceNames.empty()) {
      p.deviceMode = dialog.printer.deviceMode;
      p.deviceNames = dialog.printer.deviceNames;
      setRecordU32(printRecord::deviceMode, 1);
      setRecordU32(printRecord::deviceNames, 2);
    }
  }
  const std::uint32_t flags = recordU32(printRecord::flags);
  const int from = recordU16(printRecord::fromPage), to = recordU16(printRecord::toPage);
  // Kind 0 covers the whole document and ignores the from and to fields: with pages 0 it reports 1
  // to 1000.
  int kind = 0, firstPage = 1, lastPage = maxPage;
  if (flags & pdPageNums) {
    kind = 1, firstPage = from, lastPage = to;
  } else if (flags & pdSelection) {
    kind = 2, firstPage = from, lastPage = to;
  }
  if (copies) *copies = recordU16(printRecord::copies);
  if (range) *range = kind;
  if (first) *first = firstPage;
  if (last) *last = lastPage;
  // Cancelling fails only after the outputs are filled from the reset record.
  if (!chosen) cvx::kernel::Run_Fail();
}

void CVX_XGI_STDCALL dlg_PageSetup(pnt_struct** paper, rect_struct** margins) {
  ensureDefaultPrinter();
  const auto answer = printingService().pageSetupDialog(ownerWindowFromFocus());
  // Cancelling here fails before either output is written.
  if (!answer) cvx::kernel::Run_Fail();
  auto* size = reinterpret_cast<pnt_struct*>(
      cvx::kernel::AllocAtomicHeapWithContext(sizeof(pnt_struct), guiProfileContext, 0));
  *size = {answer->paper.x, answer->paper.y};
  if (paper) *paper = size;
  const cvx::platform::nativeRect& m = answer->margins;
  if (margins) *margins = heapRect({m.left, m.top, m.right, m.bottom});
}

} // namespace CVX_XGI
