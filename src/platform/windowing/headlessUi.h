// The window service without a screen: an in-process model of a window manager that the GUI
// library and its tests drive. It keeps a window tree with classes, procedures and window words,
// one message queue, timers on a virtual clock, the focus, a dialog manager for classic
// templates and the standard controls as holders of their state (check state, text). It paints
// nothing and writes every message it delivers and every call it serves to a log.
#pragma once

#include "headlessMenus.h"
#include "headlessSystem.h"
#include "nativeUi.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace cvx::platform {

class headlessUi final : public nativeUi {
public:
  // Where a window placed by the system goes.
  static constexpr nativeRect systemPlacement{0, 0, 640, 480};
  // Dialog base units of the system font; 8 x 16 unless a test asks for others.
  explicit headlessUi(std::uint16_t baseX = 8, std::uint16_t baseY = 16);

  // One line per delivered message ("send HWND NAME WPARAM LPARAM", "post ...", "dispatch ...")
  // and per served call ("create HWND CLASS ...", "destroy HWND", "settext HWND TEXT", ...).
  const std::vector<std::string>& log() const { return log_; }
  void note(std::string line) {
    if (keepLog_) log_.push_back(std::move(line));
  }
  // Whether lines are kept (on at start); a long-running user of the model turns it off.
  void keepLog(bool on) { keepLog_ = on; }
  // Moves the virtual clock on; every timer that falls due posts WM_TIMER.
  void advanceClock(std::uint32_t ms);

