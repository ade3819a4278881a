// The PE image writer: lays the image out, resolves the fix-ups, then writes the DOS block, the
// PE headers and section table (as placeholders, completed at the end), the data of every frame
// and the sections the linker adds (.iThunks, .idata, .edata, CVXMAP, .rsrc, .reloc, debug).
//
// File layout: DOS header and stub (0x90 bytes), "PE\0\0" and the file header (20 bytes), the
// optional header (224 bytes with 16 data directories), section table (frames with data + 8
// entries of 40 bytes), padding to 0x200; section data, each section starting at a multiple of
// 0x200.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/model/layout.h"
#include "cvxlink/writers/dosStub.h"
#include "cvxlink/writers/mapFile.h"
#include "cvxlink/writers/outputFile.h"
#include "cvxlink/writers/peTables.h"
#include "peFormat/coffRecords.h"
#include "peFormat/peHeaders.h"
#include "peFormat/peLayout.h"

#include <cstring>
#include <ctime>

namespace cvx::link {

namespace {

constexpr std::uint32_t fileAlignment = 0x200;
constexpr std::uint32_t peHeaderAt = newHeaderOffset;
// With the stub's 0x90 bytes this is 0x90 + 4 + 20 + 224 = 0x188.
constexpr std::uint32_t sectionTableAt =
    peHeaderAt + peformat::peSignatureSize + peformat::fileHeader::size + peformat::optionalHeader::fullSize;

using SectionEntry = peformat::SectionHeader;
using namespace peformat::sectionFlags;
namespace directoryIndex = peformat::directoryIndex;

// An address relative to the image base and a size; both stay 0 for a table the image does not
// have.
struct Directory {
  std::uint32_t address = 0, size = 0;
};

// Divides rather than masks, so the alignment need not be a power of two, but it must not be 0.
// With 0x200, 0x201 gives 0x400, while 0 and 0x200 stay as they are.
std::uint32_t roundUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

class PeWriter {
public:
  explicit PeWriter(LinkContext& cx) : cx_(cx), s_(cx.settings) {}
  void write();

private:
  LinkContext& cx_;
  const LinkSettings& s_;
  OutputFile out_;
  // In the order of the section table; it must not grow beyond sectionSlots_, the number of
  // headers reserved at the front of the file.
  std::vector<SectionEntry> sections_;
  Directory directories_[peformat::optionalHeader::standardDirectoryCount];
  std::uint32_t sizeOfCode_ = 0, sizeOfData_ = 0, sizeOfBss_ = 0;
  std::uint32_t entry_ = 0, baseOfCode_ = 0, baseOfData_ = 0, nextAddress_ = 0;
  std::uint32_t timeStamp_ = 0, sizeOfHeaders_ = 0;
  std::size_t sectionSlots_ = 0;

