// The hashed look-up of relation records: one set of records per long list, with the size and the
// first record it was built over.
#include "cvxc/eTree/TypeInfo/variableRecordIndex.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace cvx::compiler::eTree::variableRecordIndex {

namespace {

bool sameRecord(const record& a, const record& b) {
  return a.literal == b.literal && a.mode == b.mode && a.variable == b.variable && a.position == b.position;
}

struct recordHash {
  std::size_t operator()(const record& r) const {
    std::size_t h = std::hash<const void*>{}(r.variable);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(r.literal));
    mix(static_cast<std::size_t>(r.mode));
    mix(std::hash<const void*>{}(r.position.file));
    mix(r.position.start);
    mix(r.position.end);
    return h;
  }
};

struct recordEqual {
  bool operator()(const record& a, const record& b) const { return sameRecord(a, b); }
};

struct listIndex {
  std::size_t size = 0;
  const record* first = nullptr;
  std::unordered_set<record, recordHash, recordEqual> records;
};

std::unordered_map<const recordList*, listIndex>& indexes() {
  static std::unordered_map<const recordList*, listIndex> all;
  return all;
}

const record* firstOf(const recordList& records) {
  return records.empty() ? nullptr : &*records.begin();
}

// The list's index, built again unless it still follows the list.
listIndex& indexOf(const recordList& records) {
  listIndex& index = indexes()[&records];
  if (index.size == records.size() && index.first == firstOf(records)) return index;
  index.records.clear();
  for (const record& r : records) index.records.insert(r);
  index.size = records.size();
  index.first = firstOf(records);
  return index;
}

} // namespace

bool holds(const recordList& records, const record& sought) {
  if (records.size() < shortestIndexed) {
    for (const record& r : records)
      if (sameRecord(r, sought)) return true;
    return false;
  }
  return indexOf(records).records.count(sought) != 0;
}

void appended(const recordList& records, const record& added) {
  if (records.size() <= shortestIndexed) return; // indexed only from the next look-up on, if at all
  listIndex& index = indexes()[&records];
  if (index.size + 1 != records.size() || index.first != firstOf(records)) {
    indexes().erase(&records);
    return;
  }
  index.records.insert(added);
  index.size = records.size();
}

void forgetAll() {
  indexes().clear();
}

} // namespace cvx::compiler::eTree::variableRecordIndex