  bool registerClass(std::u16string_view name, std::uint32_t classStyle, windowProcedure procedure) override;
  bool classExists(std::u16string_view name) const override;
  bool unregisterClass(std::u16string_view name) override;
  windowHandle createWindow(const windowCreation& creation) override;
  bool destroyWindow(windowHandle window) override;
  bool isWindow(windowHandle window) const override;
  std::u16string className(windowHandle window) const override;
  std::uint32_t style(windowHandle window) const override;
  std::uint32_t extendedStyle(windowHandle window) const override;
  windowHandle parent(windowHandle window) const override;
  // A window without WS_CHILD made with a parent is owned by it; the model keeps it below its owner
  // in the window tree all the same.
  windowHandle owner(windowHandle window) const override;
  std::uint32_t controlId(windowHandle window) const override;
  windowHandle childWithId(windowHandle parent, std::uint32_t id) const override;
  nativeRect windowRect(windowHandle window) const override;
  nativeRect screenRect(windowHandle window) const override;
  // Windows here have no frame: the client area is the window's own size.
  nativeRect clientRect(windowHandle window) const override;
  std::vector<windowHandle> descendants(windowHandle window) const override;
  std::vector<windowHandle> topLevelWindows() const override;
  bool moveWindow(windowHandle window, const nativeRect& rect) override;
  windowHandle setCapture(windowHandle window) override;
  bool releaseCapture() override;
  windowHandle capture() const { return capture_; }
  // Logged as "invalidate HWND all|L,T,R,B erase|noerase"; nothing is painted.
  bool invalidate(windowHandle window, const nativeRect* rect, bool erase) override;
  // The update region is kept as rectangles; nothing is painted. Logged as "validate HWND
  // all|L,T,R,B", "beginpaint HWND L,T,R,B erase|noerase", "endpaint HWND" and "scroll HWND DX DY
  // L,T,R,B". When the queue is empty, nextMessage gives WM_PAINT for the first window with an
  // update region that was invalidated since its last WM_PAINT (a procedure that never paints is
  // not asked again until the next invalidation). beginPaint sends WM_ERASEBKGND when the
  // background is to be erased; `erase` is then whether that message left it undone (0).
  bool validate(windowHandle window, const nativeRect* rect) override;
  bool updateRect(windowHandle window, nativeRect& rect) const override;
  bool updateWindow(windowHandle window) override;
  nativeRect beginPaint(windowHandle window, bool& erase) override;
  void endPaint(windowHandle window) override;
  bool scrollWindow(windowHandle window, std::int32_t dx, std::int32_t dy, const nativeRect& area,
                    nativeRect& uncovered) override;
  // Logged as "show HWND COMMAND" and "enable HWND 0|1"; no message is sent.
  bool showWindow(windowHandle window, int command) override;
  bool enableWindow(windowHandle window, bool enable) override;
  bool isVisible(windowHandle window) const override;
  bool isEnabled(windowHandle window) const override;
  // Logged as "foreground HWND" and "bringtotop HWND"; the order of siblings does not change.
  windowHandle foregroundWindow() const override { return foreground_; }
  bool setForegroundWindow(windowHandle window) override;
  bool bringToTop(windowHandle window) override;
  // Every window but the screen's is the program's own, unless a test marks it foreign.
  bool isOwnWindow(windowHandle window) const override;
  void markForeign(windowHandle window);
  std::uint32_t windowWord(windowHandle window, int index) const override;
  void setWindowWord(windowHandle window, int index, std::uint32_t value) override;
  std::u16string windowText(windowHandle window) const override;
  bool setWindowText(windowHandle window, std::u16string_view text) override;
  std::int32_t send(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) override;
  bool post(windowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) override;
  bool nextMessage(nativeMessage& message) override;
  // Nothing but the callers and the timers posts here. Waiting on an empty queue moves the virtual
  // clock on to the next due tick of a running timer and takes that tick; with no timer running no
  // message can ever come, and the wait gives false at once.
  bool waitMessage(nativeMessage& message) override;
  void postQuit(std::int32_t exitCode) override;
  std::int32_t dispatch(const nativeMessage& message) override;
  // Characters of a US keyboard: letters (capitals with Shift, control characters 1-26 with
  // Control), digits, space, Backspace, Tab, Enter and Escape. Logged as "translate HWND VK".
  bool translateMessage(const nativeMessage& message) override;
  std::int32_t defaultProcedure(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                std::uint32_t lParam) override;
  // Logged as "mdiclient HWND windowmenu MENU first ID" and "mdiaccelerator HWND close|next". A
  // document shown minimised gets an icon title (`iconTitleClass`): a child of the client owned by
  // the document, made the first time, hidden while the document is not minimised and destroyed
  // with it. The client's window menu ends with its documents: a separator, then "&1 TITLE" to
  // "&9 TITLE" (the first nine) with the documents' ids, from the first document id on in creation
  // order, the active one checked. Ids and the list are renewed whenever a document comes, goes,
  // is activated or retitled, and the list moves with the window menu on WM_MDISETMENU.
  windowHandle createMdiClient(windowHandle frame, const nativeRect& rect, std::uint32_t style,
                               menuHandle windowMenu, std::uint32_t firstDocumentId) override;
  windowHandle createMdiDocument(windowHandle client, const windowCreation& creation) override;
  std::int32_t frameDefaultProcedure(windowHandle frame, windowHandle client, std::uint32_t message,
                                     std::uint32_t wParam, std::uint32_t lParam) override;
  std::int32_t documentDefaultProcedure(windowHandle document, std::uint32_t message, std::uint32_t wParam,
                                        std::uint32_t lParam) override;
  bool translateMdiAccelerator(windowHandle client, const nativeMessage& message) override;
  // The window menu an MDI client was given last (0 for no client).
  menuHandle mdiWindowMenu(windowHandle client) const;
  static constexpr std::u16string_view mdiClientClass = u"MDICLIENT", iconTitleClass = u"#32772";
  std::uint32_t setTimer(windowHandle window, std::uint32_t id, std::uint32_t periodMs) override;
  bool killTimer(windowHandle window, std::uint32_t id) override;
  windowHandle focus() const override { return focus_; }
  windowHandle setFocus(windowHandle window) override;
  windowHandle createDialog(std::span<const std::uint8_t> dialogTemplate, windowHandle owner,
                            windowProcedure procedure, std::uint32_t parameter) override;
  // Runs the dialog on the model's queue. When the queue runs dry the model closes the dialog as
  // its user would (WM_CLOSE); a dialog that still stays open is ended with IDCANCEL (2), since
  // no other message can ever come. A quit message ends the dialog the same way and stays queued.
  // A dialog destroyed without being ended gives 0.
  std::int32_t runModalDialog(std::span<const std::uint8_t> dialogTemplate, windowHandle owner,
                              windowProcedure procedure, std::uint32_t parameter) override;
  bool endDialog(windowHandle dialog, std::int32_t result) override;
  // Keys held while the message is handled are the system's (keyHeld): Shift turns Tab back.
  bool isDialogMessage(windowHandle dialog, const nativeMessage& message) override;
  windowProcedure subclassWindow(windowHandle window, windowProcedure procedure) override;
  // List boxes and combo boxes keep their items, selection and tab stops here.
  std::int32_t sendText(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                        std::u16string& text) override;
  std::int32_t sendValues(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                          std::vector<std::int32_t>& values) override;
  bool setScrollRange(windowHandle window, int bar, std::int32_t minimum, std::int32_t maximum) override;
  std::int32_t setScrollPosition(windowHandle window, int bar, std::int32_t position) override;
  bool setScrollPage(windowHandle window, int bar, std::uint32_t page) override;
  scrollState scrollBar(windowHandle window, int bar) const override;
  // Edit controls keep a selection that EM_SETSEL and CB_SETEDITSEL set.
  bool textSelection(windowHandle control, std::uint32_t message, std::int32_t& first,
                     std::int32_t& last) override;
  // Logged as "help HWND FILE COMMAND DATA KEYWORD".
  bool showHelp(windowHandle window, std::u16string_view file, std::uint32_t command, std::uint32_t data,
                std::u16string_view keyword) override;
  std::uint32_t dialogBaseUnits() const override { return baseX_ | (std::uint32_t(baseY_) << 16); }
  // A screen of 96 pixels per inch.
  std::int32_t screenPixelsPerInch() const override { return 96; }
  // Dialogs here use the system font.
  bool mapDialogRect(windowHandle dialog, nativeRect& rect) const override;

