// The printing service of the headless window service: the system has no printer until a test
// installs a fake one. A fake printer's contexts are contexts of the headless graphics model it is
// given; every document printed on them is recorded with its pages (the graphics calls made on the
// context while each page was open), and whether it was ended or cancelled. The dialogs answer
// what a test scripted (nothing: the user cancelled) and record what they were shown with.
#pragma once

#include "headlessGraphics.h"
#include "nativePrinting.h"

#include <map>
#include <string>
#include <vector>

namespace cvx::platform {

struct fakePrinter {
  std::u16string driver = u"fakedriver", device = u"Fake Printer", port = u"FILE:";
  // Device units; the same in either orientation.
  std::int32_t physicalWidth = 2480, physicalHeight = 3508, offsetX = 40, offsetY = 50;
};

// The device-mode block of a device (DEVMODEW, 220 bytes): its name, the sizes, the orientation
// field, and a device-names block (DEVNAMES) for a driver, device and port.
std::vector<std::uint8_t> fakeDeviceMode(std::u16string_view device, std::int16_t orientation);
std::vector<std::uint8_t> fakeDeviceNames(std::u16string_view driver, std::u16string_view device,
                                          std::u16string_view port);

class headlessPrinting final : public nativePrinting {
public:
  // Contexts are made in `graphics` (none: no context can be made).
  explicit headlessPrinting(headlessGraphics* graphics = nullptr) : graphics_(graphics) {}

  std::optional<printerSettings> defaultPrinter() override;
  bool printDialog(printDialogRecord& record) override;
  std::optional<pageSetupAnswer> pageSetupDialog(windowHandle owner) override;
  gdiHandle createPrinterDC(std::u16string_view driver, std::u16string_view device,
                            std::span<const std::uint8_t> deviceMode) override;
  bool deletePrinterDC(gdiHandle dc) override;
  std::int32_t printerCapability(gdiHandle dc, std::int32_t index) override;
  bool setAbortProcedure(gdiHandle dc, abortProcedure procedure) override;
  bool startDocument(gdiHandle dc, std::u16string_view title, const std::u16string* output) override;
  bool startPage(gdiHandle dc) override;
  bool endPage(gdiHandle dc) override;
  bool endDocument(gdiHandle dc) override;
  bool abortDocument(gdiHandle dc) override;

  // The system's printer (nothing: none).
  std::optional<fakePrinter> printer;
  // Refusals a test asks for.
  bool refuseDocument = false, refusePage = false, refusePageEnd = false;

  struct document {
    std::u16string title, output; // output: empty for the printer
    std::vector<std::vector<std::string>> pages;
    bool ended = false, aborted = false;
    // The orientation field of the device mode the context was made with.
    std::int16_t orientation = 0;
  };
  std::vector<document> documents;
  std::size_t liveContexts() const { return contexts_.size(); }
  // How often the abort procedure was asked, and what it last answered.
  int abortQuestions = 0;
  bool lastAbortAnswer = true;

  // The print dialog: the record it ends with (nothing: cancelled), and the records it was shown.
  std::optional<printDialogRecord> printAnswer;
  std::vector<printDialogRecord> printDialogs;
  std::optional<pageSetupAnswer> pageSetupAnswerGiven;
  std::vector<windowHandle> pageSetupOwners;

private:
  struct printerContext {
    std::int16_t orientation = 0;
    abortProcedure abort;
    int document = -1; // index into documents while one is open
    bool pageOpen = false;
    std::size_t pageLogStart = 0;
  };
  printerContext* find(gdiHandle dc);
  headlessGraphics* graphics_;
  std::map<gdiHandle, printerContext> contexts_;
};

} // namespace cvx::platform
