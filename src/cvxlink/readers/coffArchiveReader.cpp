// COFF archives and import objects.
//
// Archive layout: "!<arch>\n", then members, each a 60-byte header {name[16], date[12], uid[6],
// gid[6], mode[8], size[10] decimal, "`\n"} and its body, at even offsets. The first member "/"
// holds the index: count N (big-endian), N member offsets (big-endian), N NUL-terminated names.
// An optional second "/" member follows; "//" holds the long member names.
// Short import object: {0, 0xFFFF, version, machine, time, data size, ordinal or hint, type},
// then the import name and the DLL name, both NUL-terminated.
#include "cvxlink/readers/coffArchiveReader.h"

#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/readers/coffObjectReader.h"
#include "cvxlink/readers/inputBytes.h"

#include <charconv>

namespace cvx::link {

namespace {

constexpr std::uint32_t headerSize = 60;
constexpr std::size_t longestIndexName = 255;

std::uint32_t memberSize(LinkContext& cx, const InputBytes& f, std::uint64_t header) {
  std::string_view field = f.chars(header + 48, 10);
  std::uint32_t size = 0;
  std::size_t end = field.find(' ');
  field = field.substr(0, end);
  auto [p, ec] = std::from_chars(field.data(), field.data() + field.size(), size);
  if (ec != std::errc() || p != field.data() + field.size()) fatal(cx, 2514, {cx.currentInput});
  return size;
}

bool nameFieldIs(const InputBytes& f, std::uint64_t header, std::string_view name) {
  std::string_view field = f.chars(header, 16);
  return field.substr(0, name.size()) == name &&
         field.find_first_not_of(' ', name.size()) == std::string_view::npos;
}

// The import name an import member gives for a symbol, from its own name.
std::string defaultImportName(std::string_view symbolName, bool& slotReference) {
  slotReference = false;
  if (symbolName.substr(0, 6) == "__imp_") {
    slotReference = true;
    symbolName.remove_prefix(std::min<std::size_t>(7, symbolName.size()));
  } else if (!symbolName.empty() && symbolName[0] == '_') {
    symbolName.remove_prefix(1);
  }
  return std::string(symbolName.substr(0, symbolName.find('@')));
}

std::string undecorated(std::string_view stored) {
  if (!stored.empty() && stored.front() == '?' && stored.back() == 'Z') return std::string(stored);
  if (!stored.empty() && stored[0] == '_') stored.remove_prefix(1);
  return std::string(stored.substr(0, stored.find('@')));
}

struct ImportObject {
  std::optional<std::string> name;
  std::optional<std::uint32_t> ordinal;
};

ImportObject readImportObject(LinkContext& cx, const InputBytes& f, std::uint64_t data, std::uint32_t size) {
  ImportObject result;
  if (size < 20) fatal(cx, 2514, {cx.currentInput});
  if (f.u16(data) == 0 || f.u16(data + 2) == 0xFFFF) {
    std::uint32_t dataSize = f.u32(data + 12);
    std::uint16_t ordinalOrHint = f.u16(data + 16);
    std::uint16_t type = f.u16(data + 18);
    if (dataSize > size - 20) fatal(cx, 2514, {cx.currentInput});
    std::string_view names = f.chars(data + 20, dataSize);
    std::size_t nul = names.find('\0');
    if (nul == std::string_view::npos) fatal(cx, 2514, {cx.currentInput});
    std::string_view stored = names.substr(0, nul);
    switch ((type >> 2) & 7) {
    case 0:
      result.ordinal = ordinalOrHint;
      result.name = undecorated(stored);
      break;
    case 1:
      result.name = std::string(stored);
      break;
    default:
      result.name = undecorated(stored);
      break;
    }
    return result;
  }
  std::string_view hintName = coffSectionData(cx, f, static_cast<std::uint32_t>(data), ".idata$6");
  if (hintName.size() > 2) {
    hintName.remove_prefix(2);
    result.name = std::string(hintName.substr(0, hintName.find('\0')));
  }
  return result;
}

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
  if (object.ordinal) {
    name->ordinal = *object.ordinal;
    name->flags |= symByOrdinal;
    symbol->flags |= symByOrdinal;
  }
}

std::string dllNameOfLongFormat(LinkContext& cx, Library& library, const InputBytes& f,
                                std::uint32_t memberData) {
  std::string_view descriptor = firstUndefinedExternal(cx, f, memberData);
  if (descriptor.find("IMPORT_DESCRIPTOR") == std::string_view::npos) interiorFatal(cx, "#367");
  std::uint32_t offset = memberOffsetFor(cx, library, descriptor);
  if (offset == 0) interiorFatal(cx, "#367");
  f.require(offset, headerSize);
  std::string_view name = coffSectionData(cx, f, offset + headerSize, ".idata$6");
  if (name.empty()) interiorFatal(cx, "#377");
  return std::string(name.substr(0, name.find('\0')));
}

} // namespace

