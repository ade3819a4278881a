// The storage under a database file: positioned reads and writes, flush, size, truncation and
// byte-range locks. The platform's file implements it; tests put recording and failing doubles in
// its place. Every failure is raised as the library's error (chainError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cvx::chain {

class storage {
public:
  virtual ~storage() = default;
  // Reads up to n bytes; returns the number read (fewer only at the end of the storage).
  virtual std::size_t readAt(std::uint64_t position, void* buffer, std::size_t n) = 0;
  // Writes n bytes; returns the number written (fewer on a short write).
  virtual std::size_t writeAt(std::uint64_t position, const void* buffer, std::size_t n) = 0;
  virtual void flush() = 0;
  virtual std::uint64_t size() = 0;
  virtual void truncate(std::uint64_t size) = 0;
  // Exclusive lock of a byte range: false when another opening holds a part of it.
  virtual bool tryLock(std::uint64_t offset, std::uint64_t length) = 0;
  virtual void unlock(std::uint64_t offset, std::uint64_t length) = 0;
};

enum class openIntent { readWrite, readOnly, readShared, create, openOrCreate };
// How a database file is shared with other openings.
enum class shareIntent { none, read, readWrite };

// Opens a database file (or its journal) on the platform. Windows failures become 1315, 1302 or
// 1336 with the Windows code.
std::unique_ptr<storage> openFileStorage(const std::string& hostPath, openIntent intent, shareIntent share);

// Reads exactly n bytes (1111 when fewer are there); writes exactly n bytes (1112 when fewer).
void readExactly(storage& s, std::uint64_t position, void* buffer, std::size_t n);
void writeExactly(storage& s, std::uint64_t position, const void* buffer, std::size_t n);

} // namespace cvx::chain
