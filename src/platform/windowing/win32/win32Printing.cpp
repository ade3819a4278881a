// nativePrinting over Win32: the print and page set-up dialogs with movable global blocks for the
// device mode and device names, printer contexts from CreateDCW, and documents and pages through
// the graphics device interface's printing calls. Compiled by the cross compiler only.
#include "platform/windowing/nativePrinting.h"
#include "win32Ui.h"

#include <cstring>
#include <map>
#include <windows.h>
// The common-dialog header needs the window system header first.
#include <commdlg.h>

namespace cvx::platform {

// Runs the printer side of the interface: it asks for a printer, opens a context for it and sends
// documents through that context. Settings travel as byte vectors and become global memory blocks
// only for the length of a dialog call, through globalBlock and takeBlock. A usual job goes from a
// dialog or the default printer to createPrinterDC, then setAbortProcedure, startDocument,
// startPage and endPage for each page, endDocument and deletePrinterDC. The abort procedures sit
// in one shared map keyed by context, from which abortRelay picks the right one when GDI calls it.
// The sizes checked here are those of a 32-bit build.
static_assert(sizeof(PRINTDLGW) == 66 && sizeof(PAGESETUPDLGW) == 84 && sizeof(DEVNAMES) == 8);
static_assert(PD_RETURNDEFAULT == 0x400 && PD_PAGENUMS == 2 && PD_SELECTION == 1 &&
              PSD_RETURNDEFAULT == 0x400);
static_assert(PHYSICALWIDTH == printerCapabilityIndex::physicalWidth &&
              PHYSICALHEIGHT == printerCapabilityIndex::physicalHeight &&
              PHYSICALOFFSETX == printerCapabilityIndex::physicalOffsetX &&
              PHYSICALOFFSETY == printerCapabilityIndex::physicalOffsetY);
// Pins the place of the orientation field: 64 bytes of device name, four 16-bit fields and the
// 32-bit dmFields add up to 76.
static_assert(offsetof(DEVMODEW, dmOrientation) == 76 && DMORIENT_LANDSCAPE == 2 && DMORIENT_PORTRAIT == 1);

namespace {

HDC dcOf(gdiHandle dc) {
  return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(dc));
}

HWND windowOf(windowHandle window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

// A movable global block holding the bytes (0 for none).
HGLOBAL globalBlock(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  // The common dialogs take these settings as movable global memory, which they may resize or
  // replace. The result therefore belongs to the dialog record until takeBlock frees it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  if (!block) return nullptr;
  void* at = GlobalLock(block);
  if (!at) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(at, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// The bytes of a global block, which is freed.
std::vector<std::uint8_t> takeBlock(HGLOBAL block) {
  std::vector<std::uint8_t> bytes;
  if (!block) return bytes;
  if (const void* at = GlobalLock(block)) {
    const auto* first = static_cast<const std::uint8_t*>(at);
    // GlobalSize may exceed what was asked for when the block was made, so the vector can end in
    // spare bytes; the sizes inside the record say how much of it counts.
    bytes.assign(first, first + GlobalSize(block));
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return bytes;
}

// The abort procedures of the contexts printing now.
std::map<HDC, nativePrinting::abortProcedure>& abortProcedures() {
  static std::map<HDC, nativePrinting::abortProcedure> procedures;
  return procedures;
}

// GDI hands an abort procedure nothing but the context and an error code, so the context is the
// key to the caller's procedure. TRUE lets printing go on, which is also the answer for a context
// without an entry; FALSE cancels the job.
BOOL CALLBACK abortRelay(HDC dc, int) {
  const auto found = abortProcedures().find(dc);
  return found == abortProcedures().end() || found->second() ? TRUE : FALSE;
}

class win32Printing final : public nativePrinting {
public:
  std::optional<printerSettings> defaultPrinter() override {
    PRINTDLGW record{};
    record.lStructSize = sizeof record;
    // With this flag PrintDlgW shows nothing and fills in the default printer. It requires both
    // block handles to be null on entry, as the zeroed record leaves them.
    record.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgW(&record)) return std::nullopt;
    return printerSettings{takeBlock(record.hDevMode), takeBlock(record.hDevNames)};
  }

  bool printDialog(printDialogRecord& given) override {
    PRINTDLGW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = windowOf(given.owner);
    record.hDevMode = globalBlock(given.printer.deviceMode);
    record.hDevNames = globalBlock(given.printer.deviceNames);
    record.Flags = given.flags;
    record.nFromPage = given.fromPage;
    record.nToPage = given.toPage;
    record.nMinPage = given.minPage;
    record.nMaxPage = given.maxPage;
    record.nCopies = given.copies;
    const bool chosen = PrintDlgW(&record) != 0;
    // A context comes back only when the caller's flags asked for one. It is dropped here because
    // the record has no field for it; createPrinterDC makes the one to print on.
    if (record.hDC) DeleteDC(record.hDC);
    // The handles are read from the record after the call, since the dialog may have replaced the
    // ones passed in. They are taken before the cancel check so that both blocks are freed either
    // way, and a cancelled dialog leaves the caller's record unchanged.
    std::vector<std::uint8_t> mode = takeBlock(record.hDevMode), names = takeBlock(record.hDevNames);
    if (!chosen) return false;
    given.flags = record.Flags;
    given.fromPage = record.nFromPage;
    given.toPage = record.nToPage;
    given.copies = record.nCopies;
    given.printer = {std::move(mode), std::move(names)};
    return true;
  }

  std::optional<pageSetupAnswer> pageSetupDialog(windowHandle owner) override {
    PAGESETUPDLGW record{};
    record.lStructSize = sizeof record;
    // The first call shows nothing and fills the record with the default printer's blocks, which
    // the second then starts from. The flags have to be cleared in between, or the second call
    // would return without a dialog too.
    record.Flags = PSD_RETURNDEFAULT;
    if (!PageSetupDlgW(&record)) return std::nullopt;
    record.hwndOwner = windowOf(owner);
    record.Flags = 0;
    const bool chosen = PageSetupDlgW(&record) != 0;
    // Called only to free the block; the bytes are dropped, as the answer holds just the paper
    // size and margins.
    takeBlock(record.hDevMode);
    takeBlock(record.hDevNames);
    if (!chosen) return std::nullopt;
    return pageSetupAnswer{
        {record.ptPaperSize.x, record.ptPaperSize.y},
        {record.rtMargin.left, record.rtMargin.top, record.rtMargin.right, record.rtMargin.bottom}};
  }

  gdiHandle createPrinterDC(std::u16string_view driver, std::u16string_view device,
                            std::span<const std::uint8_t> deviceMode) override {
    const std::u16string driverName(driver), deviceName(device);
    // A device mode is passed only when it holds the sizes it claims.
    std::vector<std::uint8_t> mode(deviceMode.begin(), deviceMode.end());
    const DEVMODEW* modeRecord = nullptr;
    // Two checks guard the cast: the bytes must reach dmFields at 72, so that the size fields can
    // be read, and the sizes must add up. With dmSize 220 and dmDriverExtra 100, at least 320
    // bytes are needed. A block that fails is left out, and the driver uses its defaults.
    if (mode.size() >= offsetof(DEVMODEW, dmFields)) {
      DEVMODEW head;
      std::memcpy(&head, mode.data(), offsetof(DEVMODEW, dmFields));
      if (head.dmSize >= offsetof(DEVMODEW, dmFields) &&
          std::size_t{head.dmSize} + head.dmDriverExtra <= mode.size())
        modeRecord = reinterpret_cast<const DEVMODEW*>(mode.data());
    }
    HDC dc = CreateDCW(reinterpret_cast<const wchar_t*>(driverName.c_str()),
                       reinterpret_cast<const wchar_t*>(deviceName.c_str()), nullptr, modeRecord);
    return static_cast<gdiHandle>(reinterpret_cast<std::uintptr_t>(dc));
  }

  bool deletePrinterDC(gdiHandle dc) override {
    // The entry goes before the context does, because Windows may give the same handle value to a
    // later context, which would then inherit this procedure.
    abortProcedures().erase(dcOf(dc));
    return DeleteDC(dcOf(dc)) != 0;
  }

  std::int32_t printerCapability(gdiHandle dc, std::int32_t index) override {
    return GetDeviceCaps(dcOf(dc), index);
  }

  bool setAbortProcedure(gdiHandle dc, abortProcedure procedure) override {
    // Stored before GDI learns of the relay, so the relay finds it from the first call. A second
    // call for the same context replaces the procedure.
    abortProcedures()[dcOf(dc)] = std::move(procedure);
    return SetAbortProc(dcOf(dc), &abortRelay) > 0;
  }

  bool startDocument(gdiHandle dc, std::u16string_view title, const std::u16string* output) override {
    const std::u16string name(title);
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = reinterpret_cast<const wchar_t*>(name.c_str());
    // No output name lets the job go to the printer's own port; a name sends it there instead, for
    // example to a file.
    document.lpszOutput = output ? reinterpret_cast<const wchar_t*>(output->c_str()) : nullptr;
    // Success is the job number, which is above 0, while errors are 0 or less. The page and
    // document calls below are tested in the same way.
    return StartDocW(dcOf(dc), &document) > 0;
  }
  bool startPage(gdiHandle dc) override { return StartPage(dcOf(dc)) > 0; }
  bool endPage(gdiHandle dc) override { return EndPage(dcOf(dc)) > 0; }
  bool endDocument(gdiHandle dc) override { return EndDoc(dcOf(dc)) > 0; }
  bool abortDocument(gdiHandle dc) override { return AbortDoc(dcOf(dc)) > 0; }
};

} // namespace

nativePrinting& win32PrintingService() {
  static win32Printing service;
  return service;
}

} // namespace cvx::platform
