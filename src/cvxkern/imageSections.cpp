// Reading the section table of a mapped PE image: "MZ", the PE signature at the offset the DOS
// header names, then the section headers after the optional header, each part checked readable.
#include "cvxkern/imageSections.h"

#include "peFormat/peLayout.h"
#include "platform/i386/memoryAccess.h"

#include <cstring>

namespace cvx::kernel {

std::span<const ImageSection> imageSections(ModuleHandle module) {
  using namespace peformat;
  const auto* base = static_cast<const unsigned char*>(module);
  if (!base || !platform::isReadable(base, dosHeader::size) || base[0] != 'M' || base[1] != 'Z') return {};
  std::uint32_t peOffset;
  std::memcpy(&peOffset, base + dosHeader::newHeaderOffset, 4);
  const unsigned char* pe = base + peOffset;
  const unsigned char* file = pe + peSignatureSize;
  std::uint32_t signature;
  if (peOffset > 0x10000000u || !platform::isReadable(pe, peSignatureSize + fileHeader::size)) return {};
  std::memcpy(&signature, pe, 4);
  if (signature != peSignature) return {};
  std::uint16_t sections, optionalSize;
  std::memcpy(&sections, file + fileHeader::sectionCount, 2);
  std::memcpy(&optionalSize, file + fileHeader::optionalHeaderSize, 2);
  const unsigned char* table = file + fileHeader::size + optionalSize;
  if (!platform::isReadable(table, sections * sizeof(ImageSection))) return {};
  return {reinterpret_cast<const ImageSection*>(table), sections};
}

bool isInReadOnlyData(ModuleHandle module, const void* start, std::uint32_t bytes) {
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  if (address < base) return false;
  const std::uint64_t offset = address - base;
  for (const ImageSection& section : imageSections(module)) {
    using namespace peformat::sectionFlags;
    if (section.characteristics & (write | execute | code)) continue;
    if (offset >= section.virtualAddress &&
        offset + bytes <= std::uint64_t(section.virtualAddress) + section.virtualSize)
      return platform::isReadable(start, bytes);
  }
  return false;
}

} // namespace cvx::kernel
