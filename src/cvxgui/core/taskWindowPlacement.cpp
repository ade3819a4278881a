// The task window's creation style and place from its window flags.
#include "taskWindowPlacement.h"

#include "nativeConstants.h"

namespace cvx::gui {

taskWindowPlacement placeTaskWindow(std::span<const std::uint32_t> flags) {
  const windowStyles styles = convertWindowFlags(flags);
  taskWindowPlacement p;
  p.fullStyle = styles.style;
  p.extendedStyle = styles.extendedStyle;
  p.creationStyle = styles.style & ~(native::wsMaximize | native::wsMinimize);
  if ((p.creationStyle & native::wsCaption) == native::wsCaption) {
    p.placedBySystem = true;
    return p;
  }
  p.creationStyle |= native::wsPopup;
  p.x = p.y = 100;
  p.width = 500;
  p.height = 400;
  return p;
}

} // namespace cvx::gui
