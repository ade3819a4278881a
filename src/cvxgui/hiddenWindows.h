// The hidden windows through which pictures, metafiles and print jobs are drawn: invisible,
// disabled library child windows of the screen, without a handler, so every event they get has
// default processing; and the slots of the task data that name the open pictures and metafiles.
#pragma once

#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

#include <optional>

namespace cvx::gui {

// 0 when the window cannot be made.
platform::windowHandle createHiddenWindow(const CVX_XGI::rect_struct& rect);

// The slot (0-3) whose window word holds the window, in the four picture or metafile slots.
std::optional<int> pictureSlotOf(platform::windowHandle window);
std::optional<int> metafileSlotOf(platform::windowHandle window);
// The first slot whose device-context word is 0.
std::optional<int> freePictureSlot();
std::optional<int> freeMetafileSlot();

} // namespace cvx::gui
