// The headless window manager: windows in a map by handle, a FIFO queue, timers due on a virtual
// clock, the dialog manager for classic templates and the standard controls' state.
#include "headlessUi.h"

#include "platform/textCase.h"
#include "platform/textEncoding.h"

#include <algorithm>
#include <cstdio>

namespace cvx::platform {
namespace {

// Message numbers the model itself sends or answers.
constexpr std::uint32_t wmCreate = 1, wmDestroy = 2, wmSetFocus = 7, wmPaint = 15, wmEraseBkgnd = 20,
                        wmKillFocus = 8, wmClose = 16, wmInitDialog = 272, wmCommand = 273, wmTimer = 275,
                        bmGetCheck = 0xF0, bmSetCheck = 0xF1, bmSetStyle = 0xF4, bmClick = 0xF5,
                        enChange = 0x300, bnClicked = 0, emSetReadOnly = 0xCF, wmSetFont = 0x30,
                        wmGetFont = 0x31, esReadOnly = 0x800, idCancel = 2, emSetSel = 0xB1,
                        cbSetEditSel = 0x142, wmParentNotify = 528;
// dsSetFont in a template's style means a point size and a face name follow the title. wsChild
// decides whether createWindow records the parent as owner too, and whether notifyParents tells
// it.
constexpr std::uint32_t dsSetFont = 0x40, wsChild = 0x40000000, wsExNoParentNotify = 0x4;

struct messageName {
  std::uint32_t message;
  const char* name;
};
// Searched from the top by headlessMessageName, so the order is free, but of two entries with one
// number the first would win. The names appear in the log lines that deliver writes.
constexpr messageName messageNames[] = {
    {1, "WM_CREATE"},
    {2, "WM_DESTROY"},
    {3, "WM_MOVE"},
    {5, "WM_SIZE"},
    {7, "WM_SETFOCUS"},
    {8, "WM_KILLFOCUS"},
    {15, "WM_PAINT"},
    {20, "WM_ERASEBKGND"},
    {16, "WM_CLOSE"},
    {256, "WM_KEYDOWN"},
    {257, "WM_KEYUP"},
    {258, "WM_CHAR"},
    {272, "WM_INITDIALOG"},
    {273, "WM_COMMAND"},
    {275, "WM_TIMER"},
    {276, "WM_HSCROLL"},
    {277, "WM_VSCROLL"},
    {512, "WM_MOUSEMOVE"},
    {513, "WM_LBUTTONDOWN"},
    {528, "WM_PARENTNOTIFY"},
    {514, "WM_LBUTTONUP"},
    {0xF0, "BM_GETCHECK"},
    {0xF1, "BM_SETCHECK"},
    {0xF4, "BM_SETSTYLE"},
    {0xF5, "BM_CLICK"},
    {0x401, "DM_SETDEFID"},
    {0xC00F, "XGI_USER"},
    {0xB, "WM_SETREDRAW"},
    {0x30, "WM_SETFONT"},
    {0x31, "WM_GETFONT"},
    {0xCF, "EM_SETREADONLY"},
    {0x180, "LB_ADDSTRING"},
    {0x181, "LB_INSERTSTRING"},
    {0x182, "LB_DELETESTRING"},
    {0x184, "LB_RESETCONTENT"},
    {0x185, "LB_SETSEL"},
    {0x186, "LB_SETCURSEL"},
    {0x187, "LB_GETSEL"},
    {0x188, "LB_GETCURSEL"},
    {0x189, "LB_GETTEXT"},
    {0x18A, "LB_GETTEXTLEN"},
    {0x18B, "LB_GETCOUNT"},
    {0x190, "LB_GETSELCOUNT"},
    {0x191, "LB_GETSELITEMS"},
    {0x192, "LB_SETTABSTOPS"},
    {0x195, "LB_SETCOLUMNWIDTH"},
    {0x197, "LB_SETTOPINDEX"},
    {0x143, "CB_ADDSTRING"},
    {0x144, "CB_DELETESTRING"},
    {0x146, "CB_GETCOUNT"},
    {0x147, "CB_GETCURSEL"},
    {0x148, "CB_GETLBTEXT"},
    {0x149, "CB_GETLBTEXTLEN"},
    {0x14A, "CB_INSERTSTRING"},
    {0x14B, "CB_RESETCONTENT"},
    {0x14E, "CB_SETCURSEL"},
};

} // namespace

std::string headlessHex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

std::string headlessMessageName(std::uint32_t message) {
  for (const auto& m : messageNames)
    if (m.message == message) return m.name;
  // A number without an entry is still logged, as hex: 0x1234 gives "0x1234".
  return headlessHex(message);
}

namespace {

std::string hex(std::uint32_t v) {
  return headlessHex(v);
}
std::string nameOf(std::uint32_t message) {
  return headlessMessageName(message);
}

// The order matters: createDialog takes a class ordinal 0x80 to 0x85 less 0x80 as an index here,
// so 0x82 is STATIC.
constexpr std::u16string_view standardClasses[] = {u"BUTTON",  u"EDIT",      u"STATIC",
                                                   u"LISTBOX", u"SCROLLBAR", u"COMBOBOX"};
bool isStandardClass(std::u16string_view name) {
  return std::any_of(std::begin(standardClasses), std::end(standardClasses),
                     [&](std::u16string_view c) { return equalIgnoringCase(c, name); });
}
constexpr std::u16string_view dialogClass = u"#32770";

// Reads a classic template within its bytes; every read past the end marks it failed.
class templateWalker {
public:
  explicit templateWalker(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool failed() const { return failed_; }
  std::uint32_t get(int n) {
    // The subtraction cannot wrap, because at_ never passes the size. After a failure each read
    // gives 0 and moves nothing, so a caller may read a whole group of fields and test failed()
    // once.
    if (failed_ || bytes_.size() - at_ < std::size_t(n)) {
      failed_ = true;
      return 0;
    }
    std::uint32_t v = 0;
    // Low byte first, whatever the host's byte order: bytes 34 12 give 0x1234.
    for (int i = 0; i < n; ++i) v |= std::uint32_t(bytes_[at_ + i]) << (8 * i);
    at_ += n;
    return v;
  }
  // The cast through 16 bits restores the sign: 0xFFFF becomes -1, not 65535.
  std::int32_t getSigned16() { return static_cast<std::int16_t>(get(2)); }
  std::u16string text() {
    std::u16string t;
    // A failed read gives 0 and sets failed_, so the loop also ends when the terminator is
    // missing.
    for (char16_t c; !failed_ && (c = char16_t(get(2))) != 0;) t.push_back(c);
    return t;
  }
  // 0, 0xFFFF + ordinal, or a text; an ordinal is given back as its number in `ordinal`.
  std::u16string nameOrOrdinal(std::uint32_t& ordinal) {
    ordinal = 0;
    // Looks at two bytes without consuming them, hence its own bounds test. FF FF 80 00 gives
    // ordinal 0x80 and an empty text; anything else is read as text, where a lone 0 is simply the
    // empty one.
    if (bytes_.size() - at_ >= 2 && bytes_[at_] == 0xFF && bytes_[at_ + 1] == 0xFF) {
      get(2);
      ordinal = get(2);
      return {};
    }
    return text();
  }
  // Counts from the start of the span, not from a memory address. Running out of bytes here is no
  // failure, so a template may end right after its last item without padding.
  void align() {
    while (!failed_ && at_ % 4 != 0 && at_ < bytes_.size()) ++at_;
  }
  void fail() { failed_ = true; }
  void skip(std::uint32_t n) {
    if (bytes_.size() - at_ < n)
      failed_ = true;
    else
      at_ += n;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

} // namespace

headlessUi::headlessUi(std::uint16_t baseX, std::uint16_t baseY) : baseX_(baseX), baseY_(baseY) {}

// Posts one WM_TIMER for each period that has passed: a timer of 100 ms set at 0 and advanced by
// 250 is posted twice and is next due at 300. Messages are queued timer by timer, not merged and
// not sorted by due time across timers. On return each timer is due later than the clock, which
// waitMessage relies on.
void headlessUi::advanceClock(std::uint32_t ms) {
  clock_ += ms;
  for (auto& t : timers_) {
    while (t.due <= clock_) {
      post(t.window, wmTimer, t.id, 0);
      // A period of 0 counts as 1; without that the loop would not end.
      t.due += std::max<std::uint32_t>(t.period, 1);
    }
  }
}

// The pointer leads into classes_, so use it before anything can register or remove a class.
// createWindow has finished with it before it sends WM_CREATE.
const headlessUi::windowClassRecord* headlessUi::findClass(std::u16string_view name) const {
  for (const auto& c : classes_)
    if (equalIgnoringCase(c.name, name)) return &c;
  return nullptr;
}

headlessUi::windowRecord* headlessUi::find(windowHandle window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}
const headlessUi::windowRecord* headlessUi::find(windowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

bool headlessUi::registerClass(std::u16string_view name, std::uint32_t classStyle,
                               windowProcedure procedure) {
  // An empty name is refused, so a template item with an unknown class ordinal, which arrives with
  // an empty class name, finds no class and ends its dialog.
  if (name.empty() || findClass(name) || isStandardClass(name) || name == dialogClass) return false;
  classes_.push_back({std::u16string(name), classStyle, std::move(procedure)});
  note("registerclass " + utf16ToUtf8(name) + " " + hex(classStyle));
  return true;
}

bool headlessUi::classExists(std::u16string_view name) const {
  return findClass(name) || isStandardClass(name) || name == dialogClass || name == mdiClientClass;
}

// Windows of the class that are still open go on working, because createWindow copied the class
// name and the procedure into their records.
bool headlessUi::unregisterClass(std::u16string_view name) {
  auto it = std::find_if(classes_.begin(), classes_.end(),
                         [&](const auto& c) { return equalIgnoringCase(c.name, name); });
  if (it == classes_.end()) return false;
  classes_.erase(it);
  return true;
}

windowHandle headlessUi::createWindow(const windowCreation& creation) {
  // A window made on the screen's own window is a window without a parent.
  windowCreation c = creation;
  if (c.parent == desktopHandle) c.parent = 0;
  const bool standard = isStandardClass(c.className) || c.className == dialogClass ||
                        c.className == mdiClientClass || c.className == iconTitleClass;
  const windowClassRecord* cls = findClass(c.className);
  if (!standard && !cls) return 0;
  // An unknown parent is refused before a handle is taken, so the later find(c.parent) has a
  // record to link to.
  if (c.parent != 0 && !find(c.parent)) return 0;
  const windowHandle handle = nextHandle_++;
  windowRecord& w = windows_[handle];
  // A registered class gives its own spelling, a standard one keeps the caller's: "button" stays
  // "button". Comparisons with standard names must therefore ignore case.
  w.className = standard ? std::u16string(c.className) : cls->name;
  w.text = c.title;
  w.style = c.style;
  w.extendedStyle = c.extendedStyle;
  w.rect = c.placedBySystem ? systemPlacement : c.rect;
  w.parent = c.parent;
  // A window without WS_CHILD has its creator as parent and as owner; a child has no owner.
  if (!(c.style & wsChild)) w.owner = c.parent;
  w.id = c.id;
  if (cls) w.procedure = cls->procedure;
  // Linked before WM_CREATE is sent, so the procedure can already find the window among its
  // parent's children, and destroying the parent meanwhile takes it along.
  if (c.parent) find(c.parent)->children.push_back(handle);
  note("create " + hex(handle) + " " + utf16ToUtf8(w.className) + " \"" + utf16ToUtf8(c.title) + "\" style " +
       hex(c.style) + " id " + std::to_string(c.id) + " parent " + hex(c.parent) + " rect " +
       std::to_string(w.rect.left) + "," + std::to_string(w.rect.top) + "," + std::to_string(w.rect.right) +
       "," + std::to_string(w.rect.bottom));
  // The procedure may refuse the window with -1, or destroy it or its parent. From here on only
  // the handle is used, as w may refer to a record that is gone.
  if (send(handle, wmCreate, 0, c.createParameter) == -1) {
    destroyWindow(handle);
    return 0;
  }
  if (isWindow(handle)) notifyParents(handle, wmCreate);
  // A parent may destroy the new window on hearing of it; the caller then gets 0 rather than a
  // dead handle.
  return isWindow(handle) ? handle : 0;
}

void headlessUi::notifyParents(windowHandle child, std::uint32_t code) {
  // A child window tells its parent, and a parent that is a child itself tells its own, unless
  // the window telling has WS_EX_NOPARENTNOTIFY. Controls of a dialog made from a template do not
  // tell (the dialog manager makes them so).
  const windowRecord* c = find(child);
  if (!c || !(c->style & wsChild) || (c->extendedStyle & wsExNoParentNotify)) return;
  const windowRecord* p = find(c->parent);
  if (!p || p->className == dialogClass) return;
  // The low word is the event, the high word the child's id: a child with id 5 being created gives
  // 0x00050001. Every ancestor told gets this same value and the first child's handle, not those
  // of the window in between.
  const std::uint32_t wParam = code | (c->id << 16);
  // Each send may destroy windows, so the records are looked up again on every round.
  for (windowHandle telling = child; isWindow(telling);) {
    const windowRecord* t = find(telling);
    if (!t || !(t->style & wsChild) || (t->extendedStyle & wsExNoParentNotify) || !find(t->parent)) break;
    const windowHandle parent = t->parent;
    send(parent, wmParentNotify, wParam, child);
    telling = parent;
  }
}

// Removes a window and all below it. It leaves the parent's list of children alone; destroyWindow
// unlinks the top window first, and the lists further down go with their own records.
void headlessUi::destroyTree(windowHandle window) {
  // The window hears of its destruction before its children do.
  deliver("send", window, wmDestroy, 0, 0);
  // Looked up only after WM_DESTROY, whose handler may already have destroyed the window.
  windowRecord* w = find(window);
  if (!w) return;
  forgetMdiWindow(window); // a client's documents then go without activating one another
  // A copy, because handlers that run while the children go may change the list; the find below
  // skips those already gone.
  const std::vector<windowHandle> children = w->children;
  for (windowHandle child : children)
    if (find(child)) destroyTree(child);
  if (focus_ == window) focus_ = 0;
  if (capture_ == window) capture_ = 0;
  if (foreground_ == window) foreground_ = 0;
  // A timer left behind would still make waitMessage move the clock, for a window that post
  // refuses.
  std::erase_if(timers_, [&](const timerRecord& t) { return t.window == window; });
  // The quit message is queued for window 0, so it outlives any window destroyed before it is
  // read.
  std::erase_if(queue_, [&](const nativeMessage& m) { return m.window == window; });
  // A window's menu bar and system menu go with it.
  if (const auto menu = systemMenus_.find(window); menu != systemMenus_.end()) {
    menus_.destroy(menu->second);
    systemMenus_.erase(menu);
  }
  if (const auto menu = windowMenus_.find(window); menu != windowMenus_.end()) {
    menus_.destroy(menu->second);
    windowMenus_.erase(menu);
  }
  windows_.erase(window);
}

bool headlessUi::destroyWindow(windowHandle window) {
  windowRecord* w = find(window);
  if (!w) return false;
  note("destroy " + hex(window));
  // The parents are told while the window still has its record and its place among the children,
  // as notifyParents reads both the id and the parent from the record.
  notifyParents(window, wmDestroy);
  w = find(window);
  if (!w) return true; // a parent destroyed it on the notification
  // Unlinked before the tree goes, so the parent's list does not keep a handle without a record.
  if (windowRecord* p = find(w->parent)) std::erase(p->children, window);
  destroyTree(window);
  return true;
}

bool headlessUi::isWindow(windowHandle window) const {
  // The desktop counts as a window but has no record, so the getters below answer 0 or empty for
  // it.
  return find(window) != nullptr || window == desktopHandle;
}
std::u16string headlessUi::className(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? w->className : std::u16string();
}
std::uint32_t headlessUi::style(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? w->style : 0;
}
std::uint32_t headlessUi::extendedStyle(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? w->extendedStyle : 0;
}
windowHandle headlessUi::parent(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? w->parent : 0;
}
windowHandle headlessUi::owner(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? w->owner : 0;
}
std::uint32_t headlessUi::controlId(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? w->id : 0;
}
windowHandle headlessUi::childWithId(windowHandle parent, std::uint32_t id) const {
  const windowRecord* p = find(parent);
  if (!p) return 0;
  for (windowHandle child : p->children)
    if (find(child)->id == id) return child;
  return 0;
}
nativeRect headlessUi::windowRect(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? w->rect : nativeRect{};
}
// The model has no borders or caption: a window at 10,20,110,70 has the client area 0,0,100,50.
nativeRect headlessUi::clientRect(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? nativeRect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top} : nativeRect{};
}

// Each child comes directly before its own descendants: with children A and C, and B inside A, the
// order is A, B, C.
std::vector<windowHandle> headlessUi::descendants(windowHandle window) const {
  std::vector<windowHandle> found;
  const windowRecord* w = find(window);
  if (!w) return found;
  for (windowHandle child : w->children) {
    found.push_back(child);
    const std::vector<windowHandle> below = descendants(child);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

std::vector<windowHandle> headlessUi::topLevelWindows() const {
  std::vector<windowHandle> found;
  for (const auto& [handle, w] : windows_)
    if (w.parent == 0) found.push_back(handle); // handles grow with creation
  return found;
}

// Changes the stored rectangle and logs it; the window is sent no move or size message.
bool headlessUi::moveWindow(windowHandle window, const nativeRect& rect) {
  windowRecord* w = find(window);
  if (!w) return false;
  w->rect = rect;
  note("move " + hex(window) + " " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
       std::to_string(rect.right) + "," + std::to_string(rect.bottom));
  return true;
}

// A handle without a record clears the capture instead of failing. The previous holder is returned
// either way.
windowHandle headlessUi::setCapture(windowHandle window) {
  const windowHandle old = capture_;
  capture_ = find(window) ? window : 0;
  return old;
}

bool headlessUi::releaseCapture() {
  capture_ = 0;
  return true;
}

bool headlessUi::invalidate(windowHandle window, const nativeRect* rect, bool erase) {
  windowRecord* w = find(window);
  if (!w) return false;
  addToUpdateRegion(*w, rect, erase);
  note("invalidate " + hex(window) + " " +
       (rect ? std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                   std::to_string(rect->right) + "," + std::to_string(rect->bottom)
             : std::string("all")) +
       (erase ? " erase" : " noerase"));
  return true;
}

// Four words per window, indexes 0 to 3. Outside them a read gives 0 and setWindowWord does
// nothing.
std::uint32_t headlessUi::windowWord(windowHandle window, int index) const {
  const windowRecord* w = find(window);
  return w && index >= 0 && index < 4 ? w->words[index] : 0;
}
void headlessUi::setWindowWord(windowHandle window, int index, std::uint32_t value) {
  if (windowRecord* w = find(window); w && index >= 0 && index < 4) w->words[index] = value;
}
std::u16string headlessUi::windowText(windowHandle window) const {
  const windowRecord* w = find(window);
  return w ? w->text : std::u16string();
}

bool headlessUi::setWindowText(windowHandle window, std::u16string_view text) {
  windowRecord* w = find(window);
  if (!w) return false;
  w->text = text;
  note("settext " + hex(window) + " \"" + utf16ToUtf8(text) + "\"");
  // An edit control tells its parent of every set, even when the text is the same, so a parent
  // that sets the text while handling EN_CHANGE is called again from inside. The handler may also
  // destroy the control, hence the lookup by handle after it.
  if (equalIgnoringCase(w->className, u"EDIT")) notifyParent(window, enChange);
  if (const windowHandle client = mdiClientOf(window)) listDocuments(client); // a document's new title
  return true;
}

// The one way into a window's code, for sent and dispatched messages alike; `how` only marks the
// log line. A window's own procedure comes first, and the built-in behaviour of its class runs
// only when it has none. An unknown window gives 0 and no log line.
std::int32_t headlessUi::deliver(const char* how, windowHandle window, std::uint32_t message,
                                 std::uint32_t wParam, std::uint32_t lParam) {
  windowRecord* w = find(window);
  if (!w) return 0;
  note(std::string(how) + " " + hex(window) + " " + nameOf(message) + " " + hex(wParam) + " " + hex(lParam));
  if (w->procedure) {
    windowProcedure procedure = w->procedure; // the window may go while its procedure runs
    return procedure(window, message, wParam, lParam);
  }
  if (isStandardClass(w->className)) return controlProcedure(window, message, wParam, lParam);
  if (w->className == mdiClientClass) return mdiClientProcedure(window, message, wParam, lParam);
  return defaultProcedure(window, message, wParam, lParam);
}

std::int32_t headlessUi::send(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                              std::uint32_t lParam) {
  return deliver("send", window, message, wParam, lParam);
}

bool headlessUi::post(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                      std::uint32_t lParam) {
  if (!find(window)) return false;
  queue_.push_back({window, message, wParam, lParam});
  return true;
}

// Goes straight into the queue, since post refuses window 0. Messages queued earlier are still
// read before it.
void headlessUi::postQuit(std::int32_t exitCode) {
  note("postquit " + std::to_string(exitCode));
  queue_.push_back({0, quitMessage, static_cast<std::uint32_t>(exitCode), 0});
}

bool headlessUi::nextMessage(nativeMessage& message) {
  // Painting waits until the queue is empty, so several changes made by queued messages can be
  // over before a window is asked to paint.
  if (queue_.empty()) return nextPaint(message);
  message = queue_.front();
  queue_.pop_front();
  return true;
}

// Instead of sleeping, it moves the clock to the earliest timer: at clock 40 with timers due at
// 100 and 70 it advances by 30, which queues the second one. False means there is no message, no
// painting and no timer left to wait for.
bool headlessUi::waitMessage(nativeMessage& message) {
  if (nextMessage(message)) return true;
  if (timers_.empty()) return false;
  const auto soonest =
      std::min_element(timers_.begin(), timers_.end(),
                       [](const timerRecord& a, const timerRecord& b) { return a.due < b.due; });
  advanceClock(static_cast<std::uint32_t>(soonest->due - clock_));
  return nextMessage(message);
}

std::int32_t headlessUi::dispatch(const nativeMessage& m) {
  return deliver("dispatch", m.window, m.message, m.wParam, m.lParam);
}

// Queues a WM_CHAR behind whatever is waiting; the key message itself remains for the caller to
// dispatch. With Control held, C gives 67 - 65 + 1 = 3; otherwise it gives "C" with Shift and "c"
// without. Shift does not alter digits, and other keys give no character.
bool headlessUi::translateMessage(const nativeMessage& m) {
  constexpr std::uint32_t wmKeyDown = 256, wmChar = 258;
  constexpr std::int32_t vkShift = 0x10, vkControl = 0x11;
  if (m.message != wmKeyDown) return false;
  const std::uint32_t key = m.wParam;
  std::uint32_t character = 0;
  if (key >= 'A' && key <= 'Z') {
    if (keyHeld(vkControl))
      character = key - 'A' + 1;
    else
      character = keyHeld(vkShift) ? key : key - 'A' + 'a';
  } else if ((key >= '0' && key <= '9') || key == ' ' || key == 8 || key == 9 || key == 13 || key == 27) {
    character = key;
  } else {
    return false;
  }
  note("translate " + hex(m.window) + " " + hex(key));
  return post(m.window, wmChar, character, m.lParam);
}

std::int32_t headlessUi::defaultProcedure(windowHandle window, std::uint32_t message, std::uint32_t,
                                          std::uint32_t) {
  if (message == wmClose) destroyWindow(window);
  if (message == wmPaint) {
    // Paints nothing, but the region is then valid.
    bool erase = false;
    beginPaint(window, erase);
    endPaint(window);
  }
  if (message == wmEraseBkgnd) return 1;
  return 0;
}

std::int32_t headlessUi::controlProcedure(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                          std::uint32_t lParam) {
  windowRecord* w = find(window);
  if (!w) return 0;
  switch (message) {
  case bmGetCheck:
    return static_cast<std::int32_t>(w->checkState);
  case bmSetCheck:
    w->checkState = wParam;
    return 0;
  case bmSetStyle:
    // The low half of the style is the button's kind, the high half the general window bits:
    // 0x50010009 with wParam 0xB becomes 0x5001000B.
    if (equalIgnoringCase(w->className, u"BUTTON")) w->style = (w->style & ~0xFFFFu) | (wParam & 0xFFFF);
    return 0;
  case emSetSel:
    // Stored as sent, without a check against the text: 0xFFFFFFFF is kept as -1, and
    // textSelection hands it back so.
    w->selectionFirst = static_cast<std::int32_t>(wParam),
    w->selectionLast = static_cast<std::int32_t>(lParam);
    return 1;
  case cbSetEditSel:
    // Both ends are packed in lParam, each signed: 0x00050002 selects 2 to 5, and a half of 0xFFFF
    // means -1.
    w->selectionFirst = static_cast<std::int16_t>(lParam & 0xFFFF);
    w->selectionLast = static_cast<std::int16_t>(lParam >> 16);
    return 1;
  case emSetReadOnly:
    if (equalIgnoringCase(w->className, u"EDIT"))
      w->style = wParam ? (w->style | esReadOnly) : (w->style & ~esReadOnly);
    return 1;
  case wmSetFont:
    w->font = wParam;
    return 0;
  case wmGetFont:
    return static_cast<std::int32_t>(w->font); // 0: the system font
  case bmClick: {
    // The low four bits hold the kind of button. The state changes before the parent is told, so a
    // parent that asks with BM_GETCHECK while handling the click sees the new one. Kinds not
    // listed only notify.
    const std::uint32_t kind = w->style & 15;
    if (kind == 3 || kind == 6) w->checkState = w->checkState == 0 ? 1 : 0; // auto check box, auto 3-state
    if (kind == 9) w->checkState = 1;                                       // auto radio button
    notifyParent(window, bnClicked);
    return 0;
  }
  default:
    if (equalIgnoringCase(w->className, u"LISTBOX") || equalIgnoringCase(w->className, u"COMBOBOX"))
      return listControlProcedure(*w, message, wParam, lParam);
    return defaultProcedure(window, message, wParam, lParam);
  }
}

void headlessUi::notifyParent(windowHandle control, std::uint32_t code) {
  const windowRecord* w = find(control);
  // The id goes in the low word and the event in the high one: id 100 with EN_CHANGE gives
  // 0x03000064, and lParam is the control's handle. A control without a parent tells nobody.
  if (w && w->parent) send(w->parent, wmCommand, (w->id & 0xFFFF) | (code << 16), control);
}

// Setting a timer with an id the window already uses replaces it and starts its period afresh. Id
// 0 is refused because 0 is the answer for failure.
std::uint32_t headlessUi::setTimer(windowHandle window, std::uint32_t id, std::uint32_t periodMs) {
  if (!find(window) || id == 0) return 0;
  killTimer(window, id);
  timers_.push_back({window, id, periodMs, clock_ + std::max<std::uint32_t>(periodMs, 1)});
  note("settimer " + hex(window) + " " + std::to_string(id) + " " + std::to_string(periodMs));
  return id;
}

// Stops later ticks only; a WM_TIMER already in the queue is still delivered. The result tells
// whether there was such a timer.
bool headlessUi::killTimer(windowHandle window, std::uint32_t id) {
  const auto before = timers_.size();
  std::erase_if(timers_, [&](const timerRecord& t) { return t.window == window && t.id == id; });
  return timers_.size() != before;
}

windowHandle headlessUi::setFocus(windowHandle window) {
  if (window != 0 && !find(window)) return 0;
  const windowHandle old = focus_;
  if (old == window) return old;
  // Stored before either message goes out, so both procedures already see the new focus, and a
  // handler that sets the same focus again returns at once instead of looping.
  focus_ = window;
  if (old && find(old)) send(old, wmKillFocus, window, 0);
  if (window) send(window, wmSetFocus, old, 0);
  return old;
}

// Builds the dialog from its header, then each control in template order, and sends WM_INITDIALOG
// last, when all the controls exist. A template cut short or a control that cannot be made
// destroys what was built and gives 0.
windowHandle headlessUi::createDialog(std::span<const std::uint8_t> bytes, windowHandle owner,
                                      windowProcedure procedure, std::uint32_t parameter) {
  templateWalker in(bytes);
  const std::uint32_t style = in.get(4);
  if (style == 0xFFFF0001u) return 0; // the extended layout is not read here
  in.get(4);
  const std::uint32_t count = in.get(2);
  auto rectangleOf = [&](std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
    // Scales the edges, not the width, so neighbours that touch in dialog units also touch in
    // pixels. With a base of 6, x 5 and width 5 give left 30 / 4 = 7 and right 60 / 4 = 15.
    return nativeRect{x * baseX_ / 4, y * baseY_ / 8, (x + cx) * baseX_ / 4, (y + cy) * baseY_ / 8};
  };
  std::int32_t x = in.getSigned16(), y = in.getSigned16(), cx = in.getSigned16(), cy = in.getSigned16();
  std::uint32_t ordinal;
  in.nameOrOrdinal(ordinal); // menu
  in.nameOrOrdinal(ordinal); // class
  const std::u16string title = in.text();
  if (style & dsSetFont) {
    in.get(2);
    in.text();
  }
  in.align();
  // One test covers the whole header, as a failed read stays failed. Nothing has been created yet,
  // so there is nothing to undo.
  if (in.failed()) return 0;

  const windowHandle dialog =
      createWindow({std::u16string(dialogClass), title, style, 0, rectangleOf(x, y, cx, cy), owner, 0, 0});
  if (!dialog) return 0;
  // Attached after creation, so the caller's procedure does not get the dialog's WM_CREATE; the
  // default procedure answers that.
  find(dialog)->procedure = procedure;
  windowHandle firstChild = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    windowCreation item;
    item.style = in.get(4);
    item.extendedStyle = in.get(4);
    std::int32_t ix = in.getSigned16(), iy = in.getSigned16(), icx = in.getSigned16(), icy = in.getSigned16();
    item.rect = rectangleOf(ix, iy, icx, icy);
    item.id = in.get(2);
    std::u16string cls = in.nameOrOrdinal(ordinal);
    if (ordinal >= 0x80 && ordinal <= 0x85) cls = standardClasses[ordinal - 0x80];
    item.className = cls;
    item.title = in.nameOrOrdinal(ordinal);
    in.skip(in.get(2));
    in.align();
    item.parent = dialog;
    if (in.failed()) break;
    const windowHandle child = createWindow(item);
    if (!child) {
      in.fail(); // a control that cannot be made ends the dialog, as a bad template does
      break;
    }
    if (!firstChild) firstChild = child;
  }
  if (in.failed()) {
    destroyWindow(dialog);
    return 0;
  }
  // wParam is the first control made, or 0 for a dialog without controls. The procedure may
  // destroy the dialog here, hence the check that follows.
  send(dialog, wmInitDialog, firstChild, parameter);
  return isWindow(dialog) ? dialog : 0;
}

// Pumps messages for all windows until the dialog is ended or gone. It does not wait for timers:
// once queue and painting are empty it sends WM_CLOSE once, runs whatever that queued, and at the
// next idle moment ends the dialog with the cancel answer. So it returns even if nobody answers.
// -1 means the dialog was not made.
std::int32_t headlessUi::runModalDialog(std::span<const std::uint8_t> bytes, windowHandle owner,
                                        windowProcedure procedure, std::uint32_t parameter) {
  const windowHandle dialog = createDialog(bytes, owner, std::move(procedure), parameter);
  if (!dialog) return -1;
  note("modal " + hex(dialog));
  bool closeSent = false;
  while (const windowRecord* w = find(dialog)) {
    // Tested before a message is taken, so a dialog ended during WM_INITDIALOG handles none, and
    // messages for other windows stay queued for the outer loop.
    if (w->ended) break;
    nativeMessage m;
    if (nextMessage(m)) {
      if (m.message != quitMessage) {
        dispatch(m);
        continue;
      }
      // Put back at the front, and the dialog is cancelled just below. Nested modal loops thus
      // each end in turn on the same quit message.
      queue_.push_front(m); // the loop that owns the quit message sees it
    } else if (!closeSent) {
      closeSent = true;
      send(dialog, wmClose, 0, 0);
      continue;
    }
    endDialog(dialog, idCancel);
  }
  const windowRecord* w = find(dialog);
  // A dialog destroyed without endDialog has lost its record and gives 0.
  const std::int32_t result = w ? w->endResult : 0;
  if (w) destroyWindow(dialog);
  note("modal end " + hex(dialog) + " " + std::to_string(result));
  return result;
}

bool headlessUi::endDialog(windowHandle dialog, std::int32_t result) {
  windowRecord* w = find(dialog);
  if (!w || w->className != dialogClass) return false;
  note("enddialog " + hex(dialog) + " " + std::to_string(result));
  // Only marks the dialog. The window stays until runModalDialog sees the mark and destroys it, so
  // the procedure that calls this can go on using it.
  w->ended = true;
  w->endResult = result;
  return true;
}

windowProcedure headlessUi::subclassWindow(windowHandle window, windowProcedure procedure) {
  windowRecord* w = find(window);
  if (!w) return {};
  note("subclass " + hex(window));
  windowProcedure previous = w->procedure;
  if (!previous) {
    const bool standard = isStandardClass(w->className), client = w->className == mdiClientClass;
    // An empty procedure stands for built-in behaviour, so the caller gets a callable that does
    // what deliver would have done. It holds this model's address and must not be called after the
    // model is gone.
    previous = [this, standard, client](windowHandle h, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
      if (client) return mdiClientProcedure(h, m, wp, lp);
      return standard ? controlProcedure(h, m, wp, lp) : defaultProcedure(h, m, wp, lp);
    };
  }
  w->procedure = std::move(procedure);
  return previous;
}

bool headlessUi::mapDialogRect(windowHandle dialog, nativeRect& rect) const {
  const windowRecord* w = find(dialog);
  if (!w || w->className != dialogClass) return false;
  // Uses the same scaling as createDialog, edge by edge, so a mapped rectangle lines up with
  // controls placed from a template.
  rect = {rect.left * baseX_ / 4, rect.top * baseY_ / 8, rect.right * baseX_ / 4, rect.bottom * baseY_ / 8};
  return true;
}

menuHandle headlessUi::loadMenuIndirect(std::span<const std::uint8_t> menuTemplate) {
  const menuHandle menu = menus_.loadFromTemplate(menuTemplate);
  note("loadmenu " + hex(menu));
  return menu;
}

bool headlessUi::destroyMenu(menuHandle menu) {
  note("destroymenu " + hex(menu));
  return menus_.destroy(menu);
}

cursorHandle headlessUi::createCursor(std::uint32_t instance, std::int32_t hotSpotX, std::int32_t hotSpotY,
                                      std::int32_t width, std::int32_t height,
                                      std::span<const std::uint8_t> andPlane,
                                      std::span<const std::uint8_t> xorPlane) {
  const cursorHandle cursor = cursors_.create({instance, hotSpotX, hotSpotY, width, height,
                                               std::vector<std::uint8_t>(andPlane.begin(), andPlane.end()),
                                               std::vector<std::uint8_t>(xorPlane.begin(), xorPlane.end())});
  note("createcursor " + hex(cursor) + " " + std::to_string(width) + "x" + std::to_string(height) + " hot " +
       std::to_string(hotSpotX) + "," + std::to_string(hotSpotY));
  return cursor;
}

cursorHandle headlessUi::setCursor(cursorHandle cursor) {
  note("setcursor " + hex(cursor));
  return cursors_.show(cursor);
}

bool headlessUi::destroyCursor(cursorHandle cursor) {
  note("destroycursor " + hex(cursor));
  return cursors_.destroy(cursor);
}

// An index without an entry gives 0, as do the metric and capability getters below, so a 0 does
// not tell a missing value from a stored one.
std::uint32_t headlessUi::systemColour(std::int32_t index) const {
  auto it = system_.colours.find(index);
  return it == system_.colours.end() ? 0 : it->second;
}

std::int32_t headlessUi::systemMetric(std::int32_t index) const {
  auto it = system_.metrics.find(index);
  return it == system_.metrics.end() ? 0 : it->second;
}

std::int32_t headlessUi::screenCapability(std::int32_t index) const {
  auto it = system_.screen.find(index);
  return it == system_.screen.end() ? 0 : it->second;
}

// With the default empty map each index gives 0, which is how a missing printer shows.
std::int32_t headlessUi::printerCapability(std::int32_t index) {
  auto it = system_.printer.find(index);
  return it == system_.printer.end() ? 0 : it->second;
}

std::int32_t headlessUi::messageBox(windowHandle owner, std::u16string_view text, std::u16string_view caption,
                                    std::uint32_t flags) {
  note("messagebox " + hex(owner) + " " + hex(flags) + " \"" + utf16ToUtf8(caption) + "\" \"" +
       utf16ToUtf8(text) + "\"");
  if (system_.messageBoxAnswer != 0) return system_.messageBoxAnswer;
  // The buttons of each MB_ button set in order, as the native answers they give.
  static constexpr std::int32_t buttonSets[6][3] = {{1, 0, 0}, {1, 2, 0}, {3, 4, 5},
                                                    {6, 7, 2}, {6, 7, 0}, {4, 2, 0}};
  // Bits 0 to 3 choose the row, bits 8 to 11 the default button: flags 0x104 give row 4, button 1,
  // so the answer is 7.
  const std::uint32_t set = flags & 0xF, defaultButton = (flags >> 8) & 0xF;
  if (set >= 6 || defaultButton >= 3) return 0;
  const std::int32_t answer = buttonSets[set][defaultButton];
  // A default button the set does not have falls back to the first: flags 0x200 ask for the third
  // button of a set with one, and the answer is 1.
  return answer ? answer : buttonSets[set][0];
}

void headlessUi::beep(std::uint32_t soundType) {
  note("beep " + hex(soundType));
}

} // namespace cvx::platform
