// The library's palette, realised into a window's own context on the two palette messages. The
// context is a fresh one of the window; the palette it replaced is selected back before release.
#include "libraryPalette.h"

#include "cvxgui/core/nativeConstants.h"
#include "libraryState.h"

namespace cvx::gui {

void setLibraryPalette(platform::gdiHandle palette) {
  const platform::gdiHandle previous = state().palette;
  state().palette = palette;
  if (previous && previous != palette) graphicsService().deleteObject(previous);
}

bool paletteMessageTook(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                        std::int32_t& result) {
  if (message != native::wmQueryNewPalette && message != native::wmPaletteChanged) return false;
  result = 0;
  const bool background = message == native::wmPaletteChanged;
  if (!state().palette || (background && wParam == window)) return true;
  platform::nativeGraphics& g = graphicsService();
  const platform::gdiHandle dc = g.windowDC(window);
  if (!dc) return true;
  const platform::gdiHandle previous = g.selectPalette(dc, state().palette, background);
  if (previous) {
    result = g.realizePalette(dc);
    g.selectPalette(dc, previous, background);
  }
  g.releaseDC(window, dc);
  if (result > 0) windowService().invalidate(window, nullptr, true);
  return true;
}

} // namespace cvx::gui
