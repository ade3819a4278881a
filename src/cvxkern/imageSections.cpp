// Reading the section table of a mapped PE image through the shared header reader (peSections.h):
// the view of the image's first bytes grows, each part checked readable, until the reader has the
// headers and the section table, which it then checks as the loader does.
#include "cvxkern/imageSections.h"

#include "peFormat/peSections.h"
#include "platform/i386/memoryAccess.h"

namespace cvx::kernel {

std::optional<MappedHeaders> mappedHeaders(ModuleHandle module) {
  const auto* base = static_cast<const std::uint8_t*>(module);
  if (!base) return std::nullopt;
  std::uint64_t have = 0, wanted = peformat::dosHeader::size;
  while (wanted > have) {
    if (wanted > peformat::largestImageSize || !platform::isReadable(base, static_cast<std::size_t>(wanted)))
      return std::nullopt;
    have = wanted;
    wanted = peformat::peHeaderBytesWanted({base, static_cast<std::size_t>(have)});
  }
  MappedHeaders headers{{base, static_cast<std::size_t>(have)}, {}};
  if (peformat::readPeImage(headers.bytes, headers.headers, peformat::peImageForm::mapped))
    return std::nullopt;
  return headers;
}

std::span<const ImageSection> imageSections(ModuleHandle module) {
  std::optional<MappedHeaders> mapped = mappedHeaders(module);
  if (!mapped) return {};
  return {reinterpret_cast<const ImageSection*>(mapped->bytes.data() + mapped->headers.sectionTable),
          mapped->headers.file.sectionCount};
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
