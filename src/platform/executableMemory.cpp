// Implements isExecutable from the program headers of the loaded modules (dl_iterate_phdr) and a
// list of ranges whose protection was set through this layer, with that protection. The system's
// mapping list is not used: under the i386 emulator it shows the host's protections, in which no
// guest page is executable.
#include "platform/executableMemory.h"

#include <algorithm>
#include <link.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace cvx::platform {
namespace {

struct Range {
  std::uintptr_t start, end; // [start, end)
  std::uint32_t protection;
};

std::mutex protectedRangesLock;
std::vector<Range> protectedRanges; // set through notePagesProtection; not overlapping

bool allowsExecution(std::uint32_t protection) {
  return (protection & 0xF0) != 0;
}

std::uintptr_t pageMask() {
  static const std::uintptr_t mask = ~(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
  return mask;
}

bool inExecutableSegment(std::uintptr_t address) {
  struct Search {
    std::uintptr_t address;
    bool found;
  } search{address, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* s) {
        auto* search = static_cast<Search*>(s);
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
          std::uintptr_t start = (info->dlpi_addr + header.p_vaddr) & pageMask();
          std::uintptr_t end = info->dlpi_addr + header.p_vaddr + header.p_memsz;
          if (search->address >= start && search->address < end) {
            search->found = true;
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.found;
}

} // namespace

std::uint32_t recordedProtection(const void* address) {
  auto at = reinterpret_cast<std::uintptr_t>(address);
  std::lock_guard<std::mutex> hold(protectedRangesLock);
  auto range = std::find_if(protectedRanges.begin(), protectedRanges.end(),
                            [&](const Range& r) { return at >= r.start && at < r.end; });
  return range == protectedRanges.end() ? 0 : range->protection;
}

bool isExecutable(const void* address) {
  auto at = reinterpret_cast<std::uintptr_t>(address);
  if (at == 0) return false;
  return inExecutableSegment(at) || allowsExecution(recordedProtection(address));
}

void notePagesProtection(const void* address, std::size_t size, std::uint32_t protection) {
  auto first = reinterpret_cast<std::uintptr_t>(address);
  std::uintptr_t start = first & pageMask();
  std::uintptr_t end = (first + size + ~pageMask()) & pageMask();
  if (end <= start) return;
  std::lock_guard<std::mutex> hold(protectedRangesLock);
  // Cut [start, end) out of every range, then add it back with its protection.
  std::vector<Range> kept;
  for (const Range& r : protectedRanges) {
    if (r.end <= start || r.start >= end) {
      kept.push_back(r);
      continue;
    }
    if (r.start < start) kept.push_back({r.start, start, r.protection});
    if (r.end > end) kept.push_back({end, r.end, r.protection});
  }
  if (protection != 0) kept.push_back({start, end, protection});
  protectedRanges.swap(kept);
}

} // namespace cvx::platform
