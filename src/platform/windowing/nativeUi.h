// The window service that the GUI library calls: window classes, windows and their words,
// messages sent, posted and dispatched from one queue, timers, focus, dialogs built from classic
// in-memory templates, and the state of standard controls. Linux has no window system here:
// headlessUi models one in process. Text travels through calls of its own (not through message
// pointers), so the model works the same in both trees.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::platform {

using windowHandle = std::uint32_t;
using menuHandle = std::uint32_t;
using cursorHandle = std::uint32_t;

// A window procedure: (window, message, wParam, lParam) -> result.
using windowProcedure =
    std::function<std::int32_t(windowHandle, std::uint32_t, std::uint32_t, std::uint32_t)>;

struct nativeMessage {
  windowHandle window = 0;
  std::uint32_t message = 0, wParam = 0, lParam = 0;
};

struct nativeRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct nativePoint {
  std::int32_t x = 0, y = 0;
};

struct windowCreation {
  std::u16string className;
  std::u16string title;
  std::uint32_t style = 0, extendedStyle = 0;
  nativeRect rect;
  windowHandle parent = 0;
  std::uint32_t id = 0;
  std::uint32_t createParameter = 0; // handed to WM_CREATE
  bool placedBySystem = false;       // position and size chosen by the system; `rect` unread
};

// The message that ends a message loop (window 0, the exit code in wParam).
inline constexpr std::uint32_t quitMessage = 18;

class nativeUi {
public:
  virtual ~nativeUi() = default;

  // Classes. Procedures of the standard control classes are the service's own.
  virtual bool registerClass(std::u16string_view name, std::uint32_t classStyle,
                             windowProcedure procedure) = 0;
  virtual bool classExists(std::u16string_view name) const = 0;
  virtual bool unregisterClass(std::u16string_view name) = 0;

