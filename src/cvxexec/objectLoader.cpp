// The object loader (see objectLoader.h): reads and checks every file first, maps each object's
// sections into one block of committed pages, collects the public symbols of all objects, then
// binds and relocates, so that objects may refer to each other in any order.
#include "cvxexec/objectLoader.h"

#include "cvxkern/heap.h"
#include "peFormat/coffLayout.h"
#include "platform/committedPages.h"
#include "platform/memoryProtection.h"

#include <algorithm>
#include <cstring>

namespace cvx::exec {

namespace {
// Places objects in memory through one list of mappedObject records that the steps share:
// mapObject sets base and sectionOffsets, definedAddress turns these into symbol addresses, and
// relocate patches the mapped bytes with them. Publics must be complete before the first relocate,
// because the resolver looks names up in the result while it is still being built. A record points
// back to its objectFile, which names the file in errors.
constexpr uint8_t externalClass = peformat::storageClass::external;
constexpr uint32_t writableFlag = peformat::sectionFlags::write;
constexpr uint32_t comdatSection = peformat::sectionFlags::comdat;

// sectionOffsets runs parallel to object.sections, and file points into the caller's vector, which
// must outlive the load.
struct mappedObject {
  const objectFile* file;
  coffObject object;
  uint8_t* base = nullptr;
  std::vector<uint32_t> sectionOffsets;
};

// Rounds by division, so the alignment may be any number but zero: with 4096, 4097 becomes 8192
// and 4096 stays.
uint64_t alignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Fixes the layout before committing memory. Call it once per record, since it appends to
// sectionOffsets.
void mapObject(mappedObject& mapped) {
  uint64_t size = 0;
  uint64_t largestAlignment = platform::pageSize();
  for (const coffSection& section : mapped.object.sections) {
    // Sections start at multiples of at least 4: after a 10-byte section, one with alignment 1
    // starts at 12.
    size = alignUp(size, std::max<uint32_t>(section.alignment, 4));
    largestAlignment = std::max<uint64_t>(largestAlignment, section.alignment);
    mapped.sectionOffsets.push_back(static_cast<uint32_t>(size));
    size += section.size;
    // Tested after each section, so the running offset stays small enough for the 32-bit
    // sectionOffsets.
    if (size > 0x40000000) throw fileLoadError(mapped.file->name, "the sections are too large to map");
  }
  // The block starts at the largest alignment (pages come aligned to a page only): the offsets
  // above keep every section aligned.
  uint64_t slack = largestAlignment - platform::pageSize();
  // Despite its name, pages is a byte count. An empty object still gets one page. With 4096-byte
  // pages and a largest alignment of 8192, slack is 4096, enough to move base up to a multiple of
  // 8192.
  size_t pages = static_cast<size_t>(alignUp(std::max<uint64_t>(size, 1) + slack, platform::pageSize()));
  auto* block = static_cast<uint8_t*>(platform::commitPages(pages));
  if (block == nullptr) throw fileLoadError(mapped.file->name, "no memory to map the sections");
  mapped.base = block + (alignUp(reinterpret_cast<uintptr_t>(block), largestAlignment) -
                         reinterpret_cast<uintptr_t>(block));
  // A section without stored bytes is not written here; its zeroes are those of the newly
  // committed pages.
  for (size_t s = 0; s < mapped.object.sections.size(); ++s) {
    const coffSection& section = mapped.object.sections[s];
    if (!section.data.empty())
      std::memcpy(mapped.base + mapped.sectionOffsets[s], section.data.data(), section.data.size());
  }
  // Code pages are also written by the relocations: readable, writable and executable.
  std::uint32_t previous;
  if (!platform::protectPages(block, pages, platform::kPageExecuteReadWrite, &previous))
    throw fileLoadError(mapped.file->name, "the sections cannot be made executable");
  // Writable data may hold pointers into the collected heap. Below 4 bytes there is no room for a
  // 32-bit pointer.
  for (size_t s = 0; s < mapped.object.sections.size(); ++s) {
    const coffSection& section = mapped.object.sections[s];
    if ((section.characteristics & writableFlag) != 0 && section.size >= 4) {
      uint8_t* start = mapped.base + mapped.sectionOffsets[s];
      kernel::RegisterRootRange(mapped.base, start, start + section.size, false);
    }
  }
}

// Section numbers count from 1, and -1 marks an absolute value: a symbol in section 2 with value
// 0x10 lies at base + sectionOffsets[1] + 0x10. Callers must rule out 0 and other negatives.
const void* definedAddress(const mappedObject& mapped, const coffSymbol& symbol) {
  if (symbol.sectionNumber == -1) return reinterpret_cast<const void*>(static_cast<uintptr_t>(symbol.value));
  size_t s = static_cast<size_t>(symbol.sectionNumber - 1);
  return mapped.base + mapped.sectionOffsets[s] + symbol.value;
}

// Finds an address for each symbol index first, then patches; an unresolved external throws before
// any field of this object has changed.
void relocate(mappedObject& mapped, const importResolver& resolveImport) {
  std::vector<const void*> addresses(mapped.object.symbols.size(), nullptr);
  std::vector<std::string> unresolved;
  for (size_t i = 0; i < mapped.object.symbols.size(); ++i) {
    const coffSymbol& symbol = mapped.object.symbols[i];
    // Auxiliary records keep a null slot, so that symbolIndex still matches the table.
    if (symbol.isAuxiliary) continue;
    if (symbol.sectionNumber > 0 || symbol.sectionNumber == -1) {
      addresses[i] = definedAddress(mapped, symbol);
      continue;
    }
    // Symbols passed over here have no address, which is an error only if a relocation uses one.
    if (symbol.sectionNumber != 0 || symbol.storageClass != externalClass) continue;
    const void* address = resolveImport(symbol.name);
    if (address == nullptr) {
      if (std::find(unresolved.begin(), unresolved.end(), symbol.name) == unresolved.end())
        unresolved.push_back(symbol.name);
      continue;
    }
    addresses[i] = address;
  }
  if (!unresolved.empty()) {
    std::string list;
    for (const std::string& name : unresolved) list += (list.empty() ? "" : ", ") + name;
    throw fileLoadError(mapped.file->name,
                        "unresolved external" + std::string(unresolved.size() > 1 ? "s: " : ": ") + list);
  }
  for (size_t s = 0; s < mapped.object.sections.size(); ++s) {
    uint8_t* section = mapped.base + mapped.sectionOffsets[s];
    for (const coffRelocation& relocation : mapped.object.sections[s].relocations) {
      const void* target = addresses[relocation.symbolIndex];
      if (target == nullptr)
        throw fileLoadError(mapped.file->name, "a relocation refers to a symbol without an address");
      uint8_t* field = section + relocation.offset;
      // The field already holds the addend, so the target is added to it, not stored over it.
      uint32_t value;
      std::memcpy(&value, field, 4);
      auto targetAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
      // A relative field counts from its own end: at 0x1000, with target 0x1050 and addend 0, it
      // becomes 0x4C.
      if (relocation.type == relocationTypes::dir32)
        value += targetAddress;
      else
        value += targetAddress - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(field) + 4);
      std::memcpy(field, &value, 4);
    }
  }
}
} // namespace

