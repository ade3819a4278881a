// The printer-dialog record's operations that the print exports share: filling it with the
// system's default printer the first time it is needed, its fields, and the orientation field of
// its device mode.
#pragma once

#include "printerState.h"

#include <cstdint>
#include <optional>

namespace cvx::gui {

printerState& printer();
// Fills an empty record (structure size 0) with the default printer, its pages 1 to 1. Whether
// the record now has a printer; when the system has none the record stays empty, so that a printer
// installed later is found.
bool ensureDefaultPrinter();
// Fills the record with the default printer, dropping what it held (the record is zeroed first).
void resetToDefaultPrinter();

std::uint16_t recordU16(std::size_t offset);
std::uint32_t recordU32(std::size_t offset);
void setRecordU16(std::size_t offset, std::uint16_t value);
void setRecordU32(std::size_t offset, std::uint32_t value);

// The device mode's orientation field; nothing without a device mode long enough to hold it.
std::optional<std::int16_t> deviceModeOrientation();
bool setDeviceModeOrientation(std::int16_t orientation);

} // namespace cvx::gui
