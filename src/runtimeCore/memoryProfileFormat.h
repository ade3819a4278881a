// The memory profile's file format, shared by the kernel's profiler and the compiler's host form.
// A profile is a sequence of records of 32-bit little-endian words: a header word with the record
// type in the high 16 bits and the number W of words that follow in the low 16 bits, then W words.
// Texts are UTF-16LE with a terminating 0 unit, padded with a zero unit to a whole word.
//   type 0xFF: 6                        file header (format version 6)
//   type 0xFE                           context stack full
//   type 1 / 2                          allocation / release (kernel only)
//   type 3: text                        bookmark
//   type 4: id, name, field names       context definition
//   type 5: id, key, field texts        context entry
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cvx::runtime::memoryProfile {

constexpr std::uint32_t headerRecord = 0xFF;
constexpr std::uint32_t stackFullRecord = 0xFE;
constexpr std::uint32_t allocationRecord = 1;
constexpr std::uint32_t freeRecord = 2;
constexpr std::uint32_t bookmarkRecord = 3;
constexpr std::uint32_t definitionRecord = 4;
constexpr std::uint32_t entryRecord = 5;
constexpr std::uint32_t formatVersion = 6;

struct predefinedContext {
  std::uint32_t id;
  std::u16string_view name;
};
// The contexts that every profile defines right after its header, in this order.
std::span<const predefinedContext> predefinedContexts();

// Words of one record under construction: words first, then the texts.
class record {
public:
  explicit record(std::uint32_t type) : type_(type) { words_.push_back(0); }
  void word(std::uint32_t w) { words_.push_back(w); }
  void text(std::u16string_view t);
  // The record's words, header word included.
  std::vector<std::uint32_t> finish();

private:
  std::uint32_t type_;
  std::vector<std::uint32_t> words_;
  std::vector<char16_t> units_;
};

} // namespace cvx::runtime::memoryProfile
