// What distinguishes the two engines of the chain database: the UTF-16-name engine (`chainDB`) and
// the 8-bit-name engine (`chainDB8`). One engine serves both; these values set its header size,
// magic, lock bytes, versions, the unit of names and keys, and the binary form by version.
#pragma once

#include <cstdint>
#include <string>

namespace cvx::chain {

enum class engineKind { wide, narrow };

struct engineTraits {
  engineKind kind;
  std::uint32_t headerSize;     // 320 or 312
  std::uint32_t fieldShift;     // header fields from `version` on stand this much lower
  std::uint32_t unitSize;       // bytes of one name or key character: 2 or 1
  std::uint32_t memoryKeyRound; // key slots in the memory place round up to this many characters
  std::uint32_t createVersion;  // 700 or 303
  std::uint32_t lockGate() const { return headerSize; }
  std::uint32_t firstReader() const { return headerSize + 1; }
  std::uint32_t firstBlock() const { return headerSize + 256; }
  std::uint32_t offset(std::uint32_t wideOffset) const {
    return wideOffset < 24 ? wideOffset : wideOffset - fieldShift;
  }
  bool acceptsVersion(std::uint32_t version) const;
  // Whether terms of a file of this version use the older binary form.
  bool usesOlderBinary(std::uint32_t version) const { return kind == engineKind::wide && version != 700; }
};

const engineTraits& traitsFor(engineKind kind);

// The magic bytes at offset 8: "ravave" as UTF-16 with its NUL (14 bytes), or as 7 bytes and a
// zero byte (8 bytes).
std::string magicBytes(engineKind kind);

} // namespace cvx::chain
