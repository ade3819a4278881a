// Menus built from standard templates and cursors built from planes, for the headless service.
#include "headlessMenus.h"

#include <algorithm>

namespace cvx::platform {
namespace {

// Stores menus as a map from handle to item vector, where a pop-up item holds the handle of
// another menu in the same map, and keeps cursors in a second class. A template is read word by
// word through the bounds-checked reader below, with readLevel calling itself for each pop-up.
// Trees are linked by handle only, so searches look up each level and stop at deepestLevel. Items
// are addressed by position or by command id, and the flags of a call decide which.
class templateBytes {
public:
  explicit templateBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Reads a little-endian word, so bytes 34 12 give 0x1234, and moves the offset only on success.
  // Checking the offset before subtracting keeps the unsigned difference from wrapping.
  bool u16(std::size_t& at, std::uint16_t& value) const {
    if (at > bytes_.size() || bytes_.size() - at < 2) return false;
    value = static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    at += 2;
    return true;
  }

private:
  std::span<const std::uint8_t> bytes_;
};

} // namespace

menuHandle headlessMenus::loadFromTemplate(std::span<const std::uint8_t> menuTemplate) {
  const templateBytes in(menuTemplate);
  std::size_t at = 0;
  std::uint16_t version = 0, headerSize = 0;
  if (!in.u16(at, version) || !in.u16(at, headerSize) || version != 0) return 0;
  // The header size counts the bytes after the two header words. An offset past the end is caught
  // by the first read in readLevel.
  at += headerSize;
  const menuHandle menu = nextHandle_++;
  menus_[menu];
  // On failure the menu is destroyed with the pop-ups read so far, so no half-built tree stays
  // behind.
  if (!readLevel(menuTemplate, at, 0, menu)) {
    destroy(menu);
    return 0;
  }
  return menu;
}

bool headlessMenus::readLevel(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t depth,
                              menuHandle menu) {
  // Bounds the recursion, since the nesting depth comes from the template bytes.
  if (depth >= deepestLevel) return false;
  const templateBytes in(bytes);
  for (;;) {
    std::uint16_t flags = 0, id = 0;
    if (!in.u16(at, flags)) return false;
    // A pop-up item has no id word in the template; reading one would shift everything after it.
    if (!(flags & menuFlag::popup) && !in.u16(at, id)) return false;
    item entry;
    entry.id = id;
    for (std::uint16_t unit = 0;;) {
      if (!in.u16(at, unit)) return false;
      if (unit == 0) break;
      entry.text.push_back(static_cast<char16_t>(unit));
    }
    // The end and pop-up bits describe the template's layout. From here on a nonzero popup handle
    // is what marks a pop-up.
    entry.flags = flags & ~(menuFlag::end | menuFlag::popup);
    if (flags & menuFlag::popup) {
      entry.popup = nextHandle_++;
      menus_[entry.popup];
      // The pop-up is recorded before its items are read, so a failure destroys it with its parent.
      menus_[menu].push_back(entry);
      if (!readLevel(bytes, at, depth + 1, entry.popup)) return false;
    } else {
      // An item with no id, text or flags is how a template writes a separator.
      if (id == 0 && entry.text.empty() && entry.flags == 0) entry.flags = menuFlag::separator;
      menus_[menu].push_back(entry);
    }
    // Only the end flag closes a level; a template without it runs out of bytes and fails as a
    // whole.
    if (flags & menuFlag::end) return true;
  }
}

menuHandle headlessMenus::create() {
  // Indexing the map creates the empty item list, which is what makes the handle valid.
  menus_[nextHandle_];
  return nextHandle_++;
}

// Turns call flags into a stored item. The pop-up, by-position and end bits steer the call and are
// not kept, and separators and owner-drawn items keep no text.
headlessMenus::item headlessMenus::makeItem(std::uint32_t flags, std::uint32_t idOrSubMenu,
                                            std::u16string_view text) {
  item entry;
  entry.flags = flags & ~(menuFlag::popup | menuFlag::byPosition | menuFlag::end);
  if (flags & menuFlag::popup)
    entry.popup = idOrSubMenu;
  else
    entry.id = idOrSubMenu;
  if (!(flags & (menuFlag::separator | menuFlag::ownerDraw))) entry.text = text;
  return entry;
}

bool headlessMenus::insert(menuHandle menu, std::uint32_t position, std::uint32_t flags,
                           std::uint32_t idOrSubMenu, std::u16string_view text) {
  auto it = menus_.find(menu);
  if (it == menus_.end()) return false;
  // A pop-up must name an existing menu other than the one it goes into.
  if ((flags & menuFlag::popup) && (idOrSubMenu == menu || !menus_.count(idOrSubMenu))) return false;
  std::vector<item>& items = it->second;
  // A position past the end appends: 0xFFFFFFFF in a menu of 3 items inserts at 3.
  const auto at = std::min<std::size_t>(position, items.size());
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), makeItem(flags, idOrSubMenu, text));
  return true;
}

