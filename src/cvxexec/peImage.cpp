// Mapping a PE image (see peImage.h). Every field that leads somewhere (header offset, section
// table, sections, directories, relocation blocks, import tables and names) is checked against
// the file or the size of image before it is followed.
//
// The headers and the section table are read and checked by src/peFormat (peSections.h), whose
// layouts this file follows.
#include "cvxexec/peImage.h"

#include "cvxexec/imageView.h"
#include "cvxexec/runnerProbes.h"
#include "cvxexec/systemImports.h"
#include "cvxexec/systemLibraries.h"
#include "peFormat/peLayout.h"
#include "peFormat/peSections.h"
#include "platform/committedPages.h"
#include "platform/fixedPages.h"
#include "platform/memoryProtection.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace cvx::exec {

namespace {

// Turns the bytes of a PE file into a runnable image in two steps. mapImage checks, copies and,
// away from the preferred base, relocates; bindImage then fills the import address tables and
// makes the pages executable. The mappedImage passed between them carries the base and the
// directories' relative addresses, and its owner gives the pages back with unmapImage. Imports are
// looked up through a callback, so binding does not depend on where addresses come from; loadImage
// joins both steps for a program, using the system's source.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Adds delta, the actual base less the preferred one, to each listed 32-bit word. The sum wraps on
// purpose, so moving down works too: from 0x400000 to 0x300000 delta is 0xFFF00000, and 0x401000
// becomes 0x301000.
void applyRelocations(const ImageView& image, std::uint32_t rva, std::uint32_t size, std::uint32_t delta) {
  if (!image.holds(rva, size)) throw loadError("the base relocations lie outside the image");
  std::uint32_t at = rva, end = rva + size;
  // Since blockSize never exceeds end - at, this subtraction cannot go below zero. A remainder
  // shorter than a block header is ignored.
  while (end - at >= peformat::baseRelocation::blockHeaderSize) {
    std::uint32_t page = image.u32(at, "a relocation block");
    std::uint32_t blockSize = image.u32(at + 4, "a relocation block");
    // A size of 0 would keep the loop on the same block for ever, and an odd one would let the
    // last entry read past the block.
    if (blockSize < peformat::baseRelocation::blockHeaderSize || blockSize > end - at || blockSize % 2)
      throw loadError("a relocation block has a bad size");
    for (std::uint32_t entry = at + peformat::baseRelocation::blockHeaderSize; entry < at + blockSize;
         entry += 2) {
      std::uint16_t value;
      std::memcpy(&value, image.base + entry, 2);
      // Counted in 64 bits: a page near the top of the address space must not wrap round.
      std::uint32_t type = value >> peformat::baseRelocation::typeShift;
      // In page 0x1000 the entry 0x3012 has type 3 and offset 0x012, so it patches the word at
      // 0x1012.
      std::uint64_t target = std::uint64_t{page} + (value & peformat::baseRelocation::offsetMask);
      // These entries only pad a block, so their target is not checked.
      if (type == peformat::baseRelocation::typeAbsolute) continue;
      if (type != peformat::baseRelocation::typeHighLow)
        throw loadError("a base relocation has an unsupported type");
      if (!image.holds(target, 4)) throw loadError("a base relocation lies outside the image");
      std::uint32_t word;
      std::memcpy(&word, image.base + target, 4);
      word += delta;
      std::memcpy(image.base + target, &word, 4);
    }
    at += blockSize;
  }
}

// The list of unbound imports names at most this many; a hostile image may import millions.
constexpr int unboundNamesShown = 20;

// Walks the descriptors and, for each DLL, its lookup table, writing each address found into the
// slot of the same index. A missing import does not stop the walk, so one error can report them
// together; slots already bound stay written when it throws. The size only tells whether there is
// a directory: an empty descriptor ends the walk.
void bindImports(const ImageView& image, std::uint32_t rva, std::uint32_t size, const importSource& source) {
  if (rva == 0 || size == 0) return;
  if (!image.holds(rva, peformat::importDescriptor::size))
    throw loadError("the import directory lies outside the image");
  std::string unbound;
  int unboundCount = 0;
  auto notBound = [&](std::string what) {
    if (++unboundCount <= unboundNamesShown) unbound += " " + what;
  };
  for (std::uint32_t entry = rva;; entry += peformat::importDescriptor::size) {
    std::uint32_t lookup = image.u32(entry + peformat::importDescriptor::lookupTable, "the import directory");
    std::uint32_t nameRva = image.u32(entry + peformat::importDescriptor::name, "the import directory");
    std::uint32_t table = image.u32(entry + peformat::importDescriptor::addressTable, "the import directory");
    if (nameRva == 0 && table == 0) break;
    std::string_view dll = image.name(nameRva, "an imported DLL's name");
    // Without a lookup table the names are read from the address table itself, which works because
    // each slot is read before it is overwritten.
    std::uint32_t names = lookup ? lookup : table;
    for (std::uint32_t i = 0;; ++i) {
      // Called only for its bounds check, which covers the write to this slot below. The 64-bit
      // offset keeps a long table from wrapping round.
      image.u32(table + 4ull * i, "an import address table");
      std::uint32_t hintName = image.u32(names + 4ull * i, "an import lookup table");
      if (hintName == 0) break;
      importedName imported;
      // The top bit marks an ordinal in the low 16 bits: 0x80000005 is ordinal 5. Otherwise the
      // entry leads to a 2-byte hint, which is skipped to reach the name.
      if (hintName & peformat::importDescriptor::byOrdinal)
        imported.ordinal = hintName & 0xFFFF;
      else
        imported.name = image.name(hintName + 2, "an imported name");
      const void* address = source(dll, imported);
      if (!address) {
        notBound(
            std::string(dll) + "!" +
            (imported.name.empty() ? "#" + std::to_string(imported.ordinal) : std::string(imported.name)));
        continue;
      }
      std::uint32_t value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
      std::memcpy(image.base + table + 4ull * i, &value, 4);
    }
  }
  // With 25 missing imports, 20 are named and "(and 5 more)" follows.
  if (unboundCount > unboundNamesShown)
    unbound += " (and " + std::to_string(unboundCount - unboundNamesShown) + " more)";
  if (!unbound.empty()) throw loadError("imports that cannot be bound:" + unbound);
}

} // namespace

