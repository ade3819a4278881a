// The tables shared by the NE and LX writers.
//
// NE relocation record (8 bytes): source type (5 offset, 2 segment base, 3 far pointer), flags
// (0 internal, 1 import by ordinal, 2 import by name, 7 operating-system fix-up), source offset
// in the segment, then internal: segment number and target offset; import: module number and
// ordinal or name offset; OS fix-up: its number and 0.
//
// NE resource table: alignment shift (9), per type {id, count, 0 (u32)} followed by its resources
// {data offset and length in 512-byte units, memory flags, id, 0 (u32)}, a 0 word, then the
// string identifiers (length byte and text). Numeric identifiers are written with 0x8000 set;
// string ones as their offset from the table's start.
#include "cvxlink/writers/segmentedTables.h"

#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/model/layout.h"

namespace cvx::link {

// Builds the entry point, import numbering, name tables, relocation records and resource table for
// segmented images. An entry symbol from the settings takes precedence over an object's start
// address, and a null frame means that no place in the image was found. numberImportsForSegmented
// must run before writeNeRelocations, which writes its module numbers and name offsets, and its
// walk must match putImportedNames. writeResourceData records the file offsets that
// neResourceTable writes, so the final table has to be built after the data is placed; its size
// does not depend on those offsets.
EntryTarget resolveSegmentedEntry(LinkContext& cx) {
  EntryTarget result;
  if (Symbol* symbol = cx.settings.entrySymbol) {
    symbol->flags |= symReferenced;
    if (symbol->kind == SymbolKind::publicSymbol && symbol->segment->frame) {
      result.frame = symbol->segment->frame;
      result.offset = symbol->offset;
    }
    return result;
  }
  if (!cx.entryFixup.set) return result;
  const Fixup& f = cx.entryFixup.fixup;
  result.offset = cx.entryFixup.offset;
  if (f.targetMethod == TargetSeg) {
    result.frame = f.targetSegment->frame;
    // Segment offsets count from the frame, so all three parts add up: a start offset of 0x10, a
    // segment at 0x200 and a displacement of 4 give 0x214.
    result.offset += f.targetSegment->offset + static_cast<std::uint32_t>(f.displacement);
  } else if (f.targetMethod == TargetExternal && f.targetSymbol->kind == SymbolKind::publicSymbol) {
    // Unlike the segment case, the symbol's offset is already relative to the frame.
    result.frame = f.targetSymbol->segment->frame;
    result.offset += f.targetSymbol->offset + static_cast<std::uint32_t>(f.displacement);
  } else if (f.targetMethod == TargetGroup) {
    result.frame = f.targetGroup->frame;
  }
  return result;
}

// Offsets start at 1 because putImportedNames writes a zero byte first, and each name takes its
// length byte plus its text. Modules KERNEL and USER get offsets 1 and 8, the module names take 12
// bytes, and the first name imported by name lands at 13.
std::uint32_t numberImportsForSegmented(LinkContext& cx, std::uint32_t* moduleNamesSize) {
  std::uint32_t number = 0, offset = 1;
  for (auto& [key, module] : cx.importModules) {
    module->tableOffset = ++number;
    module->nameOffset = offset;
    // Reset here so that numbering again does not add to an earlier count.
    module->importCount = 0;
    offset += static_cast<std::uint32_t>(module->name->text.size()) + 1;
  }
  if (moduleNamesSize) *moduleNamesSize = offset - 1;
  for (auto& [key, name] : cx.importNames) {
    // Counted before the ordinal test, so imports by ordinal are included although they take no
    // name space.
    if (name->module) ++name->module->importCount;
    if (name->flags & symByOrdinal) continue;
    name->nameOffset = offset;
    offset += static_cast<std::uint32_t>(name->name->text.size()) + 1;
  }
  return number;
}

// An unused bundle is just its count and type, with no entry data: a gap of 300 gives counts 127,
// 127 and 46, and a gap of 0 writes nothing.
void putUnusedEntries(OutputFile& out, std::uint32_t gap) {
  while (gap > 0) {
    std::uint32_t count = gap < 127 ? gap : 127;
    out.put8(static_cast<std::uint8_t>(count));
    out.put8(0);
    gap -= count;
  }
}

void putCountedName(LinkContext& cx, OutputFile& out, std::string_view name) {
  // The length must fit its single byte; a truncated length would make a reader lose its place in
  // every following entry.
  if (name.size() > 255) interiorFatal(cx, "Name too long for the image's name tables");
  out.put8(static_cast<std::uint8_t>(name.size()));
  out.putText(name);
}

void putResidentNames(LinkContext& cx, OutputFile& out) {
  putCountedName(cx, out, cx.settings.moduleName ? *cx.settings.moduleName : "");
  out.put16(0);
  for (auto& [name, entry] : cx.exportsByName) {
    putCountedName(cx, out, name->text);
    out.put16(static_cast<std::uint16_t>(entry->ordinal));
  }
  out.put8(0);
}

// Must keep the order and the by-ordinal test of numberImportsForSegmented, or the stored name
// offsets point into the wrong names.
void putImportedNames(LinkContext& cx, OutputFile& out) {
  out.put8(0);
  for (auto& [key, module] : cx.importModules) putCountedName(cx, out, module->name->text);
  for (auto& [key, name] : cx.importNames)
    if (!(name->flags & symByOrdinal)) putCountedName(cx, out, name->name->text);
}

void putNonResidentNames(LinkContext& cx, OutputFile& out) {
  // A view of the setting itself: a conditional with "" would make a temporary copy of it.
  std::string_view description =
      cx.settings.moduleDescription ? std::string_view(*cx.settings.moduleDescription) : std::string_view();
  // Quotes are removed only as a matching pair; a lone quote character, or text with different
  // quotes at its ends, is kept.
  if (description.size() >= 2 && (description.front() == '\'' || description.front() == '"') &&
      description.back() == description.front())
    description = description.substr(1, description.size() - 2);
  putCountedName(cx, out, description);
  out.put16(0);
  out.put8(0);
}

// Uses the same fixNeRecord test as writeNeRelocations, so the count equals the number of 8-byte
// records that follow.
std::uint32_t countNeRelocations(const Frame& frame) {
  std::uint32_t count = 0;
  for (const Segment* segment : frame.segments)
    for (const Piece* piece : segment->pieces)
      for (const Fixup& f : piece->fixups)
        if (f.state & fixNeRecord) ++count;
  return count;
}

namespace {

// Returns the name's position in the list plus 1, or 0 for an ordinary fixup. The order of the
// list is therefore part of the output: FIARQQ gives 1 and FIDRQQ gives 5. A symbol of the same
// name that is not absolute does not match.
int osFixupRecordNumber(const Fixup& f) {
  if (f.targetMethod != TargetExternal && f.targetMethod != TargetAbsolute) return 0;
  static constexpr std::string_view names[] = {"FIARQQ", "FISRQQ", "FICRQQ", "FIERQQ", "FIDRQQ", "FIWRQQ"};
  if (!f.targetSymbol || f.targetSymbol->kind != SymbolKind::absolute) return 0;
  for (int i = 0; i < 6; ++i)
    if (f.targetSymbol->name->text == names[i]) return i + 1;
  return 0;
}

} // namespace

void writeNeRelocations(LinkContext& cx, OutputFile& out, const Frame& frame) {
  for (const Segment* segment : frame.segments) {
    pollInterrupt(cx);
    for (const Piece* piece : segment->pieces)
      for (const Fixup& f : piece->fixups) {
        if (!(f.state & fixNeRecord)) continue;
        // The record needs the offset within the whole frame, so the segment's and piece's
        // positions are added to the fixup's own.
        std::uint16_t source = static_cast<std::uint16_t>(segment->offset + piece->offset + f.locationOffset);
        // Tested first, because the code below would take such a fixup for an internal reference
        // or an import.
        if (int os = osFixupRecordNumber(f)) {
          out.put8(5);
          out.put8(7);
          out.put16(source);
          out.put16(static_cast<std::uint16_t>(os));
          out.put16(0);
          continue;
        }
        switch (f.locationKind) {
        case Offset16:
        case LresOff16:
          out.put8(5);
          break;
        case Base16:
          out.put8(2);
          break;
        case Ptr16:
          out.put8(3);
          break;
        default:
          interiorFatal(cx, "Invalid reloc NE\n");
        }
        // A frame means an internal target. The displacement is written as the complete target
        // offset, so it must already include the target's position in its frame.
        if (f.frame) {
          out.put8(0);
          out.put16(source);
          out.put16(f.frame->number);
          out.put16(static_cast<std::uint16_t>(f.displacement));
        } else {
          // Without a frame the target must be an imported symbol with its module and name set, as
          // these are used unchecked.
          const Symbol* symbol = f.targetSymbol;
          bool byOrdinal = symbol->flags & symByOrdinal;
          out.put8(byOrdinal ? 1 : 2);
          out.put16(source);
          out.put16(static_cast<std::uint16_t>(symbol->importModule->tableOffset));
          out.put16(static_cast<std::uint16_t>(byOrdinal ? symbol->importName->ordinal
                                                         : symbol->importName->nameOffset));
        }
      }
  }
}

namespace {

// Keeps the low byte of each UTF-16 unit, so U+0141 becomes 0x41. One byte per unit keeps the
// length equal to the one neResourceTable reserves.
std::string narrowed(const std::u16string& text) {
  std::string result;
  for (char16_t c : text) result += static_cast<char>(c & 0xFF);
  return result;
}

} // namespace

std::vector<std::uint8_t> neResourceTable(LinkContext& cx) {
  OutputFile table;
  if (cx.resourceTypes.empty()) return {};
  // The shift word and the closing zero word; each type then adds 8 bytes and each resource 12.
  // One type with two resources puts the first string at offset 36.
  std::uint32_t typesEnd = 2 + 2;
  for (const ResourceType& type : cx.resourceTypes)
    typesEnd += 8 + 12 * static_cast<std::uint32_t>(type.resources.size());
  std::uint32_t strings = typesEnd;
  // Reserves string space as a side effect, so it must be called once per identifier, in the order
  // in which the strings are written below.
  auto idWord = [&](const ResourceId& id) -> std::uint16_t {
    if (!id.isString) return static_cast<std::uint16_t>(id.number | 0x8000);
    std::uint32_t at = strings;
    // The cap of 255 matches the cut made when the string is written; both must change together.
    strings += static_cast<std::uint32_t>(std::min<std::size_t>(id.text.size(), 255)) + 1;
    return static_cast<std::uint16_t>(at);
  };
  table.put16(9);
  for (const ResourceType& type : cx.resourceTypes) {
    table.put16(idWord(type.id));
    table.put16(static_cast<std::uint16_t>(type.resources.size()));
    table.put32(0);
    for (const Resource& resource : type.resources) {
      // The division drops any remainder, so the data must start on a 512-byte boundary. The
      // length rounds up: 513 bytes count as 2 units.
      table.put16(static_cast<std::uint16_t>(resource.fileOffset / 512));
      table.put16(static_cast<std::uint16_t>((resource.data.size() + 511) / 512));
      table.put16(resource.memoryFlags);
      table.put16(idWord(resource.id));
      table.put32(0);
    }
  }
  table.put16(0);
  for (const ResourceType& type : cx.resourceTypes) {
    if (type.id.isString) putCountedName(cx, table, narrowed(type.id.text).substr(0, 255));
    for (const Resource& resource : type.resources)
      if (resource.id.isString) putCountedName(cx, table, narrowed(resource.id.text).substr(0, 255));
  }
  return table.bytes();
}

// Padding follows each resource and never precedes the first, so the output must already be
// aligned on entry.
void writeResourceData(LinkContext& cx, OutputFile& out, std::uint32_t alignment) {
  for (ResourceType& type : cx.resourceTypes)
    for (Resource& resource : type.resources) {
      resource.fileOffset = out.position();
      out.putBytes(resource.data.data(), resource.data.size());
      out.padTo(alignment);
    }
}

} // namespace cvx::link
