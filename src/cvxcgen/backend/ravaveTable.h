// ravaveTable_t: a hash table of (key, key2, value) word triples with a fixed number of buckets
// (bucket = key modulo the bucket count, chains in insertion order). A key2 of -1 in a query
// matches any key2. Offered to the compiler's tools; the back end itself does not use it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace cvx::cgen {

class ravaveTable_t {
public:
  static constexpr uint32_t anyKey2 = 0xFFFFFFFF;

  // A table with this many buckets (at least 1).
  static std::unique_ptr<ravaveTable_t> RAVAVE_create(uint32_t buckets);

  virtual ~ravaveTable_t() = default;
  virtual void clear();
  // Appends the triple to its bucket's chain unless the same triple is present.
  virtual void insert(uint32_t key, uint32_t key2, uint32_t value);
  virtual void insert(uint32_t key, uint32_t value) { insert(key, anyKey2, value); }
  // The values whose key matches and whose key2 matches (any when key2 is -1), in chain order.
  virtual std::vector<uint32_t> lookup(uint32_t key, uint32_t key2) const;
  virtual std::vector<uint32_t> lookup(uint32_t key) const { return lookup(key, anyKey2); }
  virtual void iteratorReset();
  // The next triple in bucket order; false at the end.
  virtual bool iteratorNext(uint32_t& key, uint32_t& key2, uint32_t& value);
  virtual std::vector<uint32_t> allValues() const;

private:
  explicit ravaveTable_t(uint32_t buckets) : buckets_(buckets) {}
  struct triple {
    uint32_t key, key2, value;
  };
  std::vector<triple>& bucketOf(uint32_t key) { return buckets_[key % buckets_.size()]; }

  std::vector<std::vector<triple>> buckets_;
  int64_t iteratorBucket_ = -1;
  size_t iteratorEntry_ = 0;
};

} // namespace cvx::cgen
