// The LX image writer: 32-bit linear executables and DLLs. After the DOS stub come the 172-byte
// LX header (at 0x90), the loader section (object table, object page table, resource table,
// resident names, entry table), the fix-up section (fix-up page table, fix-up records, import module and
// import procedure tables), the non-resident names and, from a multiple of 512, the data pages.
//
// Object table entry (24 bytes): virtual size, base address, flags, first page (1-based), page
// count, 0. Page table entry (8 bytes): offset from the data pages, bytes in the file (u16),
// flags (0 data, 3 zero page). Fix-up record: source type (0x07 32-bit offset, 0x08 32-bit
// self-relative), target flags (0x10 internal with a 32-bit offset, 0x01 import by ordinal,
// 0x02 by name, plus 0x24 with a 32-bit additive), source offset in the page (u16, negative for
// the second record of a location crossing into the next page), then the object number (u8) and
// target offset (u32), or the module number (u8), ordinal or name offset (u16) and additive.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/model/layout.h"
#include "cvxlink/writers/dosStub.h"
#include "cvxlink/writers/mapFile.h"
#include "cvxlink/writers/outputFile.h"
#include "cvxlink/writers/segmentedTables.h"

#include <algorithm>
#include <cstring>

namespace cvx::link {

namespace {

constexpr std::uint32_t pageSize = 4096, headerSize = 172, largestGap = 0xFFFFFF;

struct PageEntry {
  std::uint32_t offset = 0;
  std::uint16_t size = 0;
  std::uint16_t flags = 0;
};

class LxWriter {
public:
  explicit LxWriter(LinkContext& cx) : cx_(cx), s_(cx.settings) {}
  void write();

private:
  LinkContext& cx_;
  const LinkSettings& s_;
  OutputFile out_;
  std::vector<Frame*> objects_;
  std::vector<std::uint32_t> firstPage_; // per object, 1-based
  std::uint32_t pageCount_ = 0;
  std::uint32_t moduleNamesSize_ = 0;
  std::vector<std::vector<std::uint8_t>> pageRecords_; // per page
  std::vector<PageEntry> pages_;
  // Resources are packed into objects of their own after the frames' objects.
  struct ResourcePlace {
    const ResourceType* type;
    Resource* resource;
    std::uint32_t object; // 1-based among the resource objects
    std::uint32_t offset;
  };
  std::vector<ResourcePlace> resources_;
  std::vector<std::uint32_t> resourceObjectSizes_;

  void assignResourceObjects();
  void writeResourceTable();
  void writeResourcePages(std::uint32_t dataStart);

