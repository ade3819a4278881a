// The headless graphics model's palettes: made from their entries (an empty one refused), selected
// into a context in the foreground or the background, realised into the system palette (each
// colour new to it counted once, as long as it has room) and kept from deletion while selected.
#include "platform/windowing/headlessGraphics.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace cvx::platform {
namespace {

TEST(HeadlessPalettes, RealisingCountsTheColoursNewToTheSystem) {
  headlessGraphics g;
  EXPECT_EQ(g.createPalette({}), 0u);
  const std::vector<paletteEntry> entries{{255, 0, 0, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  const gdiHandle palette = g.createPalette(entries);
  ASSERT_NE(palette, 0u);
  EXPECT_EQ(g.paletteOf(palette), entries);
  const gdiHandle dc = g.windowDC(0x100);
  EXPECT_EQ(g.realizePalette(dc), 0); // the default palette brings nothing new
  EXPECT_EQ(g.selectPalette(dc, palette, false), headlessGraphics::stockPalette);
  EXPECT_FALSE(g.deleteObject(palette)); // selected
  EXPECT_EQ(g.realizePalette(dc), 2);
  EXPECT_EQ(g.realizePalette(dc), 0);
  EXPECT_EQ(g.systemPaletteSize(), headlessGraphics::staticColours + 2);
  EXPECT_EQ(g.selectPalette(dc, g.createPen({}), true), 0u); // a pen is no palette
  EXPECT_EQ(g.select(dc, palette), 0u);                      // nor is a palette a pen
  EXPECT_EQ(g.selectPalette(dc, headlessGraphics::stockPalette, true), palette);
  EXPECT_TRUE(g.deleteObject(palette));
  EXPECT_FALSE(g.paletteOf(palette));

  // The system palette holds 256 colours at most.
  std::vector<paletteEntry> many(300);
  for (std::size_t i = 0; i < many.size(); ++i)
    many[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7, 0};
  g.selectPalette(dc, g.createPalette(many), true);
  EXPECT_EQ(g.realizePalette(dc), static_cast<std::int32_t>(256 - headlessGraphics::staticColours - 2));
  EXPECT_EQ(g.systemPaletteSize(), 256u);
  EXPECT_EQ(g.realizePalette(0x999), 0);
  EXPECT_EQ(g.selectPalette(0x999, headlessGraphics::stockPalette, false), 0u);

  const std::vector<std::string>& log = g.log();
  EXPECT_NE(std::find(log.begin(), log.end(), "dc 0x50000 realizepalette 2"), log.end());
}

} // namespace
} // namespace cvx::platform
