// Window-state flag lists (the numbers a program gives for a window's or control's look) and the
// native style words they stand for, both ways, and the wintype of a control from its class name
// and style. Unknown flags are ignored; nothing here reports errors.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cvx::gui {

struct windowStyles {
  std::uint32_t style = 0;
  std::uint32_t extendedStyle = 0;
  bool operator==(const windowStyles&) const = default;
};

struct controlStyles {
  std::uint32_t style = 0;
  std::uint32_t extendedStyle = 0;
  bool checked = false;  // flag 22 on a radio button or check box
  bool readOnly = false; // flag 27 on an edit control
  bool operator==(const controlStyles&) const = default;
};

// Flags of a top-level or child window (and of the task window): starts from WS_VISIBLE.
windowStyles convertWindowFlags(std::span<const std::uint32_t> flags);

// Flags of a control of the given wintype (8-20). Flag 0 switches the rest of the list to raw
// mode (every later value OR-ed in as it stands). Other wintypes give the base style unread.
controlStyles convertControlFlags(std::int32_t wintype, std::span<const std::uint32_t> flags);

// Applies dialog flags to a dialog header style (flag 69 makes a child dialog; the caller refuses
// it for modal dialogs when it validates).
std::uint32_t applyDialogFlags(std::uint32_t style, std::span<const std::uint32_t> flags);

// The flag list of a control's native style: `classCode` is the low byte of a predefined class
// atom (0x80-0x85), any other value means some other class. The list is in the order the
// program reads it.
std::vector<std::uint32_t> flagsFromStyle(std::uint8_t classCode, std::uint32_t style,
                                          std::uint32_t extendedStyle);

// The flag list of a dialog header's style, as read back from a template.
std::vector<std::uint32_t> dialogFlagsFromStyle(std::uint32_t style, bool hasFont);

// The wintype of a window of the given class (compared ignoring case) and style; a class that
// the program registered gives 20, any other unknown class 0.
std::int32_t classToWintype(std::u16string_view className, std::uint32_t style, bool isProgramClass);

// The predefined class atom of a control wintype (0 for wintypes without one), and the class name
// of an atom ("" for unknown atoms).
std::uint16_t classAtomOf(std::int32_t wintype);
std::u16string_view classNameOfAtom(std::uint16_t atom);

} // namespace cvx::gui