  std::uint32_t relative() const { return out_.position() - newHeaderOffset; }
  void collectRecords();
  void putRecord(std::vector<std::uint8_t>& to, const Fixup& f, std::int32_t sourceOffset);
  void writeEntryTable();
  void writeObjectPages(Frame* frame, std::uint32_t dataStart);
};

std::uint32_t objectFlags(const Frame* frame) {
  std::uint32_t flags = 0x2001 | (frame->neFlags & 0x0001 ? 0x0002 : 0x0004);
  if (frame->neFlags & 0x1000) flags |= 0x0010;
  return flags | (frame->neFlags & 0x0060);
}

void put(std::vector<std::uint8_t>& to, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The record's source type by location kind: a selector, a 16:16 pointer (with the flag that asks
// for a 16-bit alias of a 32-bit object), a 16:32 pointer, a 32-bit offset, a 32-bit distance.
std::uint8_t sourceType(std::uint8_t locationKind) {
  switch (locationKind) {
  case Base16:
    return 0x02;
  case Ptr16:
    return 0x13;
  case Ptr32:
    return 0x06;
  case Offset32Self:
  case LresOff32Self:
    return 0x08;
  default:
    return 0x07;
  }
}

// Bytes the loader writes at a location, for the record repeated in the next page.
std::uint32_t locationSize(std::uint8_t locationKind) {
  switch (locationKind) {
  case Base16:
    return 2;
  case Ptr32:
    return 6;
  default:
    return 4;
  }
}

void LxWriter::putRecord(std::vector<std::uint8_t>& to, const Fixup& f, std::int32_t sourceOffset) {
  to.push_back(sourceType(f.locationKind));
  if (!(f.state & fixLoaderImport)) {
    to.push_back(0x10);
    put(to, static_cast<std::uint32_t>(sourceOffset), 2);
    to.push_back(static_cast<std::uint8_t>(f.frame ? f.frame->number : 0));
    // A selector names its object alone; every other form adds the offset in it.
    if (f.locationKind != Base16) put(to, static_cast<std::uint32_t>(f.displacement), 4);
    return;
  }
  const Symbol* symbol = f.targetSymbol;
  bool byOrdinal = symbol->flags & symByOrdinal;
  bool additive = f.state & fixLoaderAddend;
  to.push_back(static_cast<std::uint8_t>((byOrdinal ? 0x01 : 0x02) | (additive ? 0x24 : 0)));
  put(to, static_cast<std::uint32_t>(sourceOffset), 2);
  to.push_back(static_cast<std::uint8_t>(symbol->importModule->tableOffset));
  put(to, byOrdinal ? symbol->importName->ordinal : symbol->importName->nameOffset - moduleNamesSize_, 2);
  if (additive) put(to, static_cast<std::uint32_t>(f.displacement), 4);
}

// Each marked location gets a record in its page, and a second one in the next page when its
// bytes cross into it.
void LxWriter::collectRecords() {
  pageRecords_.assign(pageCount_, {});
  for (std::size_t k = 0; k < objects_.size(); ++k) {
    Frame* frame = objects_[k];
    for (Segment* segment : frame->segments)
      for (Piece* piece : segment->pieces)
        for (const Fixup& f : piece->fixups) {
          if (!(f.state & (fixBaseRelocation | fixLoaderImport))) continue;
          std::uint32_t offset = segment->offset + piece->offset + f.locationOffset;
          std::uint32_t page = firstPage_[k] - 1 + offset / pageSize;
          std::uint32_t inPage = offset % pageSize;
          putRecord(pageRecords_.at(page), f, static_cast<std::int32_t>(inPage));
          if (inPage + locationSize(f.locationKind) > pageSize && page + 1 < pageCount_)
            putRecord(pageRecords_[page + 1], f,
                      static_cast<std::int32_t>(inPage) - static_cast<std::int32_t>(pageSize));
        }
  }
}

void LxWriter::writeEntryTable() {
  std::int32_t position = 1;
  for (auto& [ordinal, entry] : cx_.exportsByOrdinal) {
    if (ordinal < position) continue;
    putUnusedEntries(out_, static_cast<std::uint32_t>(ordinal - position));
    Symbol* symbol = entry->symbol;
    if (symbol->kind != SymbolKind::publicSymbol || !symbol->segment->frame)
      fatal(cx_, 2550, {symbol->name->text});
    out_.put8(1);
    out_.put8(3);
    out_.put16(symbol->segment->frame->number);
    out_.put8(0x01);
    out_.put32(symbol->offset);
    position = ordinal + 1;
  }
  out_.put16(0);
}

// The object's bytes page by page: a page without piece bytes is a zero page with no bytes in the
// file; any other page is written up to the end of its last piece bytes.
void LxWriter::writeObjectPages(Frame* frame, std::uint32_t dataStart) {
  struct Span {
    std::uint64_t start;
    const Piece* piece;
  };
  std::vector<Span> spans;
  for (Segment* segment : frame->segments)
    for (Piece* piece : segment->pieces)
      if (piece->data && piece->size)
        spans.push_back({static_cast<std::uint64_t>(segment->offset) + piece->offset, piece});
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.start < b.start; });
  std::uint64_t reached = 0;
  for (const Span& span : spans) {
    if (span.start > reached && span.start - reached > largestGap) fatal(cx_, 2546);
    reached = std::max(reached, span.start + span.piece->size);
  }
  std::uint32_t count = (frame->size + pageSize - 1) / pageSize;
  std::size_t first = 0;
  std::vector<std::uint8_t> page(pageSize);
  for (std::uint32_t p = 0; p < count; ++p) {
    pollInterrupt(cx_);
    std::uint64_t from = static_cast<std::uint64_t>(p) * pageSize, to = from + pageSize;
    std::fill(page.begin(), page.end(), 0);
    std::uint32_t used = 0;
    while (first < spans.size() && spans[first].start + spans[first].piece->size <= from) ++first;
    for (std::size_t i = first; i < spans.size() && spans[i].start < to; ++i) {
      std::uint64_t start = std::max(from, spans[i].start);
      std::uint64_t end = std::min(to, spans[i].start + spans[i].piece->size);
      if (start >= end) continue;
      std::memcpy(page.data() + (start - from), spans[i].piece->data + (start - spans[i].start), end - start);
      used = std::max(used, static_cast<std::uint32_t>(end - from));
    }
    if (used == 0) {
      pages_.push_back({0, 0, 3});
      continue;
    }
    pages_.push_back({out_.position() - dataStart, static_cast<std::uint16_t>(used), 0});
    out_.putBytes(page.data(), used);
  }
}

// Resources in tree order fill objects of up to 64 KB (a larger one fills an object alone), each
// at a multiple of 4.
void LxWriter::assignResourceObjects() {
  std::uint32_t offset = 0;
  for (ResourceType& type : cx_.resourceTypes)
    for (Resource& resource : type.resources) {
      std::uint64_t size = resource.data.size();
      if (resourceObjectSizes_.empty() || (offset != 0 && offset + size >= 0x10000)) {
        resourceObjectSizes_.push_back(0);
        offset = 0;
      }
      resources_.push_back(
          {&type, &resource, static_cast<std::uint32_t>(resourceObjectSizes_.size()), offset});
      std::uint64_t next = offset + ((size + 3) & ~3ull);
      if (next > 0xFFFFF000ull) fatal(cx_, 2538, {cx_.currentInput, "Too large resource"});
      offset = static_cast<std::uint32_t>(next);
      resourceObjectSizes_.back() = offset;
    }
}

void LxWriter::writeResourceTable() {
  auto number = [&](const ResourceId& id) -> std::uint16_t {
    if (id.isString) {
      std::string text;
      for (char16_t c : id.text) text += static_cast<char>(c & 0xFF);
      fatal(cx_, 2549, {text});
    }
    return id.number;
  };
  std::uint32_t firstObject = static_cast<std::uint32_t>(objects_.size()) + 1;
  for (const ResourcePlace& place : resources_) {
    out_.put16(number(place.type->id));
    out_.put16(number(place.resource->id));
    out_.put32(static_cast<std::uint32_t>(place.resource->data.size()));
    out_.put16(static_cast<std::uint16_t>(firstObject + place.object - 1));
    out_.put32(place.offset);
  }
}

// The resource objects' data, each resource padded to 4; every page of an object is full but its
// last, and all lie one after the other.
void LxWriter::writeResourcePages(std::uint32_t dataStart) {
  std::uint32_t start = out_.position() - dataStart;
  for (const ResourcePlace& place : resources_) {
    out_.putBytes(place.resource->data.data(), place.resource->data.size());
    out_.padTo(4);
  }
  for (std::uint32_t size : resourceObjectSizes_) {
    for (std::uint32_t done = 0; done < size; done += pageSize) {
      std::uint32_t length = std::min(pageSize, size - done);
      pages_.push_back({start + done, static_cast<std::uint16_t>(length), 0});
    }
    start += size;
  }
}

void LxWriter::write() {
  assignFrames(cx_);
  fixPublicOffsets(cx_);
  LxLayout layout = placeLxObjects(cx_);
  resolveLxFixups(cx_);
  if (s_.mapRequested) writeMapFile(cx_);

  std::uint32_t flags = s_.imageType == 1 ? 0x8000 : 0;
  if (s_.subsystemClass == 0)
    flags |= 0x200;
  else if (s_.subsystemClass == 2)
    flags |= 0x100;
  else if (s_.subsystemClass == 1 || s_.subsystemClass == none)
    flags |= 0x300;
  else {
    warning(cx_, 2532);
    flags |= 0x100;
  }
  EntryTarget entry = resolveSegmentedEntry(cx_);
  if (!entry.frame) warning(cx_, 2545);
  assignOrdinals(cx_);
  for (Frame* frame : cx_.frames)
    if (frame->size) objects_.push_back(frame);
  for (Frame* frame : objects_) {
    firstPage_.push_back(pageCount_ + 1);
    pageCount_ += (frame->size + pageSize - 1) / pageSize;
  }
  assignResourceObjects();
  std::uint32_t resourcePagesStart = pageCount_ + 1;
  for (std::uint32_t size : resourceObjectSizes_) pageCount_ += (size + pageSize - 1) / pageSize;
  std::uint32_t objectCount = static_cast<std::uint32_t>(objects_.size() + resourceObjectSizes_.size());

  writeDosStub(out_);
  out_.putZeros(headerSize);
  std::uint32_t objectTable = relative();
  out_.putZeros(24u * objectCount);
  std::uint32_t pageTable = relative();
  out_.putZeros(8u * pageCount_);
  std::uint32_t resourceTable = relative();
  writeResourceTable();
  std::uint32_t residentNames = relative();
  putResidentNames(cx_, out_);
  std::uint32_t entryTable = relative();
  writeEntryTable();
  std::uint32_t loaderSize = relative() - objectTable;

  std::uint32_t modules = numberImportsForSegmented(cx_, &moduleNamesSize_);
  collectRecords();
  std::uint32_t fixupPageTable = relative();
  std::uint32_t recordOffset = 0;
  for (const auto& records : pageRecords_) {
    out_.put32(recordOffset);
    recordOffset += static_cast<std::uint32_t>(records.size());
  }
  out_.put32(recordOffset);
  std::uint32_t fixupRecords = relative();
  for (const auto& records : pageRecords_) out_.putBytes(records.data(), records.size());
  std::uint32_t importModules = relative();
  for (auto& [key, module] : cx_.importModules) putCountedName(cx_, out_, module->name->text);
  std::uint32_t importProcedures = relative();
  out_.put8(0);
  for (auto& [key, name] : cx_.importNames)
    if (!(name->flags & symByOrdinal)) putCountedName(cx_, out_, name->name->text);
  std::uint32_t fixupSize = relative() - fixupPageTable;
  std::uint32_t nonResident = out_.position();
  putNonResidentNames(cx_, out_);
  std::uint32_t nonResidentLength = out_.position() - nonResident;
  out_.padTo(512);
  std::uint32_t dataPages = out_.position();
  for (Frame* frame : objects_) writeObjectPages(frame, dataPages);
  writeResourcePages(dataPages);
  out_.padTo(512);

  std::uint32_t at = newHeaderOffset + objectTable;
  for (std::size_t k = 0; k < objects_.size(); ++k, at += 24) {
    Frame* frame = objects_[k];
    out_.patch32(at, frame->size);
    out_.patch32(at + 4, frame->base);
    out_.patch32(at + 8, objectFlags(frame));
    out_.patch32(at + 12, firstPage_[k]);
    out_.patch32(at + 16, (frame->size + pageSize - 1) / pageSize);
  }
  for (std::uint32_t size : resourceObjectSizes_) {
    out_.patch32(at, size);
    out_.patch32(at + 8, 0x2039);
    out_.patch32(at + 12, resourcePagesStart);
    std::uint32_t pages = (size + pageSize - 1) / pageSize;
    out_.patch32(at + 16, pages);
    resourcePagesStart += pages;
    at += 24;
  }
  at = newHeaderOffset + pageTable;
  for (const PageEntry& page : pages_) {
    out_.patch32(at, page.offset);
    out_.patch16(at + 4, page.size);
    out_.patch16(at + 6, page.flags);
    at += 8;
  }
  Frame* espObject = layout.stack ? layout.stack : layout.automaticData;
  const std::uint32_t h = newHeaderOffset;
  out_.patch16(h, 0x584C);
  out_.patch16(h + 8, 3);
  out_.patch16(h + 10, 1);
  out_.patch32(h + 16, flags);
  out_.patch32(h + 20, pageCount_);
  out_.patch32(h + 24, entry.frame ? entry.frame->number : 0);
  out_.patch32(h + 28, entry.frame ? entry.offset : 0);
  out_.patch32(h + 32, espObject ? espObject->number : 0);
  out_.patch32(h + 36, espObject ? layout.stackTop - 0x2000 : 0);
  out_.patch32(h + 40, pageSize);
  out_.patch32(h + 48, fixupSize);
  out_.patch32(h + 56, loaderSize);
  out_.patch32(h + 64, objectTable);
  out_.patch32(h + 68, objectCount);
  out_.patch32(h + 72, pageTable);
  if (!resources_.empty()) out_.patch32(h + 80, resourceTable);
  out_.patch32(h + 84, static_cast<std::uint32_t>(resources_.size()));
  out_.patch32(h + 88, residentNames);
  out_.patch32(h + 92, entryTable);
  out_.patch32(h + 104, fixupPageTable);
  out_.patch32(h + 108, fixupRecords);
  out_.patch32(h + 112, importModules);
  out_.patch32(h + 116, modules);
  out_.patch32(h + 120, importProcedures);
  out_.patch32(h + 128, dataPages);
  out_.patch32(h + 136, nonResident);
  out_.patch32(h + 140, nonResidentLength);
  out_.patch32(h + 148, layout.automaticData ? layout.automaticData->number : 0);
  out_.patch32(h + 168, static_cast<std::uint32_t>(s_.heapSize));
  out_.commit(cx_, s_.outputFileName);
  if (s_.imageType == 1 && s_.importLibraryKind != 0) writeOmfImportLibrary(cx_);
}

} // namespace

void writeLxImage(LinkContext& cx) {
  LxWriter writer(cx);
  writer.write();
}

} // namespace cvx::link
