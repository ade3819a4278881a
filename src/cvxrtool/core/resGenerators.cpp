/*
 * Turns string lists, accelerator lists and a manifest text into the binary bodies of Windows
 * resources and hands them to the caller's ResFileWriter. gen_strings and gen_accel check their
 * whole input before the first addEntry, so a refused call leaves the writer as it was.
 * acceleratorKeyCode does the key translation for gen_accel. Nothing is kept between calls; the
 * writer is the one thing they share.
 */
#include "cvxrtool/core/resGenerators.h"

#include "resFormat/littleEndianOutput.h"

#include <algorithm>

namespace cvx::rtool {

using resformat::putU16;
using resformat::putU32;

namespace {

constexpr std::uint16_t stringTableType = 6;
constexpr std::uint16_t acceleratorType = 9;
constexpr std::uint16_t manifestType = 24;
constexpr std::size_t slotsPerBlock = 16;

ResGenError refused(std::string text) {
  return ResGenError{6005, std::move(text)};
}

} // namespace

// Works in two passes over the sorted indices: the first checks, the second writes, because an
// entry once added is not taken back here. Sorting also puts equal ids side by side, so comparing
// neighbours is enough to find duplicates.
std::optional<ResGenError> gen_strings(ResFileWriter& out, const std::vector<ResString>& strings) {
  // The strings in ascending id order, equal ids in their given order: an order of indices, so
  // that no text is copied or moved.
  std::vector<std::size_t> order(strings.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return strings[a].id < strings[b].id; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const ResString& string = strings[order[i]];
    if (auto error = checkResourceId("gen_strings", string.id)) return error;
    if (i > 0 && string.id == strings[order[i - 1]].id)
      return refused("gen_strings: Duplicate string id " + std::to_string(string.id));
    // The length is stored in 16 bits and counts UTF-16 units, so a surrogate pair counts as two.
    if (string.text.size() > 0xFFFF)
      return refused("gen_strings: String " + std::to_string(string.id) + " is too long");
  }
  std::size_t next = 0;
  std::vector<std::uint8_t> data;
  while (next < order.size()) {
    // Id 37 gives block 2, written under name 3, and falls in slot 5. The division is unsigned,
    // which is correct because negative ids were refused above.
    std::int64_t block = strings[order[next]].id / slotsPerBlock;
    data.clear();
    // The block comes from the next string's id, so each round takes at least one string and the
    // outer loop ends.
    for (std::size_t slot = 0; slot < slotsPerBlock; ++slot) {
      std::int64_t id = block * static_cast<std::int64_t>(slotsPerBlock) + static_cast<std::int64_t>(slot);
      if (next < order.size() && strings[order[next]].id == id) {
        const std::u16string& text = strings[order[next]].text;
        putU16(data, static_cast<std::uint32_t>(text.size()));
        for (char16_t unit : text) putU16(data, unit);
        ++next;
      } else {
        // A slot's position gives its id, so gaps must be filled with a zero length. A string with
        // empty text produces the same two bytes.
        putU16(data, 0);
      }
    }
    out.addEntry(ResName::ordinal(stringTableType), ResName::ordinal(static_cast<std::uint16_t>(block + 1)),
                 moveableDiscardableFlags, data);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> acceleratorKeyCode(std::int64_t key) {
  struct KeyCode {
    std::int64_t key;
    std::uint16_t virtualKey;
  };
  // Home, End, Ctrl+Left and Ctrl+Right go to the same virtual keys as their plain or Ctrl forms.
  static constexpr KeyCode keyCodes[] = {{301, 0x26}, {302, 0x28}, {303, 0x27}, {304, 0x25}, {305, 0x21},
                                         {306, 0x22}, {307, 0x24}, {308, 0x23}, {309, 0x24}, {310, 0x23},
                                         {312, 0x2D}, {313, 0x25}, {314, 0x27}, {315, 0x08}, {316, 0x2F},
                                         {317, 0x0C}, {318, 0x2E}};
  // The table is searched before the offset is removed, so 0x10000 + 301 is not taken for key 301.
  for (const KeyCode& code : keyCodes)
    if (code.key == key) return code.virtualKey;
  // 0x10070 becomes 0x70 and 65 stays 65, while 0x20000 still leaves 0x10000 and is refused.
  if (key >= 0x10000) key -= 0x10000;
  if (key < 0 || key > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(key);
}

std::optional<ResGenError> gen_accel(ResFileWriter& out, std::int64_t id,
                                     const std::vector<ResAccelerator>& accelerators) {
  // This precedes the id check, so an empty list succeeds whatever its id.
  if (accelerators.empty()) return std::nullopt;
  if (auto error = checkResourceId("gen_accel", id)) return error;
  std::vector<std::uint8_t> data;
  for (std::size_t i = 0; i < accelerators.size(); ++i) {
    const ResAccelerator& accelerator = accelerators[i];
    std::optional<std::uint16_t> key = acceleratorKeyCode(accelerator.key);
    if (!key) return refused("gen_accel: Key " + std::to_string(accelerator.key) + " has no key code");
    if (accelerator.command < 0 || accelerator.command > 0xFFFF)
      return refused("gen_accel: Command " + std::to_string(accelerator.command) + " is out of range");
    std::uint32_t flags = 0x01; // virtual key
    if (accelerator.flags & accelShift) flags |= 0x04;
    if (accelerator.flags & accelControl) flags |= 0x08;
    if (accelerator.flags & accelAlt) flags |= 0x10;
    // The table holds no count; this bit on the last entry marks its end. Shift+Ctrl in last place
    // gives 0x8D.
    if (i + 1 == accelerators.size()) flags |= 0x80;
    putU16(data, flags);
    putU16(data, *key);
    putU16(data, static_cast<std::uint32_t>(accelerator.command));
    // Pads the three 16-bit fields to the 8-byte entry size.
    putU16(data, 0);
  }
  out.addEntry(ResName::ordinal(acceleratorType), ResName::ordinal(static_cast<std::uint16_t>(id)),
               moveablePureFlags, data);
  return std::nullopt;
}

void gen_manifestInfo(ResFileWriter& out, const std::string& text) {
  // Bytes are copied unchanged, and an empty text still adds an entry, with no data.
  std::vector<std::uint8_t> data(text.begin(), text.end());
  out.addEntry(ResName::ordinal(manifestType), ResName::ordinal(1), moveablePureFlags, data);
}

} // namespace cvx::rtool