  menuHandle loadMenuIndirect(std::span<const std::uint8_t> menuTemplate) override;
  bool destroyMenu(menuHandle menu) override;
  std::int32_t menuItemCount(menuHandle menu) const override { return menus_.itemCount(menu); }
  std::int32_t menuState(menuHandle menu, std::uint32_t position) const override {
    return menus_.state(menu, position);
  }
  menuHandle subMenu(menuHandle menu, std::uint32_t position) const override {
    return menus_.subMenu(menu, position);
  }
  std::int32_t menuItemId(menuHandle menu, std::uint32_t position) const override {
    return menus_.itemId(menu, position);
  }
  std::int32_t menuItemText(menuHandle menu, std::uint32_t position, std::u16string& text,
                            std::uint32_t capacity) const override {
    return menus_.itemText(menu, position, text, capacity);
  }
  menuHandle createMenu(bool popup) override;
  bool insertMenuItem(menuHandle menu, std::uint32_t position, std::uint32_t flags, std::uint32_t idOrSubMenu,
                      std::u16string_view text) override;
  bool appendMenuItem(menuHandle menu, std::uint32_t flags, std::uint32_t idOrSubMenu,
                      std::u16string_view text) override;
  bool removeMenuItem(menuHandle menu, std::uint32_t position) override {
    return menus_.remove(menu, position);
  }
  bool modifyMenuItem(menuHandle menu, std::uint32_t item, std::uint32_t flags, std::uint32_t idOrSubMenu,
                      std::u16string_view text) override {
    return menus_.modify(menu, item, flags, idOrSubMenu, text);
  }
  std::int32_t checkMenuItem(menuHandle menu, std::uint32_t item, std::uint32_t flags) override {
    return menus_.check(menu, item, flags);
  }
  std::int32_t enableMenuItem(menuHandle menu, std::uint32_t item, std::uint32_t flags) override {
    return menus_.enable(menu, item, flags);
  }
  bool setSubMenu(menuHandle menu, std::uint32_t position, menuHandle subMenu) override {
    return menus_.setSubMenu(menu, position, subMenu);
  }
  // Made on first use (logged as "systemmenu HWND MENU"); it goes with the window.
  menuHandle systemMenu(windowHandle window) override;
  // Logged as "setmenu HWND MENU" and "drawmenubar HWND"; the menu a window shows is `windowMenu`.
  bool setWindowMenu(windowHandle window, menuHandle menu) override;
  bool drawMenuBar(windowHandle window) override;
  menuHandle windowMenu(windowHandle window) const;
  // Logged as "trackpopup MENU FLAGS X,Y OWNER"; answers the system's pop-up menu answer when the
  // menu offers it enabled, else 0. Each pop-up shown is kept with its top-level items.
  std::int32_t trackPopupMenu(menuHandle menu, std::uint32_t flags, nativePoint at,
                              windowHandle owner) override;
  struct shownPopup {
    std::uint32_t flags = 0;
    nativePoint at;
    windowHandle owner = 0;
    struct entry {
      std::uint32_t state = 0; // menuState's flags
      std::int32_t id = -1;
      std::u16string text;
    };
    std::vector<entry> items;
  };
  const std::vector<shownPopup>& popupsShown() const { return popupsShown_; }
  const headlessMenus& menus() const { return menus_; }
  // Tests: how many more items appending or inserting may add before those calls fail, as when
  // the system has no room left for menus.
  std::size_t menuItemsAllowed = SIZE_MAX;

