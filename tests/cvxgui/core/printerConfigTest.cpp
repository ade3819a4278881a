// The printer-configuration binary: its layout by hand, the round trip, and every malformed form.
#include "cvxgui/core/printerConfig.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui {
namespace {

using bytes = std::vector<std::uint8_t>;

// Device names {driver 4, device 10, output 16, default 0} then "drv", "Printer", "FILE:".
bytes sampleNames() {
  // The offsets count 16-bit characters, not bytes: 4 is byte 8, just after these four words.
  // "drv" with its terminator takes 4 characters, so the next name is at 8, and "Printer" takes 8
  // more, which gives 16.
  bytes names = {4, 0, 8, 0, 16, 0, 0, 0};
  for (const char16_t* text : {u"drv", u"Printer", u"FILE:"}) {
    for (const char16_t* c = text; *c; ++c) appendU16(names, *c);
    appendU16(names, 0);
  }
  return names; // 8 + 8 + 16 + 12 = 44 bytes
}

TEST(PrinterConfig, LayoutAndRoundTrip) {
  bytes record(66);
  // Values 1 to 66 differ at every position, so checking the bytes at 32 and 97 shows both ends of
  // the record in place.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i + 1);
  const bytes mode = {1, 2, 3, 4, 5};
  const bytes names = sampleNames();
  const bytes data = writePrinterConfig(record, mode, names);
  // The fixed 106 bytes are the 32-byte signature, the 66-byte record and two 4-byte fields around
  // the mode's length; the length of the names is counted in the names block.
  ASSERT_EQ(data.size(), 106 + mode.size() + names.size());
  EXPECT_EQ(std::memcmp(data.data(), "XGI PRINT STRUCTURE WIN32       ", 32), 0);
  EXPECT_EQ(data[32], 1);
  EXPECT_EQ(data[97], 66);
  EXPECT_EQ(loadU32(&data[98]), 5u);
  EXPECT_EQ(data[102], 1);
  EXPECT_EQ(loadU32(&data[107]), names.size());
  const printerConfig back = readPrinterConfig(data);
  ASSERT_FALSE(back.error);
  EXPECT_EQ(back.dialogRecord, record);
  EXPECT_EQ(back.deviceMode, mode);
  EXPECT_EQ(back.deviceNames, names);
  const auto device = readDeviceNames(back.deviceNames);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->driver, u"drv");
  EXPECT_EQ(device->device, u"Printer");
  EXPECT_EQ(device->output, u"FILE:");
  // Bytes after the names block are tolerated; only missing ones are an error.
  bytes trailing = data;
  trailing.push_back(9);
  EXPECT_FALSE(readPrinterConfig(trailing).error);
}

TEST(PrinterConfig, EveryMalformedFormIsRefused) {
  const bytes names = sampleNames();
  const bytes data = writePrinterConfig(bytes(66, 0), bytes(5, 7), names);
  const auto cut = [&](std::size_t length) {
    return bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
  };
  // Changes a stored length but not the data, so the two disagree. With 0xFFFFFFF0 an end position
  // computed in 32 bits would wrap round and seem to fit.
  const auto patchedU32 = [&](std::size_t at, std::uint32_t value) {
    bytes copy = data;
    storeU32(&copy[at], value);
    return copy;
  };
  bytes firstByte = data;
  firstByte[0] = 'Y';
  bytes badOffset = data;
  // The names block starts at 111, after its length at 107, and its second word is the device
  // offset. 40 characters are 80 bytes, but the block has 44.
  storeU16(&badOffset[111 + 2], 40); // the device name starts past the block's end
  bytes unterminated = data;
  // Overwrites the final terminator, so the output name runs to the end of the block without a
  // zero.
  storeU16(&unterminated[unterminated.size() - 2], 'x');
  const bytes refusals[] = {
      bytes{},
      cut(31),
      firstByte,
      cut(32 + 65),
      cut(98 + 3), // cut in the record or D
      cut(102 + 4),
      patchedU32(98, 0xFFFFFFF0u),
      cut(102 + 5 + 3), // DEVMODE short, D lying, N cut
      cut(data.size() - 1),
      patchedU32(107, 1000),
      badOffset,
      unterminated,
  };
  for (const bytes& bad : refusals) {
    const printerConfig config = readPrinterConfig(bad);
    EXPECT_EQ(config.error.code, 6186) << bad.size();
    EXPECT_EQ(config.error.text, u"print_SetConfig: Wrong input binary");
  }
  // Four bytes cannot hold the four offset words, so the names reader must refuse them on its own.
  EXPECT_FALSE(readDeviceNames(bytes{1, 0, 2, 0}));
}

} // namespace
} // namespace cvx::gui
