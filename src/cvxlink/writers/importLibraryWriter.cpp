// The COFF import library of a DLL's exports: an archive with a first linker member (the
// symbols in the order added, not sorted), a long-names member holding the DLL file name, and
// short COFF objects: the import descriptor, the null descriptor, the null thunk and one member
// per export with its 6-byte jump stub, address slot, lookup slot and hint/name entry. Every
// member header is named "/0", so every member is named after the DLL file. Records and flags are
// those of src/peFormat (archiveLayout.h, coffLayout.h); the offsets inside each body are worked
// out from the sizes of the records it holds.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "cvxlink/writers/outputFile.h"
#include "peFormat/coffRecords.h"

#include <cstring>

namespace cvx::link {

namespace {

namespace memberHeader = peformat::memberHeader;
namespace storage = peformat::storageClass;
namespace relocationType = peformat::relocationType;
namespace selection = peformat::comdatSelection;
using namespace peformat::sectionFlags;
// The sections of the members: import data aligned to 1, 2 or 4 bytes, some of them COMDATs.
constexpr std::uint32_t idataAlignedTo1 = readWriteData | alignedTo(1),
                        idataAlignedTo2 = readWriteData | alignedTo(2),
                        idataAlignedTo4 = readWriteData | alignedTo(4);
// The value of the undefined symbols naming other import sections.
constexpr std::uint32_t idataSymbolValue = readWriteData;

enum MemberKind { importDescriptor = 1, nullDescriptor = 2, nullThunk = 3, function = 4 };

// Built positionally with braces in writeCoffImportLibrary, so the field order matters. The two
// null pointers stay null except for function members, and writeFunctionBody is the one writer
// that reads them.
struct Member {
  MemberKind kind;
  const LinkName* publicName = nullptr;
  const LinkName* importPointerName = nullptr;
  const LinkName* importName = nullptr;
  // Worked out before anything is written, because the symbol index at the front of the archive
  // needs the later members' offsets; the bytes written are compared with it afterwards. It
  // excludes the archive header and the padding byte.
  std::uint32_t bodySize = 0;
  std::uint32_t headerOffset = 0;
};

struct Names {
  std::string base;
  const LinkName* descriptor;
  const LinkName* nullDescriptor;
  const LinkName* nullThunk;
  std::string dllFile; // with its NUL
};

// Fields are padded with spaces to their fixed widths and numbers are decimal text. Text longer
// than its width is not cut, so it would shift the fields after it; callers must pass names and
// sizes that fit.
void putHeader(OutputFile& out, std::string_view name, std::uint32_t size) {
  auto field = [&](std::string_view text, std::size_t width) {
    out.putText(text);
    out.putZeros(0);
    for (std::size_t i = text.size(); i < width; ++i) out.put8(' ');
  };
  field(name, memberHeader::nameWidth);
  field("0", memberHeader::dateWidth);
  field("0", memberHeader::userWidth);
  field("0", memberHeader::groupWidth);
  field("0", memberHeader::modeWidth);
  field(std::to_string(size), memberHeader::bodySizeWidth);
  out.putText(peformat::archive::headerEnd);
}

template <std::size_t N> void putRecord(OutputFile& out, const std::array<std::uint8_t, N>& bytes) {
  out.putBytes(bytes.data(), bytes.size());
}

void putFileHeader(OutputFile& out, std::uint16_t sections, std::uint32_t symbolTable,
                   std::uint32_t symbols) {
  peformat::CoffFileHeader header;
  header.sectionCount = sections;
  header.symbolTable = symbolTable;
  header.symbolCount = symbols;
  header.flags = peformat::fileFlags::machine32Bit;
  putRecord(out, header.encode());
}

void putSection(OutputFile& out, std::string_view name, std::uint32_t rawSize, std::uint32_t rawAt,
                std::uint32_t relocationsAt, std::uint16_t relocations, std::uint32_t characteristics) {
  peformat::SectionHeader header;
  header.setName(name);
  header.rawSize = rawSize;
  header.rawData = rawAt;
  header.relocations = relocationsAt;
  header.relocationCount = relocations;
  header.characteristics = characteristics;
  putRecord(out, header.encode());
}

void putRelocation(OutputFile& out, std::uint32_t at, std::uint32_t symbol, std::uint16_t type) {
  putRecord(out, peformat::RelocationRecord{at, symbol, type}.encode());
}

// A symbol record; a name of more than 8 bytes goes to the string table at `stringOffset`.
void putSymbol(OutputFile& out, std::string_view name, std::uint32_t stringOffset, std::uint32_t value,
               std::int16_t section, std::uint16_t type, std::uint8_t storage, std::uint8_t aux) {
  peformat::SymbolRecord record;
  if (stringOffset)
    record.setLongName(stringOffset);
  else
    record.setShortName(name);
  record.value = value;
  record.sectionNumber = section;
  record.type = type;
  record.storageClass = storage;
  record.auxiliaryCount = aux;
  putRecord(out, record.encode());
}

// Follows the section symbol it describes and takes up a symbol index of its own, which
// relocations must count. `associated` is a 1-based section number and is nonzero only with
// associative selection.
void putSectionAux(OutputFile& out, std::uint32_t length, std::uint16_t relocations, std::uint16_t associated,
                   std::uint8_t chosenBy) {
  peformat::SectionAuxiliaryRecord record;
  record.length = length;
  record.relocationCount = relocations;
  record.number = associated;
  record.selection = chosenBy;
  putRecord(out, record.encode());
}

// The size field counts its own 4 bytes, so the first name is at offset 4 and each later one at
// the previous offset plus length plus 1. The names must come in the order that the putSymbol
// offsets assume.
void putStrings(OutputFile& out, std::initializer_list<std::string_view> names) {
  std::uint32_t size = 4;
  for (std::string_view n : names) size += static_cast<std::uint32_t>(n.size()) + 1;
  out.put32(size);
  for (std::string_view n : names) {
    out.putText(n);
    out.put8(0);
  }
}

// File offsets follow from the record sizes: 20 for the file header and 2 * 40 for the sections
// put the descriptor at 100, its 20 bytes put the relocations at 120, three of 10 bytes put the
// DLL name at 150, and its b + 5 bytes put the symbols at b + 155. Changing any record means
// reworking these and the size in writeCoffImportLibrary.
void writeDescriptorBody(OutputFile& out, const Names& n) {
  std::uint32_t b = static_cast<std::uint32_t>(n.base.size());
  putFileHeader(out, 2, b + 155, 7);
  putSection(out, ".idata$2", 20, 100, 120, 3, idataAlignedTo1);
  putSection(out, ".idata$6", b + 5, 150, 0, 0, idataAlignedTo2);
  out.putZeros(20);
  // The relocations name symbols by index in the order written below: field 0 gets the lookup
  // table (3, .idata$4), field 12 the DLL name (2, .idata$6) and field 16 the address table (4,
  // .idata$5). Reordering the symbols would redirect them.
  putRelocation(out, 0, 3, relocationType::dir32NoBase);
  putRelocation(out, 12, 2, relocationType::dir32NoBase);
  putRelocation(out, 16, 4, relocationType::dir32NoBase);
  out.putText(n.dllFile);
  std::uint32_t d = static_cast<std::uint32_t>(n.descriptor->text.size());
  std::uint32_t z = static_cast<std::uint32_t>(n.nullDescriptor->text.size());
  putSymbol(out, n.descriptor->text, 4, 0, 1, 0, storage::external, 0);
  putSymbol(out, ".idata$2", 0, idataSymbolValue, 1, 0, storage::section, 0);
  putSymbol(out, ".idata$6", 0, 0, 2, 0, storage::staticSymbol, 0);
  putSymbol(out, ".idata$4", 0, idataSymbolValue, 0, 0, storage::section, 0);
  putSymbol(out, ".idata$5", 0, idataSymbolValue, 0, 0, storage::section, 0);
  // Undefined here, this symbol and the next make a link that takes the descriptor also look for
  // the members that end the descriptor list and the thunk tables.
  putSymbol(out, n.nullDescriptor->text, 4 + d + 1, 0, 0, 0, storage::external, 0);
  putSymbol(out, n.nullThunk->text, 4 + d + 1 + z + 1, 0, 0, 0, storage::external, 0);
  putStrings(out, {n.descriptor->text, n.nullDescriptor->text, n.nullThunk->text});
}

// The 20 zero bytes end the list of import descriptors; section .idata$3 sorts after the
// descriptors in .idata$2. Symbols start at 20 + 40 + 20 = 80.
void writeNullDescriptorBody(OutputFile& out, const Names& n) {
  putFileHeader(out, 1, 80, 1);
  putSection(out, ".idata$3", 20, 60, 0, 0, idataAlignedTo1);
  out.putZeros(20);
  putSymbol(out, n.nullDescriptor->text, 4, 0, 1, 0, storage::external, 0);
  putStrings(out, {n.nullDescriptor->text});
}

// One zero slot ends this DLL's address table and one its lookup table. The slots lie at 100 and
// 104, the symbols at 108, and the symbol is defined on the address slot, section 1.
void writeNullThunkBody(OutputFile& out, const Names& n) {
  putFileHeader(out, 2, 108, 1);
  putSection(out, ".idata$5", 4, 100, 0, 0, idataAlignedTo4);
  putSection(out, ".idata$4", 4, 104, 0, 0, idataAlignedTo4);
  out.putZeros(8);
  putSymbol(out, n.nullThunk->text, 4, 0, 1, 0, storage::external, 0);
  putStrings(out, {n.nullThunk->text});
}

// Offsets run 20 + 4 * 40 = 180 for the jump, then each 10-byte relocation directly after its
// section's data: 186, 200 and 214. The hint/name entry at 224 takes 2 + length + 1 bytes, so the
// 11 symbol records, auxiliary ones included, start at length + 227.
void writeFunctionBody(OutputFile& out, const Names& n, const Member& m) {
  std::uint32_t length = static_cast<std::uint32_t>(m.importName->text.size());
  std::uint32_t publicLength = static_cast<std::uint32_t>(m.publicName->text.size());
  putFileHeader(out, 4, length + 227, 11);
  putSection(out, ".text", 6, 180, 186, 1, codeSection | comdat | alignedTo(2));
  putSection(out, ".idata$5", 4, 196, 200, 1, idataAlignedTo4 | comdat);
  putSection(out, ".idata$4", 4, 210, 214, 1, idataAlignedTo4 | comdat);
  putSection(out, ".idata$6", length + 3, 224, 0, 0, idataAlignedTo2 | comdat);
  // An indirect jump through a 32-bit address; the relocation at offset 2 fills that address with
  // symbol 5, the import pointer, which labels the address slot.
  static constexpr std::uint8_t jump[] = {0xFF, 0x25, 0, 0, 0, 0};
  out.putBytes(jump, sizeof jump);
  putRelocation(out, 2, 5, relocationType::dir32);
  out.put32(0);
  // Both slots refer to symbol 8, the .idata$6 section, so each holds the image-relative address
  // of the hint/name entry. The auxiliary records count: .idata$6 is the fifth named symbol but
  // has index 8.
  putRelocation(out, 0, 8, relocationType::dir32NoBase);
  out.put32(0);
  putRelocation(out, 0, 8, relocationType::dir32NoBase);
  // The hint is 0, and the slots carry no ordinal: the import is by name.
  out.put16(0);
  out.putText(m.importName->text);
  out.put8(0);
  putSymbol(out, ".text", 0, 0, 1, 0, storage::staticSymbol, 1);
  putSectionAux(out, 6, 1, 0, selection::noDuplicates);
  putSymbol(out, m.publicName->text, 4, 0, 1, peformat::symbolTypeFunction, storage::external, 0);
  putSymbol(out, ".idata$5", 0, 0, 2, 0, storage::staticSymbol, 1);
  putSectionAux(out, 4, 1, 0, selection::noDuplicates);
  putSymbol(out, m.importPointerName->text, 4 + publicLength + 1, 0, 2, 0, storage::external, 0);
  putSymbol(out, ".idata$4", 0, 0, 3, 0, storage::staticSymbol, 1);
  // The lookup slot and the hint/name entry are tied to section 2, the address slot, so a linker
  // keeps or drops the three together.
  putSectionAux(out, 4, 1, 2, selection::associative);
  putSymbol(out, ".idata$6", 0, 0, 4, 0, storage::staticSymbol, 1);
  putSectionAux(out, length + 3, 0, 2, selection::associative);
  // This undefined reference brings in the descriptor member when an export is used. Its string
  // offset skips the public name and the "__imp_" name, which is 6 longer: for a public name of 4
  // characters the three names start at 4, 9 and 20.
  putSymbol(out, n.descriptor->text, 4 + publicLength + 1 + publicLength + 7, 0, 0, 0, storage::external, 0);
  putStrings(out, {m.publicName->text, m.importPointerName->text, n.descriptor->text});
}

} // namespace

void writeCoffImportLibrary(LinkContext& cx) {
  if (cx.exportsByOrdinal.empty() && cx.exportsWithoutOrdinal.empty()) return;
  Names n;
  std::string_view module =
      baseFileName(cx.settings.moduleName ? *cx.settings.moduleName : cx.settings.outputFileName);
  std::size_t dot = module.rfind('.');
  std::string base(dot == std::string_view::npos ? module : module.substr(0, dot));
  const LinkName* baseName = cx.intern(base);
  // The base is read back from the interned name, so the descriptor, the null thunk and the DLL
  // file name all share one spelling.
  n.base = std::string(baseName->text);
  n.descriptor = cx.intern("__IMPORT_DESCRIPTOR_" + n.base);
  n.nullDescriptor = cx.intern("__NULL_IMPORT_DESCRIPTOR");
  n.nullThunk = cx.intern("\x7f" + n.base + "_NULL_THUNK_DATA");
  n.dllFile = n.base + ".dll";
  n.dllFile.push_back('\0');
  std::uint32_t b = static_cast<std::uint32_t>(n.base.size());
  std::uint32_t d = static_cast<std::uint32_t>(n.descriptor->text.size());
  std::uint32_t t = static_cast<std::uint32_t>(n.nullThunk->text.size());
  // The length of "__NULL_IMPORT_DESCRIPTOR"; it must change with that name or the size check
  // below fails.
  const std::uint32_t z = 24;

  std::vector<Member> members;
  std::vector<std::pair<const LinkName*, std::size_t>> symbols; // name, member index (0-based)
  members.push_back(
      {importDescriptor, n.descriptor, nullptr, nullptr, b + 155 + 126 + 4 + (d + 1) + (z + 1) + (t + 1), 0});
  symbols.emplace_back(n.descriptor, 0);
  members.push_back({nullDescriptor, n.nullDescriptor, nullptr, nullptr, z + 103, 0});
  symbols.emplace_back(n.nullDescriptor, 1);
  members.push_back({nullThunk, n.nullThunk, nullptr, nullptr, t + 131, 0});
  symbols.emplace_back(n.nullThunk, 2);
  for (auto& [ordinal, entry] : cx.exportsByOrdinal) {
    const LinkName* publicName = entry->symbol->name;
    // With "__imp_" in front, the longest accepted name comes to 255 characters.
    if (publicName->text.size() > 249) interiorFatal(cx, "Can't create import library");
    std::uint32_t m = static_cast<std::uint32_t>(entry->exportName->text.size());
    std::uint32_t p = static_cast<std::uint32_t>(publicName->text.size());
    Member member{function,
                  publicName,
                  cx.intern("__imp_" + std::string(publicName->text)),
                  entry->exportName,
                  m + 227 + 198 + 4 + (p + 1) + (p + 7) + (d + 1),
                  0};
    members.push_back(member);
    // Both names lead to the same member, so a call through the jump stub and a direct use of the
    // pointer each find it.
    symbols.emplace_back(member.publicName, members.size() - 1);
    symbols.emplace_back(member.importPointerName, members.size() - 1);
  }
  std::uint32_t nameTotal = 0;
  for (auto& [name, index] : symbols) nameTotal += static_cast<std::uint32_t>(name->text.size()) + 1;
  // The count, one 4-byte offset per symbol and the names with their NULs; the writing below must
  // produce exactly this.
  std::uint32_t linkerSize = 4 + 4 * static_cast<std::uint32_t>(symbols.size()) + nameTotal;
  // Repeats the layout of the writing loop without writing. Base "abc" and one export "_run" give
  // linkerSize 110, so the long-names header is at 8 + 60 + 110 = 178 and the first member at 178
  // + 60 + 8 = 246. The second is at 246 + 60 + 358 = 664, and the third at 851 rounded up to 852.
  std::uint32_t at = peformat::archive::signature.size() + memberHeader::size + linkerSize;
  at = (at + 1) & ~1u;
  at += memberHeader::size + b + 5;
  for (Member& m : members) {
    at = (at + 1) & ~1u;
    m.headerOffset = at;
    at += memberHeader::size + m.bodySize;
  }

  OutputFile out;
  out.putText(peformat::archive::signature);
  putHeader(out, "/", linkerSize);
  // The archive index is big-endian, unlike the COFF records, so its numbers are written byte by
  // byte from the top.
  out.put8(static_cast<std::uint8_t>(symbols.size() >> 24));
  out.put8(static_cast<std::uint8_t>(symbols.size() >> 16));
  out.put8(static_cast<std::uint8_t>(symbols.size() >> 8));
  out.put8(static_cast<std::uint8_t>(symbols.size()));
  for (auto& [name, index] : symbols) {
    // The index points at the member's archive header, not at its COFF body.
    std::uint32_t offset = members[index].headerOffset;
    out.put8(static_cast<std::uint8_t>(offset >> 24));
    out.put8(static_cast<std::uint8_t>(offset >> 16));
    out.put8(static_cast<std::uint8_t>(offset >> 8));
    out.put8(static_cast<std::uint8_t>(offset));
  }
  // Names pair with the offsets above by position, so both loops must walk `symbols` in the same
  // order.
  for (auto& [name, index] : symbols) {
    out.putText(name->text);
    out.put8(0);
  }
  // Members start at even offsets; the newline is padding that the size in the header leaves out.
  if (out.position() & 1) out.put8('\n');
  putHeader(out, "//", b + 5);
  out.putText(n.dllFile);
  if (out.position() & 1) out.put8('\n');
  for (const Member& m : members) {
    putHeader(out, "/0", m.bodySize);
    std::uint32_t bodyStart = out.position();
    switch (m.kind) {
    case importDescriptor:
      writeDescriptorBody(out, n);
      break;
    case nullDescriptor:
      writeNullDescriptorBody(out, n);
      break;
    case nullThunk:
      writeNullThunkBody(out, n);
      break;
    case function:
      writeFunctionBody(out, n, m);
      break;
    }
    // A wrong body size would shift every later member away from its offset in the index, so it is
    // checked before the padding and before the file is committed.
    if (out.position() - bodyStart != m.bodySize) interiorFatal(cx, "Can't create import library");
    if (out.position() & 1) out.put8('\n');
  }
  out.commit(cx, cx.settings.importLibraryFileName);
}

} // namespace cvx::link