// Header and section checks come before any page is committed, and the copies below rely on them.
// The result still has unbound imports and needs bindImage before it can run.
mappedImage mapImage(const std::vector<std::uint8_t>& bytes, imageKind kind) {
  peformat::PeHeaders headers;
  if (peformat::peHeaderFault fault = peformat::readPeHeaders(bytes, headers);
      fault != peformat::peHeaderFault::none)
    throw loadError(peformat::peHeaderFaultText(fault));
  std::uint16_t sections = headers.file.sectionCount;
  bool library = headers.file.flags & peformat::fileFlags::library;
  if (library && kind == imageKind::program) throw loadError("a DLL cannot be run");
  if (!library && kind == imageKind::library) throw loadError("not a DLL");
  std::uint32_t entry = headers.optional.entry;
  std::uint32_t imageBase = headers.optional.imageBase;
  std::uint32_t sizeOfImage = headers.optional.sizeOfImage;
  std::uint32_t sizeOfHeaders = headers.optional.sizeOfHeaders;
  if (peformat::peSectionFault fault = peformat::checkPeSections(bytes, headers, peformat::peImageForm::file);
      fault != peformat::peSectionFault::none)
    throw loadError(peformat::peSectionFaultText(fault));
  // An absent directory gives 0 and 0, so callers test the size. Subtracting instead of adding
  // keeps a large rva plus size from wrapping past the check.
  auto directory = [&](std::uint32_t index, std::uint32_t& rva, std::uint32_t& size) {
    rva = size = 0;
    if (!headers.directory(bytes, index, rva, size)) return;
    if (rva > sizeOfImage || size > sizeOfImage - rva)
      throw loadError("a data directory lies outside the image");
  };

  std::size_t page = platform::pageSize();
  // Rounds up to whole pages: with 4096-byte pages, 0x5200 becomes 0x6000.
  std::size_t mapped = (sizeOfImage + page - 1) / page * page;
  mappedImage result;
  result.base = static_cast<std::uint8_t*>(
      platform::commitPagesAt(reinterpret_cast<void*>(static_cast<std::uintptr_t>(imageBase)), mapped));
  // When the preferred base cannot be had, any address will do, provided the image can be
  // relocated below.
  if (!result.base) {
    result.base = static_cast<std::uint8_t*>(platform::commitPages(mapped));
    result.relocated = true;
  }
  if (!result.base) throw loadError("no memory for the image");
  result.mappedSize = mapped;
  result.size = sizeOfImage;
  std::memcpy(result.base, bytes.data(), sizeOfHeaders);
  for (std::uint16_t i = 0; i < sections; ++i) {
    peformat::SectionHeader section = headers.section(bytes, i);
    // Bytes beyond a section's raw data are left as the committed pages came.
    if (section.rawSize)
      std::memcpy(result.base + section.virtualAddress, bytes.data() + section.rawData, section.rawSize);
  }
  ImageView image{result.base, sizeOfImage};
  std::uint32_t rva, size;
  try {
    if (result.relocated) {
      directory(peformat::directoryIndex::baseRelocations, rva, size);
      // Absolute addresses in the image would still refer to the preferred base.
      if (size == 0) throw loadError("the image cannot be moved: it has no base relocations");
      applyRelocations(image, rva, size,
                       static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(result.base)) - imageBase);
    }
  } catch (const loadError&) {
    // The caller has no mappedImage yet, so the pages must be released here.
    unmapImage(result);
    throw;
  }
  result.entry = entry;
  directory(peformat::directoryIndex::exports, result.exportDirectory, result.exportDirectorySize);
  directory(peformat::directoryIndex::imports, result.importDirectory, result.importDirectorySize);
  directory(peformat::directoryIndex::threadLocal, result.tlsDirectory, result.tlsDirectorySize);
  return result;
}

