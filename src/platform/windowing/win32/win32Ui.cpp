// nativeUi over Win32: classes registered with one window procedure that forwards to the
// procedure given for the class, dialogs created from in-memory templates with one dialog
// procedure that forwards to the procedure given for the dialog. Creation parameters are handed
// to WM_CREATE as the plain word the interface promises (for an MDI document, the word inside its
// MDI creation record).
#include "win32Ui.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include <windows.h>
// The common-dialog header needs the window system header first.
#include <commdlg.h>

namespace cvx::platform {
namespace {

// Carries window, message, dialog, menu, cursor and caret requests to Win32, with handles and
// message words narrowed to the interface's plain integers. Windows calls back into two static
// procedures, forwardingProcedure for windows and forwardingDialogProcedure for dialogs, which
// look the target up in a shared map from window to procedure. That map is filled when a window of
// a registered class is created, when a dialog gets its first message or when a window is
// subclassed, and is cleared at WM_NCDESTROY. Paints are kept per window between beginPaint and
// endPaint so that the graphics service can find their context. A class must be registered before
// windows of it are created.
HWND toHwnd(windowHandle w) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(w));
}
windowHandle fromHwnd(HWND h) {
  return static_cast<windowHandle>(reinterpret_cast<std::uintptr_t>(h));
}
HMENU toHmenu(menuHandle m) {
  return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(m));
}
menuHandle fromHmenu(HMENU m) {
  return static_cast<menuHandle>(reinterpret_cast<std::uintptr_t>(m));
}
HCURSOR toHcursor(cursorHandle c) {
  return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(c));
}
cursorHandle fromHcursor(HCURSOR c) {
  return static_cast<cursorHandle>(reinterpret_cast<std::uintptr_t>(c));
}

