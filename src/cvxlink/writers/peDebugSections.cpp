// The symbol map section "CVXMAP" and the debug section (a debug directory entry and CodeView
// NB09 line information) that -d adds to a PE image.
//
// CVXMAP: {u32 count, u32 name-area size, u32 16, u32 16 + 8 * count}, entries {u32 address,
// u32 name offset}, then the names with their NULs.
// NB09: "NB09", u32 directory offset, 12 marker bytes, one source-module subsection per module
// with address ranges, then the directory {u16 16, u16 12, u32 count, u32 0, u32 0} and entries
// {u16 0x0127, u16 0, u32 offset, u32 length}.
#include "cvxlink/writers/peTables.h"
#include "peFormat/peHeaders.h"

#include <unordered_map>

namespace cvx::link {

namespace {

std::uint32_t roundUp4(std::uint32_t v) {
  return (v + 3) & ~3u;
}

void writeSubsection(OutputFile& out, const DebugModule& module, std::uint32_t codeBase) {
  std::uint32_t start = out.position();
  std::uint16_t files = static_cast<std::uint16_t>(module.files.size());
  std::uint16_t ranges = static_cast<std::uint16_t>(module.rangeCount());
  out.put16(files);
  out.put16(ranges);
  std::uint32_t firstTable = roundUp4(4 + 4u * files + 10u * ranges);
  std::uint32_t at = firstTable;
  std::vector<std::uint32_t> fileTableOffsets;
  for (const SourceFile& file : module.files) {
    fileTableOffsets.push_back(at);
    std::uint32_t n = static_cast<std::uint32_t>(file.ranges.size());
    at += roundUp4(5 + 12 * n + static_cast<std::uint32_t>(std::min<std::size_t>(file.name.size(), 255)));
    for (const AddressRange& range : file.ranges)
      at += roundUp4(4 + 6 * static_cast<std::uint32_t>(range.lines.size()));
  }
  for (std::uint32_t offset : fileTableOffsets) out.put32(offset);
  for (const SourceFile& file : module.files)
    for (const AddressRange& range : file.ranges) {
      out.put32(codeBase + range.start);
      out.put32(codeBase + range.end);
    }
  for (std::uint16_t i = 0; i < ranges; ++i) out.put16(1);
  while (out.position() - start < firstTable) out.put8(0);
  for (const SourceFile& file : module.files) {
    std::uint32_t n = static_cast<std::uint32_t>(file.ranges.size());
    std::uint8_t nameLength = static_cast<std::uint8_t>(std::min<std::size_t>(file.name.size(), 255));
    std::uint32_t tableStart = out.position() - start;
    std::uint32_t lineTable = tableStart + roundUp4(5 + 12 * n + nameLength);
    out.put16(static_cast<std::uint16_t>(n));
    out.put16(0);
    for (const AddressRange& range : file.ranges) {
      out.put32(lineTable);
      lineTable += roundUp4(4 + 6 * static_cast<std::uint32_t>(range.lines.size()));
    }
    for (const AddressRange& range : file.ranges) {
      out.put32(codeBase + range.start);
      out.put32(codeBase + range.end);
    }
    out.put8(nameLength);
    out.putText(std::string_view(file.name).substr(0, nameLength));
    while ((out.position() - start) % 4) out.put8(0);
    for (const AddressRange& range : file.ranges) {
      out.put16(1);
      out.put16(static_cast<std::uint16_t>(range.lines.size()));
      for (const LineEntry& e : range.lines) out.put32(codeBase + e.offset);
      for (const LineEntry& e : range.lines) out.put16(e.line);
      if (range.lines.size() % 2) out.put16(0);
    }
  }
}

} // namespace

std::uint32_t writeMapSection(LinkContext& cx, OutputFile& out) {
  std::uint32_t start = out.position();
  std::vector<const Symbol*> listed;
  std::uint32_t nameArea = 0;
  for (const Symbol* s : cx.symbols)
    if (s->kind == SymbolKind::publicSymbol && (s->name->text.empty() || s->name->text[0] != '$')) {
      listed.push_back(s);
      nameArea += static_cast<std::uint32_t>(s->name->text.size()) + 1;
    }
  std::uint32_t count = static_cast<std::uint32_t>(listed.size());
  out.put32(count);
  out.put32(nameArea);
  out.put32(16);
  out.put32(16 + 8 * count);
  std::uint32_t nameOffset = 0;
  for (const Symbol* s : listed) {
    out.put32(s->segment->frame->base + s->offset);
    out.put32(nameOffset);
    nameOffset += static_cast<std::uint32_t>(s->name->text.size()) + 1;
  }
  for (const Symbol* s : listed) {
    out.putText(s->name->text);
    out.put8(0);
  }
  return out.position() - start;
}

std::uint32_t writeDebugSection(LinkContext& cx, OutputFile& out, std::uint32_t address) {
  std::uint32_t start = out.position();
  // Where each code piece lies in the code section: its segment's offset plus its own.
  std::unordered_map<const Piece*, std::uint32_t> pieceOffsets;
  for (Segment* segment : cx.segments)
    for (Piece* piece : segment->pieces)
      if (segment->frame) pieceOffsets[piece] = segment->offset + piece->offset;
  namespace entryField = peformat::debugDirectoryEntry;
  peformat::DebugDirectoryEntry entry;
  entry.type = entryField::typeCodeView;
  // The CodeView data follows the entry, where the kernel's line look-up reads it; its size is
  // set once written.
  entry.dataAddress = address + entryField::size;
  entry.dataOffset = start + entryField::size;
  const std::uint32_t sizeAt = start + entryField::dataSize;
  out.putBytes(entry.encode().data(), entryField::size);
  std::uint32_t base = out.position();
  out.putText("NB09");
  std::uint32_t directoryAt = out.position();
  out.put32(0);
  out.putText("Corvex 7.1  ");
  struct Entry {
    std::uint32_t offset, length;
  };
  std::vector<Entry> entries;
  for (const DebugModule& module : cx.debugModules) {
    if (module.rangeCount() == 0) continue;
    std::uint32_t subsection = out.position();
    auto it = pieceOffsets.find(module.codePiece);
    writeSubsection(out, module, it == pieceOffsets.end() ? 0 : it->second);
    entries.push_back({subsection - base, out.position() - subsection});
  }
  out.patch32(directoryAt, out.position() - base);
  out.put16(16);
  out.put16(12);
  out.put32(static_cast<std::uint32_t>(entries.size()));
  out.put32(0);
  out.put32(0);
  for (const Entry& e : entries) {
    out.put16(0x0127);
    out.put16(0);
    out.put32(e.offset);
    out.put32(e.length);
  }
  out.patch32(sizeAt, out.position() - base);
  return out.position() - start;
}

} // namespace cvx::link