  // Windows. WM_CREATE reaches the procedure before createWindow returns; destroying a window
  // sends WM_DESTROY to it before its children. A child window (WS_CHILD without
  // WS_EX_NOPARENTNOTIFY) tells its parent with WM_PARENTNOTIFY (code WM_CREATE or WM_DESTROY in
  // the low word, its id in the high word, itself in lParam) once it exists and before it is
  // destroyed. Handles are never reused.
  virtual windowHandle createWindow(const windowCreation& creation) = 0;
  virtual bool destroyWindow(windowHandle window) = 0;
  virtual bool isWindow(windowHandle window) const = 0;
  virtual std::u16string className(windowHandle window) const = 0;
  virtual std::uint32_t style(windowHandle window) const = 0;
  virtual std::uint32_t extendedStyle(windowHandle window) const = 0;
  virtual windowHandle parent(windowHandle window) const = 0;
  // The window's owner: the window that a window without WS_CHILD was made for (given as its
  // parent at creation), and the document that an MDI icon title stands for; 0 for none.
  virtual windowHandle owner(windowHandle window) const = 0;
  virtual std::uint32_t controlId(windowHandle window) const = 0;
  virtual windowHandle childWithId(windowHandle parent, std::uint32_t id) const = 0;
  // The outer rectangle in the parent's client coordinates (a window without a parent: on the
  // screen), as moveWindow takes it, and on the screen.
  virtual nativeRect windowRect(windowHandle window) const = 0;
  virtual nativeRect screenRect(windowHandle window) const = 0;
  // The client area: {0, 0, width, height}.
  virtual nativeRect clientRect(windowHandle window) const = 0;
  // Every window below `window`: each child, then the windows below it, in creation order.
  virtual std::vector<windowHandle> descendants(windowHandle window) const = 0;
  // The windows without a parent (the screen's children), in creation order.
  virtual std::vector<windowHandle> topLevelWindows() const = 0;
  // Moves a window (its outer rectangle, in its parent's client coordinates).
  virtual bool moveWindow(windowHandle window, const nativeRect& rect) = 0;
  // The mouse capture and the invalid area of a window (erase: whether the background is erased).
  virtual windowHandle setCapture(windowHandle window) = 0;
  virtual bool releaseCapture() = 0;
  virtual bool invalidate(windowHandle window, const nativeRect* rect, bool erase) = 0;
  // The update region: `validate` takes a rectangle out of it (null: all of it), `updateRect`
  // gives the rectangle around it (false when it is empty), `updateWindow` sends WM_PAINT at once
  // when it is not empty. `beginPaint` takes the whole region for a paint (its rectangle, and
  // whether the background is to be erased) and leaves it empty; `endPaint` ends that paint.
  virtual bool validate(windowHandle window, const nativeRect* rect) = 0;
  virtual bool updateRect(windowHandle window, nativeRect& rect) const = 0;
  virtual bool updateWindow(windowHandle window) = 0;
  virtual nativeRect beginPaint(windowHandle window, bool& erase) = 0;
  virtual void endPaint(windowHandle window) = 0;
  // Scrolls the client area inside `area` by dx, dy and invalidates (with erasing) what the move
  // uncovers, which `uncovered` gives.
  virtual bool scrollWindow(windowHandle window, std::int32_t dx, std::int32_t dy, const nativeRect& area,
                            nativeRect& uncovered) = 0;
  // Showing (SW_ commands: 0 hide, 1 normal, 2 minimised, 3 maximised, 5 show, 7 minimised
  // without activation; the answer is
  // whether the window was visible) and enabling (the answer is whether it was disabled). A
  // window is visible when it and every window above it are; minimised and maximised windows
  // carry WS_MINIMIZE and WS_MAXIMIZE in their style.
  virtual bool showWindow(windowHandle window, int command) = 0;
  virtual bool enableWindow(windowHandle window, bool enable) = 0;
  virtual bool isVisible(windowHandle window) const = 0;
  virtual bool isEnabled(windowHandle window) const = 0;
  // The foreground window (0 when there is none), making a window the foreground one, and
  // bringing a window to the top of its siblings (a top-level window is activated too).
  virtual windowHandle foregroundWindow() const = 0;
  virtual bool setForegroundWindow(windowHandle window) = 0;
  virtual bool bringToTop(windowHandle window) = 0;
  // Whether the window belongs to the calling thread and was made with the program's module
  // instance (the instance its classes and resources come from).
  virtual bool isOwnWindow(windowHandle window) const = 0;
  virtual std::uint32_t windowWord(windowHandle window, int index) const = 0;
  virtual void setWindowWord(windowHandle window, int index, std::uint32_t value) = 0;
  virtual std::u16string windowText(windowHandle window) const = 0;
  virtual bool setWindowText(windowHandle window, std::u16string_view text) = 0;

  // Messages. `send` calls the procedure at once; `post` queues; `nextMessage` takes the oldest
  // queued message or the next due timer tick (false when there is none).
  virtual std::int32_t send(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                            std::uint32_t lParam) = 0;
  virtual bool post(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) = 0;
  virtual bool nextMessage(nativeMessage& message) = 0;
  // As nextMessage, but waits for a message to come; false when none can ever come (the headless
  // model has no source of messages but its callers) or the wait failed.
  virtual bool waitMessage(nativeMessage& message) = 0;
  // Queues `quitMessage` for the thread.
  virtual void postQuit(std::int32_t exitCode) = 0;
  virtual std::int32_t dispatch(const nativeMessage& message) = 0;
  // Posts the character message (WM_CHAR) of a WM_KEYDOWN whose key gives a character with the
  // keys held now; false for any other message.
  virtual bool translateMessage(const nativeMessage& message) = 0;
  virtual std::int32_t defaultProcedure(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                        std::uint32_t lParam) = 0;

