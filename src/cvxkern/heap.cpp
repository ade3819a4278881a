// The kernel's heap over bdwgc: allocation of every kind with error 206 on failure, profile
// contexts around allocations, typed allocation through a descriptor cache, finalisers whose
// errors and failure end inside them, weak links, the static word table, and the collector's
// start with the kernel's roots.
#define GC_THREADS
#include "cvxkern/heap.h"

#include "cvxkern/collectorMessages.h"
#include "cvxkern/engine.h"
#include "cvxkern/errors.h"
#include "cvxkern/heapInternals.h"
#include "cvxkern/memoryProfiler.h"
#include "cvxkern/reclaimedBlocks.h"
#include "cvxkern/threadAllocation.h"
#include "platform/executableMemory.h"
#include "platform/i386/structuredExceptions.h"
#include "platform/i386/threadBlock.h"
#include "platform/processServices.h"

#include <atomic>
#include <cstring>
#include <gc/gc.h>
#include <gc/gc_typed.h>
#include <gc/javaxfc.h>
#include <mutex>

namespace cvx::kernel {
namespace {

constexpr std::uint32_t kStringContext = 10;
constexpr std::uint32_t kBinaryContext = 11;
constexpr std::uint32_t kListContext = 62;
constexpr std::uint32_t kDescriptorCacheSize = 128;

// The static words 0..256: entry 2 is the empty list, entry 5 the empty binary (entry 4 its size).
constexpr auto makeStaticWords() {
  struct Table {
    std::uint32_t word[257];
  } table{};
  for (std::uint32_t i = 0; i < 257; ++i) table.word[i] = i;
  return table;
}
constexpr auto kStaticWords = makeStaticWords();

std::atomic<GC_descr> descriptorCache[kDescriptorCacheSize];
std::atomic<GC_descr> tailOnlyListDescriptor{0};
std::atomic<std::uint32_t> disableCount{0};
std::once_flag collectorStarted;

// Requests this large cannot succeed in a 32-bit address space; the collector would abort on some
// of them instead of answering null, so they fail here.
constexpr std::uint32_t kLargestRequest = 0x60000000;

[[noreturn]] void heapExhausted(std::uint32_t size) {
  RunTimeError(kernelError::heapExhausted, size, size);
}

void admit(std::uint32_t size) {
  if (size >= kLargestRequest) heapExhausted(size);
}

void* recorded(void* block, std::uint32_t size) {
  if (block && IsMemoryProfilingON()) detail::recordAllocation(block, size);
  return block;
}

unsigned char* checked(void* block, std::uint32_t size) {
  if (!block) heapExhausted(size);
  return static_cast<unsigned char*>(recorded(block, size));
}

// Runs the allocation inside the profile context (kind, value) when profiling is on.
template <class Allocate> auto inContext(std::uint32_t kind, std::uint32_t value, Allocate allocate) {
  if (!IsMemoryProfilingON()) return allocate();
  std::uint32_t depth = memProf_ContextOpen(kind, value);
  auto block = allocate();
  if (IsMemoryProfilingON() && memProf_ContextDepth() > depth) memProf_ContextClose(depth);
  return block;
}

GC_descr descriptorFor(std::uint32_t bitmap) {
  GC_word bits[1] = {bitmap};
  std::size_t length = 1;
  for (std::size_t i = 0; i < 32; ++i)
    if (bitmap & (1u << i)) length = i + 1;
  if (bitmap >= kDescriptorCacheSize) return GC_make_descriptor(bits, length);
  GC_descr cached = descriptorCache[bitmap].load(std::memory_order_acquire);
  if (cached) return cached;
  cached = GC_make_descriptor(bits, length);
  descriptorCache[bitmap].store(cached, std::memory_order_release);
  return cached;
}

struct FinalizerCall {
  void* object;
  Finalizer finalizer;
};

// Calls a finaliser that is valid code so that its errors, faults and failure end inside the call:
// the collection goes on, and no backtrack point or trap of the code that allocated is resumed.
void GC_CALLBACK runFinalizer(void* object, void* clientData) {
  auto finalizer = reinterpret_cast<Finalizer>(clientData);
  if (!finalizer || !platform::isExecutable(reinterpret_cast<const void*>(finalizer))) return;
  FinalizerCall call{object, finalizer};
  runContained(
      [](void* c) {
        auto* f = static_cast<FinalizerCall*>(c);
        f->finalizer(f->object);
      },
      &call);
}

// Calls into the collector; an error message that it gives meanwhile is raised once it has
// returned (error 205).
template <class Call> auto inCollector(Call call) {
  detail::beginCollectorCall();
  auto result = call();
  detail::endCollectorCall();
  return result;
}

// A list cell from the small-block fast path, or null.
const ListCell* takeListCell() {
  auto* cell = static_cast<ListCell*>(detail::takeSmallBlock(sizeof(ListCell)));
  if (cell) cell->functor = 1;
  return cell;
}

void* GC_CALLBACK outOfMemory(std::size_t) {
  return nullptr;
}

} // namespace

namespace detail {

void* tryAllocate(std::size_t size, bool atomic, std::uint32_t context) {
  if (size >= kLargestRequest) return nullptr;
  return inContext(context, 0, [&] {
    void* block = atomic ? GC_malloc_atomic(size) : GC_malloc(size);
    return recorded(block, static_cast<std::uint32_t>(size));
  });
}

void forgetCurrentThread() {
  releaseThreadFreeLists();
  if (GC_thread_is_registered()) GC_unregister_my_thread();
}

void registerWithCollector() {
  if (GC_thread_is_registered()) return;
  GC_stack_base base;
  if (GC_get_stack_base(&base) == GC_SUCCESS) GC_register_my_thread(&base);
}

int GC_CALLBACK acceptStaticRoots(const char*, void*, std::size_t) {
  return IsMinimizedRoots() ? 0 : 1;
}

void startCollector() {
  std::call_once(collectorStarted, [] {
    GC_register_has_static_roots_callback(acceptStaticRoots);
    GC_set_oom_fn(outOfMemory);
    detail::installCollectorMessageHandlers();
    chooseCollectorSettings();
    GC_INIT();
    GC_allow_register_threads();
    // The collector stops a thread with one signal and restarts it with another, handled inside the
    // first; under the emulator the return from each reloads the thread segment, so both handlers
    // return through the segment repair.
    platform::repairThreadSegmentAfter(GC_get_suspend_signal());
    platform::repairThreadSegmentAfter(GC_get_thr_restart_signal());
    RegisterOwnRootSection(KernelModule());
    noteCollectorStarted();
  });
}

} // namespace detail

unsigned char* CVX_STDCALL AllocHeap(std::uint32_t size) {
  if (void* block = detail::takeSmallBlock(size)) return static_cast<unsigned char*>(block);
  admit(size);
  return checked(inCollector([&] { return GC_malloc(size); }), size);
}
unsigned char* CVX_STDCALL AllocAtomicHeap(std::uint32_t size) {
  admit(size);
  return checked(inCollector([&] { return GC_malloc_atomic(size); }), size);
}
unsigned char* CVX_STDCALL AllocUncollectableHeap(std::uint32_t size) {
  admit(size);
  return checked(inCollector([&] { return GC_malloc_uncollectable(size); }), size);
}

void* CVX_STDCALL ReAllocHeap(void* block, std::uint32_t size) {
  admit(size);
  void* moved = inCollector([&] { return GC_realloc(block, size); });
  if (moved && block && moved != block && IsMemoryProfilingON()) detail::recordRelease(block);
  return checked(moved, size);
}

unsigned char* CVX_STDCALL AllocHeapWithContext(std::uint32_t size, std::uint32_t kind, std::uint32_t value) {
  if (void* block = detail::takeSmallBlock(size)) return static_cast<unsigned char*>(block);
  return inContext(kind, value, [&] { return AllocHeap(size); });
}

unsigned char* CVX_STDCALL AllocAtomicHeapWithContext(std::uint32_t size, std::uint32_t kind,
                                                      std::uint32_t value) {
  return inContext(kind, value, [&] { return AllocAtomicHeap(size); });
}

unsigned char* CVX_STDCALL AllocHeapWCTS(std::uint32_t bitmap, std::uint32_t size, std::uint32_t kind,
                                         std::uint32_t value) {
  GC_descr descriptor = descriptorFor(bitmap);
  admit(size);
  return inContext(kind, value, [&] {
    return checked(inCollector([&] { return GC_malloc_explicitly_typed(size, descriptor); }), size);
  });
}

unsigned char* CVX_STDCALL AllocHeapWithFinalization(std::uint32_t size, Finalizer finalizer) {
  unsigned char* block = AllocHeap(size);
  if (finalizer)
    GC_register_finalizer(block, runFinalizer, reinterpret_cast<void*>(finalizer), nullptr, nullptr);
  return block;
}

const ListCell* CVX_STDCALL MEM_alloc_listElement() {
  if (const ListCell* cell = takeListCell()) return cell;
  auto* cell = reinterpret_cast<ListCell*>(AllocHeap(sizeof(ListCell)));
  cell->functor = 1;
  return cell;
}

const ListCell* CVX_STDCALL MEM_alloc_listElementWithContext() {
  if (const ListCell* cell = takeListCell()) return cell;
  return inContext(kListContext, 0, [] { return MEM_alloc_listElement(); });
}

// A cell whose head holds no pointer (a list of 32-bit numbers). The fast path's cell is scanned
// whole, so a head that looks like an address may keep a block alive until the cell goes; a list
// of numbers is built as fast as any other. With a memory profile open the cell is typed so
// that the collector reads its tail alone.
const ListCell* CVX_STDCALL MEM_alloc_listElementWCA() {
  if (const ListCell* cell = takeListCell()) return cell;
  GC_descr descriptor = tailOnlyListDescriptor.load(std::memory_order_acquire);
  if (!descriptor) {
    GC_word bits[1] = {4};
    descriptor = GC_make_descriptor(bits, 3);
    tailOnlyListDescriptor.store(descriptor, std::memory_order_release);
  }
  return inContext(kListContext, 0, [&] {
    auto* cell = reinterpret_cast<ListCell*>(
        checked(inCollector([&] { return GC_malloc_explicitly_typed(sizeof(ListCell), descriptor); }),
                sizeof(ListCell)));
    cell->functor = 1;
    return static_cast<const ListCell*>(cell);
  });
}

char16_t* CVX_STDCALL AllocHeapStringWithContext(std::uint32_t units, std::uint32_t kind) {
  if (units >= 0x7FFFFFFFu) heapExhausted(units);
  std::uint32_t size = (units + 1) * 2;
  auto* text = reinterpret_cast<char16_t*>(AllocAtomicHeapWithContext(size, kind, 0));
  text[units] = 0;
  return text;
}

char16_t* CVX_STDCALL AllocHeapString(std::uint32_t units) {
  return AllocHeapStringWithContext(units, kStringContext);
}

char16_t* CVX_STDCALL CopyStringToHeapWithLength(const char16_t* text, std::uint32_t units) {
  char16_t* copy = AllocHeapString(units);
  if (units) std::memcpy(copy, text, units * 2);
  return copy;
}

char16_t* CVX_STDCALL CopyStringToHeap(const char16_t* text) {
  std::uint32_t units = 0;
  while (text[units]) ++units;
  return CopyStringToHeapWithLength(text, units);
}

const void* CVX_STDCALL CopyBinaryToHeap(const void* binary) {
  const auto* sizeWord = static_cast<const std::uint32_t*>(binary) - 1;
  std::uint32_t size = *sizeWord;
  auto* copy = AllocAtomicHeapWithContext(size, kBinaryContext, 0);
  std::memcpy(copy, sizeWord, size);
  return copy + 4;
}

const std::uint32_t* CVX_STDCALL MEM_alloc_nil() {
  return &kStaticWords.word[2];
}
const std::uint32_t* CVX_STDCALL MEM_alloc_nullfunctor(std::uint32_t n) {
  std::uint32_t index = n / 4;
  return &kStaticWords.word[index <= 256 ? index : 256];
}

void CVX_STDCALL ReleaseHeap(void* block) {
  if (!block) return;
  if (IsMemoryProfilingON()) detail::recordRelease(block);
  GC_free(block);
}

void CVX_STDCALL GarbageCollector() {
  inCollector([] {
    GC_gcollect();
    return GC_invoke_finalizers();
  });
  if (IsMemoryProfilingON()) detail::reportReclaimedBlocks();
}

int CVX_STDCALL FinalizeAll() {
  inCollector([] {
    GC_finalize_all();
    return 0;
  });
  return 0;
}

void CVX_STDCALL GarbageCollectorDisable() {
  ++disableCount;
  GC_disable();
}

void CVX_STDCALL GarbageCollectorEnable() {
  std::uint32_t count = disableCount.load();
  while (count > 0 && !disableCount.compare_exchange_weak(count, count - 1)) {
  }
  if (count > 0) GC_enable();
}

std::uint32_t GarbageCollectorDisableCount() {
  return disableCount.load();
}

std::uint32_t CVX_STDCALL UsedHeapSize() {
  return static_cast<std::uint32_t>(GC_get_heap_size());
}
std::uint32_t CVX_STDCALL FreeHeapSize() {
  return static_cast<std::uint32_t>(GC_get_free_bytes());
}

void* CVX_STDCALL GetAllocatedMemoryBaseAddress(const void* address) {
  return GC_base(const_cast<void*>(address));
}

void CVX_STDCALL RegisterWeakPointer(void** link, const void* object) {
  void* base = GC_base(const_cast<void*>(object));
  if (base) GC_general_register_disappearing_link(link, base);
}

void CVX_STDCALL UnRegisterWeakPointer(void** link) {
  GC_unregister_disappearing_link(link);
}

void CVX_STDCALL ThreadAttachCurrent() {
  // The collector learns of the thread once its block is in place and before the block's observers
  // run. Not earlier: from then on the collector stops the thread with signals, and under the
  // emulator only a thread with a block comes back from a signal handler with its own %gs (without
  // one it may come back with another thread's, and share that thread's C library data, its
  // malloc caches and the heap's free lists among them). Not later: the observers (the
  // thread-local storage callbacks) may allocate, and a collection from a thread the collector
  // does not know aborts.
  if (!platform::attachThreadBlock(detail::registerWithCollector)) detail::registerWithCollector();
}

void CVX_STDCALL ThreadDetachCurrent() {
  // The block's observers (thread-local storage callbacks) run while the collector still knows
  // the thread; the thread-exit hook forgets it when the kernel set one.
  platform::detachThreadBlock();
  detail::forgetCurrentThread();
}

std::uint32_t CVX_STDCALL FreeStackSize() {
  const platform::ThreadBlock* block = platform::currentThreadBlock();
  auto here = reinterpret_cast<std::uint32_t>(__builtin_frame_address(0));
  return block && here > block->stackLimit ? here - block->stackLimit : 0;
}

std::uint32_t CVX_STDCALL UsedStackSize() {
  const platform::ThreadBlock* block = platform::currentThreadBlock();
  auto here = reinterpret_cast<std::uint32_t>(__builtin_frame_address(0));
  return block && block->stackBase > here ? block->stackBase - here : 0;
}

} // namespace cvx::kernel
