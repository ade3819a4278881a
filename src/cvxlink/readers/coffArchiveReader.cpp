// COFF archives and import objects, laid out as src/peFormat/archiveLayout.h draws them: the
// first member "/" holds the index (count N big-endian, N member offsets big-endian, N
// NUL-terminated names); an optional second "/" member follows; "//" holds the long member names.
// An import member is a short import object or, in the long format, a COFF object.
#include "cvxlink/readers/coffArchiveReader.h"

#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/readers/coffObjectReader.h"
#include "cvxlink/readers/inputBytes.h"
#include "peFormat/coffRecords.h"

#include <charconv>

namespace cvx::link {

namespace {

namespace memberHeader = peformat::memberHeader;
namespace importHeader = peformat::importHeader;
namespace importNameType = peformat::importNameType;
constexpr std::uint32_t headerSize = memberHeader::size;
constexpr std::size_t longestIndexName = 255;

// Reads the decimal, space-padded size field. An empty field, a stray character or a value beyond
// 32 bits is fatal, so callers get a number but must still check it against the file.
std::uint32_t memberSize(LinkContext& cx, const InputBytes& f, std::uint64_t header) {
  std::string_view field = f.chars(header + memberHeader::bodySize, memberHeader::bodySizeWidth);
  std::uint32_t size = 0;
  std::size_t end = field.find(' ');
  field = field.substr(0, end);
  auto [p, ec] = std::from_chars(field.data(), field.data() + field.size(), size);
  if (ec != std::errc() || p != field.data() + field.size()) fatal(cx, 2514, {cx.currentInput});
  return size;
}

// The rest of the field must be blank, which keeps "/" from matching "//" or a long-name reference
// such as "/26".
bool nameFieldIs(const InputBytes& f, std::uint64_t header, std::string_view name) {
  std::string_view field = f.chars(header + memberHeader::name, memberHeader::nameWidth);
  return field.substr(0, name.size()) == name &&
         field.find_first_not_of(' ', name.size()) == std::string_view::npos;
}

// The import name an import member gives for a symbol, from its own name.
std::string defaultImportName(std::string_view symbolName, bool& slotReference) {
  // "__imp__Foo@4" gives "Foo" with slotReference set; "_Foo@4" gives "Foo" without it.
  slotReference = false;
  if (symbolName.substr(0, 6) == "__imp_") {
    slotReference = true;
    // Seven characters go, the prefix and the one after it; the minimum covers a name that is just
    // "__imp_".
    symbolName.remove_prefix(std::min<std::size_t>(7, symbolName.size()));
  } else if (!symbolName.empty() && symbolName[0] == '_') {
    symbolName.remove_prefix(1);
  }
  return std::string(symbolName.substr(0, symbolName.find('@')));
}

// A name that starts with "?" and ends with "Z" is kept whole. Others lose one leading underscore
// and everything from the first "@", so "_Foo@8" becomes "Foo".
std::string undecorated(std::string_view stored) {
  if (!stored.empty() && stored.front() == '?' && stored.back() == 'Z') return std::string(stored);
  if (!stored.empty() && stored[0] == '_') stored.remove_prefix(1);
  return std::string(stored.substr(0, stored.find('@')));
}

// What the member itself says about the import. An empty name leaves the caller's default in
// force, and an ordinal is present just for imports by ordinal.
struct ImportObject {
  std::optional<std::string> name;
  std::optional<std::uint32_t> ordinal;
};

ImportObject readImportObject(LinkContext& cx, const InputBytes& f, std::uint64_t data, std::uint32_t size) {
  ImportObject result;
  if (size < importHeader::size) fatal(cx, 2514, {cx.currentInput});
  const std::span<const std::uint8_t, importHeader::size> headerBytes(f.at(data, importHeader::size),
                                                                      importHeader::size);
  if (peformat::ShortImportHeader::startsShortImport(headerBytes)) {
    const peformat::ShortImportHeader header = peformat::ShortImportHeader::decode(headerBytes);
    // The subtraction cannot wrap, because a size below the header's was refused above.
    if (header.namesSize > size - importHeader::size) fatal(cx, 2514, {cx.currentInput});
    std::string_view names = f.chars(data + importHeader::size, header.namesSize);
    std::size_t nul = names.find('\0');
    // The symbol name must end inside the names area, or it would run on into whatever follows the
    // member.
    if (nul == std::string_view::npos) fatal(cx, 2514, {cx.currentInput});
    std::string_view stored = names.substr(0, nul);
    switch (header.nameType()) {
    case importNameType::ordinal:
      // An import by ordinal still gets a name, since makeImport files the import under it.
      result.ordinal = header.ordinalOrHint;
      result.name = undecorated(stored);
      break;
    case importNameType::name:
      result.name = std::string(stored);
      break;
    default:
      result.name = undecorated(stored);
      break;
    }
    return result;
  }
  // In the long format the name sits in ".idata$6" behind a two-byte hint. A section of two bytes
  // or less holds no name, and the result stays empty.
  std::string_view hintName = coffSectionData(cx, f, static_cast<std::uint32_t>(data), ".idata$6");
  if (hintName.size() > 2) {
    hintName.remove_prefix(2);
    result.name = std::string(hintName.substr(0, hintName.find('\0')));
  }
  return result;
}

// Turns the undefined symbol into an import. The name stored in the member wins over the one
// derived from the symbol, while the slot flag comes from the symbol's own "__imp_" prefix.
void makeImport(LinkContext& cx, const InputBytes& f, std::uint64_t data, std::uint32_t size, Symbol* symbol,
                std::string_view dllName) {
  bool slotReference = false;
  std::string importName = defaultImportName(symbol->name->text, slotReference);
  ImportObject object = readImportObject(cx, f, data, size);
  if (object.name) importName = *object.name;
  symbol->kind = SymbolKind::import;
  if (slotReference) symbol->flags |= symImportSlot;
  ImportName* name = cx.findOrAddImportName(cx.intern(importName));
  ImportModule* module = cx.findOrAddImportModule(dllName);
  name->module = module;
  symbol->importModule = module;
  symbol->importName = name;
  // The ordinal is marked on both the shared import name and this symbol.
  if (object.ordinal) {
    name->ordinal = *object.ordinal;
    name->flags |= symByOrdinal;
    symbol->flags |= symByOrdinal;
  }
}

// Follows the member's reference to its DLL: the first undefined external should name the import
// descriptor, the index gives the member defining that, and its ".idata$6" starts with the DLL
// name.
std::string dllNameOfLongFormat(LinkContext& cx, Library& library, const InputBytes& f,
                                std::uint32_t memberData) {
  std::string_view descriptor = firstUndefinedExternal(cx, f, memberData);
  if (descriptor.find("IMPORT_DESCRIPTOR") == std::string_view::npos) interiorFatal(cx, "#367");
  std::uint32_t offset = memberOffsetFor(cx, library, descriptor);
  if (offset == 0) interiorFatal(cx, "#367");
  f.require(offset, headerSize);
  // The index points at the member header, so the object itself begins headerSize bytes later.
  std::string_view name = coffSectionData(cx, f, offset + headerSize, ".idata$6");
  if (name.empty()) interiorFatal(cx, "#377");
  return std::string(name.substr(0, name.find('\0')));
}

} // namespace

// Changes just the ASCII letters a to z, without regard to locale. The index is filled and
// searched through this same function, so both sides agree on the key.
std::string folded(const LinkContext& cx, std::string_view name) {
  std::string text(name);
  if (cx.settings.caseInsensitive)
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// 0 can mean "none" because the archive signature occupies that offset, so no member header starts
// there.
std::uint32_t memberOffsetFor(const LinkContext& cx, const Library& library, std::string_view name) {
  auto it = library.memberIndex.find(folded(cx, name));
  return it == library.memberIndex.end() ? 0 : it->second;
}

void readArchiveIndex(LinkContext& cx, Library& library) {
  InputBytes f(cx, library.content.data(), library.content.size());
  constexpr std::uint64_t first = peformat::archive::signature.size();
  if (!f.contains(first, headerSize) || !nameFieldIs(f, first, "/")) fatal(cx, 2514, {cx.currentInput});
  std::uint32_t size = memberSize(cx, f, first);
  std::uint64_t body = first + headerSize;
  f.require(body, size);
  std::uint32_t count = f.u32BigEndian(body);
  // Above this count, four bytes per entry would no longer fit into 32 bits.
  if (count > 0x3FFFFFFF) fatal(cx, 2521, {cx.currentInput});
  // The count and the offsets must fit into the member before the loop reads them.
  if (4ull + 4ull * count > size) fatal(cx, 2514, {cx.currentInput});
  std::uint64_t names = body + 4 + 4ull * count;
  std::uint64_t end = body + size;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t offset = f.u32BigEndian(body + 4 + 4ull * i);
    bool found = false;
    std::string_view name = f.text(names, found);
    // names + name.size() is the position of the terminating NUL, which must still lie inside the
    // member.
    if (!found || names + name.size() >= end || name.empty()) fatal(cx, 2514, {cx.currentInput});
    // Steps on by the full length before the name is cut below; otherwise the next entry would be
    // read from the middle of this one.
    names += name.size() + 1;
    if (name.size() > longestIndexName) {
      warning(cx, 2522, {cx.currentInput, name});
      name = name.substr(0, longestIndexName);
    }
    // The first entry of a name stays. A repeat with the same offset is accepted silently, one
    // with another offset is an error; under case folding two spellings can meet here.
    auto [it, added] = library.memberIndex.try_emplace(folded(cx, name), offset);
    if (!added && it->second != offset) error(cx, 2513, {cx.currentInput});
  }
  // Members start at even offsets: an index ending at 0x105 is followed by a member at 0x106.
  std::uint64_t next = (end + 1) & ~1ull;
  if (f.contains(next, headerSize) && nameFieldIs(f, next, "/")) {
    next = (next + headerSize + memberSize(cx, f, next) + 1) & ~1ull;
  }
  // Points at the body of "//", past its header. It stays unset without such a member, and
  // loadArchiveMember takes 0 as missing.
  if (f.contains(next, headerSize) && nameFieldIs(f, next, "//"))
    library.longNamesOffset = static_cast<std::uint32_t>(next + headerSize);
}

void loadArchiveMember(LinkContext& cx, Library& library, std::uint32_t offset, Symbol* symbol) {
  InputBytes f(cx, library.content.data(), library.content.size());
  f.require(offset, headerSize);
  std::uint32_t size = memberSize(cx, f, offset);
  std::uint32_t data = offset + headerSize;
  f.require(data, size);
  std::string memberName;
  std::string_view field = f.chars(offset + memberHeader::name, memberHeader::nameWidth);
  // Once one long-format member has revealed the DLL, later members of this library take its name
  // directly.
  if (!library.dllName.empty()) {
    memberName = library.dllName;
  } else if (field.size() > 1 && field[0] == '/' && field[1] >= '0' && field[1] <= '9') {
    // "/26" means offset 26 in the long-name member; the conversion stops at the padding blanks.
    std::uint32_t nameOffset = 0;
    std::from_chars(field.data() + 1, field.data() + field.size(), nameOffset);
    if (library.longNamesOffset == 0) fatal(cx, 2514, {cx.currentInput});
    std::uint64_t at = static_cast<std::uint64_t>(library.longNamesOffset) + nameOffset;
    bool found = false;
    std::string_view name = f.text(at, found);
    if (!found) fatal(cx, 2514, {cx.currentInput});
    // A long name ends at a NUL or a newline, and a slash before that end is not part of it.
    name = name.substr(0, name.find('\n'));
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    memberName = std::string(name.substr(0, longestIndexName));
  } else {
    memberName = std::string(field.substr(0, field.find_first_of("/ ")));
  }
  // A second turn is for long-format import members: the first finds out that the object is one,
  // then the DLL name replaces the member name, and a name ending in .dll leads to makeImport.
  for (;;) {
    cx.currentModule = cx.intern(memberName);
    if (cx.settings.reportFlags & reportModuleTrace) warning(cx, 2527, {cx.currentInput, memberName});
    if (hasExtension(".dll", memberName)) {
      makeImport(cx, f, data, size, symbol, memberName);
      return;
    }
    pollInterrupt(cx);
    // The view ends with this member, so the object reader's bounds checks stop there and not at
    // the end of the archive.
    InputBytes member(cx, library.content.data(), data + size);
    if (readCoffObject(cx, member, data, true) == CoffReadResult::object) return;
    // Uses the view of the whole archive, because the descriptor lies in another member.
    library.dllName = dllNameOfLongFormat(cx, library, f, data);
    memberName = library.dllName;
  }
}

} // namespace cvx::link