bool headlessMenus::remove(menuHandle menu, std::uint32_t position) {
  auto it = menus_.find(menu);
  if (it == menus_.end() || position >= it->second.size()) return false;
  // Only the item goes; a pop-up menu it held keeps its handle and its items.
  it->second.erase(it->second.begin() + position);
  return true;
}

// By position it looks in this menu only; by id it searches depth first, enters pop-ups where they
// stand and returns the first match. The pointer goes into an item vector, so it must not be kept
// across an insertion or removal.
headlessMenus::item* headlessMenus::findItem(menuHandle menu, std::uint32_t wanted, std::uint32_t flags,
                                             std::size_t depth) {
  auto it = menus_.find(menu);
  if (it == menus_.end() || depth >= deepestLevel) return nullptr;
  if (flags & menuFlag::byPosition) return wanted < it->second.size() ? &it->second[wanted] : nullptr;
  for (item& entry : it->second) {
    if (!entry.popup && !(entry.flags & menuFlag::separator) && entry.id == wanted) return &entry;
    if (entry.popup)
      if (item* inside = findItem(entry.popup, wanted, flags, depth + 1)) return inside;
  }
  return nullptr;
}

// The item is replaced whole: id, text and state come from the arguments, so a check mark not
// repeated in the flags is lost.
bool headlessMenus::modify(menuHandle menu, std::uint32_t wanted, std::uint32_t flags,
                           std::uint32_t idOrSubMenu, std::u16string_view text) {
  item* entry = findItem(menu, wanted, flags);
  if (!entry) return false;
  if ((flags & menuFlag::popup) && !menus_.count(idOrSubMenu)) return false;
  *entry = makeItem(flags, idOrSubMenu, text);
  return true;
}

// Answers the earlier check bit, so 0 means it was unchecked and -1 that no such item exists.
std::int32_t headlessMenus::check(menuHandle menu, std::uint32_t wanted, std::uint32_t flags) {
  item* entry = findItem(menu, wanted, flags);
  if (!entry) return -1;
  const std::uint32_t before = entry->flags & menuFlag::checked;
  entry->flags = (entry->flags & ~menuFlag::checked) | (flags & menuFlag::checked);
  return static_cast<std::int32_t>(before);
}

// Grayed and disabled are replaced as a pair: flags with neither bit enable the item. The answer
// is the earlier pair, or -1 if there is no such item.
std::int32_t headlessMenus::enable(menuHandle menu, std::uint32_t wanted, std::uint32_t flags) {
  constexpr std::uint32_t off = menuFlag::grayed | menuFlag::disabled;
  item* entry = findItem(menu, wanted, flags);
  if (!entry) return -1;
  const std::uint32_t before = entry->flags & off;
  entry->flags = (entry->flags & ~off) | (flags & off);
  return static_cast<std::int32_t>(before);
}

bool headlessMenus::setSubMenu(menuHandle menu, std::uint32_t position, menuHandle subMenu) {
  auto it = menus_.find(menu);
  if (it == menus_.end() || position >= it->second.size() || subMenu == menu || !menus_.count(subMenu))
    return false;
  it->second[position].popup = subMenu;
  return true;
}

// Walks the tree with its own stack instead of recursion. A grayed or disabled pop-up is not
// entered, so commands inside it are not offered even if they are enabled themselves.
bool headlessMenus::offersCommand(menuHandle menu, std::uint32_t id) const {
  std::vector<std::pair<menuHandle, std::size_t>> open{{menu, 0}};
  while (!open.empty()) {
    const auto [current, depth] = open.back();
    open.pop_back();
    auto it = menus_.find(current);
    if (it == menus_.end() || depth >= deepestLevel) continue;
    for (const item& entry : it->second) {
      if (entry.popup) {
        if (!(entry.flags & (menuFlag::grayed | menuFlag::disabled)))
          open.push_back({entry.popup, depth + 1});
      } else if (entry.id == id &&
                 !(entry.flags & (menuFlag::separator | menuFlag::grayed | menuFlag::disabled))) {
        return true;
      }
    }
  }
  return false;
}