  // Multiple-document windows. The MDI client ("MDICLIENT", id 1) is made inside a frame with the
  // window menu that lists its documents and the command id of the first document. Documents are
  // made through the client (their procedure gets WM_CREATE with `createParameter`) and become
  // active. Sent to the client, WM_MDIACTIVATE, WM_MDIGETACTIVE, WM_MDIDESTROY, WM_MDINEXT,
  // WM_MDIRESTORE, WM_MDITILE, WM_MDICASCADE, WM_MDIICONARRANGE, WM_MDISETMENU (wParam the
  // frame's menu, lParam the window menu; 0 leaves either) and WM_MDIREFRESHMENU act on them.
  virtual windowHandle createMdiClient(windowHandle frame, const nativeRect& rect, std::uint32_t style,
                                       menuHandle windowMenu, std::uint32_t firstDocumentId) = 0;
  virtual windowHandle createMdiDocument(windowHandle client, const windowCreation& creation) = 0;
  // The default processing of an MDI frame (with its client; 0 before it has one) and of a
  // document.
  virtual std::int32_t frameDefaultProcedure(windowHandle frame, windowHandle client, std::uint32_t message,
                                             std::uint32_t wParam, std::uint32_t lParam) = 0;
  virtual std::int32_t documentDefaultProcedure(windowHandle document, std::uint32_t message,
                                                std::uint32_t wParam, std::uint32_t lParam) = 0;
  // The keyboard's document commands for a message taken from the queue (Ctrl+F4 closes the
  // active document, Ctrl+F6 and Ctrl+Tab go to the next): true when the message was one.
  virtual bool translateMdiAccelerator(windowHandle client, const nativeMessage& message) = 0;

  // Timers: the native id, or 0 when refused.
  virtual std::uint32_t setTimer(windowHandle window, std::uint32_t id, std::uint32_t periodMs) = 0;
  virtual bool killTimer(windowHandle window, std::uint32_t id) = 0;

  virtual windowHandle focus() const = 0;
  virtual windowHandle setFocus(windowHandle window) = 0;

  // A modeless dialog from a classic template: the dialog window, one child per item, then
  // WM_INITDIALOG to `procedure` with `parameter`. 0 when the template cannot be used.
  virtual windowHandle createDialog(std::span<const std::uint8_t> dialogTemplate, windowHandle owner,
                                    windowProcedure procedure, std::uint32_t parameter) = 0;
  // A modal dialog: made as createDialog makes it, then its own message loop runs until
  // endDialog, after which the dialog is destroyed. The value it ended with; -1 when it could not
  // be made.
  virtual std::int32_t runModalDialog(std::span<const std::uint8_t> dialogTemplate, windowHandle owner,
                                      windowProcedure procedure, std::uint32_t parameter) = 0;
  virtual bool endDialog(windowHandle dialog, std::int32_t result) = 0;
  // The dialog manager's keyboard handling for a message taken from the queue: false when the
  // message is not for the dialog or a window inside it; otherwise Tab and Shift+Tab move the
  // focus between the dialog's visible, enabled tab stops, Enter sends the default push button's
  // command (IDOK without one), Escape sends IDCANCEL, and any other message is dispatched.
  virtual bool isDialogMessage(windowHandle dialog, const nativeMessage& message) = 0;
  // Puts `procedure` in front of the window's own procedure and gives the one it replaced, which
  // passes a message on (an empty procedure when the window is none).
  virtual windowProcedure subclassWindow(windowHandle window, windowProcedure procedure) = 0;
  // Messages whose lParam points at a text: the text is read by LB_ADDSTRING, LB_INSERTSTRING,
  // CB_ADDSTRING and CB_INSERTSTRING, and replaced by the item's text for LB_GETTEXT and
  // CB_GETLBTEXT (`text` then needs room for the item's length first).
  virtual std::int32_t sendText(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                std::u16string& text) = 0;
  // Messages whose lParam points at 32-bit values: read by LB_SETTABSTOPS (wParam their count),
  // filled by LB_GETSELITEMS (wParam the room, `values` that long).
  virtual std::int32_t sendValues(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                  std::vector<std::int32_t>& values) = 0;
  // Scroll bars: bar 0 the window's horizontal one, 1 its vertical one, 2 the window itself as a
  // scroll-bar control. The position is kept within the range; `page` is the proportion's page.
  struct scrollState {
    std::int32_t minimum = 0, maximum = 0, position = 0;
    std::uint32_t page = 0;
  };
  virtual bool setScrollRange(windowHandle window, int bar, std::int32_t minimum, std::int32_t maximum) = 0;
  virtual std::int32_t setScrollPosition(windowHandle window, int bar, std::int32_t position) = 0;
  virtual bool setScrollPage(windowHandle window, int bar, std::uint32_t page) = 0;
  virtual scrollState scrollBar(windowHandle window, int bar) const = 0;
  // The selection of an edit control (EM_GETSEL) or of a combo box's edit field (CB_GETEDITSEL),
  // read through the message's two out cells.
  virtual bool textSelection(windowHandle control, std::uint32_t message, std::int32_t& first,
                             std::int32_t& last) = 0;
  // The help engine: the file with a command (HELP_CONTENTS 3, HELP_CONTEXT 1, HELP_KEY 0x101,
  // HELP_QUIT 2) and its data word or keyword.
  virtual bool showHelp(windowHandle window, std::u16string_view file, std::uint32_t command,
                        std::uint32_t data, std::u16string_view keyword) = 0;
  // The dialog base units of the system font (horizontal, vertical).
  virtual std::uint32_t dialogBaseUnits() const = 0;
  // The screen's logical pixels per inch vertically (fonts convert points with it).
  virtual std::int32_t screenPixelsPerInch() const = 0;
  // A rectangle in a dialog's units converted to pixels with the dialog's own font; false when
  // the window is no dialog.
  virtual bool mapDialogRect(windowHandle dialog, nativeRect& rect) const = 0;

