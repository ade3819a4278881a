// The headless model's multiple-document windows: an MDI client ("MDICLIENT") inside a frame
// keeps its documents in creation order and the active one; it activates, destroys, restores and
// cycles documents on the MDI messages sent to it, changes the frame's menu on WM_MDISETMENU, and
// tiles, cascades and arranges by logging only (nothing is painted). The frame's and documents'
// default processing and the keyboard's document commands (Ctrl+F4, Ctrl+F6) are here too.
#include "headlessUi.h"

#include <algorithm>

namespace cvx::platform {

// Tracks, for each MDI client, its documents, the active one, their icon titles and the list of
// documents shown in the window menu. Messages reach the client, frame or document procedure here,
// and activation changes funnel through activateDocument. Creating, activating or forgetting a
// document rebuilds the menu list, which also renumbers the documents so that a command id minus
// the first id is an index into the document vector. The list is taken out of the menu it was put
// in before a new one is written, so the state must remember that menu and how many items it
// added.
std::string headlessHex(std::uint32_t v);

namespace {

constexpr std::uint32_t wmClose = 16, wmSize = 5, wmCommand = 273, wmSysCommand = 0x112, wmKeyDown = 256,
                        wmMdiDestroy = 0x221, wmMdiActivate = 0x222, wmMdiRestore = 0x223, wmMdiNext = 0x224,
                        wmMdiTile = 0x226, wmMdiCascade = 0x227, wmMdiIconArrange = 0x228,
                        wmMdiGetActive = 0x229, wmMdiSetMenu = 0x230, wmMdiRefreshMenu = 0x234;
constexpr std::uint32_t scClose = 0xF060, scNextWindow = 0xF040, wsChild = 0x40000000, wsVisible = 0x10000000,
                        wsMinimize = 0x20000000, wsExMdiChild = 0x40, wsExNoParentNotify = 0x4;
constexpr int swHide = 0, swShow = 5;
constexpr std::uint32_t mfChecked = 0x8, mfSeparator = 0x800;
// Nine, because each listed title is prefixed with a single digit from 1 to 9 as its mnemonic.
constexpr std::size_t listedDocuments = 9;
constexpr std::int32_t vkShift = 0x10, vkControl = 0x11, vkMenu = 0x12, vkTab = 9, vkF4 = 0x73, vkF6 = 0x75;

} // namespace

windowHandle headlessUi::createMdiClient(windowHandle frame, const nativeRect& rect, std::uint32_t style,
                                         menuHandle windowMenu, std::uint32_t firstDocumentId) {
  windowCreation c;
  c.className = mdiClientClass;
  c.style = style | wsChild;
  c.rect = rect;
  c.parent = frame;
  c.id = 1;
  const windowHandle client = createWindow(c);
  // Only a client that was really created gets an entry; the log line follows either way, with
  // handle 0 after a failure.
  if (client) mdiClients_[client] = {frame, windowMenu, firstDocumentId, 0, {}, {}};
  note("mdiclient " + headlessHex(client) + " windowmenu " + headlessHex(windowMenu) + " first " +
       std::to_string(firstDocumentId));
  return client;
}

windowHandle headlessUi::createMdiDocument(windowHandle client, const windowCreation& creation) {
  const auto it = mdiClients_.find(client);
  if (it == mdiClients_.end()) return 0;
  windowCreation c = creation;
  c.parent = client;
  c.style |= wsChild | wsVisible;
  c.extendedStyle |= wsExMdiChild;
  // The next free id: with a first id of 100 and two documents present, the new one gets 102.
  c.id = it->second.firstDocumentId + static_cast<std::uint32_t>(it->second.documents.size());
  const windowHandle document = createWindow(c);
  if (!document) return 0;
  // The document must be in the vector before it is activated, because activation lists the
  // documents and the new one has to appear, checked.
  mdiClients_[client].documents.push_back(document);
  activateDocument(client, document);
  listDocuments(client);
  return document;
}

// Answers the parent only if it is a registered client, so it also accepts other children of a
// client, such as icon titles. Callers that need a real document must check the document vector as
// well.
windowHandle headlessUi::mdiClientOf(windowHandle document) const {
  const windowRecord* w = find(document);
  return w && mdiClients_.count(w->parent) ? w->parent : 0;
}

void headlessUi::activateDocument(windowHandle client, windowHandle document) {
  const auto it = mdiClients_.find(client);
  if (it == mdiClients_.end()) return;
  const windowHandle old = it->second.active;
  // Activating the active document again does nothing, so no repeated activation messages or focus
  // changes arise.
  if (old == document) return;
  // The new state is stored before the messages go out, so a window procedure that asks for the
  // active document while handling one gets the new answer.
  it->second.active = document;
  listDocuments(client);
  // Both windows receive the same pair, old in wParam and new in lParam, and each tells from its
  // own position in it whether it gains or loses activation. The loser is told first; a document
  // of 0 only deactivates.
  if (old && isWindow(old)) send(old, wmMdiActivate, old, document);
  if (document && isWindow(document)) {
    send(document, wmMdiActivate, old, document);
    setFocus(document);
  }
}

void headlessUi::showIconTitle(windowHandle document) {
  const windowHandle client = mdiClientOf(document);
  if (!client) return;
  mdiClientState& s = mdiClients_[client];
  // Icon titles are children of the client too, so without this test a minimised title could be
  // given a title of its own.
  if (std::find(s.documents.begin(), s.documents.end(), document) == s.documents.end()) return;
  const bool minimised = (style(document) & wsMinimize) != 0;
  const auto title = s.iconTitles.find(document);
  // A title is made once, at the first minimising, and afterwards only shown or hidden to match
  // the document's state.
  if (title != s.iconTitles.end()) {
    showWindow(title->second, minimised ? swShow : swHide);
    return;
  }
  if (!minimised) return;
  windowCreation c;
  c.className = iconTitleClass;
  c.title = windowText(document);
  c.style = wsChild | wsVisible;
  c.extendedStyle = wsExNoParentNotify;
  c.rect = {0, 0, 64, 16};
  c.parent = client;
  const windowHandle made = createWindow(c);
  if (!made) return;
  find(made)->owner = document;
  mdiClients_[client].iconTitles[document] = made;
}

// Takes the list out of the menu recorded in listedIn, not the current windowMenu, because
// WM_MDISETMENU may already have changed the latter. Safe to call with nothing listed, and it ends
// with the bookkeeping reset.
void headlessUi::unlistDocuments(mdiClientState& s) {
  const menuHandle menu = s.listedIn;
  s.listedIn = 0;
  const std::int32_t count = menus_.itemCount(menu);
  if (menu && count >= 0) {
    // By id from the last item down (the program may have added items since), then the separator.
    std::int32_t firstTaken = -1;
    // Going downwards keeps the positions still to be visited unchanged by a removal. With two
    // items of the program, a separator at 2 and documents at 3 and 4, it removes 4 and then 3,
    // leaving firstTaken at 3 and the separator just before it.
    for (std::int32_t i = count - 1; i >= 0; --i) {
      const auto position = static_cast<std::uint32_t>(i);
      const std::int32_t id = menus_.itemId(menu, position);
      // Ids outside the listed range belong to the program and stay, as do pop-ups, for which
      // itemId answers -1.
      if (id < 0 || static_cast<std::uint32_t>(id) < s.firstDocumentId ||
          static_cast<std::uint32_t>(id) - s.firstDocumentId >= s.listed)
        continue;
      menus_.remove(menu, position);
      firstTaken = i;
    }
    if (s.separatorListed && firstTaken > 0 &&
        (menus_.state(menu, static_cast<std::uint32_t>(firstTaken - 1)) & mfSeparator))
      menus_.remove(menu, static_cast<std::uint32_t>(firstTaken - 1));
  }
  s.listed = 0;
  s.separatorListed = false;
}

void headlessUi::listDocuments(windowHandle client) {
  const auto it = mdiClients_.find(client);
  if (it == mdiClients_.end()) return;
  mdiClientState& s = it->second;
  unlistDocuments(s);
  // Renumbering closes the gap a destroyed document leaves, which frameDefaultProcedure relies on
  // when it turns an id into an index.
  for (std::size_t i = 0; i < s.documents.size(); ++i)
    if (windowRecord* d = find(s.documents[i])) d->id = s.firstDocumentId + static_cast<std::uint32_t>(i);
  const std::int32_t count = menus_.itemCount(s.windowMenu);
  if (!s.windowMenu || count < 0 || s.documents.empty()) return;
  // A menu with no items of its own needs no separator, and the flag tells unlistDocuments whether
  // there is one to remove.
  if (count > 0) {
    menus_.insert(s.windowMenu, static_cast<std::uint32_t>(count), mfSeparator, 0, u"");
    s.separatorListed = true;
  }
  // Documents past the ninth are left out of the menu but keep their ids and stay reachable by
  // command or cycling.
  const std::size_t shown = std::min<std::size_t>(s.documents.size(), listedDocuments);
  for (std::size_t i = 0; i < shown; ++i) {
    const windowHandle document = s.documents[i];
    const std::u16string text =
        u"&" + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u" " + windowText(document);
    menus_.insert(s.windowMenu, static_cast<std::uint32_t>(menus_.itemCount(s.windowMenu)),
                  document == s.active ? mfChecked : 0, s.firstDocumentId + static_cast<std::uint32_t>(i),
                  text);
  }
  // Remembered so that the next rebuild removes exactly this list from this menu.
  s.listedIn = s.windowMenu;
  s.listed = static_cast<std::uint32_t>(shown);
}

// Handles a client, a document or an icon title going away. The window's record must still exist
// at this point, since its parent is what names the client.
void headlessUi::forgetMdiWindow(windowHandle window) {
  if (const auto it = mdiClients_.find(window); it != mdiClients_.end()) unlistDocuments(it->second);
  mdiClients_.erase(window);
  const windowHandle client = mdiClientOf(window);
  if (!client) return;
  mdiClientState& s = mdiClients_[client];
  if (const auto title = s.iconTitles.find(window); title != s.iconTitles.end()) {
    const windowHandle made = title->second;
    // The entry goes before the title window is destroyed, so the map does not name a dying window
    // meanwhile.
    s.iconTitles.erase(title);
    destroyWindow(made); // an icon title goes with its document
  }
  // Removed before a successor is picked, so that back() is one of the remaining documents.
  std::erase(s.documents, window);
  if (s.active == window) {
    // Cleared first, so activateDocument sends no deactivation message to the window that is
    // going.
    s.active = 0;
    if (!s.documents.empty()) activateDocument(client, s.documents.back());
  }
  listDocuments(client);
}

std::int32_t headlessUi::mdiClientProcedure(windowHandle client, std::uint32_t message, std::uint32_t wParam,
                                            std::uint32_t lParam) {
  const auto it = mdiClients_.find(client);
  if (it == mdiClients_.end()) return defaultProcedure(client, message, wParam, lParam);
  mdiClientState& s = it->second;
  // For the messages that name a document, wParam is its handle; a handle that is not one of this
  // client's documents is ignored.
  const bool isDocument = std::find(s.documents.begin(), s.documents.end(), wParam) != s.documents.end();
  switch (message) {
  case wmMdiGetActive:
    return static_cast<std::int32_t>(s.active);
  case wmMdiActivate:
    if (isDocument) activateDocument(client, wParam);
    return 0;
  case wmMdiDestroy:
    if (!isDocument) return 0;
    if (s.active == wParam) {
      // The active document hands over to the latest other one, or to none, before it goes.
      windowHandle next = 0;
      // The loop ends on the last document in creation order other than the one being destroyed.
      // With A, B and C open, destroying active C picks B, and destroying active B picks C.
      for (windowHandle d : s.documents)
        if (d != wParam) next = d;
      activateDocument(client, next);
    }
    destroyWindow(wParam);
    return 0;
  case wmMdiRestore:
    if (isDocument) showWindow(wParam, 1);
    return 0;
  case wmMdiNext: {
    if (s.documents.size() < 2) return 0;
    // Cycling starts from the named document, or from the active one if wParam names none.
    const windowHandle from = isDocument ? wParam : s.active;
    auto at = std::find(s.documents.begin(), s.documents.end(), from);
    if (at == s.documents.end()) return 0;
    const std::size_t n = s.documents.size(), i = static_cast<std::size_t>(at - s.documents.begin());
    // A nonzero lParam steps backwards, and adding n first keeps the unsigned value from wrapping.
    // With 3 documents, stepping back from index 0 gives (0 + 3 - 1) % 3 = 2.
    activateDocument(client, s.documents[lParam ? (i + n - 1) % n : (i + 1) % n]);
    return 0;
  }
  case wmMdiTile:
  case wmMdiCascade:
  case wmMdiIconArrange:
    return 1; // logged as sent; nothing is painted or moved
  case wmMdiSetMenu: {
    // Read before the change, because the answer is the frame's previous menu. A zero wParam or
    // lParam leaves the corresponding menu as it was.
    const menuHandle previous = windowMenu(s.frame);
    if (wParam) setWindowMenu(s.frame, wParam);
    if (lParam) s.windowMenu = lParam;
    listDocuments(client); // the list moves to the new window menu
    return static_cast<std::int32_t>(previous);
  }
  case wmMdiRefreshMenu:
    listDocuments(client);
    return static_cast<std::int32_t>(windowMenu(s.frame));
  default:
    return defaultProcedure(client, message, wParam, lParam);
  }
}

menuHandle headlessUi::mdiWindowMenu(windowHandle client) const {
  const auto it = mdiClients_.find(client);
  return it == mdiClients_.end() ? 0 : it->second.windowMenu;
}

std::int32_t headlessUi::frameDefaultProcedure(windowHandle frame, windowHandle client, std::uint32_t message,
                                               std::uint32_t wParam, std::uint32_t lParam) {
  const auto it = mdiClients_.find(client);
  if (it != mdiClients_.end()) {
    const mdiClientState& s = it->second;
    // A zero high word marks a command as coming from a menu; commands from controls or
    // accelerators go on to the default procedure.
    if (message == wmCommand && (wParam >> 16) == 0) {
      // A document chosen in the window menu.
      const std::uint32_t id = wParam & 0xFFFF;
      if (id >= s.firstDocumentId && id - s.firstDocumentId < s.documents.size()) {
        activateDocument(client, s.documents[id - s.firstDocumentId]);
        return 0;
      }
    }
    // The client is stretched over the frame's whole client area, and the default procedure does
    // not see the message.
    if (message == wmSize) {
      const nativeRect area = clientRect(frame);
      moveWindow(client, area);
      return 0;
    }
  }
  return defaultProcedure(frame, message, wParam, lParam);
}

std::int32_t headlessUi::documentDefaultProcedure(windowHandle document, std::uint32_t message,
                                                  std::uint32_t wParam, std::uint32_t lParam) {
  const windowHandle client = mdiClientOf(document);
  if (client && message == wmClose) {
    // Closing goes through the client, so that another document is activated before this one is
    // destroyed.
    send(client, wmMdiDestroy, document, 0);
    return 0;
  }
  // The low four bits of a system command are reserved for the system, so 0xF063 must still match
  // 0xF060. The close is sent as WM_CLOSE to the document itself, which lets its own procedure
  // answer first.
  if (client && message == wmSysCommand && (wParam & 0xFFF0) == scClose) return send(document, wmClose, 0, 0);
  if (client && message == wmSysCommand && (wParam & 0xFFF0) == scNextWindow)
    return send(client, wmMdiNext, document, 0);
  return defaultProcedure(document, message, wParam, lParam);
}

// Answers true when the key was used up, so the caller should not dispatch it further. It needs an
// active document, Ctrl held and Alt not held.
bool headlessUi::translateMdiAccelerator(windowHandle client, const nativeMessage& m) {
  const auto it = mdiClients_.find(client);
  if (it == mdiClients_.end() || !it->second.active || m.message != wmKeyDown) return false;
  if (!keyHeld(vkControl) || keyHeld(vkMenu)) return false;
  const windowHandle active = it->second.active;
  if (m.wParam == static_cast<std::uint32_t>(vkF4)) {
    note("mdiaccelerator " + headlessHex(client) + " close");
    send(active, wmSysCommand, scClose, 0);
    return true;
  }
  if (m.wParam == static_cast<std::uint32_t>(vkF6) || m.wParam == static_cast<std::uint32_t>(vkTab)) {
    note("mdiaccelerator " + headlessHex(client) + " next");
    // Ctrl+Tab does the same as Ctrl+F6, and holding Shift turns the direction round through
    // lParam.
    send(client, wmMdiNext, active, keyHeld(vkShift) ? 1 : 0);
    return true;
  }
  return false;
}

} // namespace cvx::platform
