/*
 * Builds, reads and patches version resources. versionInfoData measures the nodes first and writes
 * them in a second pass, because each header holds its node's length ahead of the content; the
 * length helpers must therefore agree byte for byte with putNodeHeader and the writing loops.
 * gen_versioninfo hands the finished bytes to the .res writer under the type and id that
 * update_timeinfo looks for. Both reading functions reach the first string table through fixed
 * offsets instead of walking the tree, so a change to the header keys or the fixed part has to
 * move those constants too.
 */
#include "cvxrtool/core/resVersionInfo.h"

#include "cvxrtool/core/resBytes.h"
#include "resFormat/littleEndianOutput.h"

namespace cvx::rtool {

namespace {

using resformat::padTo4;
using resformat::putU16;
using resformat::putU32;

constexpr std::uint16_t versionType = 16;
constexpr std::uint32_t fixedSignature = 0xFEEF04BD;
constexpr std::uint32_t fixedStructureVersion = 0x00010000;
constexpr std::uint32_t fixedFlagsMask = 0x3F;
constexpr std::uint16_t fixedPartBytes = 52;
// Root header and key (40), string-file header and key (36), string table header and key (24).
constexpr std::uint64_t fixedPartOffset = 40;
// 40 + 52 + 36 = 128. The fixed part ends at 92, a multiple of 4, so no padding comes before
// StringFileInfo. The table header's 24 bytes then put the first String at 152.
constexpr std::uint64_t firstTableOffset = fixedPartOffset + fixedPartBytes + 36;
constexpr std::uint64_t tableHeaderBytes = 24;
constexpr std::uint64_t firstStringOffset = firstTableOffset + tableHeaderBytes;

// Adding 3 and clearing the two low bits rounds up: 42 gives 44, and 44 stays 44.
std::uint64_t versionAlign4(std::uint64_t value) {
  return (value + 3) & ~std::uint64_t{3};
}

// A node's header and key, the key padded so that what follows starts at a multiple of 4.
void putNodeHeader(std::vector<std::uint8_t>& out, std::uint64_t length, std::uint32_t valueLength,
                   std::uint32_t type, std::u16string_view key) {
  // Both lengths go into 16-bit fields; versionInfoData has refused anything above 0xFFFF before
  // its first call.
  putU16(out, static_cast<std::uint32_t>(length));
  putU16(out, valueLength);
  putU16(out, type);
  resformat::putTerminatedText(out, key);
  padTo4(out);
}

// Language fills the high half and code page the low half, then digits are taken from the top:
// 0x0409 and 0x04B0 give 040904b0. Leading zeros stay, since the 24-byte table header counts on 8
// digits.
std::u16string tableKey(const ResVersionBlock& block) {
  static constexpr char16_t digits[] = u"0123456789abcdef";
  std::uint32_t value = (block.language & 0xFFFF) << 16 | (block.codePage & 0xFFFF);
  std::u16string key;
  for (int shift = 28; shift >= 0; shift -= 4) key += digits[(value >> shift) & 0xF];
  return key;
}

// The key's bytes with its NUL and padding. The 6 header bytes count towards the alignment and are
// taken off again: 11 characters give 6 + 24 = 30, rounded to 32, so 26.
std::uint64_t keyBytes(std::u16string_view key) {
  return versionAlign4(6 + 2 * (key.size() + 1)) - 6;
}

// A String's own length (its wLength), without the zero word that may follow it.
std::uint64_t stringLength(const ResVersionPair& pair) {
  return 6 + keyBytes(pair.key) + 2 * (pair.value.size() + 1);
}

// A table's wLength: its header and Strings, with the padding between Strings but not after
// the last.
std::uint64_t tableLength(const ResVersionBlock& block) {
  std::uint64_t length = tableHeaderBytes;
  for (std::size_t i = 0; i < block.pairs.size(); ++i) {
    length += stringLength(block.pairs[i]);
    // Strings of 42 and 40 bytes give 24 + 42 = 66, rounded to 68, then 108.
    if (i + 1 < block.pairs.size()) length = versionAlign4(length);
  }
  return length;
}

} // namespace

std::optional<std::vector<std::uint8_t>> versionInfoData(const ResVersionHead& head,
                                                         const std::vector<ResVersionBlock>& blocks) {
  constexpr std::uint64_t longest = 0xFFFF;
  std::uint64_t stringFileLength = 36;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (const ResVersionPair& pair : blocks[i].pairs)
      if (pair.value.size() + 1 > longest || stringLength(pair) > longest) return std::nullopt;
    if (tableLength(blocks[i]) > longest) return std::nullopt;
    // Padding in front of a table counts in StringFileInfo's length; padding behind the last table
    // counts only in the root's total.
    stringFileLength = versionAlign4(stringFileLength) + tableLength(blocks[i]);
  }
  // 64 is two headers of 32: each key has 11 characters, so 6 + 24 = 30 bytes, padded by 2.
  std::uint64_t varFileLength = 64 + 4 * blocks.size();
  std::uint64_t total = 92 + versionAlign4(stringFileLength) + varFileLength;
  if (stringFileLength > longest || total > longest) return std::nullopt;