  // Menus. `loadMenuIndirect` builds a menu and its pop-ups from a standard menu template (0 when
  // the template is refused); `destroyMenu` destroys a menu with its pop-ups. Items are addressed
  // by position: `menuItemCount` is -1 for a handle that is no menu; `menuState` is the item's
  // state flags (a pop-up: its item count in bits 8-15 and MF_POPUP), -1 for no such item;
  // `subMenu` is 0 for an item without pop-up; `menuItemId` is -1 for a pop-up or no item;
  // `menuItemText` copies at most `capacity` - 1 units of the text and gives their number, 0 for
  // no such item.
  virtual menuHandle loadMenuIndirect(std::span<const std::uint8_t> menuTemplate) = 0;
  virtual bool destroyMenu(menuHandle menu) = 0;
  virtual std::int32_t menuItemCount(menuHandle menu) const = 0;
  virtual std::int32_t menuState(menuHandle menu, std::uint32_t position) const = 0;
  virtual menuHandle subMenu(menuHandle menu, std::uint32_t position) const = 0;
  virtual std::int32_t menuItemId(menuHandle menu, std::uint32_t position) const = 0;
  virtual std::int32_t menuItemText(menuHandle menu, std::uint32_t position, std::u16string& text,
                                    std::uint32_t capacity) const = 0;
  // Menus built item by item: an empty menu bar or pop-up menu (0 when refused); an item appended
  // or inserted before a position with MF_ flags, a command id (with MF_POPUP a sub-menu's handle)
  // and a text (empty: none); an item taken out by position (its pop-up stays alive); an item
  // rewritten, checked or enabled by command id, or by position with MF_BYPOSITION (check and
  // enable answer the previous state, -1 for no such item); an item's pop-up replaced by position.
  virtual menuHandle createMenu(bool popup) = 0;
  virtual bool insertMenuItem(menuHandle menu, std::uint32_t position, std::uint32_t flags,
                              std::uint32_t idOrSubMenu, std::u16string_view text) = 0;
  virtual bool appendMenuItem(menuHandle menu, std::uint32_t flags, std::uint32_t idOrSubMenu,
                              std::u16string_view text) = 0;
  virtual bool removeMenuItem(menuHandle menu, std::uint32_t position) = 0;
  virtual bool modifyMenuItem(menuHandle menu, std::uint32_t item, std::uint32_t flags,
                              std::uint32_t idOrSubMenu, std::u16string_view text) = 0;
  virtual std::int32_t checkMenuItem(menuHandle menu, std::uint32_t item, std::uint32_t flags) = 0;
  virtual std::int32_t enableMenuItem(menuHandle menu, std::uint32_t item, std::uint32_t flags) = 0;
  virtual bool setSubMenu(menuHandle menu, std::uint32_t position, menuHandle subMenu) = 0;
  // A window's system menu (Restore, Move, Size, Minimize, Maximize, a separator, Close), which the
  // caller may change by position; 0 for a handle that is no window.
  virtual menuHandle systemMenu(windowHandle window) = 0;
  // A window's menu bar: attached (0: none) and redrawn.
  virtual bool setWindowMenu(windowHandle window, menuHandle menu) = 0;
  virtual bool drawMenuBar(windowHandle window) = 0;
  // Shows a pop-up menu at a screen point with TPM_ flags, owned by `owner`: with TPM_RETURNCMD
  // the chosen command id, 0 when none was chosen.
  virtual std::int32_t trackPopupMenu(menuHandle menu, std::uint32_t flags, nativePoint at,
                                      windowHandle owner) = 0;

