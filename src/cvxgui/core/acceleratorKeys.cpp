// The key table of accelerators: every library key code maps to a native key and back.
#include "acceleratorKeys.h"

#include "nativeConstants.h"
#include "windowTypes.h"

namespace cvx::gui {
namespace {

using namespace native;

// Converts accelerators between the program's form and the native entry, reads native entries from
// resource bytes, and finds the command for a key message. Both conversions scan the same rows, so
// a changed row affects both directions. The table built from a resource can go straight to the
// command lookup, which passes over entries whose key is 0.
struct keyRow {
  std::int32_t code;
  std::uint16_t key;
  bool control; // the code stands for the key with Control held
};

constexpr keyRow keyRows[] = {
    {301, vkUp, false},     {302, vkDown, false}, {303, vkRight, false},  {304, vkLeft, false},
    {305, vkPrior, false},  {306, vkNext, false}, {307, vkHome, false},   {308, vkEnd, false},
    {309, vkHome, true},    {310, vkEnd, true},   {312, vkInsert, false}, {313, vkLeft, true},
    {314, vkRight, true},   {315, vkBack, false}, {316, vkHelp, false},   {317, vkClear, false},
    {318, vkDelete, false},
};

} // namespace

nativeAccelerator toNativeAccelerator(const accelerator& a) {
  nativeAccelerator n;
  n.flags = fVirtKey;
  std::uint32_t modifiers = a.modifiers;
  // The native entry holds 16 bits, so a command of 0x10005 is stored as 5.
  n.command = static_cast<std::uint16_t>(a.command);
  if (a.keyCode >= 0x10000) {
    n.key = static_cast<std::uint16_t>(a.keyCode - 0x10000);
  } else {
    n.key = static_cast<std::uint16_t>(a.keyCode); // a plain virtual key
    for (const auto& row : keyRows) {
      if (row.code == a.keyCode) {
        n.key = row.key;
        // Adds to the caller's modifiers: 309 with no modifiers becomes vkHome with fControl.
        if (row.control) modifiers |= keyModifier::control;
        break;
      }
    }
    // 311 is in no row, so the default above would have left it as a virtual key.
    if (a.keyCode == 311) n.key = 0; // no key carries this code
  }
  if (modifiers & keyModifier::shift) n.flags |= fShift;
  if (modifiers & keyModifier::control) n.flags |= fControl;
  if (modifiers & keyModifier::alt) n.flags |= fAlt;
  return n;
}

accelerator fromNativeAccelerator(const nativeAccelerator& n) {
  accelerator a;
  a.command = n.command;
  if (n.flags & fShift) a.modifiers |= keyModifier::shift;
  if (n.flags & fControl) a.modifiers |= keyModifier::control;
  if (n.flags & fAlt) a.modifiers |= keyModifier::alt;
  a.keyCode = n.key;
  if (n.key >= vkF1 && n.key <= vkF24) {
    a.keyCode = 0x10000 + n.key;
    return a;
  }
  const bool control = (a.modifiers & keyModifier::control) != 0;
  // The row must agree on Control too: Home gives 307, Control+Home gives 309. So 307 with the
  // Control modifier comes back as 309.
  for (const auto& row : keyRows) {
    if (row.key == n.key && row.control == control) {
      a.keyCode = row.code;
      return a;
    }
  }
  // Control with a key that has no Control row, such as Up, ends here: 301, with Control still in
  // the modifiers.
  for (const auto& row : keyRows) {
    if (row.key == n.key && !row.control) {
      a.keyCode = row.code;
      return a;
    }
  }
  return a;
}

std::vector<nativeAccelerator> acceleratorsFromResource(std::span<const std::uint8_t> resource) {
  constexpr std::uint8_t lastEntry = 0x80;
  std::vector<nativeAccelerator> table;
  // A trailing piece shorter than 8 bytes is ignored, and empty input gives an empty table.
  for (std::size_t at = 0; at + 8 <= resource.size(); at += 8) {
    auto u16 = [&](std::size_t offset) {
      return static_cast<std::uint16_t>(resource[at + offset] | resource[at + offset + 1] << 8);
    };
    const auto flags = static_cast<std::uint8_t>(resource[at]);
    // The end mark is stripped from the stored flags, and the marked entry itself still belongs to
    // the table.
    table.push_back({static_cast<std::uint8_t>(flags & ~lastEntry), u16(2), u16(4)});
    if (flags & lastEntry) break;
  }
  return table;
}

std::optional<std::uint16_t> acceleratorCommand(std::span<const nativeAccelerator> table,
                                                std::uint32_t message, std::uint32_t virtualKey,
                                                std::uint8_t held) {
  if (message != wmKeyDown && message != wmSysKeyDown) return std::nullopt;
  constexpr std::uint8_t modifiers = fShift | fControl | fAlt;
  // Modifiers must be equal, not just contained: an entry for Control+X does not fire while Shift
  // is held as well.
  for (const nativeAccelerator& entry : table)
    if ((entry.flags & fVirtKey) && entry.key != 0 && entry.key == virtualKey &&
        (entry.flags & modifiers) == (held & modifiers))
      return entry.command;
  return std::nullopt;
}

} // namespace cvx::gui