  std::vector<std::uint8_t> out;
  putNodeHeader(out, total, fixedPartBytes, 0, u"VS_VERSION_INFO");
  // Thirteen fields of 4 bytes make up the 52 announced in the root header; res_get_versioninfo
  // reads them back by position.
  for (std::uint32_t field :
       {fixedSignature, fixedStructureVersion, head.fileVersionHigh, head.fileVersionLow,
        head.productVersionHigh, head.productVersionLow, fixedFlagsMask, head.fileFlags, head.fileOs,
        head.fileType, head.fileSubtype, 0u, 0u})
    putU32(out, field);
  putNodeHeader(out, stringFileLength, 0, 1, u"StringFileInfo");
  for (const ResVersionBlock& block : blocks) {
    padTo4(out);
    putNodeHeader(out, tableLength(block), 0, 1, tableKey(block));
    for (const ResVersionPair& pair : block.pairs) {
      padTo4(out);
      // The value length counts UTF-16 units with the NUL, not bytes: a value of 3 characters
      // gives 4, and with a key of 11 the node is 6 + 26 + 8 = 40 bytes.
      putNodeHeader(out, stringLength(pair), static_cast<std::uint32_t>(pair.value.size() + 1), 1, pair.key);
      resformat::putTerminatedText(out, pair.value);
    }
  }
  padTo4(out);
  putNodeHeader(out, varFileLength, 0, 1, u"VarFileInfo");
  // Translation starts after VarFileInfo's 32-byte header and runs to its end, hence the same
  // length less 32.
  putNodeHeader(out, varFileLength - 32, static_cast<std::uint32_t>(4 * blocks.size()), 0, u"Translation");
  for (const ResVersionBlock& block : blocks) {
    putU16(out, block.language & 0xFFFF);
    putU16(out, block.codePage & 0xFFFF);
  }
  return out;
}

std::optional<ResGenError> gen_versioninfo(ResFileWriter& out, const ResVersionHead& head,
                                           const std::vector<ResVersionBlock>& blocks) {
  if (blocks.empty()) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> data = versionInfoData(head, blocks);
  if (!data) return ResGenError{6005, "gen_versioninfo: Version information is longer than 64 KB"};
  out.addEntry(ResName::ordinal(versionType), ResName::ordinal(1), moveablePureFlags, *data);
  return std::nullopt;
}

