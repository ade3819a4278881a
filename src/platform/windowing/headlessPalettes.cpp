// The headless graphics model's logical palettes: objects holding their entries, selected into a
// context beside its pens and brushes, and realised into one system palette of at most 256 colours
// whose first entries are the fixed colours of the system.
#include "headlessGraphics.h"

#include <algorithm>
#include <cstdio>

namespace cvx::platform {
namespace {

constexpr std::size_t systemPaletteRoom = 256;

std::uint32_t colourOf(const paletteEntry& e) {
  return e.red | (std::uint32_t(e.green) << 8) | (std::uint32_t(e.blue) << 16);
}

std::string paletteHex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

} // namespace

gdiHandle headlessGraphics::createPalette(std::span<const paletteEntry> entries) {
  if (entries.empty()) return 0;
  objects_.emplace(nextObject_, logicalPalette(entries.begin(), entries.end()));
  return nextObject_++;
}

std::optional<std::vector<paletteEntry>> headlessGraphics::paletteOf(gdiHandle palette) const {
  const auto found = objects_.find(palette);
  if (found == objects_.end() || !std::holds_alternative<logicalPalette>(found->second)) return std::nullopt;
  return std::get<logicalPalette>(found->second);
}

gdiHandle headlessGraphics::selectPalette(gdiHandle dc, gdiHandle palette, bool background) {
  context* c = find(dc);
  if (!c || (palette != stockPalette && !paletteOf(palette))) return 0;
  const gdiHandle previous = c->palette ? c->palette : stockPalette;
  c->palette = palette == stockPalette ? 0 : palette;
  note(dc, "selectpalette " + paletteHex(palette) + (background ? " background" : " foreground"));
  return previous;
}

std::int32_t headlessGraphics::realizePalette(gdiHandle dc) {
  const context* c = find(dc);
  if (!c) return 0;
  std::int32_t changed = 0;
  if (const auto entries = paletteOf(c->palette)) {
    for (const paletteEntry& e : *entries) {
      const std::uint32_t colour = colourOf(e);
      if (systemPalette_.size() >= systemPaletteRoom) break;
      if (std::find(systemPalette_.begin(), systemPalette_.end(), colour) != systemPalette_.end()) continue;
      systemPalette_.push_back(colour);
      ++changed;
    }
  }
  note(dc, "realizepalette " + std::to_string(changed));
  return changed;
}

std::vector<paletteEntry> headlessGraphics::systemPaletteEntries(gdiHandle dc, std::uint32_t count) const {
  std::vector<paletteEntry> entries;
  if (!find(dc)) return entries;
  for (std::size_t i = 0; i < systemPalette_.size() && i < count; ++i) {
    const std::uint32_t colour = systemPalette_[i] & 0xFFFFFF;
    entries.push_back({static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                       static_cast<std::uint8_t>(colour >> 16), 0});
  }
  return entries;
}

std::vector<std::uint32_t> headlessGraphics::paletteColours(const context& c) const {
  std::vector<std::uint32_t> colours;
  if (const auto entries = paletteOf(c.palette)) {
    for (const paletteEntry& e : *entries) colours.push_back(colourOf(e));
  } else {
    colours.assign(staticColours, 0); // the stock palette
  }
  return colours;
}

} // namespace cvx::platform