  void writeHeaders();
  void writeFrame(Frame* frame);
  // Returns the file offset at which the section's data starts. Its address is nextAddress_, which
  // stays put until endSection.
  std::uint32_t beginSection() {
    out_.padTo(fileAlignment);
    return out_.position();
  }
  // Records the section at nextAddress_ and then moves that address past it, so callers must fill
  // in their data directory before this call. With a section alignment of 0x1000, 0x234 bytes give
  // a raw size of 0x400 and a virtual size of 0x1000, and the next section starts 0x1000 higher.
  void endSection(const char* name, std::uint32_t start, std::uint32_t size, std::uint32_t characteristics,
                  bool code) {
    SectionEntry e;
    e.setName(name);
    e.virtualAddress = nextAddress_;
    e.rawData = start;
    e.rawSize = roundUp(size, fileAlignment);
    e.virtualSize = roundUp(size, s_.sectionAlignment);
    e.characteristics = characteristics;
    sections_.push_back(e);
    (code ? sizeOfCode_ : sizeOfData_) += e.rawSize;
    nextAddress_ += roundUp(e.virtualSize, s_.sectionAlignment);
    out_.padTo(fileAlignment);
  }
};

// Appends the pieces straight to the file, so they must come in ascending order of offset. A piece
// of 0x10 bytes at 0 followed by one at 0x18 gets 8 zero bytes between them. Space after the last
// piece with data is not stored; `written` tells how much was.
void PeWriter::writeFrame(Frame* frame) {
  out_.padTo(fileAlignment);
  frame->fileOffset = out_.position();
  std::uint32_t written = 0; // bytes of the frame written so far
  for (Segment* segment : frame->segments) {
    pollInterrupt(cx_);
    for (Piece* piece : segment->pieces) {
      if (!piece->data || piece->size == 0) continue;
      std::uint32_t at = segment->offset + piece->offset;
      // An overlapping or out-of-order piece; without this stop the unsigned gap below would wrap
      // to a huge count.
      if (at < written) fatal(cx_, 2546);
      if (at - written > 0xFFFFFF) fatal(cx_, 2546);
      out_.putZeros(at - written);
      out_.putBytes(piece->data, piece->size);
      written = at + piece->size;
    }
  }
  frame->written = written;
}

// Builds the headers in a separate buffer and copies them over the zeros that write() reserved at
// the start of the file. It must run after the last endSection, because the section count, the
// size totals, the directories and the image size (nextAddress_) are final only then.
void PeWriter::writeHeaders() {
  OutputFile header;
  writeDosStub(header);
  header.put32(peformat::peSignature);
  std::size_t used = sections_.size();
  peformat::CoffFileHeader file;
  file.sectionCount = static_cast<std::uint16_t>(used);
  file.timeStamp = timeStamp_;
  file.optionalHeaderSize = peformat::optionalHeader::fullSize;
  using namespace peformat::fileFlags;
  file.flags = executable | machine32Bit | debugStripped | (s_.debugInformation ? 0 : lineNumbersStripped) |
               localSymbolsStripped | (s_.imageType == 1 ? library : 0);
  header.putBytes(file.encode().data(), peformat::fileHeader::size);
  peformat::OptionalHeader32 optional;
  optional.linkerMajor = 7;
  optional.linkerMinor = 1;
  optional.codeSize = sizeOfCode_;
  optional.initialisedDataSize = sizeOfData_;
  optional.uninitialisedDataSize = sizeOfBss_;
  optional.entry = entry_;
  optional.codeBase = baseOfCode_;
  optional.dataBase = baseOfData_;
  optional.imageBase = s_.imageBase;
  optional.sectionAlignment = s_.sectionAlignment;
  optional.fileAlignment = fileAlignment;
  optional.systemMajor = 4;
  optional.imageMajor = static_cast<std::uint16_t>(s_.imageMajor == none ? 0 : s_.imageMajor);
  optional.imageMinor = static_cast<std::uint16_t>(s_.imageMinor == none ? 0 : s_.imageMinor);
  optional.subsystemMajor = static_cast<std::uint16_t>(s_.subsystemMajor == none ? 4 : s_.subsystemMajor);
  optional.subsystemMinor = static_cast<std::uint16_t>(s_.subsystemMinor == none ? 0 : s_.subsystemMinor);
  optional.sizeOfImage = nextAddress_;
  optional.sizeOfHeaders = sizeOfHeaders_;
  optional.subsystem = s_.subsystemClass == 0 ? peformat::subsystem::console : peformat::subsystem::windowed;
  bool dll = s_.imageType == 1;
  // A DLL runs on the stacks of the threads that call it, so it reserves none.
  optional.stackReserve = dll ? 0 : static_cast<std::uint32_t>(s_.stackSize);
  optional.stackCommit = dll ? 0 : 0x1000;
  optional.heapReserve = 0x100000;
  optional.heapCommit = 0x1000;
  optional.directoryCount = peformat::optionalHeader::standardDirectoryCount;
  header.putBytes(optional.encode().data(), peformat::optionalHeader::fixedPartSize);
  // 16 directories of 8 bytes complete the 224-byte optional header after its fixed part of 96.
  for (const Directory& d : directories_) {
    header.put32(d.address);
    header.put32(d.size);
  }
  // Slots left over get empty entries, which the loader does not read because sectionCount counts
  // only the used ones.
  for (std::size_t i = 0; i < sectionSlots_; ++i) {
    SectionEntry e = i < used ? sections_[i] : SectionEntry{};
    header.putBytes(e.encode().data(), peformat::sectionHeader::size);
  }
  std::copy(header.bytes().begin(), header.bytes().end(), out_.bytes().begin());
}

void PeWriter::write() {
  orderSegmentsForPe(cx_);
  assignFrames(cx_);
  fixPublicOffsets(cx_);
  Frame* tlsDirectory = buildTlsDirectory(cx_);
  std::uint32_t afterFrames = placePeFrames(cx_);
  std::uint32_t usedImports = layOutImports(cx_);
  // The fix-ups need the addresses of the import sections before these are written. They are
  // therefore computed here, at 6 bytes a thunk: 100 imports take 600 bytes, so with a section
  // alignment of 0x1000 .idata starts 0x1000 after the thunks. This holds only while .iThunks and
  // .idata are the first sections added after the frames, in that order.
  ImportAddresses addresses;
  addresses.thunks = afterFrames;
  addresses.idata = afterFrames + (usedImports ? roundUp(6 * usedImports, s_.sectionAlignment) : 0);
  resolveAllFixups(cx_, addresses);
  assignOrdinals(cx_);
  if (s_.mapRequested) writeMapFile(cx_);

  // The first non-empty frame of each kind supplies the base; 0 stands for not found yet.
  for (Frame* frame : cx_.frames) {
    if (frame->size == 0) continue;
    if (!baseOfCode_ && frame->content == contentCode) baseOfCode_ = frame->base;
    if (!baseOfData_ && frame->content == contentData) baseOfData_ = frame->base;
  }
  // The header wants the entry relative to the image base, hence the subtraction. A program
  // without an entry starts at its first code frame, with a warning; a DLL keeps 0, which means it
  // has no entry point.
  if (s_.entrySymbol || cx_.entryFixup.set) {
    entry_ = resolveEntryPoint(cx_, addresses) - s_.imageBase;
  } else if (s_.imageType == 0) {
    warning(cx_, 2545);
    entry_ = baseOfCode_;
  }
  // A TLS directory that the program defines itself takes precedence over the built one. 24 is the
  // size of the 32-bit TLS directory.
  if (Symbol* tlsUsed = cx_.findSymbol(cx_.tlsUsedName); tlsUsed && tlsUsed->kind == SymbolKind::publicSymbol)
    directories_[directoryIndex::threadLocal] = {tlsUsed->segment->frame->base + tlsUsed->offset, 24};
  else if (tlsDirectory)
    directories_[directoryIndex::threadLocal] = {tlsDirectory->base, 24};

  if (s_.subsystemClass != none && s_.subsystemClass != 0 && s_.subsystemClass != 1) warning(cx_, 2532);
  for (auto& [ordinal, entry] : cx_.exportsByOrdinal)
    if (entry->symbol->kind != SymbolKind::publicSymbol) fatal(cx_, 2550, {entry->symbol->name->text});
  // Taken once, so that the file header and the export section carry the same time.
  timeStamp_ = static_cast<std::uint32_t>(std::time(nullptr));

  std::size_t framesWithData = 0;
  for (Frame* frame : cx_.frames)
    if (frame->size) ++framesWithData;
  // The code below adds at most seven sections, so eight slots are enough. The table must be
  // reserved now, as the data follows it: 4 frames make 12 slots, ending at 0x188 + 480 = 0x368,
  // and the data starts at 0x400.
  sectionSlots_ = framesWithData + 8;
  out_.putZeros(sectionTableAt + peformat::sectionHeader::size * sectionSlots_);
  out_.padTo(fileAlignment);
  sizeOfHeaders_ = out_.position();

  for (Frame* frame : cx_.frames)
    if (frame->size) writeFrame(frame);
  out_.padTo(fileAlignment);
  // Runs after writeFrame has set fileOffset and written. A frame with no stored bytes gets a raw
  // size and file position of 0, and the loader supplies zeroed memory.
  for (Frame* frame : cx_.frames) {
    if (!frame->size) continue;
    SectionEntry e;
    std::memcpy(e.name.data(), frame->sectionName, peformat::sectionHeader::nameSize);
    e.virtualSize = roundUp(frame->virtualSize, 0x1000);
    e.virtualAddress = frame->base;
    e.rawSize = roundUp(frame->written, fileAlignment);
    e.rawData = frame->written ? frame->fileOffset : 0;
    e.characteristics = frame->characteristics;
    sections_.push_back(e);
    if (frame->content == contentCode)
      sizeOfCode_ += e.rawSize;
    else if (frame->content == contentBss)
      sizeOfBss_ += e.rawSize;
    else
      sizeOfData_ += e.rawSize;
  }
  // The same start from which the import addresses were computed, so the thunks land where the
  // fix-ups expect them.
  nextAddress_ = afterFrames;

  if (usedImports) {
    std::uint32_t start = beginSection();
    std::uint32_t size = writeImportThunks(cx_, out_, addresses.idata);
    endSection(".iThunks", start, size, codeSection, true);
    start = beginSection();
    size = writeImportSection(cx_, out_, nextAddress_);
    directories_[directoryIndex::imports] = {nextAddress_, size};
    endSection(".idata", start, size, readWriteData, false);
  }
  if (!cx_.exportsByName.empty()) {
    std::uint32_t start = beginSection();
    std::uint32_t size = writeExportSection(cx_, out_, nextAddress_, timeStamp_);
    directories_[directoryIndex::exports] = {nextAddress_, size};
    endSection(".edata", start, size, readOnlyData, false);
  }
  if (s_.debugInformation) {
    std::uint32_t start = beginSection();
    std::uint32_t size = writeMapSection(cx_, out_);
    endSection("CVXMAP", start, size, readOnlyData, false);
  }
  if (!cx_.resourceTypes.empty()) {
    std::uint32_t start = beginSection();
    std::uint32_t size = writeResourceSection(cx_, out_, nextAddress_);
    directories_[directoryIndex::resources] = {nextAddress_, roundUp(size, 0x1000)};
    endSection(".rsrc", start, size, readOnlyData | shared, false);
  }
  {
    std::uint32_t start = beginSection();
    std::uint32_t size = writeBaseRelocationSection(cx_, out_, addresses.thunks, usedImports);
    directories_[directoryIndex::baseRelocations] = {nextAddress_, size};
    endSection(".reloc", start, size, readOnlyData | shared, false);
  }
  if (s_.debugInformation) {
    std::uint32_t start = beginSection();
    // The debug entry records the current position in out_ as a file offset, so the section must
    // be written in its final place.
    std::uint32_t size = writeDebugSection(cx_, out_, nextAddress_);
    // The size covers only the directory entry, not the CodeView data that follows it in the
    // section.
    directories_[directoryIndex::debug] = {nextAddress_, peformat::debugDirectoryEntry::size};
    endSection(".zbldeb ", start, size, readOnlyData, false);
  }
  out_.padTo(fileAlignment);
  writeHeaders();
  out_.commit(cx_, s_.outputFileName);
  if (s_.imageType == 1 && s_.importLibraryKind != 0) writeImportLibrary(cx_);
}

} // namespace

void writePeImage(LinkContext& cx) {
  PeWriter writer(cx);
  writer.write();
}

} // namespace cvx::link
