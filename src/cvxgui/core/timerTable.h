// The library's timers: a chain of blocks of 1024 entries {id, window, native id}, ids handed out
// from 900 upwards (one more than the largest id in use). A new block goes in front of the chain
// when the first block is full; lookups walk the chain in order and compare whole 32-bit ids.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace cvx::gui {

struct timerEntry {
  std::uint32_t id = 0; // 0: free
  std::uint32_t window = 0;
  std::uint32_t nativeId = 0;
};

class timerTable {
public:
  static constexpr std::size_t blockSize = 1024;
  static constexpr std::uint32_t firstId = 900;

  // The id the next timer gets; 0 when every id above the largest one in use is taken.
  std::uint32_t nextId() const;
  // Records a timer in the first free entry of the first block.
  void add(const timerEntry& entry);
  // Clears and returns the entry with this id, or nothing when no entry has it.
  std::optional<timerEntry> remove(std::uint32_t id);
  std::size_t blockCount() const { return blocks_.size(); }

private:
  using block = std::array<timerEntry, blockSize>;
  std::vector<std::unique_ptr<block>> blocks_; // front first
};

} // namespace cvx::gui
