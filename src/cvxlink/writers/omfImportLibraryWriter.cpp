// The OMF import library of a DLL's exports: a library header, one small module per export (its
// name, an import definition by ordinal naming the DLL, the module end), each on a 16-byte page,
// the library end up to the next 512-byte block, and the dictionary: names in export order (not
// hashed), up to 37 to a block, each with the page of its module.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/writers/outputFile.h"

namespace cvx::link {

namespace {

constexpr std::uint32_t pageSize = 16, blockSize = 512, buckets = 37, blockHeader = buckets + 1;

void putCountedName(OutputFile& out, std::string_view name) {
  out.put8(static_cast<std::uint8_t>(name.size()));
  out.putText(name);
}

void putModule(OutputFile& out, std::string_view name, std::string_view module, std::uint16_t ordinal) {
  out.put8(0x80);
  out.put16(static_cast<std::uint16_t>(name.size() + 2));
  putCountedName(out, name);
  out.put8(0);
  out.put8(0x88);
  out.put16(static_cast<std::uint16_t>(name.size() + module.size() + 9));
  for (std::uint8_t b : {0x00, 0xA0, 0x01, 0x01}) out.put8(b);
  putCountedName(out, name);
  putCountedName(out, module);
  out.put16(ordinal);
  out.put8(0);
  for (std::uint8_t b : {0x8A, 0x02, 0x00, 0x00, 0x74}) out.put8(b);
  out.padTo(pageSize);
}

struct DictionaryEntry {
  std::string_view name;
  std::uint16_t page;
};

// Writes one block: the bucket bytes (the entry offsets in words), the word offset of the first
// free byte, the entries, zero bytes for the rest.
void putBlock(OutputFile& out, const std::vector<DictionaryEntry>& entries) {
  std::uint32_t start = out.position();
  out.putZeros(blockSize);
  std::uint32_t at = blockHeader;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out.bytes()[start + i] = static_cast<std::uint8_t>(at / 2);
    std::string_view name = entries[i].name;
    out.bytes()[start + at] = static_cast<std::uint8_t>(name.size());
    for (std::size_t k = 0; k < name.size(); ++k)
      out.bytes()[start + at + 1 + k] = static_cast<std::uint8_t>(name[k]);
    out.patch16(start + at + 1 + static_cast<std::uint32_t>(name.size()), entries[i].page);
    at += static_cast<std::uint32_t>(name.size()) + 3;
    at += at & 1;
  }
  out.bytes()[start + buckets] = static_cast<std::uint8_t>(at / 2);
}

} // namespace

void writeOmfImportLibrary(LinkContext& cx) {
  if (cx.exportsByOrdinal.empty()) return;
  std::string_view module = cx.settings.moduleName ? *cx.settings.moduleName : cx.settings.outputFileName;
  // Names are written with 8-bit lengths and modules found by 16-bit page numbers; a library
  // that cannot hold them is refused rather than written wrong.
  if (module.size() > 255) interiorFatal(cx, "Can't create import library");
  OutputFile out;
  out.put8(0xF0);
  out.put16(13);
  out.putZeros(13);
  std::vector<DictionaryEntry> names;
  for (auto& [ordinal, entry] : cx.exportsByOrdinal) {
    std::string_view name = entry->exportName->text;
    if (name.size() > 255 || out.position() / pageSize > 0xFFFF)
      interiorFatal(cx, "Can't create import library");
    names.push_back({name, static_cast<std::uint16_t>(out.position() / pageSize)});
    putModule(out, name, module, static_cast<std::uint16_t>(ordinal));
  }
  std::uint32_t end = out.position();
  std::uint32_t dictionary = (end / blockSize + 1) * blockSize;
  out.put8(0xF1);
  out.put16(static_cast<std::uint16_t>(dictionary - end - 3));
  out.putZeros(dictionary - end - 3);
  std::uint16_t blocks = 0;
  std::vector<DictionaryEntry> block;
  std::uint32_t free = blockSize - blockHeader;
  for (const DictionaryEntry& entry : names) {
    std::uint32_t n = static_cast<std::uint32_t>(entry.name.size());
    if (block.size() == buckets || n + 4 > free) {
      putBlock(out, block);
      ++blocks;
      block.clear();
      free = blockSize - blockHeader;
    }
    block.push_back(entry);
    free -= n + 3;
    free -= free & 1;
  }
  if (!block.empty()) {
    putBlock(out, block);
    ++blocks;
  }
  out.patch32(3, dictionary);
  out.patch16(7, blocks);
  out.commit(cx, cx.settings.importLibraryFileName);
}

void writeImportLibrary(LinkContext& cx) {
  if (cx.settings.importLibraryKind == 2)
    writeCoffImportLibrary(cx);
  else
    writeOmfImportLibrary(cx);
}

} // namespace cvx::link
