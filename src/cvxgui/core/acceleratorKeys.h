// Keyboard accelerators between the program's form {key code, key modifier, command} and the
// native 6-byte entry {flags, key, command}. Key codes are those of keyboard events: 0x10000
// plus the virtual key for function keys, 301-318 for cursor and editing keys (the Control
// variants 309, 310, 313 and 314 carry the Control flag), the virtual key otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cvx::gui {

struct accelerator {
  std::int32_t keyCode = 0;
  std::uint32_t modifiers = 0; // 1 shift, 2 control, 4 alt
  std::uint32_t command = 0;
  bool operator==(const accelerator&) const = default;
};

struct nativeAccelerator {
  std::uint8_t flags = 0; // virtual key 1, shift 4, control 8, alt 16
  std::uint16_t key = 0;
  std::uint16_t command = 0;
  bool operator==(const nativeAccelerator&) const = default;
};

nativeAccelerator toNativeAccelerator(const accelerator& a);
accelerator fromNativeAccelerator(const nativeAccelerator& n);

// The entries of an accelerator-table resource: 8 bytes each {u16 flags, u16 key, u16 command,
// u16 padding}, the last with flag 0x80. Entries past the bytes given, or after the last, are not
// read.
std::vector<nativeAccelerator> acceleratorsFromResource(std::span<const std::uint8_t> resource);

// The command that a key message gives through a table: a WM_KEYDOWN or WM_SYSKEYDOWN of the
// entry's virtual key while exactly the entry's Shift, Control and Alt are held (`held` in the
// entries' flag bits); the first such entry counts. None for every other message.
std::optional<std::uint16_t> acceleratorCommand(std::span<const nativeAccelerator> table,
                                                std::uint32_t message, std::uint32_t virtualKey,
                                                std::uint8_t held);

} // namespace cvx::gui
