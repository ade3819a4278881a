// Source-line look-up (see lineLookup.h): a process-wide cache in front of the reader of an
// image's "NB09" line tables (sstSrcModule subsections), located through the image's debug
// directory. An image is the module that the loader recorded as holding the address, or else the
// one whose "MZ" header a walk down from the address finds; other addresses have no answer.
#include "cvxkern/lineLookup.h"

#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "cvxkern/imageSections.h"
#include "cvxkern/startup.h"
#include "peFormat/peLayout.h"
#include "platform/i386/memoryAccess.h"
#include "platform/moduleResources.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace cvx::kernel {
namespace {

struct Answer {
  bool found = false;
  std::uint32_t line = 0;
  std::u16string file;
};

std::mutex cacheMutex;
std::map<std::uint32_t, Answer>& cache() {
  static std::map<std::uint32_t, Answer> entries;
  return entries;
}

template <class T> std::optional<T> readAt(std::uint32_t address) {
  if (!platform::isReadable(reinterpret_cast<const void*>(address), sizeof(T))) return std::nullopt;
  T value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(T));
  return value;
}

// The subsections of a line-table module: returns the answer for the offset, if any.
bool searchSourceModule(std::uint32_t module, std::uint32_t offset, Answer& answer) {
  auto fileCount = readAt<std::uint16_t>(module);
  if (!fileCount) return false;
  for (std::uint32_t f = 0; f < *fileCount; ++f) {
    auto fileOffset = readAt<std::uint32_t>(module + 4 + 4 * f);
    if (!fileOffset) return false;
    std::uint32_t file = module + *fileOffset;
    auto segments = readAt<std::uint16_t>(file);
    if (!segments) return false;
    std::uint32_t ranges = file + 4 + 4 * *segments;
    for (std::uint32_t s = 0; s < *segments; ++s) {
      auto start = readAt<std::uint32_t>(ranges + 8 * s), end = readAt<std::uint32_t>(ranges + 8 * s + 4);
      if (!start || !end || offset < *start || offset > *end) continue;
      std::uint32_t nameAt = ranges + 8 * *segments;
      auto nameLength = readAt<std::uint8_t>(nameAt);
      if (!nameLength || !platform::isReadable(reinterpret_cast<const void*>(nameAt + 1), *nameLength))
        return false;
      const auto* name = reinterpret_cast<const unsigned char*>(nameAt + 1);
      answer.file.assign(name, name + *nameLength);
      auto tableOffset = readAt<std::uint32_t>(file + 4 + 4 * s);
      if (tableOffset) {
        std::uint32_t table = module + *tableOffset;
        auto pairs = readAt<std::uint16_t>(table + 2);
        for (std::uint32_t p = 0; pairs && p < *pairs; ++p) {
          auto at = readAt<std::uint32_t>(table + 4 + 4 * p);
          auto line = readAt<std::uint16_t>(table + 4 + 4 * *pairs + 2 * p);
          if (at && line && *at <= offset) answer.line = *line;
        }
      }
      answer.found = true;
      return true;
    }
  }
  return false;
}

// The offset of the address in the section of the image that holds it (line tables count from the
// start of their code's section).
std::optional<std::uint32_t> sectionOffset(const MappedHeaders& image, std::uint32_t base,
                                           std::uint32_t address) {
  for (std::uint16_t i = 0; i < image.headers.file.sectionCount; ++i) {
    const peformat::SectionHeader section = image.headers.section(image.bytes, i);
    const std::uint64_t start = std::uint64_t{base} + section.virtualAddress;
    if (address >= start && address - start < peformat::sectionExtent(section))
      return static_cast<std::uint32_t>(address - start);
  }
  return std::nullopt;
}

Answer readLineTables(std::uint32_t base, std::uint32_t address) {
  Answer answer;
  using namespace peformat;
  std::optional<MappedHeaders> image = mappedHeaders(reinterpret_cast<ModuleHandle>(std::uintptr_t{base}));
  std::uint32_t debugRva = 0, debugSize = 0;
  if (!image || !image->headers.directory(image->bytes, directoryIndex::debug, debugRva, debugSize) ||
      debugRva == 0)
    return answer;
  std::optional<std::uint32_t> offset = sectionOffset(*image, base, address);
  if (!offset) return answer;
  std::uint32_t entry = base + debugRva;
  auto type = readAt<std::uint32_t>(entry + debugDirectoryEntry::type);
  auto dataRva = readAt<std::uint32_t>(entry + debugDirectoryEntry::dataAddress);
  if (!type || *type != debugDirectoryEntry::typeCodeView || !dataRva) return answer;
  std::uint32_t nb09 = base + *dataRva;
  auto tag = readAt<std::uint32_t>(nb09);
  if (!tag || std::memcmp(&*tag, "NB09", 4) != 0) return answer;
  auto directoryOffset = readAt<std::uint32_t>(nb09 + 4);
  if (!directoryOffset) return answer;
  std::uint32_t directory = nb09 + *directoryOffset;
  auto header = readAt<std::uint32_t>(directory);
  auto count = readAt<std::uint32_t>(directory + 4);
  if (!header || *header != 0x000C0010 || !count) return answer;
  for (std::uint32_t i = 0; i < *count && i < 65536; ++i) {
    auto subsection = readAt<std::uint32_t>(directory + 16 + 12 * i + 4);
    if (subsection && searchSourceModule(nb09 + *subsection, *offset, answer)) return answer;
  }
  return answer;
}

// The base of the image that holds the address: the loader's record of the modules it mapped
// answers for the program's own image. Elsewhere it is the nearest page below the address that
// starts with "MZ", within 64 MB, where the walk meets no native code or data (an image's pages
// from its header up are all its own; the fatal report's stack scan asks about many native
// return addresses).
std::uint32_t imageBaseOf(std::uint32_t address) {
  const auto* at = reinterpret_cast<const void*>(address);
  if (const void* recorded = platform::recordedModuleHolding(at))
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(recorded));
  constexpr std::size_t kSearchPages = (64u << 20) / 4096;
  return static_cast<std::uint32_t>(
      reinterpret_cast<std::uintptr_t>(platform::nearestPageStartingWith(at, "MZ", kSearchPages)));
}

} // namespace

namespace detail {

bool lookUpLine(std::uint32_t address, std::uint32_t* line, std::u16string* fileName) {
  {
    std::lock_guard lock(cacheMutex);
    auto it = cache().find(address);
    if (it != cache().end()) {
      if (!it->second.found) return false;
      *line = it->second.line;
      *fileName = it->second.file;
      return true;
    }
  }
  Answer answer;
  std::uint32_t base =
      address ? imageBaseOf(address)
              : static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetHinstanceFromWinMain()));
  if (base) answer = readLineTables(base, address);
  std::lock_guard lock(cacheMutex);
  cache()[address] = answer;
  if (!answer.found) return false;
  *line = answer.line;
  *fileName = answer.file;
  return true;
}

} // namespace detail

void CVX_STDCALL GetLineFromAddrRavave(const void* address, std::uint32_t* line, const char16_t** fileName) {
  bool found;
  {
    std::uint32_t foundLine = 0;
    std::u16string file;
    found = detail::lookUpLine(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)),
                               &foundLine, &file);
    if (found) {
      *line = foundLine;
      *fileName = CopyStringToHeapWithLength(file.c_str(), static_cast<std::uint32_t>(file.size()));
    }
  }
  // Failure resumes the caller's backtrack point: no object of this frame may be live here.
  if (!found) Run_Fail();
}

} // namespace cvx::kernel
