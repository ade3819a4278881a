// A walk over a standard menu template (a 4-byte header, then items: an option word, a command-id
// word unless the item opens a pop-up, a NUL-terminated UTF-16 text; MF_END closes a level). It
// finds where the window menu of a multiple-document program goes: before the first top-level
// item marked MF_HELP, else after the last top-level item. Every read is checked against the
// template's length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace cvx::gui {

struct menuTemplateMarks {
  std::uint32_t topLevelItems = 0;
  // The first top-level item marked MF_HELP: its position and the offset of its option word.
  std::optional<std::uint32_t> helpPosition;
  std::size_t helpOptionOffset = 0;
};

// Nothing when the template is cut short or malformed.
std::optional<menuTemplateMarks> walkMenuTemplate(std::span<const std::uint8_t> menuTemplate);

} // namespace cvx::gui
