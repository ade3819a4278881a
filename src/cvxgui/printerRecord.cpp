// The printer-dialog record: the default printer from the printing service, and its fields.
#include "printerRecord.h"

#include "libraryState.h"

namespace cvx::gui {
namespace {

// The values that stand for the device-mode and device-names handles in the record: the blocks
// live in the library, and a saved record's handles mean nothing when read back.
constexpr std::uint32_t deviceModeToken = 1, deviceNamesToken = 2;

void putPrinter(const platform::printerSettings& settings) {
  printerState& p = printer();
  p.deviceMode = settings.deviceMode;
  p.deviceNames = settings.deviceNames;
  setRecordU32(printRecord::deviceMode, deviceModeToken);
  setRecordU32(printRecord::deviceNames, deviceNamesToken);
}

} // namespace

printerState& printer() {
  return state().printer;
}

std::uint16_t recordU16(std::size_t offset) {
  return loadU16(&printer().record[offset]);
}
std::uint32_t recordU32(std::size_t offset) {
  return loadU32(&printer().record[offset]);
}
void setRecordU16(std::size_t offset, std::uint16_t value) {
  storeU16(&printer().record[offset], value);
}
void setRecordU32(std::size_t offset, std::uint32_t value) {
  storeU32(&printer().record[offset], value);
}

bool ensureDefaultPrinter() {
  printerState& p = printer();
  if (recordU32(printRecord::structSize) != 0) return p.deviceMode && p.deviceNames;
  const auto settings = printingService().defaultPrinter();
  if (!settings) return false; // the record stays empty
  setRecordU32(printRecord::structSize, static_cast<std::uint32_t>(p.record.size()));
  putPrinter(*settings);
  setRecordU32(printRecord::flags, pdKeptFlags);
  setRecordU16(printRecord::fromPage, 1);
  setRecordU16(printRecord::toPage, 1);
  return true;
}

void resetToDefaultPrinter() {
  printerState& p = printer();
  p.record.fill(0);
  p.deviceMode.reset();
  p.deviceNames.reset();
  setRecordU32(printRecord::structSize, static_cast<std::uint32_t>(p.record.size()));
  if (const auto settings = printingService().defaultPrinter()) putPrinter(*settings);
  setRecordU32(printRecord::flags, pdKeptFlags);
}

std::optional<std::int16_t> deviceModeOrientation() {
  const auto& mode = printer().deviceMode;
  if (!mode) return std::nullopt;
  const auto field = readU16(*mode, deviceModeOrientationOffset);
  if (!field) return std::nullopt;
  return static_cast<std::int16_t>(*field);
}

bool setDeviceModeOrientation(std::int16_t orientation) {
  auto& mode = printer().deviceMode;
  if (!mode || !fitsIn(mode->size(), deviceModeOrientationOffset, 2)) return false;
  storeU16(&(*mode)[deviceModeOrientationOffset], static_cast<std::uint16_t>(orientation));
  return true;
}

} // namespace cvx::gui
