// The headless printing service: a fake printer's settings blocks, its contexts in the headless
// graphics model, and the documents and pages printed on them.
#include "headlessPrinting.h"

#include <algorithm>
#include <cstdio>

namespace cvx::platform {
namespace {

constexpr std::size_t deviceModeSize = 220, deviceNameChars = 32, orientationOffset = 76;
constexpr std::uint32_t dmOrientation = 1;

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::string contextPrefix(gdiHandle dc) {
  char text[24];
  std::snprintf(text, sizeof text, "dc 0x%X ", dc);
  return text;
}

} // namespace

std::vector<std::uint8_t> fakeDeviceMode(std::u16string_view device, std::int16_t orientation) {
  std::vector<std::uint8_t> mode(deviceModeSize, 0);
  for (std::size_t i = 0; i < device.size() && i + 1 < deviceNameChars; ++i) put16(mode, 2 * i, device[i]);
  put16(mode, 64, 0x0401); // the structure's version
  put16(mode, 68, static_cast<std::uint16_t>(deviceModeSize));
  put16(mode, 72, static_cast<std::uint16_t>(dmOrientation));
  put16(mode, orientationOffset, static_cast<std::uint16_t>(orientation));
  return mode;
}

std::vector<std::uint8_t> fakeDeviceNames(std::u16string_view driver, std::u16string_view device,
                                          std::u16string_view port) {
  std::vector<std::uint8_t> names(8, 0);
  std::uint16_t offset = 4; // in characters, after the four words
  for (int which = 0; which < 3; ++which) {
    const std::u16string_view name = which == 0 ? driver : which == 1 ? device : port;
    put16(names, 2 * static_cast<std::size_t>(which), offset);
    for (char16_t c : name) {
      names.push_back(static_cast<std::uint8_t>(c));
      names.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    names.push_back(0);
    names.push_back(0);
    offset = static_cast<std::uint16_t>(offset + name.size() + 1);
  }
  put16(names, 6, 1); // the default printer
  return names;
}

std::optional<printerSettings> headlessPrinting::defaultPrinter() {
  if (!printer) return std::nullopt;
  return printerSettings{fakeDeviceMode(printer->device, 1),
                         fakeDeviceNames(printer->driver, printer->device, printer->port)};
}

bool headlessPrinting::printDialog(printDialogRecord& record) {
  printDialogs.push_back(record);
  if (!printAnswer) return false;
  record = *printAnswer;
  return true;
}

std::optional<pageSetupAnswer> headlessPrinting::pageSetupDialog(windowHandle owner) {
  pageSetupOwners.push_back(owner);
  return pageSetupAnswerGiven;
}

headlessPrinting::printerContext* headlessPrinting::find(gdiHandle dc) {
  const auto found = contexts_.find(dc);
  return found == contexts_.end() ? nullptr : &found->second;
}

gdiHandle headlessPrinting::createPrinterDC(std::u16string_view driver, std::u16string_view device,
                                            std::span<const std::uint8_t> deviceMode) {
  if (!printer || !graphics_ || driver != printer->driver || device != printer->device) return 0;
  const std::string name(device.begin(), device.end());
  const gdiHandle dc = graphics_->deviceContext(name);
  printerContext c;
  if (deviceMode.size() >= orientationOffset + 2)
    c.orientation =
        static_cast<std::int16_t>(deviceMode[orientationOffset] | deviceMode[orientationOffset + 1] << 8);
  contexts_.emplace(dc, std::move(c));
  return dc;
}

bool headlessPrinting::deletePrinterDC(gdiHandle dc) {
  if (!find(dc) || !graphics_->deleteDeviceContext(dc)) return false;
  contexts_.erase(dc);
  return true;
}

std::int32_t headlessPrinting::printerCapability(gdiHandle dc, std::int32_t index) {
  if (!find(dc)) return 0;
  switch (index) {
  case printerCapabilityIndex::physicalWidth:
    return printer->physicalWidth;
  case printerCapabilityIndex::physicalHeight:
    return printer->physicalHeight;
  case printerCapabilityIndex::physicalOffsetX:
    return printer->offsetX;
  case printerCapabilityIndex::physicalOffsetY:
    return printer->offsetY;
  default:
    return 0;
  }
}

bool headlessPrinting::setAbortProcedure(gdiHandle dc, abortProcedure procedure) {
  printerContext* c = find(dc);
  if (!c) return false;
  c->abort = std::move(procedure);
  return true;
}

bool headlessPrinting::startDocument(gdiHandle dc, std::u16string_view title, const std::u16string* output) {
  printerContext* c = find(dc);
  if (!c || c->document >= 0 || refuseDocument) return false;
  documents.push_back(
      {std::u16string(title), output ? *output : std::u16string(), {}, false, false, c->orientation});
  c->document = static_cast<int>(documents.size() - 1);
  return true;
}

bool headlessPrinting::startPage(gdiHandle dc) {
  printerContext* c = find(dc);
  if (!c || c->document < 0 || c->pageOpen || refusePage) return false;
  c->pageOpen = true;
  c->pageLogStart = graphics_->log().size();
  return true;
}

bool headlessPrinting::endPage(gdiHandle dc) {
  printerContext* c = find(dc);
  if (!c || c->document < 0 || !c->pageOpen) return false;
  c->pageOpen = false;
  // The system spools the page, asking the abort procedure whether to go on.
  if (c->abort) {
    ++abortQuestions;
    lastAbortAnswer = c->abort();
    if (!lastAbortAnswer) {
      documents[static_cast<std::size_t>(c->document)].aborted = true;
      c->document = -1;
      return false;
    }
  }
  if (refusePageEnd) return false;
  std::vector<std::string> calls;
  const std::string prefix = contextPrefix(dc);
  const auto& log = graphics_->log();
  for (std::size_t i = std::min(c->pageLogStart, log.size()); i < log.size(); ++i)
    if (log[i].starts_with(prefix)) calls.push_back(log[i].substr(prefix.size()));
  documents[static_cast<std::size_t>(c->document)].pages.push_back(std::move(calls));
  return true;
}

bool headlessPrinting::endDocument(gdiHandle dc) {
  printerContext* c = find(dc);
  if (!c || c->document < 0) return false;
  documents[static_cast<std::size_t>(c->document)].ended = true;
  c->document = -1;
  c->pageOpen = false;
  return true;
}

bool headlessPrinting::abortDocument(gdiHandle dc) {
  printerContext* c = find(dc);
  if (!c || c->document < 0) return false;
  documents[static_cast<std::size_t>(c->document)].aborted = true;
  c->document = -1;
  c->pageOpen = false;
  return true;
}

} // namespace cvx::platform
