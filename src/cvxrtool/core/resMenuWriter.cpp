/*
 * Flattens a tree of menu items into a menu template and appends it to a resource file. gen_menu
 * checks the id and has menuTemplate build the bytes, where writeLevel calls itself for each
 * pop-up.
 */
#include "cvxrtool/core/resMenuWriter.h"

#include "resFormat/littleEndianOutput.h"

namespace cvx::rtool {

using resformat::putU16;
using resformat::putU32;

namespace {

constexpr std::uint16_t menuType = 4;

// Menu template item flags.
constexpr std::uint32_t grayedAndDisabled = 0x0003;
constexpr std::uint32_t checked = 0x0008;
constexpr std::uint32_t popup = 0x0010;
constexpr std::uint32_t newColumn = 0x0020;
constexpr std::uint32_t lastOnLevel = 0x0080;
constexpr std::uint32_t helpItem = 0x4000;

// Depth counts from 0, so 32 levels fit. An error can leave out partly written, so its bytes count
// only when nothing is returned.
std::optional<ResGenError> writeLevel(const std::vector<ResMenuItem>& items, std::size_t depth,
                                      std::vector<std::uint8_t>& out) {
  if (depth >= deepestMenu) return ResGenError{6005, "gen_menu: Menu is nested too deeply"};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ResMenuItem& item = items[i];
    // The template stores no item count; this flag alone tells a reader where a level ends. That
    // is why writeLevel must not be given an empty list, which its callers rule out.
    std::uint32_t flags = i + 1 == items.size() ? lastOnLevel : 0;
    if (item.separator) {
      putU16(out, flags);
      putU16(out, 0);
      putU16(out, 0);
      continue;
    }
    std::u16string_view text = item.text;
    if (!item.enabled) flags |= grayedAndDisabled;
    if (item.flags & menuItemChecked) flags |= checked;
    if (item.flags & menuItemHelp) flags |= helpItem;
    // The bar becomes a flag and is cut from the view only: "|Edit" is written as 0x20 with
    // "Edit", and the item keeps its text.
    if (!text.empty() && text.front() == u'|') {
      flags |= newColumn;
      text.remove_prefix(1);
    }
    if (!item.subItems.empty()) {
      // A pop-up has no id field, so its id is neither written nor checked. Its sub-items must
      // follow the text directly, before the next item of this level.
      putU16(out, flags | popup);
      resformat::putTerminatedText(out, text);
      if (auto error = writeLevel(item.subItems, depth + 1, out)) return error;
      continue;
    }
    // Must precede the write, which would otherwise cut a larger id to 16 bits.
    if (auto error = checkResourceId("gen_menu", item.id)) return error;
    // Top-level commands carry no extra option bit: 0x400 is no item option of this template
    // form, and readers take an item that has it for one of the extended form.
    putU16(out, flags);
    putU16(out, static_cast<std::uint32_t>(item.id));
    resformat::putTerminatedText(out, text);
  }
  return std::nullopt;
}

} // namespace

std::optional<ResGenError> menuTemplate(const std::vector<ResMenuItem>& items,
                                        std::vector<std::uint8_t>& out) {
  if (items.empty()) return ResGenError{6005, "gen_menu: Menu has no items"};
  // Drops whatever the vector held. The zeros are the version and the extra header size, so the
  // items start at offset 4.
  out.assign(4, 0);
  return writeLevel(items, 0, out);
}

std::optional<ResGenError> gen_menu(ResFileWriter& out, std::int64_t id, const std::u16string& name,
                                    const std::vector<ResMenuItem>& items) {
  if (name.empty())
    if (auto error = checkResourceId("gen_menu", id)) return error;
  // Built apart from the output file, so a refused menu adds no entry to it.
  std::vector<std::uint8_t> data;
  if (auto error = menuTemplate(items, data)) return error;
  ResName entryName = name.empty() ? ResName::ordinal(static_cast<std::uint16_t>(id)) : ResName::named(name);
  out.addEntry(ResName::ordinal(menuType), entryName, moveableDiscardableFlags, data);
  return std::nullopt;
}

} // namespace cvx::rtool
