// Standard controls, icon windows and custom controls inside a window or dialog, made from a
// control wintype or from window-definition items. Rectangles are in pixels; with rescaling a
// rectangle measured at the system font's scale is scaled to the font of the dialog it goes into.
#pragma once

#include "cvxgui/core/windowDefinition.h"
#include "platform/windowing/nativeUi.h"

#include <span>

namespace cvx::gui {

// A standard control of wintype 8-18 (6001 for any other wintype, 6302 when it cannot be made).
// The flags are the control flags of the wintype; a checked radio button or check box is checked
// and a read-only edit control made read-only.
platform::windowHandle createControl(std::int32_t wintype, rectangle rect, std::u16string_view text,
                                     platform::windowHandle parent, std::span<const std::uint32_t> flags,
                                     std::int32_t id, bool rescale);

// The `icon`, `ctl` and `customctl` items in list order; the window made for the first. An item of
// another kind raises 6004, one whose wintype does not fit its kind 6001; what was made before an
// error stays.
platform::windowHandle createControls(std::span<const windowDefinition> items, platform::windowHandle parent,
                                      bool rescale);

// The list box's own procedure (Enter as a double click, its own font deleted with it), put in
// front of its procedure once.
void installListBoxProcedure(platform::windowHandle listBox);

// Scales a pixel rectangle measured with the system font to the font of the dialog that owns
// `parent` (unchanged when that is no dialog).
void scaleToDialogFont(platform::windowHandle parent, rectangle& rect);

} // namespace cvx::gui
