#include "cvxrtool/core/resMenuReader.h"

#include "cvxrtool/core/resBytes.h"

namespace cvx::rtool {

namespace {

constexpr std::uint16_t grayed = 0x1;
constexpr std::uint16_t disabled = 0x2;
constexpr std::uint16_t checkedFlag = 0x8;
constexpr std::uint16_t popupFlag = 0x10;
constexpr std::uint16_t newColumnFlag = 0x20;
constexpr std::uint16_t newColumnBreakFlag = 0x40;
constexpr std::uint16_t lastOnLevelFlag = 0x80;
constexpr std::uint16_t separatorFlag = 0x800;
constexpr std::uint16_t helpFlag = 0x4000;

class MenuTemplateReader {
public:
  explicit MenuTemplateReader(std::span<const std::uint8_t> data) : in_(data) {}

  std::optional<std::vector<ResMenuItem>> run();

private:
  ResBytes in_;
  std::uint64_t at_ = 0;
  std::optional<std::size_t> helpPosition_;

  bool u16(std::uint16_t& value) {
    if (!in_.has(at_, 2)) return false;
    value = in_.u16(at_);
    at_ += 2;
    return true;
  }
  bool text(std::u16string& out) {
    for (std::uint16_t unit = 0;;) {
      if (!u16(unit)) return false;
      if (unit == 0) return true;
      out += static_cast<char16_t>(unit);
    }
  }
  bool level(std::vector<ResMenuItem>& items, std::size_t depth);
};

// The text an item shows: at most `longestMenuText` units, " " for no text, a new column as a
// leading '|'.
std::u16string shownText(std::u16string text, std::uint16_t flags) {
  if (text.size() > longestMenuText) text.resize(longestMenuText);
  if (text == u" ") text.clear();
  if (flags & (newColumnFlag | newColumnBreakFlag)) text.insert(text.begin(), u'|');
  return text;
}

bool MenuTemplateReader::level(std::vector<ResMenuItem>& items, std::size_t depth) {
  if (depth >= deepestMenu) return false;
  for (std::size_t position = 0;; ++position) {
    std::uint16_t flags = 0;
    if (!u16(flags)) return false;
    ResMenuItem item;
    std::uint16_t id = 0;
    if (!(flags & popupFlag) && !u16(id)) return false;
    std::u16string text;
    if (!this->text(text)) return false;
    item.id = id;
    if (flags & popupFlag) {
      if (!level(item.subItems, depth + 1)) return false;
    } else if ((id == 0 && text.empty() && (flags & ~lastOnLevelFlag) == 0) || (flags & separatorFlag)) {
      item.separator = true;
    }
    if (depth == 0 && (flags & helpFlag) && !helpPosition_) helpPosition_ = position;
    if (!item.separator) {
      item.text = shownText(std::move(text), flags);
      item.enabled = (flags & (grayed | disabled)) == 0;
      if ((flags & checkedFlag) && !(flags & popupFlag)) item.flags |= menuItemChecked;
    }
    // An item without text is not shown; the positions of the items after it move up.
    if (item.separator || !item.text.empty()) items.push_back(std::move(item));
    if (flags & lastOnLevelFlag) return true;
  }
}

std::optional<std::vector<ResMenuItem>> MenuTemplateReader::run() {
  std::uint16_t version = 0, headerSize = 0;
  if (!u16(version) || !u16(headerSize) || version != 0) return std::nullopt;
  at_ += headerSize;
  std::vector<ResMenuItem> items;
  if (!level(items, 0)) return std::nullopt;
  // The help mark goes to the text item at the help item's template position among the shown
  // items, with the check bit dropped.
  if (helpPosition_ && *helpPosition_ < items.size() && !items[*helpPosition_].separator)
    items[*helpPosition_].flags = menuItemHelp;
  return items;
}

} // namespace

std::optional<std::vector<ResMenuItem>> readMenuTemplate(std::span<const std::uint8_t> data) {
  return MenuTemplateReader(data).run();
}

std::optional<std::size_t> helpItemPosition(std::span<const std::uint8_t> data, std::size_t topLevelItems) {
  ResBytes in(data);
  if (!in.has(0, 4)) return std::nullopt;
  std::uint64_t at = 4 + in.u16(2);
  std::size_t position = 0;
  // For each open pop-up level: whether the pop-up that opened it was the last of its own level.
  std::vector<bool> popupWasLast;
  while (position < topLevelItems && in.has(at, 2)) {
    const std::uint16_t flags = in.u16(at);
    at += (flags & popupFlag) ? 2 : 4;
    while (in.has(at, 2) && in.u16(at) != 0) at += 2;
    at += 2;
    if (popupWasLast.empty() && (flags & helpFlag)) return position;
    if (flags & popupFlag) {
      if (popupWasLast.size() >= deepestMenu) return std::nullopt;
      popupWasLast.push_back((flags & lastOnLevelFlag) != 0);
      continue;
    }
    bool closes = (flags & lastOnLevelFlag) != 0;
    if (popupWasLast.empty()) {
      ++position;
      if (closes) return std::nullopt;
      continue;
    }
    // MF_END closes this level, and the level above when its pop-up was last there too.
    while (closes) {
      const bool parentCloses = popupWasLast.back();
      popupWasLast.pop_back();
      if (popupWasLast.empty()) {
        ++position; // the top-level pop-up is passed
        if (parentCloses) return std::nullopt;
        break;
      }
      closes = parentCloses;
    }
  }
  return std::nullopt;
}

} // namespace cvx::rtool
