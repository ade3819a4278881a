// The menu resource (type 4): a standard menu template written from a tree of items.
#pragma once

#include "cvxrtool/core/resFileWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::rtool {

// Item flag bits as the GUI library gives them.
constexpr std::uint32_t menuItemChecked = 1;
constexpr std::uint32_t menuItemHelp = 2;

struct ResMenuItem {
  bool separator = false;
  std::int64_t id = 0;
  std::u16string text; // a leading '|' starts a new column
  bool enabled = true;
  std::uint32_t flags = 0;
  std::vector<ResMenuItem> subItems; // a text item with sub-items is a pop-up
};

constexpr std::size_t deepestMenu = 32;

// The template: a 4-byte header of zeros, then each level's items in order, a pop-up followed
// by its own level. Ids outside 0-65535, menus nested deeper than `deepestMenu` and an empty top
// level are refused with 6005.
std::optional<ResGenError> menuTemplate(const std::vector<ResMenuItem>& items,
                                        std::vector<std::uint8_t>& out);

// Appends the menu entry named by `name` when it is not empty, else by `id`.
std::optional<ResGenError> gen_menu(ResFileWriter& out, std::int64_t id, const std::u16string& name,
                                    const std::vector<ResMenuItem>& items);

} // namespace cvx::rtool
