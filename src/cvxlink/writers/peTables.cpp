// Import, export and base-relocation tables of a PE image.
//
// .iThunks: per used import a 6-byte jump FF 25 <slot address>.
// .idata: directory (20 bytes per used module and a zero entry; the address tables serve as
// lookup tables), the address tables (a slot per used name, then a zero slot), the DLL names,
// then hint/name entries {u16 hint 0, name, NUL, pad to even} from an even offset.
// .edata: directory (40 bytes), address table, name-address table, ordinal table, module
// name, export names.
// .reloc: blocks {page, size = 8 + 2 * entries, entries (type 3 << 12 | offset)}, each padded with
// zero entries to an even count, then a closing block {0, 8}.
#include "cvxlink/writers/peTables.h"

#include "cvxlink/driver/linkMessages.h"
#include "peFormat/peLayout.h"

#include <cstring>

namespace cvx::link {

// Writes the import jumps, import tables, export tables and base relocations of a PE image at the
// current output position, each function returning the bytes it added. The import functions
// compute no layout: slotOffset, nameOffset and tableOffset must already be set, counted from the
// start of the import section, and the writing order has to match them. Bit 0 of the flags marks
// the modules and names to write. The jumps hold absolute addresses, so writeBaseRelocationSection
// must get their address and exactly the number of jumps written.
std::uint32_t writeImportThunks(LinkContext& cx, OutputFile& out, std::uint32_t idataAddress) {
  std::uint32_t start = out.position();
  for (auto& [key, module] : cx.importModules) {
    if (!(module->flags & 1)) continue;
    for (auto& [nameKey, name] : cx.importNames) {
      if (!(name->flags & 1) || name->module != module) continue;
      out.put8(0xFF);
      out.put8(0x25);
      out.put32(cx.settings.imageBase + idataAddress + name->slotOffset);
    }
  }
  return out.position() - start;
}

std::uint32_t writeImportSection(LinkContext& cx, OutputFile& out, std::uint32_t address) {
  std::uint32_t start = out.position();
  bool any = false;
  for (auto& [key, module] : cx.importModules) {
    if (!(module->flags & 1)) continue;
    any = true;
    out.put32(0);
    out.put32(0);
    out.put32(0);
    out.put32(address + module->nameOffset);
    out.put32(address + module->tableOffset);
  }
  // With no used module nothing has been written yet, so the section stays empty instead of
  // holding a lone zero entry.
  if (!any) return 0;
  out.putZeros(peformat::importDescriptor::size);
  for (auto& [key, module] : cx.importModules) {
    if (!(module->flags & 1)) continue;
    for (auto& [nameKey, name] : cx.importNames) {
      if (!(name->flags & 1) || name->module != module) continue;
      out.put32((name->flags & symByOrdinal) ? (name->ordinal | peformat::importDescriptor::byOrdinal)
                                             : address + name->nameOffset);
    }
    // The loader stops at this zero slot; without it the next module's slots would be read as part
    // of this table.
    out.put32(0);
  }
  for (auto& [key, module] : cx.importModules)
    if (module->flags & 1) {
      out.putText(module->name->text);
      out.put8(0);
    }
  if ((out.position() - start) & 1) out.put8(0);
  // Entries follow the order of importNames across all modules, unlike the slots, which are
  // grouped by module. Slots reach them through nameOffset, so that field must be assigned in this
  // same order, padding included.
  for (auto& [nameKey, name] : cx.importNames) {
    if (!(name->flags & 1) || !name->module || !(name->module->flags & 1)) continue;
    out.put16(0);
    out.putText(name->name->text);
    out.put8(0);
    if ((out.position() - start) & 1) out.put8(0);
  }
  return out.position() - start;
}

// Works out every table address first, then writes the parts in exactly that order. A change to
// one part's size or place must be made in both halves.
std::uint32_t writeExportSection(LinkContext& cx, OutputFile& out, std::uint32_t address,
                                 std::uint32_t timeStamp) {
  std::uint32_t start = out.position();
  std::uint32_t n = static_cast<std::uint32_t>(cx.exportsByName.size());
  // The address table needs a slot for each ordinal up to the highest, gaps included: ordinals 1
  // and 5 give five slots, and slots 2 to 4 stay 0.
  std::uint32_t functions = std::max<std::uint32_t>(static_cast<std::uint32_t>(cx.highestOrdinal), n);
  for (auto& [ordinal, entry] : cx.exportsByOrdinal)
    functions = std::max<std::uint32_t>(functions, static_cast<std::uint32_t>(ordinal));
  // Allows 8192 slots of 4 bytes; the 64-bit product cannot wrap around and slip under the limit.
  if (4ull * functions > 0x8000) fatal(cx, 2536);
  std::vector<std::uint32_t> table(functions, 0);
  for (auto& [key, entry] : cx.exportsByName) {
    Symbol* s = entry->symbol;
    // A symbol's offset already counts from the frame's start, so the segment's own offset is not
    // added. Symbols without a frame supply their plain value.
    std::uint32_t symbolAddress =
        s->segment && s->segment->frame ? s->segment->frame->base + s->offset : s->value;
    if (entry->ordinal >= 1 && static_cast<std::uint32_t>(entry->ordinal) <= functions)
      table[entry->ordinal - 1] = symbolAddress;
  }
  std::uint32_t functionsAt = address + static_cast<std::uint32_t>(peformat::exportDirectory::size);
  std::uint32_t namesAt = functionsAt + 4 * functions;
  std::uint32_t ordinalsAt = namesAt + 4 * n;
  std::uint32_t moduleNameAt = ordinalsAt + 2 * n;
  std::string moduleName = cx.settings.moduleName ? *cx.settings.moduleName : cx.settings.outputFileName;
  std::uint32_t nameAt = moduleNameAt + static_cast<std::uint32_t>(moduleName.size()) + 1;
  for (auto& [key, entry] : cx.exportsByName) {
    entry->nameAddress = nameAt;
    nameAt += static_cast<std::uint32_t>(entry->exportName->text.size()) + 1;
  }
  out.put32(0);
  out.put32(timeStamp);
  out.put16(0);
  out.put16(0);
  out.put32(moduleNameAt);
  // Ordinal base 1, matching the `ordinal - 1` used for the table slots and in the ordinal table.
  out.put32(1);
  out.put32(functions);
  out.put32(n);
  out.put32(functionsAt);
  out.put32(namesAt);
  out.put32(ordinalsAt);
  for (std::uint32_t slot : table) out.put32(slot);
  // The name-address and ordinal tables are parallel: both loops must walk exportsByName in the
  // same order so that equal positions describe the same export.
  for (auto& [key, entry] : cx.exportsByName) out.put32(entry->nameAddress);
  for (auto& [key, entry] : cx.exportsByName) out.put16(static_cast<std::uint16_t>(entry->ordinal - 1));
  out.putText(moduleName);
  out.put8(0);
  for (auto& [key, entry] : cx.exportsByName) {
    out.putText(entry->exportName->text);
    out.put8(0);
  }
  return out.position() - start;
}

namespace {

namespace relocation = peformat::baseRelocation;

// Collects the entries of one page and writes them as a block when the page changes. Nothing is
// flushed on destruction, so close() must follow the last add(). Addresses are not sorted:
// returning to an earlier page starts another block for it.
class RelocationBlocks {
public:
  explicit RelocationBlocks(OutputFile& out) : out_(out) {}
  void add(std::uint32_t address) {
    std::uint32_t page = address & ~std::uint32_t{relocation::offsetMask};
    if (!entries_.empty() && page != page_) close();
    if (entries_.empty()) page_ = page;
    // Address 0x12345 belongs to page 0x12000 and gives the entry 0x3345.
    entries_.push_back(static_cast<std::uint16_t>(relocation::typeHighLow << relocation::typeShift |
                                                  (address & relocation::offsetMask)));
  }
  void close() {
    if (entries_.empty()) return;
    // At least one zero entry is added, and a second if the count is then odd: one relocation
    // gives 2 entries and 12 bytes, two give 4 entries and 16 bytes. The block size thus stays a
    // multiple of 4.
    entries_.push_back(relocation::typeAbsolute);
    if (entries_.size() % 2) entries_.push_back(relocation::typeAbsolute);
    out_.put32(page_);
    out_.put32(static_cast<std::uint32_t>(relocation::blockHeaderSize + 2 * entries_.size()));
    for (std::uint16_t e : entries_) out_.put16(e);
    entries_.clear();
  }

private:
  OutputFile& out_;
  std::uint32_t page_ = 0;
  std::vector<std::uint16_t> entries_;
};

} // namespace

std::uint32_t writeBaseRelocationSection(LinkContext& cx, OutputFile& out, std::uint32_t thunksAddress,
                                         std::uint32_t usedImports) {
  std::uint32_t start = out.position();
  RelocationBlocks blocks(out);
  for (Frame* frame : cx.frames) {
    if (frame->size == 0) continue;
    for (Segment* segment : frame->segments)
      for (Piece* piece : segment->pieces)
        for (const Fixup& f : piece->fixups)
          if (f.state & fixBaseRelocation)
            blocks.add(frame->base + segment->offset + piece->offset + f.locationOffset);
    // Ends the block even if the next frame continues on the same page, so no block mixes frames.
    blocks.close();
  }
  // The address to relocate follows the two opcode bytes of each 6-byte jump; for the third jump
  // it lies at thunksAddress + 14.
  for (std::uint32_t i = 0; i < usedImports; ++i) blocks.add(thunksAddress + 2 + 6 * i);
  blocks.close();
  out.put32(0);
  out.put32(static_cast<std::uint32_t>(relocation::blockHeaderSize));
  return out.position() - start;
}

} // namespace cvx::link