class win32Ui final : public nativeUi {
public:
  bool registerClass(std::u16string_view name, std::uint32_t classStyle, windowProcedure procedure) override {
    std::wstring wide(name.begin(), name.end());
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = classStyle;
    // Windows cannot call the caller's function object directly, so every class gets the same
    // static procedure, which finds the object by class name when a window is created.
    c.lpfnWndProc = &forwardingProcedure;
    c.cbClsExtra = 4;
    // Room for four 32-bit words in each window, which windowWord and setWindowWord address by
    // index.
    c.cbWndExtra = 16;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    c.lpszClassName = wide.c_str();
    if (!RegisterClassExW(&c)) return false;
    // Stored only after registration succeeds, so a failed attempt to register a name again does
    // not replace the procedure of the existing class.
    classProcedures()[wide] = std::move(procedure);
    return true;
  }
  bool classExists(std::u16string_view name) const override {
    std::wstring wide(name.begin(), name.end());
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    return GetClassInfoExW(GetModuleHandleW(nullptr), wide.c_str(), &c) != 0;
  }
  bool unregisterClass(std::u16string_view name) override {
    std::wstring wide(name.begin(), name.end());
    // Windows already created are not affected, because forwardingProcedure gave each its own copy
    // of the procedure at WM_NCCREATE.
    classProcedures().erase(wide);
    return UnregisterClassW(wide.c_str(), GetModuleHandleW(nullptr)) != 0;
  }
  // The parameter is sent as a pointer-sized word and comes back out as lParam of WM_CREATE in
  // forwardingProcedure. WM_NCCREATE and WM_CREATE arrive before this call returns, so the
  // procedure runs before the caller has the handle.
  windowHandle createWindow(const windowCreation& c) override {
    std::wstring cls(c.className.begin(), c.className.end()), title(c.title.begin(), c.title.end());
    const int x = c.placedBySystem ? CW_USEDEFAULT : c.rect.left,
              y = c.placedBySystem ? CW_USEDEFAULT : c.rect.top;
    // The interface gives edges while Windows wants extents: left 10 and right 110 make a width of
    // 100. When the system places the window, all four values are CW_USEDEFAULT and the rectangle
    // is not read.
    const int width = c.placedBySystem ? CW_USEDEFAULT : c.rect.right - c.rect.left;
    const int height = c.placedBySystem ? CW_USEDEFAULT : c.rect.bottom - c.rect.top;
    // The menu argument doubles as the control identifier for a child window; for other windows
    // the same word is taken as a menu handle.
    HWND h = CreateWindowExW(c.extendedStyle, cls.c_str(), title.c_str(), c.style, x, y, width, height,
                             toHwnd(c.parent), reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(c.id)),
                             GetModuleHandleW(nullptr),
                             reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.createParameter)));
    return fromHwnd(h);
  }
  bool destroyWindow(windowHandle w) override { return DestroyWindow(toHwnd(w)) != 0; }
  bool isWindow(windowHandle w) const override { return IsWindow(toHwnd(w)) != 0; }
  std::u16string className(windowHandle w) const override {
    wchar_t name[60] = {};
    const int n = GetClassNameW(toHwnd(w), name, 60);
    return std::u16string(name, name + (n > 0 ? n : 0));
  }
  std::uint32_t style(windowHandle w) const override {
    return static_cast<std::uint32_t>(GetWindowLongW(toHwnd(w), GWL_STYLE));
  }
  std::uint32_t extendedStyle(windowHandle w) const override {
    return static_cast<std::uint32_t>(GetWindowLongW(toHwnd(w), GWL_EXSTYLE));
  }
  // For a pop-up window GetParent answers the owner rather than a parent; owner below asks for the
  // owner alone.
  windowHandle parent(windowHandle w) const override { return fromHwnd(GetParent(toHwnd(w))); }
  windowHandle owner(windowHandle w) const override { return fromHwnd(GetWindow(toHwnd(w), GW_OWNER)); }
  std::uint32_t controlId(windowHandle w) const override {
    return static_cast<std::uint32_t>(GetDlgCtrlID(toHwnd(w)));
  }
  windowHandle childWithId(windowHandle p, std::uint32_t id) const override {
    return fromHwnd(GetDlgItem(toHwnd(p), static_cast<int>(id)));
  }
  // Measures in the coordinates that moveWindow expects: the parent's client area for a child, the
  // screen for other windows. screenRect gives screen coordinates for both.
  nativeRect windowRect(windowHandle w) const override {
    RECT r{};
    GetWindowRect(toHwnd(w), &r);
    // A child window is placed in its parent's client area.
    if (GetWindowLongW(toHwnd(w), GWL_STYLE) & WS_CHILD)
      MapWindowPoints(nullptr, GetParent(toHwnd(w)), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right, r.bottom};
  }
  nativeRect screenRect(windowHandle w) const override {
    RECT r{};
    GetWindowRect(toHwnd(w), &r);
    return {r.left, r.top, r.right, r.bottom};
  }
  // Takes an area off the list of what must be repainted; without a rectangle that is the whole
  // client area.
  bool validate(windowHandle window, const nativeRect* rect) override {
    if (!rect) return ValidateRect(toHwnd(window), nullptr) != 0;
    const RECT r{rect->left, rect->top, rect->right, rect->bottom};
    return ValidateRect(toHwnd(window), &r) != 0;
  }
  bool updateRect(windowHandle window, nativeRect& rect) const override {
    RECT r{};
    // Asking does not validate anything, and FALSE keeps the background from being erased, so the
    // paint message still comes. With nothing to repaint, the rectangle is set to zeros.
    const bool any = GetUpdateRect(toHwnd(window), &r, FALSE) != 0;
    rect = any ? nativeRect{r.left, r.top, r.right, r.bottom} : nativeRect{};
    return any;
  }
  bool updateWindow(windowHandle window) override { return UpdateWindow(toHwnd(window)) != 0; }
  bool isDialogMessage(windowHandle dialog, const nativeMessage& m) override {
    // The interface's message has no time or pointer position, so those are zero here, as they are
    // in the other methods that rebuild a MSG.
    MSG msg{toHwnd(m.window), m.message, m.wParam, static_cast<LPARAM>(m.lParam), 0, {0, 0}};
    return IsDialogMessageW(toHwnd(dialog), &msg) != 0;
  }
  nativeRect beginPaint(windowHandle window, bool& erase) override {
    // EndPaint needs the same record that BeginPaint filled, so it is kept until endPaint.
    // BeginPaint can send messages that start paints in other windows; references into a std::map
    // survive such insertions. There is one record per window, so a paint must end before the next
    // one on that window.
    PAINTSTRUCT& paint = paints_[window];
    BeginPaint(toHwnd(window), &paint);
    // Set when the background still has to be drawn, which is then the caller's task.
    erase = paint.fErase != 0;
    return {paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom};
  }
  // Reached from the graphics service through win32PaintContext rather than through the interface.
  // A window without an open paint answers 0.
  std::uintptr_t paintContext(windowHandle window) const {
    const auto it = paints_.find(window);
    return it == paints_.end() ? 0 : reinterpret_cast<std::uintptr_t>(it->second.hdc);
  }
  void endPaint(windowHandle window) override {
    auto it = paints_.find(window);
    // A window with no open paint is left alone, so an extra call does nothing.
    if (it == paints_.end()) return;
    EndPaint(toHwnd(window), &it->second);
    paints_.erase(it);
  }
  bool scrollWindow(windowHandle window, std::int32_t dx, std::int32_t dy, const nativeRect& area,
                    nativeRect& uncovered) override {
    const RECT r{area.left, area.top, area.right, area.bottom};
    RECT u{};
    // The same rectangle limits what moves and what may be drawn on, so nothing outside the area
    // changes. The strip laid bare is marked for repainting with its background erased, and its
    // bounds are returned in uncovered.
    const int done = ScrollWindowEx(toHwnd(window), dx, dy, &r, &r, nullptr, &u, SW_INVALIDATE | SW_ERASE);
    uncovered = {u.left, u.top, u.right, u.bottom};
    return done != ERROR;
  }
  // The result tells whether the window was visible before, not whether the call worked.
  // enableWindow likewise answers whether the window was disabled before.
  bool showWindow(windowHandle window, int command) override {
    return ShowWindow(toHwnd(window), command) != 0;
  }
  bool enableWindow(windowHandle window, bool enable) override {
    return EnableWindow(toHwnd(window), enable ? TRUE : FALSE) != 0;
  }
  bool isVisible(windowHandle window) const override { return IsWindowVisible(toHwnd(window)) != 0; }
  bool isEnabled(windowHandle window) const override { return IsWindowEnabled(toHwnd(window)) != 0; }
  windowHandle foregroundWindow() const override { return fromHwnd(GetForegroundWindow()); }
  bool setForegroundWindow(windowHandle window) override { return SetForegroundWindow(toHwnd(window)) != 0; }
  bool bringToTop(windowHandle window) override { return BringWindowToTop(toHwnd(window)) != 0; }
  // Both must match: the window belongs to the calling thread, and it was created with this
  // program's module handle.
  bool isOwnWindow(windowHandle window) const override {
    return GetWindowThreadProcessId(toHwnd(window), nullptr) == GetCurrentThreadId() &&
           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(toHwnd(window), GWLP_HINSTANCE)) ==
               GetModuleHandleW(nullptr);
  }
  nativeRect clientRect(windowHandle window) const override {
    RECT r{};
    GetClientRect(toHwnd(window), &r);
    return {r.left, r.top, r.right, r.bottom};
  }
  // The enumeration goes down through all levels, so children of children are included. The
  // address of the vector travels as the callback's parameter and is used only during the call.
  std::vector<windowHandle> descendants(windowHandle window) const override {
    std::vector<windowHandle> found;
    EnumChildWindows(toHwnd(window), &collectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  std::vector<windowHandle> topLevelWindows() const override {
    std::vector<windowHandle> found;
    EnumWindows(&collectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  bool moveWindow(windowHandle window, const nativeRect& r) override {
    return MoveWindow(toHwnd(window), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE) != 0;
  }
  windowHandle setCapture(windowHandle window) override { return fromHwnd(SetCapture(toHwnd(window))); }
  bool releaseCapture() override { return ReleaseCapture() != 0; }
  bool invalidate(windowHandle window, const nativeRect* rect, bool erase) override {
    if (!rect) return InvalidateRect(toHwnd(window), nullptr, erase) != 0;
    const RECT r{rect->left, rect->top, rect->right, rect->bottom};
    return InvalidateRect(toHwnd(window), &r, erase) != 0;
  }
  std::uint32_t windowWord(windowHandle w, int index) const override {
    // The index counts 32-bit words while Windows counts bytes, so index 2 reads at offset 8.
    // Classes from registerClass have 16 extra bytes, which allows indices 0 to 3.
    return static_cast<std::uint32_t>(GetWindowLongW(toHwnd(w), index * 4));
  }
  void setWindowWord(windowHandle w, int index, std::uint32_t value) override {
    SetWindowLongW(toHwnd(w), index * 4, static_cast<LONG>(value));
  }
  std::u16string windowText(windowHandle w) const override {
    // The reported length may be more than the text really has, so it only sizes the buffer, with
    // one more for the terminating zero. The count that GetWindowTextW returns decides what is
    // kept.
    const int length = GetWindowTextLengthW(toHwnd(w));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = GetWindowTextW(toHwnd(w), text.data(), length + 1);
    return std::u16string(text.begin(), text.begin() + (n > 0 ? n : 0));
  }
  bool setWindowText(windowHandle w, std::u16string_view text) override {
    std::wstring wide(text.begin(), text.end());
    return SetWindowTextW(toHwnd(w), wide.c_str()) != 0;
  }
  // Waits until the window's procedure has answered, while post only queues the message and
  // returns. Both words pass as plain numbers, so messages that need a buffer go through sendText
  // or sendValues.
  std::int32_t send(windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) override {
    return static_cast<std::int32_t>(SendMessageW(toHwnd(w), m, wp, static_cast<LPARAM>(lp)));
  }
  bool post(windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) override {
    return PostMessageW(toHwnd(w), m, wp, static_cast<LPARAM>(lp)) != 0;
  }
  // Never waits: an empty queue answers false, and a message found is removed from the queue. The
  // quit message is returned like the others, so the caller's loop must watch for it.
  bool nextMessage(nativeMessage& message) override {
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return false;
    message = {fromHwnd(m.hwnd), m.message, static_cast<std::uint32_t>(m.wParam),
               static_cast<std::uint32_t>(m.lParam)};
    return true;
  }
  bool waitMessage(nativeMessage& message) override {
    MSG m;
    const BOOL got = GetMessageW(&m, nullptr, 0, 0); // 0 for the quit message, -1 on failure
    // Only a failure answers false. The quit message is handed on with true, its exit code in
    // wParam, so the caller ends its loop by looking at the message and not at the result.
    if (got == -1) return false;
    message = {fromHwnd(m.hwnd), m.message, static_cast<std::uint32_t>(m.wParam),
               static_cast<std::uint32_t>(m.lParam)};
    return true;
  }
  void postQuit(std::int32_t exitCode) override { PostQuitMessage(exitCode); }
  menuHandle systemMenu(windowHandle window) override {
    // FALSE asks for the window's own copy of the menu, which may be changed; TRUE would put the
    // standard one back.
    return fromHmenu(GetSystemMenu(toHwnd(window), FALSE));
  }
  windowHandle createMdiClient(windowHandle frame, const nativeRect& r, std::uint32_t style,
                               menuHandle windowMenu, std::uint32_t firstDocumentId) override {
    // Windows adds the list of open documents to the window menu and numbers the documents upward
    // from the first identifier, so that range must be clear of the program's own commands.
    CLIENTCREATESTRUCT c{toHmenu(windowMenu), firstDocumentId};
    return fromHwnd(CreateWindowExW(0, L"MDICLIENT", nullptr, style, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, toHwnd(frame), reinterpret_cast<HMENU>(1),
                                    GetModuleHandleW(nullptr), &c));
  }
  windowHandle createMdiDocument(windowHandle client, const windowCreation& c) override {
    const std::wstring className(c.className.begin(), c.className.end()),
        title(c.title.begin(), c.title.end());
    // The client creates the document, so the parameter travels in the lParam of this record, one
    // level deeper than for createWindow. forwardingProcedure unwraps it. The record and both
    // strings need to live only until SendMessageW returns.
    MDICREATESTRUCTW m{};
    m.szClass = className.c_str();
    m.szTitle = title.c_str();
    m.hOwner = GetModuleHandleW(nullptr);
    m.x = c.placedBySystem ? CW_USEDEFAULT : c.rect.left;
    m.y = c.placedBySystem ? CW_USEDEFAULT : c.rect.top;
    m.cx = c.placedBySystem ? CW_USEDEFAULT : c.rect.right - c.rect.left;
    m.cy = c.placedBySystem ? CW_USEDEFAULT : c.rect.bottom - c.rect.top;
    m.style = c.style;
    m.lParam = static_cast<LPARAM>(c.createParameter);
    return static_cast<windowHandle>(
        SendMessageW(toHwnd(client), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
  }
  // Frame windows of MDI use this in place of defaultProcedure, and document windows use the one
  // below. They do the work of activating, resizing and menu handling between frame, client and
  // documents.
  std::int32_t frameDefaultProcedure(windowHandle frame, windowHandle client, std::uint32_t message,
                                     std::uint32_t wParam, std::uint32_t lParam) override {
    return static_cast<std::int32_t>(
        DefFrameProcW(toHwnd(frame), toHwnd(client), message, wParam, static_cast<LPARAM>(lParam)));
  }
  std::int32_t documentDefaultProcedure(windowHandle document, std::uint32_t message, std::uint32_t wParam,
                                        std::uint32_t lParam) override {
    return static_cast<std::int32_t>(
        DefMDIChildProcW(toHwnd(document), message, wParam, static_cast<LPARAM>(lParam)));
  }
  // Handles the system keys of MDI, such as the one that closes the active document. A true answer
  // means the message is used up and must not be translated or dispatched.
  bool translateMdiAccelerator(windowHandle client, const nativeMessage& message) override {
    MSG m{};
    m.hwnd = toHwnd(message.window);
    m.message = message.message;
    m.wParam = message.wParam;
    m.lParam = static_cast<LPARAM>(message.lParam);
    return TranslateMDISysAccel(toHwnd(client), &m) != 0;
  }
  // Characters are posted to the queue as new messages, so they arrive through a later nextMessage
  // or waitMessage. Call this before dispatching the key message.
  bool translateMessage(const nativeMessage& message) override {
    MSG m{};
    m.hwnd = toHwnd(message.window);
    m.message = message.message;
    m.wParam = message.wParam;
    m.lParam = static_cast<LPARAM>(message.lParam);
    return message.message == WM_KEYDOWN && TranslateMessage(&m) != 0;
  }
  std::int32_t dispatch(const nativeMessage& message) override {
    MSG m{};
    m.hwnd = toHwnd(message.window);
    m.message = message.message;
    m.wParam = message.wParam;
    m.lParam = static_cast<LPARAM>(message.lParam);
    return static_cast<std::int32_t>(DispatchMessageW(&m));
  }
  std::int32_t defaultProcedure(windowHandle w, std::uint32_t m, std::uint32_t wp,
                                std::uint32_t lp) override {
    return static_cast<std::int32_t>(DefWindowProcW(toHwnd(w), m, wp, static_cast<LPARAM>(lp)));
  }
  std::uint32_t setTimer(windowHandle w, std::uint32_t id, std::uint32_t periodMs) override {
    // With no callback given, ticks arrive as WM_TIMER messages for the window. Without a window
    // Windows ignores the identifier and picks its own, so the returned value is the one to pass
    // to killTimer.
    return static_cast<std::uint32_t>(SetTimer(toHwnd(w), id, periodMs, nullptr));
  }
  bool killTimer(windowHandle w, std::uint32_t id) override { return KillTimer(toHwnd(w), id) != 0; }
  windowHandle focus() const override { return fromHwnd(GetFocus()); }
  windowHandle setFocus(windowHandle w) override { return fromHwnd(SetFocus(toHwnd(w))); }
  windowHandle createDialog(std::span<const std::uint8_t> dialogTemplate, windowHandle owner,
                            windowProcedure procedure, std::uint32_t parameter) override {
    // Messages reach the dialog procedure before the creating call returns, when no handle is
    // known yet to file the procedure under. It waits here, and forwardingDialogProcedure files it
    // with the first message.
    pendingDialog() = std::move(procedure);
    HWND h = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()), toHwnd(owner),
        &forwardingDialogProcedure, static_cast<LPARAM>(parameter));
    // Cleared once the dialog has its procedure, so that a later dialog window without an entry
    // cannot pick it up.
    pendingDialog() = nullptr;
    return fromHwnd(h);
  }
  // Does not return until endDialog is called for the dialog, whose result becomes the answer.
  // Windows runs its own message loop meanwhile, so the program's windows still receive messages
  // through forwardingProcedure.
  std::int32_t runModalDialog(std::span<const std::uint8_t> dialogTemplate, windowHandle owner,
                              windowProcedure procedure, std::uint32_t parameter) override {
    pendingDialog() = std::move(procedure);
    const INT_PTR result = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()), toHwnd(owner),
        &forwardingDialogProcedure, static_cast<LPARAM>(parameter));
    pendingDialog() = nullptr;
    return static_cast<std::int32_t>(result);
  }
  // Only marks a modal dialog as finished; it closes once its procedure has returned. It is meant
  // for dialogs from runModalDialog, not for those from createDialog.
  bool endDialog(windowHandle dialog, std::int32_t result) override {
    return EndDialog(toHwnd(dialog), static_cast<INT_PTR>(result)) != 0;
  }
  // Puts a new procedure in front of a window and answers the one it replaces, which the new one
  // calls for messages it does not handle itself. An unknown window answers an empty procedure, so
  // the caller must test it before calling.
  windowProcedure subclassWindow(windowHandle window, windowProcedure procedure) override {
    HWND h = toHwnd(window);
    if (!IsWindow(h)) return {};
    auto& procedures = windowProcedures();
    auto known = procedures.find(h);
    windowProcedure previous;
    if (known != procedures.end()) {
      previous = known->second; // a window of ours: its procedure is called as it is
    } else {
      // A window with no entry, such as a system control, still has its native procedure. It is
      // read before being replaced and wrapped so that it is called through CallWindowProcW, which
      // is required because the value may be a special handle and not a plain function address.
      const auto native = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
      previous = [native](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        return static_cast<std::int32_t>(CallWindowProcW(native, toHwnd(w), m, wp, static_cast<LPARAM>(lp)));
      };
      SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&forwardingProcedure));
    }
    // Replaces the entry for a window already known, so repeated subclassing builds a chain
    // through the returned procedures without touching the native one again.
    procedures[h] = std::move(procedure);
    return previous;
  }
  std::int32_t sendText(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                        std::u16string& text) override {
    std::wstring buffer(text.begin(), text.end());
    // The buffer holds the caller's text and a terminating zero. When the message writes text
    // back, it can use no more than this room, so the caller makes the text long enough
    // beforehand.
    buffer.push_back(L'\0');
    const LRESULT result =
        SendMessageW(toHwnd(window), message, wParam, reinterpret_cast<LPARAM>(buffer.data()));
    // Whatever the buffer holds is cut at its first zero, which drops the unused rest when the
    // message wrote something shorter.
    text.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(wcslen(buffer.c_str())));
    return static_cast<std::int32_t>(result);
  }
  std::int32_t sendValues(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                          std::vector<std::int32_t>& values) override {
    // For these messages wParam is the number of values, so the array is given at least that many.
    // It can start out empty when the message is to fill it.
    values.resize(std::max<std::size_t>(values.size(), wParam));
    const LRESULT result =
        SendMessageW(toHwnd(window), message, wParam, reinterpret_cast<LPARAM>(values.data()));
    // The control answers how many selected items it stored. With room for 10 and an answer of 3,
    // the list shrinks to 3; a negative answer is an error and leaves it as it is.
    if (message == LB_GETSELITEMS && result >= 0 && static_cast<std::size_t>(result) <= values.size())
      values.resize(static_cast<std::size_t>(result));
    return static_cast<std::int32_t>(result);
  }
  bool setScrollRange(windowHandle window, int bar, std::int32_t minimum, std::int32_t maximum) override {
    return SetScrollRange(toHwnd(window), bar, minimum, maximum, TRUE) != 0;
  }
  std::int32_t setScrollPosition(windowHandle window, int bar, std::int32_t position) override {
    return SetScrollPos(toHwnd(window), bar, position, TRUE);
  }
  bool setScrollPage(windowHandle window, int bar, std::uint32_t page) override {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // Only the page size is marked as valid, so range and position stay as they were.
    info.fMask = SIF_PAGE;
    info.nPage = page;
    SetScrollInfo(toHwnd(window), bar, &info, TRUE);
    return true;
  }
  scrollState scrollBar(windowHandle window, int bar) const override {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
    // A window without such a scroll bar gives a state with its default values.
    if (!GetScrollInfo(toHwnd(window), bar, &info)) return {};
    return {info.nMin, info.nMax, info.nPos, info.nPage};
  }
  bool textSelection(windowHandle control, std::uint32_t message, std::int32_t& first,
                     std::int32_t& last) override {
    // The control writes start and end through these two pointers. They stay 0 if it does not
    // answer the message, and the result is true in either case.
    DWORD from = 0, to = 0;
    SendMessageW(toHwnd(control), message, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    first = static_cast<std::int32_t>(from), last = static_cast<std::int32_t>(to);
    return true;
  }
  bool showHelp(windowHandle window, std::u16string_view file, std::uint32_t command, std::uint32_t data,
                std::u16string_view keyword) override {
    std::wstring wideFile(file.begin(), file.end()), wideKeyword(keyword.begin(), keyword.end());
    // For a keyword search the data argument is the address of the keyword; for the other commands
    // it is the number given. The keyword's copy lives until the call has returned.
    const ULONG_PTR argument = command == HELP_KEY ? reinterpret_cast<ULONG_PTR>(wideKeyword.c_str()) : data;
    return WinHelpW(toHwnd(window), file.empty() ? nullptr : wideFile.c_str(), command, argument) != 0;
  }
  std::uint32_t dialogBaseUnits() const override { return static_cast<std::uint32_t>(GetDialogBaseUnits()); }
  std::int32_t screenPixelsPerInch() const override {
    HDC screen = GetDC(nullptr);
    // Falls back to 96, the usual screen density in Windows, when no screen context can be had.
    const int pixels = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return pixels;
  }
  // Turns dialog units into pixels using the font of that dialog, so the dialog must exist
  // already. The rectangle is unchanged on failure.
  bool mapDialogRect(windowHandle dialog, nativeRect& rect) const override {
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    if (!MapDialogRect(toHwnd(dialog), &r)) return false;
    rect = {r.left, r.top, r.right, r.bottom};
    return true;
  }

  // The template is copied to a block aligned for the system's word reads.
  menuHandle loadMenuIndirect(std::span<const std::uint8_t> menuTemplate) override {
    // Rounded up to whole words, so a template of 7 bytes gets 4 words with the last byte zero.
    std::vector<WORD> aligned((menuTemplate.size() + 1) / 2);
    std::copy(menuTemplate.begin(), menuTemplate.end(), reinterpret_cast<std::uint8_t*>(aligned.data()));
    return fromHmenu(LoadMenuIndirectW(aligned.data()));
  }
  bool destroyMenu(menuHandle m) override { return DestroyMenu(toHmenu(m)) != 0; }
  std::int32_t menuItemCount(menuHandle m) const override { return GetMenuItemCount(toHmenu(m)); }
  // A position that does not exist answers -1. For an item that opens a submenu, the low byte
  // holds the flags and the next byte the number of items in it.
  std::int32_t menuState(menuHandle m, std::uint32_t position) const override {
    return static_cast<std::int32_t>(GetMenuState(toHmenu(m), position, MF_BYPOSITION));
  }
  menuHandle subMenu(menuHandle m, std::uint32_t position) const override {
    return fromHmenu(GetSubMenu(toHmenu(m), static_cast<int>(position)));
  }
  // An item that opens a submenu has no identifier and answers -1; subMenu gets its handle.
  std::int32_t menuItemId(menuHandle m, std::uint32_t position) const override {
    return static_cast<std::int32_t>(GetMenuItemID(toHmenu(m), static_cast<int>(position)));
  }
  std::int32_t menuItemText(menuHandle m, std::uint32_t position, std::u16string& text,
                            std::uint32_t capacity) const override {
    std::wstring wide(capacity, L'\0');
    // The capacity includes the terminating zero, so a capacity of 10 yields at most 9 characters.
    // The result is the number copied.
    const int n =
        GetMenuStringW(toHmenu(m), position, wide.data(), static_cast<int>(capacity), MF_BYPOSITION);
    text.assign(wide.begin(), wide.begin() + (n > 0 ? n : 0));
    return n;
  }
  menuHandle createMenu(bool popup) override { return fromHmenu(popup ? CreatePopupMenu() : CreateMenu()); }
  bool insertMenuItem(menuHandle m, std::uint32_t position, std::uint32_t flags, std::uint32_t idOrSubMenu,
                      std::u16string_view text) override {
    const std::wstring wide(text.begin(), text.end());
    // An empty text is passed as null, as for a separator. With the pop-up flag, idOrSubMenu is a
    // menu handle, and that menu then belongs to this one and is destroyed with it.
    return InsertMenuW(toHmenu(m), position, flags | MF_BYPOSITION, idOrSubMenu,
                       text.empty() ? nullptr : wide.c_str()) != 0;
  }
  bool appendMenuItem(menuHandle m, std::uint32_t flags, std::uint32_t idOrSubMenu,
                      std::u16string_view text) override {
    const std::wstring wide(text.begin(), text.end());
    return AppendMenuW(toHmenu(m), flags, idOrSubMenu, text.empty() ? nullptr : wide.c_str()) != 0;
  }
  // Takes the item out but leaves a submenu it opened alive, so the caller can use that menu
  // elsewhere or must destroy it.
  bool removeMenuItem(menuHandle m, std::uint32_t position) override {
    return RemoveMenu(toHmenu(m), position, MF_BYPOSITION) != 0;
  }
  bool modifyMenuItem(menuHandle m, std::uint32_t item, std::uint32_t flags, std::uint32_t idOrSubMenu,
                      std::u16string_view text) override {
    const std::wstring wide(text.begin(), text.end());
    // Here and in the two methods below, the caller's flags decide whether item is an identifier
    // or a position; insertMenuItem always counts by position.
    return ModifyMenuW(toHmenu(m), item, flags, idOrSubMenu, text.empty() ? nullptr : wide.c_str()) != 0;
  }
  std::int32_t checkMenuItem(menuHandle m, std::uint32_t item, std::uint32_t flags) override {
    return static_cast<std::int32_t>(CheckMenuItem(toHmenu(m), item, flags));
  }
  std::int32_t enableMenuItem(menuHandle m, std::uint32_t item, std::uint32_t flags) override {
    return EnableMenuItem(toHmenu(m), item, flags);
  }
  bool setSubMenu(menuHandle m, std::uint32_t position, menuHandle subMenu) override {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    info.hSubMenu = toHmenu(subMenu);
    // TRUE says that the item is named by position. The mask limits the change to the submenu,
    // leaving text and state alone.
    return SetMenuItemInfoW(toHmenu(m), position, TRUE, &info) != 0;
  }
  // A menu of 0 takes the menu bar away. The menu replaced is not destroyed, so it remains the
  // caller's to free.
  bool setWindowMenu(windowHandle window, menuHandle m) override {
    return SetMenu(toHwnd(window), toHmenu(m)) != 0;
  }
  // Needed after changing the menu of a window that already exists, since the bar is not redrawn
  // by the change itself.
  bool drawMenuBar(windowHandle window) override { return DrawMenuBar(toHwnd(window)) != 0; }
  std::int32_t trackPopupMenu(menuHandle m, std::uint32_t flags, nativePoint at,
                              windowHandle owner) override {
    // The point is in screen coordinates. Whether the answer is a plain success value or the
    // identifier chosen depends on the flags; without the return flag, the choice reaches the
    // owner as a command message.
    return TrackPopupMenu(toHmenu(m), flags, at.x, at.y, 0, toHwnd(owner), nullptr);
  }

  cursorHandle createCursor(std::uint32_t instance, std::int32_t hotSpotX, std::int32_t hotSpotY,
                            std::int32_t width, std::int32_t height, std::span<const std::uint8_t> andPlane,
                            std::span<const std::uint8_t> xorPlane) override {
    // Rows of a monochrome plane are padded to 16 bits: a width of 20 gives (20 + 15) / 16 = 2
    // words, or 4 bytes a row, and with a height of 32 needs 128 bytes.
    const auto planeBytes =
        static_cast<std::size_t>((width + 15) / 16 * 2) * static_cast<std::size_t>(height);
    // CreateCursor gets no lengths, so planes shorter than the picture are refused here before it
    // would read past their end.
    if (width <= 0 || height <= 0 || andPlane.size() < planeBytes || xorPlane.size() < planeBytes) return 0;
    return fromHcursor(CreateCursor(reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(instance)),
                                    hotSpotX, hotSpotY, width, height, andPlane.data(), xorPlane.data()));
  }
  cursorHandle setCursor(cursorHandle c) override { return fromHcursor(SetCursor(toHcursor(c))); }
  bool destroyCursor(cursorHandle c) override { return DestroyCursor(toHcursor(c)) != 0; }
  std::uint32_t createIcon(std::span<const std::uint8_t> iconImage) override {
    constexpr DWORD iconFormatVersion = 0x00030000;
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(
        CreateIconFromResourceEx(const_cast<PBYTE>(iconImage.data()), static_cast<DWORD>(iconImage.size()),
                                 TRUE, iconFormatVersion, 0, 0, LR_DEFAULTCOLOR)));
  }
  cursorHandle systemCursor(std::uint32_t id) override {
    return fromHcursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(id)));
  }
  // Windows keeps a count, not a switch: each call raises or lowers it by one, and the cursor
  // shows while it is 0 or more. Calls to hide and show must balance.
  std::int32_t showCursor(bool show) override { return ShowCursor(show); }
  nativePoint cursorPosition() const override {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
  }
  nativePoint screenToClient(windowHandle window, nativePoint point) const override {
    POINT p{point.x, point.y};
    ScreenToClient(toHwnd(window), &p);
    return {p.x, p.y};
  }
  nativePoint clientToScreen(windowHandle window, nativePoint point) const override {
    POINT p{point.x, point.y};
    ClientToScreen(toHwnd(window), &p);
    return {p.x, p.y};
  }
  // The caret starts out hidden, so showCaret has to follow. There is one caret per message queue,
  // which is why the position calls below take no window; it is usually created on gaining focus
  // and destroyed on losing it.
  bool createCaret(windowHandle window, std::int32_t width, std::int32_t height) override {
    return CreateCaret(toHwnd(window), nullptr, width, height) != 0;
  }
  bool setCaretPosition(std::int32_t x, std::int32_t y) override { return SetCaretPos(x, y) != 0; }
  bool showCaret(windowHandle window) override { return ShowCaret(toHwnd(window)) != 0; }
  bool destroyCaret() override { return DestroyCaret() != 0; }
  bool caretPosition(nativePoint& at) const override {
    POINT p{};
    if (!GetCaretPos(&p)) return false;
    at = {p.x, p.y};
    return true;
  }

  std::uint32_t systemColour(std::int32_t index) const override { return GetSysColor(index); }
  std::int32_t systemMetric(std::int32_t index) const override { return GetSystemMetrics(index); }
  std::int32_t wheelScrollLines() const override {
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) return 3;
    // The setting for scrolling by whole pages is the largest unsigned number, which is turned
    // into -1 for callers. Three lines, the Windows default, stand in when the setting cannot be
    // read.
    return lines == WHEEL_PAGESCROLL ? -1 : static_cast<std::int32_t>(lines);
  }
  std::int32_t screenCapability(std::int32_t index) const override {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    const int value = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return value;
  }
  std::int32_t printerCapability(std::int32_t index) override {
    // The default printer, asked without showing a dialog.
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof dialog;
    // Two flags together: return the default printer without a dialog, and open a context on it
    // for the query below.
    dialog.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!PrintDlgW(&dialog) || !dialog.hDC) return 0;
    const int value = GetDeviceCaps(dialog.hDC, index);
    // The context and both memory blocks belong to the caller of PrintDlgW, so they are released
    // once the value has been read.
    DeleteDC(dialog.hDC);
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
    return value;
  }
  windowHandle desktopWindow() const override { return fromHwnd(GetDesktopWindow()); }
  bool keyHeld(std::int32_t virtualKey) const override { return GetAsyncKeyState(virtualKey) != 0; }
  std::int32_t messageBox(windowHandle owner, std::u16string_view text, std::u16string_view caption,
                          std::uint32_t flags) override {
    std::wstring wideText(text.begin(), text.end()), wideCaption(caption.begin(), caption.end());
    return MessageBoxW(toHwnd(owner), wideText.c_str(), wideCaption.c_str(), flags);
  }
  void beep(std::uint32_t soundType) override { MessageBeep(soundType); }

