// The printer-configuration binary that saves and restores the printer settings, little-endian:
//   0   32 bytes  signature "XGI PRINT STRUCTURE WIN32" and seven blanks, no terminator
//   32  66 bytes  the printer-dialog record (PRINTDLGW) as it was in memory
//   98  4 bytes   D, the length of the device-mode block
//   102 D bytes   the device-mode block (DEVMODEW)
//   102+D 4 bytes N, the length of the device-names block
//   106+D N bytes the device-names block (DEVNAMES): four u16 {driver, device, output offsets in
//                 characters, default flag} followed by the NUL-terminated UTF-16 names
// Bytes after the device-names block are ignored.
#pragma once

#include "byteFields.h"
#include "guiError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::gui {

inline constexpr std::size_t printDialogRecordSize = 66;
inline constexpr std::size_t printerSignatureSize = 32;
inline constexpr char printerSignature[] = "XGI PRINT STRUCTURE WIN32       ";

std::vector<std::uint8_t> writePrinterConfig(byteView dialogRecord, byteView deviceMode,
                                             byteView deviceNames);

struct printerConfig {
  guiError error; // 6186 "print_SetConfig: Wrong input binary"
  std::vector<std::uint8_t> dialogRecord, deviceMode, deviceNames;
};
// Checks every length against the data, and that the device names' offsets lie inside their
// block with a terminated name at each.
printerConfig readPrinterConfig(byteView data);

struct deviceNames {
  std::u16string driver, device, output;
};
// The three names of a device-names block; nothing when an offset or a name leaves the block.
std::optional<deviceNames> readDeviceNames(byteView block);

} // namespace cvx::gui