const void* loadedObjects::findPublic(std::string_view name) const {
  auto found = publics.find(name);
  return found == publics.end() ? nullptr : found->second;
}

loadedObjects loadObjects(const std::vector<objectFile>& files, const importResolver& probes) {
  std::vector<mappedObject> mapped(files.size());
  for (size_t f = 0; f < files.size(); ++f) {
    mapped[f].file = &files[f];
    try {
      mapped[f].object = readCoffObject(files[f].bytes);
    } catch (const fileLoadError&) {
      // Caught before its base class, so that an error already naming a file is not wrapped again.
      throw;
    } catch (const loadError& error) {
      throw fileLoadError(files[f].name, error.what());
    }
  }
  loadedObjects loaded;
  // As a linker does, two objects may not both define one public symbol, except in COMDAT
  // sections, where the first definition is taken.
  std::map<std::string, const objectFile*, std::less<>> definedBy;
  for (mappedObject& object : mapped) {
    mapObject(object);
    for (const coffSymbol& symbol : object.object.symbols) {
      // Absolute symbols are not published; relocate resolves them only within their own object.
      if (symbol.isAuxiliary || symbol.storageClass != externalClass || symbol.sectionNumber <= 0) continue;
      const bool comdat =
          (object.object.sections[static_cast<size_t>(symbol.sectionNumber - 1)].characteristics &
           comdatSection) != 0;
      const auto [first, isNew] = definedBy.emplace(symbol.name, object.file);
      if (!isNew && !comdat && first->second != object.file)
        throw fileLoadError(object.file->name, "public symbol '" + symbol.name + "' is defined in both " +
                                                   first->second->name + " and " + object.file->name);
      // emplace keeps an existing entry, so the first definition's address stays.
      loaded.publics.emplace(symbol.name, definedAddress(object, symbol));
    }
  }
  // Captures loaded by reference, so it must not outlive this call. Library exports are searched
  // before the objects' publics, but a symbol an object defines itself never reaches the resolver.
  importResolver resolveImport =
      libraryImportResolver([&loaded](std::string_view name) { return loaded.findPublic(name); }, probes);
  for (mappedObject& object : mapped) relocate(object, resolveImport);
  return loaded;
}

} // namespace cvx::exec
