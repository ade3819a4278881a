// The menu-template walk (see menuTemplateWalk.h). Open levels are kept on a list, not recursed
// into, so a deeply nested template costs no machine stack.
#include "menuTemplateWalk.h"

#include <vector>

namespace cvx::gui {
namespace {

constexpr std::uint16_t mfPopup = 0x10, mfEnd = 0x80, mfHelp = 0x4000;

} // namespace

std::optional<menuTemplateMarks> walkMenuTemplate(std::span<const std::uint8_t> bytes) {
  auto word = [&](std::size_t at) -> std::optional<std::uint16_t> {
    if (at + 2 > bytes.size()) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  };
  const auto version = word(0), headerSize = word(2);
  if (!version || !headerSize || *version != 0) return std::nullopt;
  std::size_t at = 4 + *headerSize;
  menuTemplateMarks marks;
  // One entry per open pop-up: whether the pop-up item was the last of its own level.
  std::vector<bool> open;
  for (;;) {
    const auto option = word(at);
    if (!option) return std::nullopt;
    if (open.empty() && (*option & mfHelp) && !marks.helpPosition) {
      marks.helpPosition = marks.topLevelItems;
      marks.helpOptionOffset = at;
    }
    at += 2;
    if (!(*option & mfPopup)) {
      if (!word(at)) return std::nullopt;
      at += 2;
    }
    for (;;) { // the text, up to and including its terminator
      const auto unit = word(at);
      if (!unit) return std::nullopt;
      at += 2;
      if (*unit == 0) break;
    }
    if (*option & mfPopup) {
      open.push_back((*option & mfEnd) != 0);
      continue;
    }
    if (open.empty()) {
      ++marks.topLevelItems;
      if (*option & mfEnd) return marks;
      continue;
    }
    if (!(*option & mfEnd)) continue;
    // The level ends: its pop-up item is complete, and so is every level that item ended.
    for (;;) {
      const bool popupEndedItsLevel = open.back();
      open.pop_back();
      if (open.empty()) {
        ++marks.topLevelItems;
        if (popupEndedItsLevel) return marks;
        break;
      }
      if (!popupEndedItsLevel) break;
    }
  }
}

} // namespace cvx::gui
