// Helpers that the resource tools' tests share: little-endian reads of written bytes and the
// menu items the menu tests build.
#pragma once

#include "cvxrtool/core/resMenuWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::rtool::testSupport {

inline std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

inline std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return u16At(b, at) | static_cast<std::uint32_t>(u16At(b, at + 2)) << 16;
}

// Whether two item trees hold the same items, level by level.
inline bool sameItems(const std::vector<ResMenuItem>& a, const std::vector<ResMenuItem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].separator != b[i].separator || a[i].id != b[i].id || a[i].text != b[i].text ||
        a[i].enabled != b[i].enabled || a[i].flags != b[i].flags || !sameItems(a[i].subItems, b[i].subItems))
      return false;
  return true;
}

inline ResMenuItem textItem(std::int64_t id, std::u16string text, bool enabled = true,
                            std::uint32_t flags = 0) {
  ResMenuItem item;
  item.id = id;
  item.text = std::move(text);
  item.enabled = enabled;
  item.flags = flags;
  return item;
}

inline ResMenuItem separatorItem() {
  ResMenuItem item;
  item.separator = true;
  return item;
}

inline ResMenuItem popupItem(std::u16string text, std::vector<ResMenuItem> subItems) {
  ResMenuItem item = textItem(0, std::move(text));
  item.subItems = std::move(subItems);
  return item;
}

} // namespace cvx::rtool::testSupport
