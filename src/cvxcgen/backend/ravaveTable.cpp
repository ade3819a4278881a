// The triple hash table: insertion without duplicates, look-ups with a wildcard key2, iteration.
#include "cvxcgen/backend/ravaveTable.h"

#include "cvxcgen/backend/backendError.h"

namespace cvx::cgen {

// Keeps (key, key2, value) triples in a fixed number of buckets chosen by key alone, so a look-up
// with a wildcard key2 still scans a single bucket. One pair of keys may hold several values. The
// iteration position is part of the table, so only one walk can run at a time, and iteratorReset
// starts it over.
std::unique_ptr<ravaveTable_t> ravaveTable_t::RAVAVE_create(uint32_t buckets) {
  backendAssert(buckets > 0, "a table needs at least one bucket");
  return std::unique_ptr<ravaveTable_t>(new ravaveTable_t(buckets));
}

void ravaveTable_t::clear() {
  for (auto& bucket : buckets_) bucket.clear();
  iteratorReset();
}

void ravaveTable_t::insert(uint32_t key, uint32_t key2, uint32_t value) {
  std::vector<triple>& bucket = bucketOf(key);
  for (const triple& entry : bucket)
    if (entry.key == key && entry.key2 == key2 && entry.value == value) return;
  bucket.push_back({key, key2, value});
}

std::vector<uint32_t> ravaveTable_t::lookup(uint32_t key, uint32_t key2) const {
  std::vector<uint32_t> values;
  // With 8 buckets, key 21 is sought in bucket 5; other keys share it, hence the comparison.
  // Values come in insertion order.
  for (const triple& entry : buckets_[key % buckets_.size()])
    if (entry.key == key && (key2 == anyKey2 || entry.key2 == key2)) values.push_back(entry.value);
  return values;
}

void ravaveTable_t::iteratorReset() {
  // Before the first bucket, so the next step advances to bucket 0.
  iteratorBucket_ = -1;
  iteratorEntry_ = 0;
}

bool ravaveTable_t::iteratorNext(uint32_t& key, uint32_t& key2, uint32_t& value) {
  if (iteratorBucket_ >= 0 && iteratorEntry_ + 1 < buckets_[iteratorBucket_].size()) {
    ++iteratorEntry_;
  } else {
    // Skips empty buckets: with sizes 2, 0, 1 the walk goes from bucket 0 to bucket 2.
    do ++iteratorBucket_;
    while (iteratorBucket_ < static_cast<int64_t>(buckets_.size()) && buckets_[iteratorBucket_].empty());
    if (iteratorBucket_ >= static_cast<int64_t>(buckets_.size())) {
      // Parks past the last bucket's entries, so another call returns false again; the output
      // arguments stay untouched.
      iteratorBucket_ = static_cast<int64_t>(buckets_.size()) - 1;
      iteratorEntry_ = buckets_.back().size();
      return false;
    }
    iteratorEntry_ = 0;
  }
  const triple& entry = buckets_[iteratorBucket_][iteratorEntry_];
  key = entry.key;
  key2 = entry.key2;
  value = entry.value;
  return true;
}

std::vector<uint32_t> ravaveTable_t::allValues() const {
  std::vector<uint32_t> values;
  for (const auto& bucket : buckets_)
    for (const triple& entry : bucket) values.push_back(entry.value);
  return values;
}

} // namespace cvx::cgen