namespace {

// The text of a field of `bytes` bytes, up to its first NUL.
std::u16string textIn(const ResBytes& in, std::uint64_t at, std::uint64_t bytes) {
  std::u16string text;
  // An odd last byte is left out: a field of 5 bytes yields two units at most.
  for (std::uint64_t i = 0; i + 2 <= bytes; i += 2) {
    char16_t unit = in.u16(at + i);
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

// Takes both cases although tableKey writes lower case, so upper-case keys can be read too.
std::optional<std::uint32_t> hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return std::nullopt;
}

} // namespace

std::optional<ResVersionInfo> res_get_versioninfo(std::span<const std::uint8_t> data) {
  ResBytes in(data);
  if (!in.has(0, firstStringOffset)) return std::nullopt;
  ResVersionInfo info;
  std::uint64_t f = fixedPartOffset + 8; // past the signature and structure version
  // f + 16 is passed over: it holds the flags mask, for which ResVersionHead has no field.
  info.head = {in.u32(f),      in.u32(f + 4),  in.u32(f + 8),  in.u32(f + 12),
               in.u32(f + 20), in.u32(f + 24), in.u32(f + 28), in.u32(f + 32)};
  ResVersionBlock block;
  std::uint32_t key = 0;
  for (std::uint64_t i = 0; i < 8; ++i) {
    std::optional<std::uint32_t> digit = hexDigit(in.u16(firstTableOffset + 6 + 2 * i));
    if (!digit) return std::nullopt;
    key = key << 4 | *digit;
  }
  block.language = key >> 16;
  block.codePage = key & 0xFFFF;
  std::uint64_t tableLength = in.u16(firstTableOffset);
  // consumed counts from the table's start and at from the data's start; they advance by the same
  // steps and stay 128 apart.
  std::uint64_t consumed = tableHeaderBytes;
  std::uint64_t at = firstStringOffset;
  while (consumed < tableLength && in.has(at, 6)) {
    std::uint64_t length = in.u16(at);
    std::uint64_t valueBytes = 2 * std::uint64_t{in.u16(at + 2)};
    // Passing this test means length is at least 8, so each round moves forward and the loop ends.
    // It also leaves room for the value and one key unit, which keeps keyField from wrapping below
    // zero.
    if (length <= 6 || length < 6 + valueBytes + 2 || !in.has(at, length)) break;
    // The value sits at the String's end, so the rest is the key with its padding: length 40 with
    // 4 units gives 40 - 6 - 8 = 26.
    std::uint64_t keyField = length - 6 - valueBytes;
    ResVersionPair pair;
    pair.key = textIn(in, at + 6, keyField);
    pair.value = textIn(in, at + 6 + keyField, valueBytes);
    block.pairs.push_back(std::move(pair));
    // The table length leaves out the last String's padding, so consumed may step past it: 24 + 44
    // = 68 against a stored 66 ends the loop.
    consumed += versionAlign4(length);
    at += versionAlign4(length);
  }
  info.blocks.push_back(std::move(block));
  return info;
}

bool update_timeinfo(std::vector<std::uint8_t>& resFile, std::u16string_view key, std::u16string_view value) {
  // A .res file opens with an empty 32-byte entry, so the first real one starts at 32; its header
  // also takes 32 bytes when type and name are both ordinals.
  constexpr std::uint64_t entry = 32;
  constexpr std::uint64_t ordinalHeaderBytes = 32;
  ResBytes in(resFile);
  if (!in.has(entry, ordinalHeaderBytes)) return false;
  std::uint32_t dataSize = in.u32(entry);
  if (in.u32(entry + 4) != ordinalHeaderBytes || in.u16(entry + 8) != 0xFFFF ||
      in.u16(entry + 10) != versionType || in.u16(entry + 12) != 0xFFFF || in.u16(entry + 14) != 1 ||
      dataSize <= firstStringOffset)
    return false;
  std::uint64_t data = entry + ordinalHeaderBytes;
  // dataSize comes from the file itself, so it is compared with the bytes present before offsets
  // are built on it.
  if (!in.has(data, dataSize)) return false;
  std::uint64_t string = data + firstStringOffset;
  std::uint64_t end = data + dataSize;
  if (string + 6 > end) return false;
  std::uint64_t length = in.u16(string);
  std::uint64_t valueUnits = in.u16(string + 2);
  // These bounds put the value inside the String and the String inside the data, so the writes
  // below need no checks of their own.
  if (valueUnits == 0 || length < 6 + 2 * valueUnits || string + length > end) return false;
  std::uint64_t keyField = length - 6 - 2 * valueUnits;
  if (textIn(in, string + 6, keyField) != key) return false;
  std::uint64_t valueAt = string + 6 + keyField;
  for (std::uint64_t i = 0; i < valueUnits; ++i) {
    // The last unit is always zero: with room for 5 units, abcdef becomes abcd and a NUL, while ab
    // is followed by three zeros.
    char16_t unit = i + 1 < valueUnits && i < value.size() ? value[i] : 0;
    resFile[valueAt + 2 * i] = static_cast<std::uint8_t>(unit);
    resFile[valueAt + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
  }
  return true;
}

} // namespace cvx::rtool
