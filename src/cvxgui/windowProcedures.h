// The window procedure of the library's top-level and child windows ("ZBLChild32"): it builds
// the window record at creation, turns each message into events for the window's handler and
// decides what default processing follows.
#pragma once

#include "cvxgui/core/eventTranslation.h"
#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

#include <string_view>

namespace cvx::gui {

// The classes of the task window and of the library's top-level and child windows.
inline constexpr std::u16string_view taskWindowClass = u"ZBLFrame32", libraryChildClass = u"ZBLChild32",
                                     iconClass = u"ZBLDynIcon32";

// The translation context of a library window: control wintypes and ids and the wheel's lines from
// the window service.
translationContext translationContextFor(platform::windowHandle window);

// The procedure of the icon windows of dialogs and windows ("ZBLDynIcon32"; window word 0 the
// icon's resource id): a paint fills the painted area with the button face and draws the program's
// icon at the top left; every message then gets default processing.
std::int32_t iconProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                           std::uint32_t lParam);

// The native hook of a window whose record asks for it: the message goes first to the handler as
// `e_native` {message, wParam, lParam}; true when the handler took it (its result in `result`),
// false when the window has no hook or the handler failed (normal processing follows).
bool nativeHookTook(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam, std::int32_t& result);
// Whether the window's record asks for the native hook.
bool nativeHookActive(platform::windowHandle window);

// A paint request of a library window or dialog: the window service's paint is begun, the
// program's handler gets `e_update` with the area (recorded in the window record while it is
// delivered), and the paint ends. A request that comes while the same window's paint is being
// delivered only invalidates its area again, for a later paint.
void paintWindow(platform::windowHandle window);

// The cursor a window's record names (its number: a system cursor, or from 12 on the cursor made
// from the resource); the arrow without a record.
platform::cursorHandle recordCursor(const CVX_XGI::_win_data* record);

// WM_SETCURSOR of a library window: over its client area the window shows the cursor of its
// record when the cursor is over the window itself (result 1) and leaves it to the child under
// the cursor otherwise (result 0); false for other hit areas, which get default processing.
bool showWindowCursor(platform::windowHandle window, std::uint32_t wParam, std::uint32_t lParam,
                      std::int32_t& result);

std::int32_t frameProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                            std::uint32_t lParam);

// A library window's record from its creation record (the kind, menu, handler, style and data
// word; the defaults of the drawing state), marked valid.
void fillWindowRecord(CVX_XGI::_win_data& record, const CVX_XGI::wincreate_struct& creation);

// WM_ERASEBKGND of a library window (not a dialog): with the erase-background events off it is
// taken with result 0 and nothing delivered (nor erased); otherwise `e_erasebackground` is
// delivered with the erase's context (wParam) recorded as the window's drawing target, and taken
// (result 0) when handled; false leaves the erase to default processing.
bool eraseBackgroundTook(platform::windowHandle window, std::uint32_t dc, std::int32_t& result);

// What every frame-like library window does with WM_ERASEBKGND (as above), WM_GETFONT (the record's font),
// WM_QUERYENDSESSION (refused when `e_endsession` is handled), WM_ACTIVATEAPP (`byDefault`'s
// processing, then `e_activate` or `e_deactivate`) and WM_MOUSEMOVE (a cursor hidden until the
// mouse moves comes back; not taken). True when the message was taken, with its result.
bool frameMessageTook(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                      std::uint32_t lParam, const platform::windowProcedure& byDefault, std::int32_t& result);

// What every library window does before it delivers a message's events: the caret goes with the
// focus (WM_KILLFOCUS), and a mouse-button press gives the window the focus unless the focus is
// already in it.
void beforeDelivery(platform::windowHandle window, std::uint32_t message);

// Any other message (after beforeDelivery): delivered as the events it translates to, then `byDefault`
// processing (the library's own messages answer the first handler's result instead).
std::int32_t translatedMessage(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                               std::uint32_t lParam, const platform::windowProcedure& byDefault);

} // namespace cvx::gui