// Imports go in first, while the pages are still as committed. On an error the image stays mapped,
// and the caller has to unmap it, as loadImage does.
void bindImage(const mappedImage& image, const importSource& source) {
  bindImports(ImageView{image.base, image.size}, image.importDirectory, image.importDirectorySize, source);
  if (!platform::protectPages(image.base, image.mappedSize, platform::kPageExecuteReadWrite, nullptr))
    throw loadError("the image cannot be made executable");
}

// Clearing base makes a second call harmless; the other fields keep their values.
void unmapImage(mappedImage& image) {
  if (image.base) platform::releasePages(image.base, image.mappedSize);
  image.base = nullptr;
}

// The first DLL name that matches decides: an export missing from that library gives null without
// a look elsewhere. Ordinals give null too, and bindImports then reports them as "#" and the
// number.
importSource systemImportSource() {
  return [](std::string_view dll, importedName imported) -> const void* {
    std::string_view name = imported.name;
    if (name.empty()) return nullptr;
    if (systemLibrary* library = findSystemLibrary(dll)) return library->find(name);
    if (sameIgnoringCase(dll, "kernel32.dll")) return findSystemImport(name);
    // Test images import the runner's probes from a DLL of that name.
    if (sameIgnoringCase(dll, "cvxprobe.dll")) return findRunnerProbe(name);
    return nullptr;
  };
}

mappedImage loadImage(const std::vector<std::uint8_t>& bytes) {
  mappedImage image = mapImage(bytes, imageKind::program);
  try {
    bindImage(image, systemImportSource());
  } catch (const loadError&) {
    unmapImage(image);
    throw;
  }
  return image;
}

} // namespace cvx::exec
