// The NE image writer: segmented 16-bit executables and DLLs. After the DOS stub come the
// 64-byte NE header (at 0x90), the segment table, the resource table, the resident names, the
// module references, the imported names, the entry table and the non-resident names; then, each
// at a multiple of 512 bytes, every segment's data followed by its relocation records, and the
// resource data. Table offsets in the header count from the NE header, except the non-resident
// names' (from the start of the file).
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/model/layout.h"
#include "cvxlink/writers/dosStub.h"
#include "cvxlink/writers/mapFile.h"
#include "cvxlink/writers/outputFile.h"
#include "cvxlink/writers/segmentedTables.h"

#include <cstring>

namespace cvx::link {

namespace {

constexpr std::uint32_t sector = 512;

class NeWriter {
public:
  explicit NeWriter(LinkContext& cx) : cx_(cx), s_(cx.settings) {}
  void write();

private:
  LinkContext& cx_;
  const LinkSettings& s_;
  OutputFile out_;
  // Counts the movable entries as writeEntryTable puts them out, so the header field at offset 48
  // can be patched only after that table is written.
  std::uint32_t movable_ = 0;

  // The subtraction is unsigned and would wrap if this were called before the stub has filled the
  // file up to the NE header.
  std::uint32_t relative() const { return out_.position() - newHeaderOffset; }
  void writeEntryTable();
  void writeFrameData(Frame* frame);
};

// An entry's ordinal is not stored but follows from its place in the table, so gaps must be
// filled. `position` is the next ordinal to describe: with exports 1 and 4, entry 1 makes it 2,
// then 4 - 2 = 2 unused entries go out before entry 4, and it becomes 5. Each export gets a bundle
// of its own, with a count of 1.
void NeWriter::writeEntryTable() {
  std::int32_t position = 1;
  for (auto& [ordinal, entry] : cx_.exportsByOrdinal) {
    if (ordinal < position) continue; // a second export of one ordinal was reported when read
    putUnusedEntries(out_, static_cast<std::uint32_t>(ordinal - position));
    Symbol* symbol = entry->symbol;
    // An entry is a segment number and an offset; a symbol without a frame has no number to give.
    if (symbol->kind != SymbolKind::publicSymbol || !symbol->segment->frame)
      fatal(cx_, 2550, {symbol->name->text});
    const Frame* frame = symbol->segment->frame;
    // 0x0010 marks a movable segment. Its entry has the indicator 0xFF and carries an INT 3Fh (CD
    // 3F) before the segment number; a fixed segment's entry uses the segment number itself as the
    // indicator.
    if (frame->neFlags & 0x0010) {
      for (std::uint8_t b : {1, 0xFF, 0x03, 0xCD, 0x3F}) out_.put8(b);
      out_.put8(static_cast<std::uint8_t>(frame->number));
      ++movable_;
    } else {
      out_.put8(1);
      out_.put8(static_cast<std::uint8_t>(frame->number));
      out_.put8(0x01);
    }
    out_.put16(static_cast<std::uint16_t>(symbol->offset));
    position = ordinal + 1;
  }
  // A bundle count of zero ends the table.
  out_.put16(0);
}

// Collects the pieces in a zeroed buffer, so their order does not matter and gaps read as zero,
// then stores only the bytes up to the end of the last piece with data. A frame of 0x400 bytes
// whose data ends at 0x200 takes 0x200 bytes in the file. It leaves fileOffset, written and
// neFlags in the frame for write() to put in the segment table.
void NeWriter::writeFrameData(Frame* frame) {
  out_.padTo(sector);
  frame->fileOffset = out_.position();
  std::vector<std::uint8_t> data(frame->size, 0);
  std::uint32_t written = 0;
  for (Segment* segment : frame->segments) {
    pollInterrupt(cx_);
    for (Piece* piece : segment->pieces) {
      std::uint64_t at = static_cast<std::uint64_t>(segment->offset) + piece->offset;
      // The sum is made in 64 bits so that it cannot wrap and pass the bounds check that guards
      // the memcpy.
      if (!piece->data || piece->size == 0 || at + piece->size > data.size()) continue;
      std::memcpy(data.data() + at, piece->data, piece->size);
      written = std::max(written, static_cast<std::uint32_t>(at + piece->size));
    }
  }
  frame->written = written;
  out_.putBytes(data.data(), written);
  std::uint32_t count = countNeRelocations(*frame);
  if (count == 0) return;
  // Tells the loader that a relocation count and records follow the data directly. It must be set
  // before write() patches the segment table.
  frame->neFlags |= 0x0100;
  out_.put16(static_cast<std::uint16_t>(count));
  writeNeRelocations(cx_, out_, *frame);
}

void NeWriter::write() {
  assignFrames(cx_);
  fixPublicOffsets(cx_);
  NeLayout layout = placeNeSegments(cx_);
  resolveNeFixups(cx_);
  if (s_.mapRequested) writeMapFile(cx_);

  std::uint16_t flags = s_.programFlags;
  // Each case sets both bits of 0x0300, replacing whatever programFlags held there.
  if (s_.subsystemClass == 0) {
    flags = static_cast<std::uint16_t>((flags & ~0x0100) | 0x0200);
  } else if (s_.subsystemClass == 1 || s_.subsystemClass == none) {
    flags |= 0x0300;
  } else {
    warning(cx_, 2532);
    flags = static_cast<std::uint16_t>((flags & ~0x0200) | 0x0100);
  }
  EntryTarget entry = resolveSegmentedEntry(cx_);
  if (!entry.frame) warning(cx_, 2545);
  if (cx_.exportsByName.empty()) warning(cx_, 2535);
  assignOrdinals(cx_);
  std::uint32_t modules = numberImportsForSegmented(cx_);

  writeDosStub(out_);
  out_.putZeros(64);
  std::uint32_t segmentTable = relative();
  // Every frame is numbered and has an entry (a DLL's empty stack frame too), so the numbers
  // that relocation records and entries use are the segment table's.
  std::uint16_t segmentCount = static_cast<std::uint16_t>(cx_.frames.size());
  out_.putZeros(8u * segmentCount);
  std::uint32_t resourceTable = relative();
  std::vector<std::uint8_t> resources = neResourceTable(cx_);
  out_.putBytes(resources.data(), resources.size());
  std::uint32_t residentNames = relative();
  putResidentNames(cx_, out_);
  std::uint32_t moduleReferences = relative();
  // The references precede the names they point to, so nameOffset must already be set and agree
  // with what putImportedNames writes next.
  for (auto& [name, module] : cx_.importModules) out_.put16(static_cast<std::uint16_t>(module->nameOffset));
  std::uint32_t importedNames = relative();
  putImportedNames(cx_, out_);
  std::uint32_t entryTable = relative();
  writeEntryTable();
  std::uint32_t entryLength = relative() - entryTable;
  std::uint32_t nonResident = out_.position();
  putNonResidentNames(cx_, out_);
  std::uint32_t nonResidentLength = out_.position() - nonResident;

  for (Frame* frame : cx_.frames) writeFrameData(frame);
  out_.padTo(sector);
  writeResourceData(cx_, out_, sector);
  out_.padTo(sector);

  // The segment table and the resource table, now that the data has its places.
  std::uint32_t at = newHeaderOffset + segmentTable;
  for (Frame* frame : cx_.frames) {
    // Positions are stored in sectors: data at 0x600 gives 3. Sector 0 means that the file holds
    // no data for the segment.
    out_.patch16(at, static_cast<std::uint16_t>(frame->written ? frame->fileOffset / sector : 0));
    // A full 64 KB of data is cut to 0 here, which the format reads as 65536 when the sector is
    // not 0.
    out_.patch16(at + 2, static_cast<std::uint16_t>(frame->written));
    out_.patch16(at + 4, frame->neFlags);
    out_.patch16(at + 6, static_cast<std::uint16_t>(frame->size));
    at += 8;
  }
  // The second table must be as long as the first, or the copy would run into the resident names.
  resources = neResourceTable(cx_);
  std::copy(resources.begin(), resources.end(), out_.bytes().begin() + newHeaderOffset + resourceTable);

  bool dll = s_.imageType == 1;
  std::uint32_t h = newHeaderOffset;
  out_.patch16(h, 0x454E);
  out_.bytes()[h + 2] = 0x32;
  out_.bytes()[h + 3] = 0x23;
  out_.patch16(h + 4, static_cast<std::uint16_t>(entryTable));
  out_.patch16(h + 6, static_cast<std::uint16_t>(entryLength));
  out_.patch16(h + 12, flags);
  out_.patch16(h + 14, static_cast<std::uint16_t>(layout.automaticData ? layout.automaticData->number : 0));
  out_.patch16(h + 16, static_cast<std::uint16_t>(s_.heapSize));
  // Without a stack frame of its own, the stack size goes in the field at 18 and SP stays 0, so
  // the loader adds the stack to the automatic data segment. With one, the size becomes the
  // initial SP at 24 and the field at 18 is 0. A DLL uses its caller's stack, so size, SP and SS
  // are all 0.
  bool separateStack = layout.stack != nullptr;
  out_.patch16(h + 18, static_cast<std::uint16_t>(dll || separateStack ? 0 : layout.stackSize));
  out_.patch16(h + 20, static_cast<std::uint16_t>(entry.offset));
  out_.patch16(h + 22, static_cast<std::uint16_t>(entry.frame ? entry.frame->number : 0));
  out_.patch16(h + 24, static_cast<std::uint16_t>(!dll && separateStack ? layout.stackSize : 0));
  std::uint16_t ss = separateStack          ? layout.stack->number
                     : layout.automaticData ? layout.automaticData->number
                                            : 0;
  out_.patch16(h + 26, dll ? 0 : ss);
  out_.patch16(h + 28, segmentCount);
  out_.patch16(h + 30, static_cast<std::uint16_t>(modules));
  out_.patch16(h + 32, static_cast<std::uint16_t>(nonResidentLength));
  out_.patch16(h + 34, static_cast<std::uint16_t>(segmentTable));
  out_.patch16(h + 36, static_cast<std::uint16_t>(resourceTable));
  out_.patch16(h + 38, static_cast<std::uint16_t>(residentNames));
  out_.patch16(h + 40, static_cast<std::uint16_t>(moduleReferences));
  out_.patch16(h + 42, static_cast<std::uint16_t>(importedNames));
  out_.patch32(h + 44, nonResident);
  out_.patch16(h + 48, static_cast<std::uint16_t>(movable_));
  // The alignment shift: 1 << 9 is 512, so it must change together with `sector`.
  out_.patch16(h + 50, 9);
  out_.bytes()[h + 54] = 2;
  out_.patch16(h + 62, 0x0300);
  out_.commit(cx_, s_.outputFileName);
  // This bypasses writeImportLibrary, so every nonzero kind gives an OMF library here.
  if (dll && s_.importLibraryKind != 0) writeOmfImportLibrary(cx_);
}

} // namespace

void writeNeImage(LinkContext& cx) {
  NeWriter writer(cx);
  writer.write();
}

} // namespace cvx::link
