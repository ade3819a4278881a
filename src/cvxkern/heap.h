// The collected heap (bdwgc) behind the kernel's allocation interface, the static words for the
// empty list, argument-less functors and the empty binary, and the module root ranges.
//
// Every allocation succeeds or raises run-time error 206. While the minimized-roots switch is on
// (it is at load) the collector's static roots are exactly the ranges registered here: static data
// that holds heap pointers must lie in a registered range, on a thread's stack, or in an
// uncollectable block. A library built here marks such globals CVX_GCROOT and registers its own
// section once at load with RegisterOwnRootSection (the kernel does so for itself).
// Every thread that allocates calls ThreadAttachCurrent first.
#pragma once

#include "cvxkern/kernelTypes.h"

// Places a global that holds heap pointers into the kernel-registered root section.
#define CVX_GCROOT __attribute__((section("cvx_gcroot"), used))

namespace cvx::kernel {

// A list cell: {1, head, tail}; the empty list is the static word 2.
struct ListCell {
  std::uint32_t functor;
  std::uint32_t head;
  const ListCell* tail;
};

using Finalizer = void(CVX_STDCALL*)(void* object);

unsigned char* CVX_STDCALL AllocHeap(std::uint32_t size);
unsigned char* CVX_STDCALL AllocAtomicHeap(std::uint32_t size);
unsigned char* CVX_STDCALL AllocUncollectableHeap(std::uint32_t size);
void* CVX_STDCALL ReAllocHeap(void* block, std::uint32_t size);
unsigned char* CVX_STDCALL AllocHeapWithContext(std::uint32_t size, std::uint32_t kind, std::uint32_t value);
unsigned char* CVX_STDCALL AllocAtomicHeapWithContext(std::uint32_t size, std::uint32_t kind,
                                                      std::uint32_t value);
// Typed: bit i of the bitmap marks word i as a pointer.
unsigned char* CVX_STDCALL AllocHeapWCTS(std::uint32_t bitmap, std::uint32_t size, std::uint32_t kind,
                                         std::uint32_t value);
unsigned char* CVX_STDCALL AllocHeapWithFinalization(std::uint32_t size, Finalizer finalizer);
const ListCell* CVX_STDCALL MEM_alloc_listElement();
const ListCell* CVX_STDCALL MEM_alloc_listElementWithContext();
const ListCell* CVX_STDCALL MEM_alloc_listElementWCA();
char16_t* CVX_STDCALL AllocHeapString(std::uint32_t units);
char16_t* CVX_STDCALL AllocHeapStringWithContext(std::uint32_t units, std::uint32_t kind);
char16_t* CVX_STDCALL CopyStringToHeap(const char16_t* text);
char16_t* CVX_STDCALL CopyStringToHeapWithLength(const char16_t* text, std::uint32_t units);
// Copies a binary (pointer to its data, preceded by its size word); returns the copy's data.
const void* CVX_STDCALL CopyBinaryToHeap(const void* binary);

const std::uint32_t* CVX_STDCALL MEM_alloc_nil();
const std::uint32_t* CVX_STDCALL MEM_alloc_nullfunctor(std::uint32_t n);

void CVX_STDCALL ReleaseHeap(void* block);
void CVX_STDCALL GarbageCollector();
int CVX_STDCALL FinalizeAll();
void CVX_STDCALL GarbageCollectorDisable();
void CVX_STDCALL GarbageCollectorEnable();
std::uint32_t GarbageCollectorDisableCount();
std::uint32_t CVX_STDCALL UsedHeapSize();
std::uint32_t CVX_STDCALL FreeHeapSize();
void* CVX_STDCALL GetAllocatedMemoryBaseAddress(const void* address);
void CVX_STDCALL RegisterWeakPointer(void** link, const void* object);
void CVX_STDCALL UnRegisterWeakPointer(void** link);
// Registers the calling thread with the collector and gives it its thread block.
void CVX_STDCALL ThreadAttachCurrent();
// Unregisters the calling thread (before it ends).
void CVX_STDCALL ThreadDetachCurrent();
std::uint32_t CVX_STDCALL FreeStackSize();
std::uint32_t CVX_STDCALL UsedStackSize();

// Module roots. A module handle is the base of a mapped PE image ("MZ", "PE\0\0").
void CVX_STDCALL CVX_registrate_moduleGcRoot(ModuleHandle module);
void CVX_STDCALL CVX_registrate_moduleGcRoot2(ModuleHandle module, bool dynamic);
void CVX_STDCALL CVX_registrate_moduleSegment(ModuleHandle module, const char* sectionName);
void CVX_STDCALL CVX_registrate_moduleSegment2(ModuleHandle module, const char* sectionName, bool dynamic);
void CVX_STDCALL CVX_registrate_moduleAllData(ModuleHandle module);
void CVX_STDCALL CVX_registrate_moduleAllData2(ModuleHandle module, bool dynamic);
void CVX_STDCALL CVX_deregistrate_module(ModuleHandle module);
bool CVX_STDCALL IsMinimizedRoots();
void CVX_STDCALL SetMinimizedRootsEnable();
void CVX_STDCALL SetMinimizedRootsDisable();
// Registers a raw range for a module (used for the kernel's own data and for tests).
void RegisterRootRange(ModuleHandle module, const void* start, const void* end, bool dynamic);
std::uint32_t RootRangeCount();
// Adds and removes a range that one thread owns (its thread-local storage): no record, no
// allocation, so a thread may do it while it is being attached or released.
void AddThreadRootRange(const void* start, const void* end);
void RemoveThreadRootRange(const void* start, const void* end);

} // namespace cvx::kernel

extern "C" {
extern char __start_cvx_gcroot[] __attribute__((weak, visibility("hidden")));
extern char __stop_cvx_gcroot[] __attribute__((weak, visibility("hidden")));
}

namespace cvx::kernel {

// Registers the calling module's "cvx_gcroot" section (its CVX_GCROOT globals) under `module`.
inline void RegisterOwnRootSection(ModuleHandle module) {
  const char* start = __start_cvx_gcroot;
  const char* stop = __stop_cvx_gcroot;
  if (start && stop && start < stop) RegisterRootRange(module, start, stop, false);
}

} // namespace cvx::kernel
