// The NB09 layout read here (offsets from the buffer's start unless said otherwise):
//   +4 u32 subsection directory: u16 header size (16), +4 u32 entry count, entries at +16 of
//      12 bytes {u16 kind, u16 module, u32 offset, u32 size}; kind 0x127 is a source module.
//   source module: u16 file count, u16 segment count, u32 file-entry offsets (from the module).
//   file entry: u16 table count c, u16 pad, c u32 table offsets (from the module), c pairs of
//      u32 start and end, u8 name length and the name in the 8-bit code page.
//   line table: u16 segment, u16 pair count p, p u32 code offsets, p u16 line numbers.
#include "cvxdebug/core/lineData.h"

namespace cvx::debug {
namespace {

constexpr std::uint16_t sourceModuleKind = 0x127;
constexpr std::uint16_t directoryHeaderSize = 16;
// Entries of a damaged buffer may all point at the same module; the walk stops after this many
// tables and lines in all.
constexpr std::uint64_t walkBudget = 1u << 24;

class boundedBuffer {
public:
  explicit boundedBuffer(const std::vector<std::uint8_t>& bytes) : bytes(bytes) {}
  bool has(std::uint64_t offset, std::uint64_t size) const { return offset + size <= bytes.size(); }
  std::uint16_t u16(std::uint64_t offset) const {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
  }
  std::uint32_t u32(std::uint64_t offset) const {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
  }
  std::uint8_t u8(std::uint64_t offset) const { return bytes[offset]; }

private:
  const std::vector<std::uint8_t>& bytes;
};

class lineWalk {
public:
  lineWalk(const std::vector<std::uint8_t>& bytes, std::uint32_t codeStart,
           const std::vector<unitRange>& units, lineSink& sink)
      : buffer(bytes), codeStart(codeStart), units(units), sink(sink) {}

  void walk() {
    if (!buffer.has(4, 4)) return;
    std::uint64_t directory = buffer.u32(4);
    if (!buffer.has(directory, 16) || buffer.u16(directory) != directoryHeaderSize) return;
    std::uint32_t entries = buffer.u32(directory + 4);
    for (std::uint64_t i = 0; i < entries && budget > 0; ++i) {
      std::uint64_t entry = directory + 16 + i * 12;
      if (!buffer.has(entry, 12)) return;
      if (buffer.u16(entry) == sourceModuleKind) walkModule(buffer.u32(entry + 4));
    }
  }

private:
  void walkModule(std::uint64_t module) {
    if (!buffer.has(module, 4)) return;
    std::uint16_t files = buffer.u16(module);
    for (std::uint64_t f = 0; f < files && budget > 0; ++f) {
      if (!buffer.has(module + 4 + f * 4, 4)) return;
      walkFile(module, module + buffer.u32(module + 4 + f * 4));
    }
  }

  void walkFile(std::uint64_t module, std::uint64_t file) {
    if (!buffer.has(file, 4)) return;
    std::uint16_t tables = buffer.u16(file);
    std::uint64_t nameAt = file + 4 + std::uint64_t{tables} * 12;
    if (!buffer.has(nameAt, 1) || !buffer.has(nameAt + 1, buffer.u8(nameAt))) return;
    bool announced = false;
    std::uint32_t handle = 0;
    for (std::uint64_t t = 0; t < tables && budget > 0; ++t) {
      --budget;
      std::uint64_t table = module + buffer.u32(file + 4 + t * 4);
      if (!buffer.has(table, 4)) continue;
      std::uint16_t pairs = buffer.u16(table + 2);
      std::uint64_t offsets = table + 4, lines = offsets + std::uint64_t{pairs} * 4;
      if (pairs == 0 || !buffer.has(offsets, std::uint64_t{pairs} * 6)) continue;
      std::optional<std::size_t> unit = findUnit(units, buffer.u32(offsets) + codeStart);
      if (!unit) continue;
      if (!announced) {
        handle = sink.fileByName(name(nameAt));
        announced = true;
      }
      for (std::uint64_t k = 0; k < pairs && budget > 0; ++k, --budget) {
        std::uint32_t address = buffer.u32(offsets + k * 4) + codeStart;
        sink.addLine(handle, address - units[*unit].first, buffer.u16(lines + k * 2), address);
      }
    }
  }

  // The file name's 8-bit characters, taken as the first 256 code points.
  std::u16string name(std::uint64_t at) const {
    std::u16string text;
    for (std::uint64_t i = 0; i < buffer.u8(at); ++i) text.push_back(buffer.u8(at + 1 + i));
    return text;
  }

  boundedBuffer buffer;
  std::uint32_t codeStart;
  const std::vector<unitRange>& units;
  lineSink& sink;
  std::uint64_t budget = walkBudget;
};

} // namespace

void walkLineData(const std::vector<std::uint8_t>& buffer, std::uint32_t codeStart,
                  const std::vector<unitRange>& units, lineSink& sink) {
  lineWalk(buffer, codeStart, units, sink).walk();
}

} // namespace cvx::debug