  cursorHandle createCursor(std::uint32_t instance, std::int32_t hotSpotX, std::int32_t hotSpotY,
                            std::int32_t width, std::int32_t height, std::span<const std::uint8_t> andPlane,
                            std::span<const std::uint8_t> xorPlane) override;
  cursorHandle setCursor(cursorHandle cursor) override;
  bool destroyCursor(cursorHandle cursor) override;
  const headlessCursors& cursors() const { return cursors_; }
  // Icons are kept as their images, logged as "createicon HANDLE BYTES"; an image shorter than a
  // bitmap header is refused.
  std::uint32_t createIcon(std::span<const std::uint8_t> iconImage) override;
  const std::vector<std::vector<std::uint8_t>>& icons() const { return icons_; }
  // System cursors are their IDC_ numbers (32512-32651) as handles.
  cursorHandle systemCursor(std::uint32_t id) override;
  std::int32_t showCursor(bool show) override;
  std::int32_t cursorCounter() const { return cursorCounter_; }
  nativePoint cursorPosition() const override { return system_.mouse; }
  // Client coordinates: the screen point less the window's and its ancestors' left and top.
  nativePoint screenToClient(windowHandle window, nativePoint point) const override;
  nativePoint clientToScreen(windowHandle window, nativePoint point) const override;
  // Logged as "caret HWND W H", "caretpos X Y", "showcaret HWND" and "destroycaret".
  bool createCaret(windowHandle window, std::int32_t width, std::int32_t height) override;
  bool setCaretPosition(std::int32_t x, std::int32_t y) override;
  bool showCaret(windowHandle window) override;
  bool destroyCaret() override;
  bool caretPosition(nativePoint& at) const override;

  // What the model answers about the system (tests change it).
  headlessSystem& system() { return system_; }
  std::uint32_t systemColour(std::int32_t index) const override;
  std::int32_t systemMetric(std::int32_t index) const override;
  std::int32_t wheelScrollLines() const override { return system_.wheelScrollLines; }
  std::int32_t screenCapability(std::int32_t index) const override;
  std::int32_t printerCapability(std::int32_t index) override;
  // A window of its own (isWindow answers yes) that is never destroyed, has no procedure and
  // answers every query with empty values.
  windowHandle desktopWindow() const override { return desktopHandle; }
  bool keyHeld(std::int32_t virtualKey) const override { return system_.keysHeld.count(virtualKey) != 0; }
  // Logged as "messagebox OWNER FLAGS \"CAPTION\" \"TEXT\""; answers with the system's answer, or
  // else with the button the flags make the default.
  std::int32_t messageBox(windowHandle owner, std::u16string_view text, std::u16string_view caption,
                          std::uint32_t flags) override;
  void beep(std::uint32_t soundType) override;
  static constexpr windowHandle desktopHandle = 0x10;

private:
  struct windowClassRecord {
    std::u16string name;
    std::uint32_t style = 0;
    windowProcedure procedure;
  };
  struct windowRecord {
    std::u16string className;
    std::u16string text;
    std::uint32_t style = 0, extendedStyle = 0, id = 0;
    nativeRect rect;
    windowHandle parent = 0, owner = 0;
    std::vector<windowHandle> children;
    std::uint32_t words[4] = {};
    std::uint32_t checkState = 0;
    std::uint32_t font = 0;    // a standard control's font (WM_SETFONT); 0 the system font
    windowProcedure procedure; // a dialog's own procedure; else the class's
    // List boxes and combo boxes: items, the selected ones, the current one, tab stops.
    std::vector<std::u16string> items;
    std::vector<bool> selected;
    std::int32_t current = -1;
    std::vector<std::int32_t> tabStops;
    scrollState bars[3];
    std::int32_t selectionFirst = 0, selectionLast = 0;
    // The update region, whether its background is to be erased, and whether WM_PAINT is due.
    std::vector<nativeRect> updateRegion;
    bool eraseNeeded = false, paintDue = false, foreign = false;
    // A modal dialog that was ended, with its result.
    bool ended = false;
    std::int32_t endResult = 0;
  };
  struct timerRecord {
    windowHandle window;
    std::uint32_t id, period;
    std::uint64_t due;
  };