private:
  // The paints begun and not yet ended, by window.
  std::map<windowHandle, PAINTSTRUCT> paints_;
  // Procedures by class name, written by registerClass and read when a window is created. Held in
  // a function so that the map exists before its first use.
  static std::map<std::wstring, windowProcedure>& classProcedures() {
    static std::map<std::wstring, windowProcedure> procedures;
    return procedures;
  }
  // The live procedure of each window, for windows of registered classes, dialogs and subclassed
  // controls alike. Entries leave at WM_NCDESTROY, since Windows may reuse a handle.
  static std::map<HWND, windowProcedure>& windowProcedures() {
    static std::map<HWND, windowProcedure> procedures;
    return procedures;
  }
  static windowProcedure& pendingDialog() {
    static windowProcedure pending;
    return pending;
  }

  static BOOL CALLBACK collectWindow(HWND h, LPARAM list) {
    // The parameter is the address of the caller's vector. Returning TRUE keeps the enumeration
    // going to the end.
    reinterpret_cast<std::vector<windowHandle>*>(list)->push_back(fromHwnd(h));
    return TRUE;
  }

  static LRESULT CALLBACK forwardingProcedure(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    auto& procedures = windowProcedures();
    // The first point at which the window is tied to its class's procedure. Messages sent before
    // this one find no entry and get the default handling below.
    if (m == WM_NCCREATE) {
      wchar_t name[60] = {};
      GetClassNameW(h, name, 60);
      auto it = classProcedures().find(name);
      if (it != classProcedures().end()) procedures[h] = it->second;
    }
    auto it = procedures.find(h);
    if (it == procedures.end() || !it->second) return DefWindowProcW(h, m, wp, lp);
    // Called through a copy, because the procedure may destroy its own window or subclass it,
    // which erases or replaces the map entry while the function is still running.
    windowProcedure procedure = it->second;
    std::uint32_t word = static_cast<std::uint32_t>(lp);
    if (m == WM_CREATE) {
      // A document of an MDI client carries its creation word inside the MDI creation record.
      const void* parameters = reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams;
      if (reinterpret_cast<const CREATESTRUCTW*>(lp)->dwExStyle & WS_EX_MDICHILD)
        parameters = reinterpret_cast<const void*>(
            static_cast<std::uintptr_t>(reinterpret_cast<const MDICREATESTRUCTW*>(parameters)->lParam));
      word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parameters));
    }
    const LRESULT result = procedure(fromHwnd(h), m, static_cast<std::uint32_t>(wp), word);
    // The last message a window receives, so the entry is dropped after the procedure has seen it.
    // The entry is looked up again by handle, as the call may have changed the map.
    if (m == WM_NCDESTROY) procedures.erase(h);
    return result;
  }

  static INT_PTR CALLBACK forwardingDialogProcedure(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    auto& procedures = windowProcedures();
    // The first message of a new dialog claims the waiting procedure, often before WM_INITDIALOG.
    // That message then brings the word given at creation as its lParam.
    if (procedures.find(h) == procedures.end() && pendingDialog()) procedures[h] = pendingDialog();
    auto it = procedures.find(h);
    // FALSE tells the dialog manager that the message was not handled, so it applies its default.
    if (it == procedures.end()) return FALSE;
    windowProcedure procedure = it->second;
    const INT_PTR result =
        procedure(fromHwnd(h), m, static_cast<std::uint32_t>(wp), static_cast<std::uint32_t>(lp));
    if (m == WM_NCDESTROY) procedures.erase(h);
    return result;
  }
};

} // namespace

namespace {
// Shared by the two functions below, so that win32PaintContext looks in the same set of open
// paints that beginPaint filled.
win32Ui& theService() {
  static win32Ui service;
  return service;
}
} // namespace

nativeUi& win32WindowService() {
  return theService();
}

std::uintptr_t win32PaintContext(windowHandle window) {
  return theService().paintContext(window);
}

} // namespace cvx::platform
