// Menus built from standard templates and cursors built from planes, for the headless service.
#include "headlessMenus.h"

#include <algorithm>

namespace cvx::platform {
namespace {

class templateBytes {
public:
  explicit templateBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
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
  at += headerSize;
  const menuHandle menu = nextHandle_++;
  menus_[menu];
  if (!readLevel(menuTemplate, at, 0, menu)) {
    destroy(menu);
    return 0;
  }
  return menu;
}

bool headlessMenus::readLevel(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t depth,
                              menuHandle menu) {
  if (depth >= deepestLevel) return false;
  const templateBytes in(bytes);
  for (;;) {
    std::uint16_t flags = 0, id = 0;
    if (!in.u16(at, flags)) return false;
    if (!(flags & menuFlag::popup) && !in.u16(at, id)) return false;
    item entry;
    entry.id = id;
    for (std::uint16_t unit = 0;;) {
      if (!in.u16(at, unit)) return false;
      if (unit == 0) break;
      entry.text.push_back(static_cast<char16_t>(unit));
    }
    entry.flags = flags & ~(menuFlag::end | menuFlag::popup);
    if (flags & menuFlag::popup) {
      entry.popup = nextHandle_++;
      menus_[entry.popup];
      // The pop-up is recorded before its items are read, so a failure destroys it with its parent.
      menus_[menu].push_back(entry);
      if (!readLevel(bytes, at, depth + 1, entry.popup)) return false;
    } else {
      if (id == 0 && entry.text.empty() && entry.flags == 0) entry.flags = menuFlag::separator;
      menus_[menu].push_back(entry);
    }
    if (flags & menuFlag::end) return true;
  }
}

bool headlessMenus::destroy(menuHandle menu) {
  auto it = menus_.find(menu);
  if (it == menus_.end()) return false;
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

std::int32_t headlessMenus::itemId(menuHandle menu, std::uint32_t position) const {
  const item* entry = find(menu, position);
  return !entry || entry->popup ? -1 : static_cast<std::int32_t>(entry->id);
}

std::int32_t headlessMenus::itemText(menuHandle menu, std::uint32_t position, std::u16string& text,
                                     std::uint32_t capacity) const {
  const item* entry = find(menu, position);
  text.clear();
  if (!entry || capacity == 0) return 0;
  text = entry->text.substr(0, capacity - 1);
  return static_cast<std::int32_t>(text.size());
}

cursorHandle headlessCursors::create(const headlessCursor& cursor) {
  if (cursor.width <= 0 || cursor.height <= 0 || cursor.width > 256 || cursor.height > 256) return 0;
  const auto rowBytes = static_cast<std::size_t>((cursor.width + 15) / 16 * 2);
  const auto planeBytes = rowBytes * static_cast<std::size_t>(cursor.height);
  if (cursor.andPlane.size() < planeBytes || cursor.xorPlane.size() < planeBytes) return 0;
  const cursorHandle handle = nextHandle_++;
  headlessCursor kept = cursor;
  kept.andPlane.resize(planeBytes);
  kept.xorPlane.resize(planeBytes);
  cursors_[handle] = std::move(kept);
  return handle;
}

cursorHandle headlessCursors::show(cursorHandle cursor) {
  const cursorHandle before = shown_;
  const bool systemCursor = cursor >= 32512 && cursor <= 32651;
  shown_ = cursors_.count(cursor) || systemCursor ? cursor : 0;
  return before;
}

bool headlessCursors::destroy(cursorHandle cursor) {
  if (cursors_.erase(cursor) == 0) return false;
  if (cursor == shown_) shown_ = 0;
  return true;
}

const headlessCursor* headlessCursors::find(cursorHandle cursor) const {
  auto it = cursors_.find(cursor);
  return it == cursors_.end() ? nullptr : &it->second;
}

} // namespace cvx::platform
