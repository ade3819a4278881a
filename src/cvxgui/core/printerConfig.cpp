// The printer-configuration binary and device-name blocks.
#include "printerConfig.h"

#include <algorithm>
#include <cstring>

namespace cvx::gui {

// Packs the printer settings into one byte block and unpacks them again. The writer fixes the size
// of the dialog record and puts a length before each of the two variable blocks; the reader moves
// one offset through the same order and checks each size before the copy that relies on it. A
// failed check returns a fresh result holding only the error, so no half-filled settings come
// back.
std::vector<std::uint8_t> writePrinterConfig(byteView dialogRecord, byteView deviceMode,
                                             byteView deviceNames) {
  std::vector<std::uint8_t> out(printerSignature, printerSignature + printerSignatureSize);
  // A shorter record is padded with zeros and a longer one cut, so the device-mode length lands at
  // offset 98 whatever the caller passes.
  std::vector<std::uint8_t> record(printDialogRecordSize, 0);
  std::copy_n(dialogRecord.begin(), std::min(dialogRecord.size(), printDialogRecordSize), record.begin());
  out.insert(out.end(), record.begin(), record.end());
  appendU32(out, static_cast<std::uint32_t>(deviceMode.size()));
  out.insert(out.end(), deviceMode.begin(), deviceMode.end());
  appendU32(out, static_cast<std::uint32_t>(deviceNames.size()));
  out.insert(out.end(), deviceNames.begin(), deviceNames.end());
  return out;
}

namespace {

std::optional<std::u16string> nameAt(byteView block, std::uint16_t offset) {
  std::u16string name;
  // Offsets count 16-bit characters, so offset 4 means byte 8, just past the four header fields.
  for (std::size_t at = std::size_t{offset} * 2;; at += 2) {
    const auto unit = readU16(block, at);
    if (!unit) return std::nullopt; // no terminator inside the block
    if (*unit == 0) return name;
    name.push_back(static_cast<char16_t>(*unit));
  }
}

} // namespace

std::optional<deviceNames> readDeviceNames(byteView block) {
  // The header takes 8 bytes; its fourth field, the default flag, is not read.
  if (block.size() < 8) return std::nullopt;
  auto driver = nameAt(block, loadU16(&block[0]));
  auto device = nameAt(block, loadU16(&block[2]));
  auto output = nameAt(block, loadU16(&block[4]));
  if (!driver || !device || !output) return std::nullopt;
  return deviceNames{std::move(*driver), std::move(*device), std::move(*output)};
}

printerConfig readPrinterConfig(byteView data) {
  printerConfig config;
  const auto wrong = [] { return printerConfig{{6186, u"print_SetConfig: Wrong input binary"}, {}, {}, {}}; };
  if (data.size() < printerSignatureSize ||
      std::memcmp(data.data(), printerSignature, printerSignatureSize) != 0)
    return wrong();
  std::size_t at = printerSignatureSize;
  if (!fitsIn(data.size(), at, printDialogRecordSize)) return wrong();
  config.dialogRecord.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                             data.begin() + static_cast<std::ptrdiff_t>(at + printDialogRecordSize));
  at += printDialogRecordSize;
  const auto modeLength = readU32(data, at);
  if (!modeLength || !fitsIn(data.size(), at + 4, *modeLength)) return wrong();
  at += 4;
  config.deviceMode.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                           data.begin() + static_cast<std::ptrdiff_t>(at + *modeLength));
  at += *modeLength;
  const auto namesLength = readU32(data, at);
  if (!namesLength || !fitsIn(data.size(), at + 4, *namesLength)) return wrong();
  at += 4;
  config.deviceNames.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + *namesLength));
  // The names are parsed only to validate them. An empty block fails here too, being shorter than
  // its header.
  if (!readDeviceNames(config.deviceNames)) return wrong();
  return config;
}

} // namespace cvx::gui
