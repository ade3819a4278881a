// Hidden drawing windows and the picture and metafile slots of the task data.
#include "hiddenWindows.h"

#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "drawingTarget.h"
#include "libraryState.h"
#include "windowProcedures.h"

namespace cvx::gui {
namespace {

// Looks at four consecutive task-data words and returns the offset from firstWord (0-3), not the
// word's own index. The lowest match wins, so a search for 0 yields the first free slot.
std::optional<int> slotWhere(int firstWord, std::uint32_t value) {
  const std::uint32_t* words = state().taskData.words;
  for (int slot = 0; slot < 4; ++slot)
    if (words[firstWord + slot] == value) return slot;
  return std::nullopt;
}

} // namespace

platform::windowHandle createHiddenWindow(const CVX_XGI::rect_struct& rect) {
  constexpr std::uint32_t style = native::wsChild | native::wsDisabled; // not visible
  CVX_XGI::wincreate_struct creation{32, nullptr, nullptr, 0, wintype::child, 0, 1, style};
  platform::windowCreation c;
  c.className = libraryChildClass;
  c.style = style;
  c.rect = {rect.left, rect.top, rect.right, rect.bottom};
  // The record is a local, which is enough because the create parameter is read while createWindow
  // runs. It travels as a 32-bit value, so its address must fit in 32 bits.
  c.createParameter = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&creation));
  return windowService().createWindow(c);
}

// A null window is turned away first: searching for 0 would match a slot whose window word is
// empty.
std::optional<int> pictureSlotOf(platform::windowHandle window) {
  return window == 0 ? std::nullopt : slotWhere(heldWord::pictureWindow, window);
}

std::optional<int> metafileSlotOf(platform::windowHandle window) {
  return window == 0 ? std::nullopt : slotWhere(heldWord::metafileWindow, window);
}

std::optional<int> freePictureSlot() {
  return slotWhere(heldWord::pictureDC, 0);
}

std::optional<int> freeMetafileSlot() {
  return slotWhere(heldWord::metafileDC, 0);
}

} // namespace cvx::gui
