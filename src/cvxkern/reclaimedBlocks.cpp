// Reclaimed blocks in the memory profile: a table of long weak links, one per recorded block, in
// memory the collector does not scan. The collector clears a link when its block is reclaimed;
// after each collection the table is walked in slot order and a free record is written for every
// cleared link.
#define GC_THREADS
#include "cvxkern/reclaimedBlocks.h"

#include "cvxkern/memoryProfiler.h"

#include <atomic>
#include <deque>
#include <gc/gc.h>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace cvx::kernel::detail {
namespace {

// A watched block: `link` is registered with the collector (its address must stay put, hence the
// deque) and becomes null when the block is reclaimed.
struct Slot {
  void* link = nullptr;
  const void* block = nullptr;
};

// Made when a profile first records a block: most programs never profile.
struct SlotTable {
  std::deque<Slot> slots;
  std::vector<std::size_t> freeSlots;
  std::unordered_map<const void*, std::size_t> slotOfBlock;
};

std::mutex tableMutex;
std::atomic<GC_word> collectionsSeen{0};

SlotTable& slotTable() {
  static auto* table = new SlotTable;
  return *table;
}

void releaseSlotLocked(std::size_t index) {
  SlotTable& table = slotTable();
  Slot& slot = table.slots[index];
  table.slotOfBlock.erase(slot.block);
  slot = Slot{};
  table.freeSlots.push_back(index);
}

void reportReclaimedLocked() {
  SlotTable& table = slotTable();
  GC_word collections = GC_get_gc_no();
  if (collections == collectionsSeen.load(std::memory_order_relaxed)) return;
  collectionsSeen.store(collections, std::memory_order_relaxed);
  for (std::size_t i = 0; i < table.slots.size(); ++i) {
    if (!table.slots[i].block || table.slots[i].link) continue;
    memProf_WriteDeAlloc(table.slots[i].block);
    releaseSlotLocked(i);
  }
}

void watchLocked(const void* block) {
  SlotTable& table = slotTable();
  void* base = GC_base(const_cast<void*>(block));
  if (!base) return;
  std::size_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = table.slots.size();
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  slot.block = block;
  slot.link = base;
  if (GC_register_long_link(&slot.link, base) != GC_SUCCESS) {
    slot.link = nullptr;
    slot.block = nullptr;
    table.freeSlots.push_back(index);
    return;
  }
  table.slotOfBlock.emplace(block, index);
}

} // namespace

void recordAllocation(const void* block, std::uint32_t size) {
  std::lock_guard lock(tableMutex);
  SlotTable& table = slotTable();
  reportReclaimedLocked();
  auto known = table.slotOfBlock.find(block);
  if (known != table.slotOfBlock.end()) {
    Slot& slot = table.slots[known->second];
    if (slot.link) { // the same block again (reallocated in place): still one block
      memProf_WriteAlloc(block, size);
      return;
    }
    // Reclaimed by a collection that was still running when the table was last walked.
    memProf_WriteDeAlloc(block);
    releaseSlotLocked(known->second);
  }
  memProf_WriteAlloc(block, size);
  watchLocked(block);
}

void recordRelease(const void* block) {
  std::lock_guard lock(tableMutex);
  SlotTable& table = slotTable();
  reportReclaimedLocked();
  auto known = table.slotOfBlock.find(block);
  if (known != table.slotOfBlock.end()) {
    Slot& slot = table.slots[known->second];
    if (slot.link) GC_unregister_long_link(&slot.link);
    releaseSlotLocked(known->second);
  }
  memProf_WriteDeAlloc(block);
}

void reportReclaimedBlocks() {
  std::lock_guard lock(tableMutex);
  reportReclaimedLocked();
}

void forgetProfiledBlocks() {
  std::lock_guard lock(tableMutex);
  SlotTable& table = slotTable();
  for (Slot& slot : table.slots)
    if (slot.link) GC_unregister_long_link(&slot.link);
  table.slots.clear();
  table.freeSlots.clear();
  table.slotOfBlock.clear();
  collectionsSeen.store(GC_get_gc_no(), std::memory_order_relaxed);
}

} // namespace cvx::kernel::detail