  const windowClassRecord* findClass(std::u16string_view name) const;
  windowRecord* find(windowHandle window);
  const windowRecord* find(windowHandle window) const;
  std::int32_t deliver(const char* how, windowHandle window, std::uint32_t message, std::uint32_t wParam,
                       std::uint32_t lParam);
  std::int32_t controlProcedure(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                std::uint32_t lParam);
  std::int32_t listControlProcedure(windowRecord& w, std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t lParam);
  void notifyParent(windowHandle control, std::uint32_t code);
  // WM_PARENTNOTIFY with `code` (WM_CREATE or WM_DESTROY) and the child's id and handle.
  void notifyParents(windowHandle child, std::uint32_t code);
  void destroyTree(windowHandle window);
  void addToUpdateRegion(windowRecord& w, const nativeRect* rect, bool erase);
  // MDI clients: the frame, the window menu, the first document's id, the active document and
  // the documents in creation order.
  struct mdiClientState {
    windowHandle frame = 0;
    menuHandle windowMenu = 0;
    std::uint32_t firstDocumentId = 0;
    windowHandle active = 0;
    std::vector<windowHandle> documents;
    std::map<windowHandle, windowHandle> iconTitles; // by document
    // Where the documents are listed: the menu, how many items, and whether a separator leads.
    menuHandle listedIn = 0;
    std::uint32_t listed = 0;
    bool separatorListed = false;
  };
  std::int32_t mdiClientProcedure(windowHandle client, std::uint32_t message, std::uint32_t wParam,
                                  std::uint32_t lParam);
  windowHandle mdiClientOf(windowHandle document) const;
  void activateDocument(windowHandle client, windowHandle document);
  // A destroyed window leaves the MDI bookkeeping (as a client, or as a document).
  void forgetMdiWindow(windowHandle window);
  // A document's icon title after the document was shown: made or shown when it is minimised,
  // hidden otherwise.
  void showIconTitle(windowHandle document);
  // The client's documents renumbered and listed anew in its window menu; taken out of it.
  void listDocuments(windowHandle client);
  void unlistDocuments(mdiClientState& s);
  // WM_PAINT for the first window whose paint is due.
  bool nextPaint(nativeMessage& message);

  std::uint16_t baseX_, baseY_;
  std::vector<windowClassRecord> classes_;
  std::map<windowHandle, windowRecord> windows_;
  std::deque<nativeMessage> queue_;
  std::vector<timerRecord> timers_;
  std::uint64_t clock_ = 0;
  windowHandle nextHandle_ = 0x100;
  windowHandle focus_ = 0;
  windowHandle capture_ = 0;
  windowHandle foreground_ = 0;
  std::int32_t cursorCounter_ = 0;
  struct caretState {
    windowHandle owner = 0;
    std::int32_t width = 0, height = 0, x = 0, y = 0;
  } caret_;
  std::vector<std::string> log_;
  bool keepLog_ = true;
  headlessMenus menus_;
  std::map<windowHandle, menuHandle> windowMenus_, systemMenus_;
  std::vector<shownPopup> popupsShown_;
  std::map<windowHandle, mdiClientState> mdiClients_;
  headlessCursors cursors_;
  std::vector<std::vector<std::uint8_t>> icons_; // handle 0x40000 + index
  headlessSystem system_;
};

} // namespace cvx::platform
