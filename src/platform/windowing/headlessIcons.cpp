// Icons of the headless window model: kept as the images they were made from.
#include "platform/windowing/headlessUi.h"

namespace cvx::platform {

std::string headlessHex(std::uint32_t v);

std::uint32_t headlessUi::createIcon(std::span<const std::uint8_t> iconImage) {
  constexpr std::size_t bitmapHeaderBytes = 40;
  if (iconImage.size() < bitmapHeaderBytes) {
    note("createicon refused " + std::to_string(iconImage.size()));
    return 0;
  }
  icons_.emplace_back(iconImage.begin(), iconImage.end());
  const std::uint32_t icon = 0x40000 + static_cast<std::uint32_t>(icons_.size() - 1);
  note("createicon " + headlessHex(icon) + " " + std::to_string(iconImage.size()));
  return icon;
}

} // namespace cvx::platform
