// The printing service that the GUI library prints through: the default printer's settings (the
// device-mode and device-names blocks as the print dialog gives them without showing itself), the
// print and page set-up dialogs, printer device contexts (the graphics service draws into them),
// and documents and pages on such a context with an abort procedure that the system asks whether
// to go on.
#pragma once

#include "nativeGraphics.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::platform {

// A printer as the print dialog describes it: its device mode (DEVMODEW) and device names
// (DEVNAMES: four 16-bit words, the driver, device and output offsets in characters and a default
// flag, then the names).
struct printerSettings {
  std::vector<std::uint8_t> deviceMode, deviceNames;
};

// The fields of the print dialog's record that the library fills and reads (PD_ flags, pages,
// copies) with the printer it starts from and the one it ends with.
struct printDialogRecord {
  windowHandle owner = 0;
  std::uint32_t flags = 0;
  std::uint16_t fromPage = 0, toPage = 0, minPage = 0, maxPage = 0, copies = 0;
  printerSettings printer;
};

// The page set-up dialog's answer, in the units the system reports (thousandths of an inch or
// hundredths of a millimetre).
struct pageSetupAnswer {
  nativePoint paper;
  nativeRect margins;
};

// Device capabilities of a printer context.
namespace printerCapabilityIndex {
constexpr std::int32_t physicalWidth = 110, physicalHeight = 111, physicalOffsetX = 112,
                       physicalOffsetY = 113;
}

class nativePrinting {
public:
  virtual ~nativePrinting() = default;

  // The default printer (nothing when the system has none).
  virtual std::optional<printerSettings> defaultPrinter() = 0;
  // The print dialog, shown with the record and changing it; false when the user cancelled.
  virtual bool printDialog(printDialogRecord& record) = 0;
  // The page set-up dialog of the default printer; nothing when the user cancelled.
  virtual std::optional<pageSetupAnswer> pageSetupDialog(windowHandle owner) = 0;

  // A printer context from the driver and device names and the device mode (0 when refused), and
  // its deletion; a capability of it (0 when it cannot be asked).
  virtual gdiHandle createPrinterDC(std::u16string_view driver, std::u16string_view device,
                                    std::span<const std::uint8_t> deviceMode) = 0;
  virtual bool deletePrinterDC(gdiHandle dc) = 0;
  virtual std::int32_t printerCapability(gdiHandle dc, std::int32_t index) = 0;

  // The procedure the system calls while it prints the context's document: true goes on, false
  // cancels the job.
  using abortProcedure = std::function<bool()>;
  virtual bool setAbortProcedure(gdiHandle dc, abortProcedure procedure) = 0;
  // A document named `title`, written to `output` when given (else to the printer); pages in it;
  // its end, or its cancellation. Each answers false when the system refuses.
  virtual bool startDocument(gdiHandle dc, std::u16string_view title, const std::u16string* output) = 0;
  virtual bool startPage(gdiHandle dc) = 0;
  virtual bool endPage(gdiHandle dc) = 0;
  virtual bool endDocument(gdiHandle dc) = 0;
  virtual bool abortDocument(gdiHandle dc) = 0;
};

} // namespace cvx::platform
