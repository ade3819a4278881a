#include "cvxrtool/core/resMenuReader.h"

#include "cvxrtool/core/resBytes.h"

namespace cvx::rtool {

namespace {

constexpr std::uint16_t grayed = 0x1;
constexpr std::uint16_t disabled = 0x2;
constexpr std::uint16_t checkedFlag = 0x8;
constexpr std::uint16_t popupFlag = 0x10;
constexpr std::uint16_t newColumnFlag = 0x20;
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
  bool helpFound_ = false;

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

bool MenuTemplateReader::level(std::vector<ResMenuItem>& items, std::size_t depth) {
  if (depth >= deepestMenu) return false;
  for (;;) {
    std::uint16_t flags = 0;
    if (!u16(flags)) return false;
    ResMenuItem item;
    std::uint16_t id = 0;
    if (!(flags & popupFlag) && !u16(id)) return false;
    if (!text(item.text)) return false;
    item.id = id;
    if (flags & popupFlag) {
      if (!level(item.subItems, depth + 1)) return false;
    } else if ((id == 0 && item.text.empty() && (flags & ~lastOnLevelFlag) == 0) || (flags & separatorFlag)) {
      item.separator = true;
    }
    if (!item.separator) {
      item.enabled = (flags & (grayed | disabled)) == 0;
      if (flags & checkedFlag) item.flags |= menuItemChecked;
      if (flags & newColumnFlag) item.text.insert(item.text.begin(), u'|');
      if (depth == 0 && (flags & helpFlag) && !helpFound_) {
        item.flags = menuItemHelp;
        helpFound_ = true;
      }
    }
    items.push_back(std::move(item));
    if (flags & lastOnLevelFlag) return true;
  }
}

std::optional<std::vector<ResMenuItem>> MenuTemplateReader::run() {
  std::uint16_t version = 0, headerSize = 0;
  if (!u16(version) || !u16(headerSize) || version != 0) return std::nullopt;
  at_ += headerSize;
  std::vector<ResMenuItem> items;
  if (!level(items, 0)) return std::nullopt;
  return items;
}

} // namespace

std::optional<std::vector<ResMenuItem>> readMenuTemplate(std::span<const std::uint8_t> data) {
  return MenuTemplateReader(data).run();
}

} // namespace cvx::rtool
