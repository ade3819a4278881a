/*
 * Parses the header of one resource entry, in the 32-bit or the 16-bit form, into a
 * ResEntryHeader. Each of the two header functions sets a FieldReader at `start`, and the
 * identifier helpers and fixed fields then share its position, so the reads must follow the file's
 * field order. The reads themselves test nothing: has() must cover the bytes first. A failure
 * returns at once and leaves the entry partly filled.
 */
#include "resFormat/resEntryReader.h"

namespace cvx::resformat {

namespace {

// Bounds-checked little-endian reads that advance a position.
class FieldReader {
public:
  FieldReader(std::span<const std::uint8_t> bytes, std::uint64_t at) : bytes_(bytes), at_(at) {}

  std::uint64_t at() const { return at_; }
  void skip(std::uint64_t count) { at_ += count; }
  // Rounds the distance from `start`, not the absolute position, up to a multiple of 4. With start
  // 10 and position 21 the distance 11 becomes 12, so the position becomes 22.
  void alignFrom(std::uint64_t start) { at_ = start + ((at_ - start + 3) & ~std::uint64_t{3}); }
  // The first test keeps the subtraction from wrapping when `start` lies past the end; writing at_
  // + count instead could overflow.
  bool has(std::uint64_t count) const { return at_ <= bytes_.size() && count <= bytes_.size() - at_; }
  std::uint8_t u8() { return bytes_[at_++]; }
  std::uint16_t u16() {
    std::uint16_t value = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }
  std::uint32_t u32() {
    // The low half needs its own statement, because C++ does not fix the order of two u16() calls
    // within one expression.
    std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t at_;
};

ResHeaderRead wideIdentifier(FieldReader& in, ResourceIdentifier& id, std::size_t longest) {
  if (!in.has(2)) return ResHeaderRead::truncated;
  std::uint16_t first = in.u16();
  if (first == 0xFFFF) {
    if (!in.has(2)) return ResHeaderRead::truncated;
    id = ResourceIdentifier::ordinal(in.u16());
    return ResHeaderRead::ok;
  }
  id = ResourceIdentifier::named({});
  for (char16_t unit = first; unit != 0;) {
    // Tested before the append, so a text of exactly `longest` units passes and one more non-zero
    // unit fails. The terminator is not counted.
    if (id.text.size() >= longest) return ResHeaderRead::identifierTooLong;
    id.text += unit;
    if (!in.has(2)) return ResHeaderRead::truncated;
    unit = in.u16();
  }
  return ResHeaderRead::ok;
}

ResHeaderRead narrowIdentifier(FieldReader& in, ResourceIdentifier& id, std::size_t longest) {
  if (!in.has(1)) return ResHeaderRead::truncated;
  std::uint8_t first = in.u8();
  if (first == 0xFF) {
    if (!in.has(2)) return ResHeaderRead::truncated;
    id = ResourceIdentifier::ordinal(in.u16());
    return ResHeaderRead::ok;
  }
  id = ResourceIdentifier::named({});
  for (char16_t unit = first; unit != 0;) {
    if (id.text.size() >= longest) return ResHeaderRead::identifierTooLong;
    // Each byte becomes one UTF-16 unit of the same value; no code page is applied.
    id.text += unit;
    if (!in.has(1)) return ResHeaderRead::truncated;
    unit = in.u8();
  }
  return ResHeaderRead::ok;
}

} // namespace

bool startsWithLeadEntry(std::span<const std::uint8_t> file) {
  // Only 16 bytes are spelled out; the language fills the other 16 with zeros, and those are
  // compared too.
  static constexpr std::uint8_t leadEntry[leadEntryBytes] = {0,    0,    0, 0, 0x20, 0,    0, 0,
                                                             0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  if (file.size() < leadEntryBytes) return false;
  for (std::uint64_t i = 0; i < leadEntryBytes; ++i)
    if (file[i] != leadEntry[i]) return false;
  return true;
}

ResHeaderRead readWideEntryHeader(std::span<const std::uint8_t> file, std::uint64_t start,
                                  ResEntryHeader& entry, std::size_t longestIdentifier) {
  constexpr std::uint64_t trailingFieldsBytes = 16;
  FieldReader in(file, start);
  entry = ResEntryHeader{};
  entry.start = start;
  if (!in.has(8)) return ResHeaderRead::truncated;
  entry.dataSize = in.u32();
  entry.headerSize = in.u32();
  if (ResHeaderRead r = wideIdentifier(in, entry.type, longestIdentifier); r != ResHeaderRead::ok) return r;
  if (ResHeaderRead r = wideIdentifier(in, entry.name, longestIdentifier); r != ResHeaderRead::ok) return r;
  in.alignFrom(start);
  if (!in.has(trailingFieldsBytes)) return ResHeaderRead::truncated;
  in.skip(4); // DataVersion
  entry.memoryFlags = in.u16();
  entry.language = in.u16();
  in.skip(8); // Version, Characteristics
  // Taken from the fields actually read, while headerSize stays as stored and is not compared with
  // it.
  entry.dataOffset = in.at();
  return ResHeaderRead::ok;
}

ResHeaderRead readNarrowEntryHeader(std::span<const std::uint8_t> file, std::uint64_t start,
                                    ResEntryHeader& entry, std::size_t longestIdentifier) {
  FieldReader in(file, start);
  entry = ResEntryHeader{};
  entry.start = start;
  if (ResHeaderRead r = narrowIdentifier(in, entry.type, longestIdentifier); r != ResHeaderRead::ok) return r;
  if (ResHeaderRead r = narrowIdentifier(in, entry.name, longestIdentifier); r != ResHeaderRead::ok) return r;
  if (!in.has(6)) return ResHeaderRead::truncated;
  entry.memoryFlags = in.u16();
  entry.dataSize = in.u32();
  entry.dataOffset = in.at();
  // This form stores no header size. Ordinal type and name give 3 + 3 + 6 = 12.
  entry.headerSize = static_cast<std::uint32_t>(entry.dataOffset - start);
  return ResHeaderRead::ok;
}

} // namespace cvx::resformat