  // Cursors from monochrome planes (rows top to bottom, each padded to 16 bits): the AND plane
  // (the mask) and the XOR plane (the colour). 0 when the planes are too short for the size.
  // `setCursor` shows a cursor and gives the one shown before; `destroyCursor` refuses the cursor
  // being shown.
  virtual cursorHandle createCursor(std::uint32_t instance, std::int32_t hotSpotX, std::int32_t hotSpotY,
                                    std::int32_t width, std::int32_t height,
                                    std::span<const std::uint8_t> andPlane,
                                    std::span<const std::uint8_t> xorPlane) = 0;
  virtual cursorHandle setCursor(cursorHandle cursor) = 0;
  virtual bool destroyCursor(cursorHandle cursor) = 0;
  // An icon from an icon image as icon resources hold it (a device-independent bitmap of twice
  // the icon's height: colour rows, then mask rows); 0 when the image is refused.
  virtual std::uint32_t createIcon(std::span<const std::uint8_t> iconImage) = 0;
  // The system's own cursors by their IDC_ number (never destroyed); 0 for an unknown number.
  virtual cursorHandle systemCursor(std::uint32_t id) = 0;
  // Shows or hides the mouse cursor; the display counter afterwards (shown while 0 or more).
  virtual std::int32_t showCursor(bool show) = 0;
  // The mouse position on the screen, and a screen point in a window's client coordinates.
  virtual nativePoint cursorPosition() const = 0;
  virtual nativePoint screenToClient(windowHandle window, nativePoint point) const = 0;
  virtual nativePoint clientToScreen(windowHandle window, nativePoint point) const = 0;

  // The thread's one caret: made for a window (solid, of a size), placed by its top-left corner,
  // shown, destroyed; `caretPosition` is false when there is none.
  virtual bool createCaret(windowHandle window, std::int32_t width, std::int32_t height) = 0;
  virtual bool setCaretPosition(std::int32_t x, std::int32_t y) = 0;
  virtual bool showCaret(windowHandle window) = 0;
  virtual bool destroyCaret() = 0;
  virtual bool caretPosition(nativePoint& at) const = 0;

  // The system's look and devices: a system colour (0x00BBGGRR) by its COLOR_ index, a metric by
  // its SM_ index, a capability of the screen by its device-capability index (HORZRES 8, VERTRES
  // 10, BITSPIXEL 12, PLANES 14, NUMCOLORS 24, LOGPIXELSX 88, LOGPIXELSY 90) and of the default
  // printer (0 when there is no printer or it cannot be asked), and the screen's own window.
  virtual std::uint32_t systemColour(std::int32_t index) const = 0;
  virtual std::int32_t systemMetric(std::int32_t index) const = 0;
  // The lines one notch of the mouse wheel scrolls (the user's setting); -1 when a notch scrolls a
  // page.
  virtual std::int32_t wheelScrollLines() const = 0;
  virtual std::int32_t screenCapability(std::int32_t index) const = 0;
  virtual std::int32_t printerCapability(std::int32_t index) = 0;
  virtual windowHandle desktopWindow() const = 0;
  // Whether the key (a virtual-key code) is held down now.
  virtual bool keyHeld(std::int32_t virtualKey) const = 0;

  // A message box with MB_ flags: the native answer (IDOK 1 .. IDNO 7), 0 when none was shown.
  virtual std::int32_t messageBox(windowHandle owner, std::u16string_view text, std::u16string_view caption,
                                  std::uint32_t flags) = 0;
  // The system sound of a message-box icon (MB_ICON flags; 0 the simple beep).
  virtual void beep(std::uint32_t soundType) = 0;
};

} // namespace cvx::platform
