// The clipboard service that the GUI library calls: opened by one caller at a time, emptied,
// handed blocks under numbered formats (which it then owns), and read. Formats above the standard
// ones are registered by name. Text offered under one of CF_TEXT and CF_UNICODETEXT is also
// offered under the other, converted, as the system does. The metafile formats carry graphics
// handles (nativeGraphics), which the clipboard owns once handed over: CF_METAFILEPICT as the
// 16-byte record {mapping mode, width, height, Windows-format metafile}, CF_ENHMETAFILE as the
// 4-byte enhanced-metafile handle.
#pragma once

#include "nativeUi.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cvx::platform {

namespace clipboardFormat {
constexpr std::uint32_t text = 1, metafilePicture = 3, dib = 8, unicodeText = 13, enhancedMetafile = 14;
}

class nativeClipboard {
public:
  virtual ~nativeClipboard() = default;
  // False while another caller holds it open.
  virtual bool open(windowHandle owner) = 0;
  virtual bool close() = 0;
  virtual bool empty() = 0; // only while open
  // Hands a block over (only while open); the clipboard owns it from then on.
  virtual bool setData(std::uint32_t format, std::vector<std::uint8_t> block) = 0;
  // A copy of the block under the format (only while open); nothing when there is none.
  virtual std::optional<std::vector<std::uint8_t>> data(std::uint32_t format) const = 0;
  virtual bool hasFormat(std::uint32_t format) const = 0;
  // The format registered under the name (the same number for the same name, ignoring case);
  // 0 for an empty name.
  virtual std::uint32_t registerFormat(std::u16string_view name) = 0;
};

} // namespace cvx::platform