bool headlessMenus::destroy(menuHandle menu) {
  auto it = menus_.find(menu);
  if (it == menus_.end()) return false;
  // The pop-up handles are copied out because erasing the menu frees its items. Erasing before
  // descending also means a menu reached a second time is simply not found.
  std::vector<menuHandle> popups;
  for (const item& entry : it->second)
    if (entry.popup) popups.push_back(entry.popup);
  menus_.erase(it);
  for (menuHandle popup : popups) destroy(popup);
  return true;
}

const headlessMenus::item* headlessMenus::find(menuHandle menu, std::uint32_t position) const {
  auto it = menus_.find(menu);
  if (it == menus_.end() || position >= it->second.size()) return nullptr;
  return &it->second[position];
}

std::int32_t headlessMenus::itemCount(menuHandle menu) const {
  auto it = menus_.find(menu);
  return it == menus_.end() ? -1 : static_cast<std::int32_t>(it->second.size());
}

// A plain item answers its flags. A pop-up answers its item count in the second byte and its low
// flag byte below that, so 3 items contribute 0x300; the count is capped at 255 to fit.
std::int32_t headlessMenus::state(menuHandle menu, std::uint32_t position) const {
  const item* entry = find(menu, position);
  if (!entry) return -1;
  if (!entry->popup) return static_cast<std::int32_t>(entry->flags);
  const auto count = static_cast<std::uint32_t>(std::min<std::int32_t>(itemCount(entry->popup), 0xFF));
  return static_cast<std::int32_t>(count << 8 | (entry->flags & 0xFF) | menuFlag::popup);
}

menuHandle headlessMenus::subMenu(menuHandle menu, std::uint32_t position) const {
  const item* entry = find(menu, position);
  return entry ? entry->popup : 0;
}

// Answers -1 both for a missing item and for a pop-up, which has no command id.
std::int32_t headlessMenus::itemId(menuHandle menu, std::uint32_t position) const {
  const item* entry = find(menu, position);
  return !entry || entry->popup ? -1 : static_cast<std::int32_t>(entry->id);
}

std::int32_t headlessMenus::itemText(menuHandle menu, std::uint32_t position, std::u16string& text,
                                     std::uint32_t capacity) const {
  const item* entry = find(menu, position);
  text.clear();
  if (!entry || capacity == 0) return 0;
  // The capacity includes the terminating null, so 260 allows 259 characters.
  text = entry->text.substr(0, capacity - 1);
  return static_cast<std::int32_t>(text.size());
}

cursorHandle headlessCursors::create(const headlessCursor& cursor) {
  if (cursor.width <= 0 || cursor.height <= 0 || cursor.width > 256 || cursor.height > 256) return 0;
  // Rows of a one-bit plane are padded to 16 bits: a width of 33 gives 48 / 16 * 2 = 6 bytes, and
  // 32 gives 4.
  const auto rowBytes = static_cast<std::size_t>((cursor.width + 15) / 16 * 2);
  const auto planeBytes = rowBytes * static_cast<std::size_t>(cursor.height);
  if (cursor.andPlane.size() < planeBytes || cursor.xorPlane.size() < planeBytes) return 0;
  const cursorHandle handle = nextHandle_++;
  headlessCursor kept = cursor;
  // Bytes beyond the computed plane size are dropped, so kept planes match the dimensions exactly.
  kept.andPlane.resize(planeBytes);
  kept.xorPlane.resize(planeBytes);
  cursors_[handle] = std::move(kept);
  return handle;
}

cursorHandle headlessCursors::show(cursorHandle cursor) {
  const cursorHandle before = shown_;
  // The range of the predefined system cursor ids, which can be shown without having been created
  // here.
  const bool systemCursor = cursor >= 32512 && cursor <= 32651;
  // An unknown handle shows no cursor, just as 0 does.
  shown_ = cursors_.count(cursor) || systemCursor ? cursor : 0;
  return before;
}

bool headlessCursors::destroy(cursorHandle cursor) {
  if (cursors_.erase(cursor) == 0) return false;
  // A destroyed cursor must not remain the shown one, or the next show would answer a dead handle.
  if (cursor == shown_) shown_ = 0;
  return true;
}

const headlessCursor* headlessCursors::find(cursorHandle cursor) const {
  auto it = cursors_.find(cursor);
  return it == cursors_.end() ? nullptr : &it->second;
}

} // namespace cvx::platform
