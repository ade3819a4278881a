// A hash set of keywords with a small payload each (the keyword class for the editors): 251
// chains of entries packed into 4,096-byte blocks, addressed by 16-bit reference words (bits
// 1-3 block number, bits 4-15 byte offset). Look-ups ignore the case of A-Z; entries are never
// removed and never move.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

class KeywordTables;

class KeywordSet {
public:
  static constexpr int chainCount = 251;
  static constexpr int blockSize = 4096;
  static constexpr int maxBlocks = 7;
  static constexpr int maxKeyLength = 255;

  // None when the payload size is above 256.
  static std::unique_ptr<KeywordSet> create(int payloadSize);
  // The set of a colouring type's keyword table (payload: the 16-bit class).
  static std::unique_ptr<KeywordSet> forColoringType(const KeywordTables& tables, int coloringType);

  // 1 when added; 0 for a key of 256 units or more, a key already present or no room left.
  int insert(std::u16string_view text, int length, const void* payload, bool keepCase);
  // 1 and the payload copied out when present.
  int lookup(std::u16string_view text, int length, void* payload);
  // The chain of an upper-cased key.
  static int hash(const char16_t* upperKey, int length);

  int blockCount() const { return static_cast<int>(blocks_.size()); }
  int entryCount() const { return entries_; }

private:
  explicit KeywordSet(int payloadSize);
  // Walks the key's chain; true when found (lastLink_ then addresses the found entry's word).
  bool search(std::u16string_view text, int length);
  std::uint8_t* entryAt(std::uint32_t reference);
  bool equalEntry(const std::uint8_t* entry, std::u16string_view text, int length) const;

  int payloadSize_;
  int used_ = 0;
  int entries_ = 0;
  std::uint8_t* lastLink_ = nullptr;
  std::array<char16_t, maxKeyLength> keyBuffer_{};
  std::array<std::uint8_t, chainCount * 4> chainHeads_{};
  std::vector<std::unique_ptr<std::array<std::uint8_t, blockSize>>> blocks_;
};

} // namespace cvx::edit
