// Root ranges registered per module: the sections of a mapped PE image (".gcroot", a named
// section, or all writable data), kept in a list on the collected heap and handed to the
// collector as static roots. While the minimized-roots switch is on, these ranges are the only
// static roots: the collector's own scan of loaded images is refused (heap.cpp).
#define GC_THREADS
#include "cvxkern/heap.h"
#include "cvxkern/imageSections.h"
#include "peFormat/coffLayout.h"
#include "platform/i386/memoryAccess.h"

#include <atomic>
#include <cstring>
#include <gc/gc.h>

namespace cvx::kernel {
namespace {

// Finds sections in a module's image, turns them into address ranges and passes them to the
// collector through RegisterRootRange, which also records each range in a doubly linked list.
// CVX_deregistrate_module walks that list to withdraw what a module registered. Thread ranges go
// straight to the collector and stay outside the list. The minimized-roots switch is merely stored
// and reported here; changing it does not touch the ranges.
constexpr std::uint32_t kRootRecordContext = 50;

struct RootRecord {
  RootRecord* next;
  RootRecord* previous;
  ModuleHandle module;
  const void* start;
  const void* end;
  bool dynamic;
};

// The records live on the collected heap, so the list has to be reachable from a root while it is
// in use. Head and tail are either both null or both set.
CVX_GCROOT RootRecord* rootListHead = nullptr;
CVX_GCROOT RootRecord* rootListTail = nullptr;
std::atomic<bool> minimizedRoots{true};

// The end is the first address past the section: base 0x400000, virtual address 0x5000 and size
// 0x300 give 0x405000 to 0x405300. An empty section is skipped.
void registerSection(ModuleHandle module, const ImageSection& section, bool dynamic) {
  if (section.virtualSize == 0) return;
  const auto* base = static_cast<const unsigned char*>(module);
  RegisterRootRange(module, base + section.virtualAddress,
                    base + section.virtualAddress + section.virtualSize, dynamic);
}

void registerNamedSection(ModuleHandle module, const char* name, bool dynamic) {
  if (!name) return;
  // A section name in the image has at most 8 characters, so longer names are cut to that. The
  // comparison covers just this length, which makes it a prefix match: ".gcroot" also matches
  // ".gcroot2". The first match ends the search.
  std::size_t length = strnlen(name, 8);
  for (const ImageSection& section : imageSections(module))
    if (std::strncmp(section.name, name, length) == 0) {
      registerSection(module, section, dynamic);
      return;
    }
}

void registerAllData(ModuleHandle module, bool dynamic) {
  for (const ImageSection& section : imageSections(module)) {
    std::uint32_t c = section.characteristics;
    using namespace peformat::sectionFlags;
    // Read-only sections are left out, as are writable ones that are executable or marked as code.
    if ((c & write) && !(c & (execute | code))) registerSection(module, section, dynamic);
  }
}

} // namespace

// Registering the same range for the same module again does nothing. Ranges that merely overlap
// count as different and are added.
void RegisterRootRange(ModuleHandle module, const void* start, const void* end, bool dynamic) {
  for (RootRecord* r = rootListHead; r; r = r->next)
    if (r->module == module && r->start == start && r->end == end) return;
  auto* record =
      reinterpret_cast<RootRecord*>(AllocHeapWithContext(sizeof(RootRecord), kRootRecordContext, 0));
  *record = RootRecord{nullptr, rootListTail, module, start, end, dynamic};
  if (rootListTail)
    rootListTail->next = record;
  else
    rootListHead = record;
  rootListTail = record;
  GC_add_roots(const_cast<void*>(start), const_cast<void*>(end));
}

// Leaves no record, so RootRangeCount does not count the range and CVX_deregistrate_module does
// not remove it. The caller must call RemoveThreadRootRange with the same bounds.
void AddThreadRootRange(const void* start, const void* end) {
  GC_add_roots(const_cast<void*>(start), const_cast<void*>(end));
}

void RemoveThreadRootRange(const void* start, const void* end) {
  GC_remove_roots(const_cast<void*>(start), const_cast<void*>(end));
}

std::uint32_t RootRangeCount() {
  std::uint32_t count = 0;
  for (RootRecord* r = rootListHead; r; r = r->next) ++count;
  return count;
}

void CVX_STDCALL CVX_registrate_moduleGcRoot(ModuleHandle module) {
  registerNamedSection(module, ".gcroot", false);
}
void CVX_STDCALL CVX_registrate_moduleGcRoot2(ModuleHandle module, bool dynamic) {
  registerNamedSection(module, ".gcroot", dynamic);
}
void CVX_STDCALL CVX_registrate_moduleSegment(ModuleHandle module, const char* sectionName) {
  registerNamedSection(module, sectionName, false);
}
void CVX_STDCALL CVX_registrate_moduleSegment2(ModuleHandle module, const char* sectionName, bool dynamic) {
  registerNamedSection(module, sectionName, dynamic);
}
void CVX_STDCALL CVX_registrate_moduleAllData(ModuleHandle module) {
  registerAllData(module, false);
}
void CVX_STDCALL CVX_registrate_moduleAllData2(ModuleHandle module, bool dynamic) {
  registerAllData(module, dynamic);
}

// Call this before the image is unmapped, or the collector could scan addresses that are gone. The
// whole list is walked because a module may own several records; unlinked ones are left for the
// collector to reclaim.
void CVX_STDCALL CVX_deregistrate_module(ModuleHandle module) {
  for (RootRecord* r = rootListHead; r;) {
    RootRecord* next = r->next;
    if (r->module == module) {
      GC_remove_roots(const_cast<void*>(r->start), const_cast<void*>(r->end));
      if (r->previous)
        r->previous->next = r->next;
      else
        rootListHead = r->next;
      if (r->next)
        r->next->previous = r->previous;
      else
        rootListTail = r->previous;
    }
    r = next;
  }
}

bool CVX_STDCALL IsMinimizedRoots() {
  return minimizedRoots.load();
}
void CVX_STDCALL SetMinimizedRootsEnable() {
  minimizedRoots = true;
}
void CVX_STDCALL SetMinimizedRootsDisable() {
  minimizedRoots = false;
}

} // namespace cvx::kernel