std::string folded(const LinkContext& cx, std::string_view name) {
  std::string text(name);
  if (cx.settings.caseInsensitive)
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

std::uint32_t memberOffsetFor(const LinkContext& cx, const Library& library, std::string_view name) {
  auto it = library.memberIndex.find(folded(cx, name));
  return it == library.memberIndex.end() ? 0 : it->second;
}

void readArchiveIndex(LinkContext& cx, Library& library) {
  InputBytes f(cx, library.content.data(), library.content.size());
  if (!f.contains(8, headerSize) || !nameFieldIs(f, 8, "/")) fatal(cx, 2514, {cx.currentInput});
  std::uint32_t size = memberSize(cx, f, 8);
  std::uint64_t body = 8 + headerSize;
  f.require(body, size);
  std::uint32_t count = f.u32BigEndian(body);
  if (count > 0x3FFFFFFF) fatal(cx, 2521, {cx.currentInput});
  if (4ull + 4ull * count > size) fatal(cx, 2514, {cx.currentInput});
  std::uint64_t names = body + 4 + 4ull * count;
  std::uint64_t end = body + size;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t offset = f.u32BigEndian(body + 4 + 4ull * i);
    bool found = false;
    std::string_view name = f.text(names, found);
    if (!found || names + name.size() >= end || name.empty()) fatal(cx, 2514, {cx.currentInput});
    names += name.size() + 1;
    if (name.size() > longestIndexName) {
      warning(cx, 2522, {cx.currentInput, name});
      name = name.substr(0, longestIndexName);
    }
    auto [it, added] = library.memberIndex.try_emplace(folded(cx, name), offset);
    if (!added && it->second != offset) error(cx, 2513, {cx.currentInput});
  }
  std::uint64_t next = (end + 1) & ~1ull;
  if (f.contains(next, headerSize) && nameFieldIs(f, next, "/")) {
    next = (next + headerSize + memberSize(cx, f, next) + 1) & ~1ull;
  }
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
  std::string_view field = f.chars(offset, 16);
  if (!library.dllName.empty()) {
    memberName = library.dllName;
  } else if (field.size() > 1 && field[0] == '/' && field[1] >= '0' && field[1] <= '9') {
    std::uint32_t nameOffset = 0;
    std::from_chars(field.data() + 1, field.data() + field.size(), nameOffset);
    if (library.longNamesOffset == 0) fatal(cx, 2514, {cx.currentInput});
    std::uint64_t at = static_cast<std::uint64_t>(library.longNamesOffset) + nameOffset;
    bool found = false;
    std::string_view name = f.text(at, found);
    if (!found) fatal(cx, 2514, {cx.currentInput});
    name = name.substr(0, name.find('\n'));
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    memberName = std::string(name.substr(0, longestIndexName));
  } else {
    memberName = std::string(field.substr(0, field.find_first_of("/ ")));
  }
  for (;;) {
    cx.currentModule = cx.intern(memberName);
    if (cx.settings.reportFlags & reportModuleTrace) warning(cx, 2527, {cx.currentInput, memberName});
    if (hasExtension(".dll", memberName)) {
      makeImport(cx, f, data, size, symbol, memberName);
      return;
    }
    pollInterrupt(cx);
    InputBytes member(cx, library.content.data(), data + size);
    if (readCoffObject(cx, member, data, true) == CoffReadResult::object) return;
    library.dllName = dllNameOfLongFormat(cx, library, f, data);
    memberName = library.dllName;
  }
}

} // namespace cvx::link
