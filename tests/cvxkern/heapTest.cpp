// The collected heap: every kind of allocation, finalisers, disappearing links, module roots of a
// mapped image (the only roots of static data while roots are minimized), the static words and
// the exhausted-heap error.
#include "fakeImageHeaders.h"
#include "kernelTestSupport.h"
#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

extern "C" void fault_nullWrite();

namespace cvx::kernel::test {
namespace {

// Overwrites a stretch of the stack below the caller, so stale words left by earlier calls do not
// keep objects alive in a conservative collection.
__attribute__((noinline)) void scrubStack() {
  volatile char area[16 * 1024];
  std::memset(const_cast<char*>(area), 0, sizeof area);
}

void collect() {
  scrubStack();
  GarbageCollector();
  GarbageCollector();
}

// Weak links live in malloc'd memory, which the collector does not scan.
struct WeakLinks {
  std::vector<void*> links;
  explicit WeakLinks(std::size_t n) : links(n, nullptr) {}
  void watch(std::size_t i, void* object) {
    links[i] = object;
    RegisterWeakPointer(&links[i], object);
  }
  std::size_t cleared() const {
    std::size_t n = 0;
    for (void* link : links) n += link == nullptr;
    return n;
  }
  ~WeakLinks() {
    for (auto& link : links) UnRegisterWeakPointer(&link);
  }
};

TEST(Heap, StaticWordsStandForEmptyListFunctorsAndEmptyBinary) {
  EXPECT_EQ(*MEM_alloc_nil(), 2u);
  for (std::uint32_t k : {0u, 1u, 7u, 256u}) EXPECT_EQ(*MEM_alloc_nullfunctor(4 * k), k);
  EXPECT_EQ(MEM_alloc_nullfunctor(4 * 3 + 2), MEM_alloc_nullfunctor(4 * 3)) << "low bits are ignored";
  const std::uint32_t* emptyBinary = MEM_alloc_nullfunctor(20);
  EXPECT_EQ(emptyBinary[-1], 4u);
}

TEST(Heap, AllocationKindsGiveHeapBlocks) {
  unsigned char* ordinary = AllocHeap(40);
  unsigned char* atomic = AllocAtomicHeap(40);
  unsigned char* uncollectable = AllocUncollectableHeap(40);
  unsigned char* typed = AllocHeapWCTS(5, 16, 3, 0);
  for (unsigned char* block : {ordinary, atomic, uncollectable, typed}) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GetAllocatedMemoryBaseAddress(block + 3), block);
  }
  EXPECT_EQ(GetAllocatedMemoryBaseAddress(&ordinary), nullptr);
  ReleaseHeap(uncollectable);
  const ListCell* cell = MEM_alloc_listElementWCA();
  EXPECT_EQ(cell->functor, 1u);
  EXPECT_EQ(MEM_alloc_listElementWithContext()->functor, 1u);
}

// Fills `count` blocks of `size` bytes with a pattern and drops them.
__attribute__((noinline)) void allocateDirtyGarbage(std::uint32_t size, int count) {
  for (int i = 0; i < count; ++i) std::memset(AllocHeap(size), 0xA5, size);
}

TEST(Heap, SmallBlocksComeClearedInEverySize) {
  // Every size up to the fast path's largest and a little beyond, through each entry that takes it.
  for (std::uint32_t size = 1; size <= 136; ++size) allocateDirtyGarbage(size, 40);
  collect();
  for (std::uint32_t size = 1; size <= 136; ++size)
    for (int i = 0; i < 40; ++i) {
      unsigned char* block = i % 2 ? AllocHeap(size) : AllocHeapWithContext(size, 3, 0);
      ASSERT_EQ(GetAllocatedMemoryBaseAddress(block + size - 1), block) << size;
      for (std::uint32_t b = 0; b < size; ++b) ASSERT_EQ(block[b], 0) << "size " << size << " byte " << b;
    }
  for (int i = 0; i < 300; ++i) {
    const ListCell* cell = i % 3 == 0   ? MEM_alloc_listElement()
                           : i % 3 == 1 ? MEM_alloc_listElementWithContext()
                                        : MEM_alloc_listElementWCA();
    ASSERT_EQ(cell->functor, 1u);
    ASSERT_EQ(cell->head, 0u);
    ASSERT_EQ(cell->tail, nullptr);
  }
}

TEST(Heap, StringAndBinaryCopies) {
  char16_t* text = CopyStringToHeap(u"abc");
  EXPECT_EQ(std::u16string(text), u"abc");
  EXPECT_EQ(std::u16string(CopyStringToHeapWithLength(u"abcdef", 2)), u"ab");
  EXPECT_EQ(AllocHeapString(3)[3], 0);
  const std::uint32_t binary[3] = {4 + 5, 0x44332211, 0x55};
  const auto* copy = static_cast<const unsigned char*>(CopyBinaryToHeap(&binary[1]));
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(copy)[-1], 9u);
  EXPECT_EQ(std::memcmp(copy, &binary[1], 5), 0);
}

// Word 0 of each typed block is a pointer for the collector, word 1 is not.
__attribute__((noinline)) void allocateTyped(WeakLinks& weak, void** holders, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    auto* typed = reinterpret_cast<void**>(AllocHeapWCTS(1, 8, 3, 0));
    typed[0] = AllocAtomicHeap(64);
    typed[1] = AllocAtomicHeap(64);
    weak.watch(2 * i, typed[0]);
    weak.watch(2 * i + 1, typed[1]);
    holders[i] = typed;
  }
}

TEST(Heap, TypedBlocksScanOnlyTheirPointerWords) {
  constexpr std::size_t n = 20;
  WeakLinks weak(2 * n);
  void** holders = reinterpret_cast<void**>(AllocUncollectableHeap(n * sizeof(void*)));
  allocateTyped(weak, holders, n);
  collect();
  std::size_t markedKept = 0, unmarkedCleared = 0;
  for (std::size_t i = 0; i < n; ++i) {
    markedKept += weak.links[2 * i] != nullptr;
    unmarkedCleared += weak.links[2 * i + 1] == nullptr;
  }
  EXPECT_EQ(markedKept, n) << "a marked word keeps its block";
  EXPECT_GT(unmarkedCleared, n - 3) << "an unmarked word does not";
  ReleaseHeap(holders);
}

// Word 0 of each atomic block holds the only pointer to an ordinary block; word 0 of each
// ordinary holder block points to a second ordinary block, for comparison.
__attribute__((noinline)) void allocateBehindAtomic(WeakLinks& weak, void** holders, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    auto* atomic = reinterpret_cast<void**>(AllocAtomicHeap(16));
    auto* ordinary = reinterpret_cast<void**>(AllocHeap(16));
    atomic[0] = AllocHeap(64);
    ordinary[0] = AllocHeap(64);
    weak.watch(2 * i, atomic[0]);
    weak.watch(2 * i + 1, ordinary[0]);
    holders[2 * i] = atomic;
    holders[2 * i + 1] = ordinary;
  }
}

TEST(Heap, AtomicBlocksAreNotScanned) {
  constexpr std::size_t n = 20;
  WeakLinks weak(2 * n);
  void** holders = reinterpret_cast<void**>(AllocUncollectableHeap(2 * n * sizeof(void*)));
  allocateBehindAtomic(weak, holders, n);
  collect();
  std::size_t behindAtomicCleared = 0, behindOrdinaryKept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    behindAtomicCleared += weak.links[2 * i] == nullptr;
    behindOrdinaryKept += weak.links[2 * i + 1] != nullptr;
  }
  EXPECT_EQ(behindOrdinaryKept, n) << "an ordinary block keeps what it points to";
  EXPECT_GT(behindAtomicCleared, n - 3) << "an atomic block does not";
  ReleaseHeap(holders);
}

int finalized = 0;
void CVX_STDCALL countFinalizer(void*) {
  ++finalized;
}
void CVX_STDCALL raisingFinalizer(void*) {
  ++finalized;
  RunTimeError(206, 1, 1);
}

__attribute__((noinline)) void allocateFinalizable(int n, Finalizer finalizer) {
  for (int i = 0; i < n; ++i) AllocHeapWithFinalization(32, finalizer);
}

TEST(Heap, FinalizersRunAndTheirErrorsAreSwallowed) {
  finalized = 0;
  allocateFinalizable(50, countFinalizer);
  allocateFinalizable(50, raisingFinalizer);
  collect();
  EXPECT_GT(finalized, 50);
  EXPECT_EQ(FinalizeAll(), 0);
}

void CVX_STDCALL failingFinalizer(void*) {
  ++finalized;
  Run_Fail();
}
void CVX_STDCALL faultingFinalizer(void*) {
  ++finalized;
  fault_nullWrite();
}

class MisbehavingFinalizers : public ::testing::TestWithParam<Finalizer> {};

// A finaliser that raises, fails or faults ends there: the collection returns to the code that
// started it, and a backtrack point of that code is not resumed.
TEST_P(MisbehavingFinalizers, EndInsideTheCollection) {
  struct Outcome {
    Finalizer finalizer;
    bool collected = false;
    std::uint32_t pointsBefore = 0, pointsAfter = 0;
  } outcome{GetParam()};
  finalized = 0;
  trapInfo_interface* error = nullptr;
  bool resumed = resumedAroundBody(
      [](void* o) {
        auto* out = static_cast<Outcome*>(o);
        out->pointsBefore = GetBackTrackPoints();
        allocateFinalizable(50, out->finalizer);
        collect();
        out->pointsAfter = GetBackTrackPoints();
        out->collected = true;
      },
      &outcome, &error);
  EXPECT_EQ(error, nullptr);
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(outcome.collected);
  EXPECT_EQ(outcome.pointsAfter, outcome.pointsBefore);
  EXPECT_GT(finalized, 0);

  // With no backtrack point at all, a failing finaliser must not end the goal as a corrupted stack.
  static Finalizer current;
  current = GetParam();
  finalized = 0;
  std::uint32_t code = RunGoal([]() CVX_STDCALL -> std::uint32_t {
    allocateFinalizable(50, current);
    collect();
    return 0;
  });
  EXPECT_EQ(code, 0u);
  EXPECT_GT(finalized, 0);
}

INSTANTIATE_TEST_SUITE_P(Heap, MisbehavingFinalizers,
                         ::testing::Values(raisingFinalizer, failingFinalizer, faultingFinalizer));

__attribute__((noinline)) void allocateWatched(WeakLinks& weak, std::size_t first, std::size_t n) {
  for (std::size_t i = first; i < first + n; ++i) weak.watch(i, AllocHeap(48));
}

TEST(Heap, DisappearingLinksClearWhenTheBlockDies) {
  WeakLinks weak(100);
  allocateWatched(weak, 0, 100);
  collect();
  EXPECT_GT(weak.cleared(), 90u);
}

// A mapped image with a ".gcroot" section of 64 words and a ".data" section, in static memory that
// is not itself a root (roots are minimized).
struct FakeImage {
  alignas(4096) unsigned char bytes[3 * 4096];
  void** section(unsigned index) { return reinterpret_cast<void**>(bytes + 4096 * (index + 1)); }
};
FakeImage image;

void buildImage() {
  std::memset(image.bytes, 0, sizeof image.bytes);
  writeImageHeaders(image.bytes, sizeof image.bytes,
                    {{".gcroot", 4096, 64 * 4, peformat::sectionFlags::readWriteData},
                     {".text", 2 * 4096, 64 * 4, peformat::sectionFlags::codeSection}});
}

__attribute__((noinline)) void fillImage(WeakLinks& weak) {
  for (unsigned i = 0; i < 64; ++i) {
    auto* kept = reinterpret_cast<std::uint32_t*>(AllocHeap(256));
    for (unsigned w = 0; w < 64; ++w) kept[w] = i * 1000 + w;
    image.section(0)[i] = kept;
    weak.watch(i, kept);
    image.section(1)[i] = AllocHeap(256); // in a section that is not registered
    weak.watch(64 + i, image.section(1)[i]);
  }
}

__attribute__((noinline)) void churn(std::uint32_t totalBytes) {
  for (std::uint32_t done = 0; done < totalBytes; done += 32 * 1024) {
    auto* block = AllocAtomicHeap(32 * 1024);
    block[0] = 1;
  }
}

TEST(Heap, RegisteredModuleRootsKeepObjectsAliveUntilDeregistered) {
  ASSERT_TRUE(IsMinimizedRoots());
  buildImage();
  std::uint32_t before = RootRangeCount();
  CVX_registrate_moduleGcRoot(image.bytes);
  CVX_registrate_moduleGcRoot(image.bytes);
  EXPECT_EQ(RootRangeCount(), before + 1) << "the same section is registered once";
  WeakLinks weak(128);
  fillImage(weak);
  churn(96u << 20); // far more than the heap holds
  collect();
  EXPECT_LT(UsedHeapSize(), 64u << 20) << "the churn must have been collected";
  for (unsigned i = 0; i < 64; ++i) {
    ASSERT_NE(weak.links[i], nullptr) << "object " << i << " is reachable from a registered root";
    auto* kept = static_cast<std::uint32_t*>(image.section(0)[i]);
    EXPECT_EQ(kept[63], i * 1000 + 63);
  }
  std::size_t unregisteredCleared = 0;
  for (unsigned i = 64; i < 128; ++i) unregisteredCleared += weak.links[i] == nullptr;
  EXPECT_GT(unregisteredCleared, 56u) << "data outside registered ranges is no root";
  CVX_deregistrate_module(image.bytes);
  EXPECT_EQ(RootRangeCount(), before);
  collect();
  EXPECT_GT(weak.cleared(), 120u) << "deregistered roots no longer keep their objects";
}

TEST(Heap, ModulesThatAreNoImagesRegisterNothing) {
  std::uint32_t before = RootRangeCount();
  static unsigned char notAnImage[128] = {'M', 'Q'};
  CVX_registrate_moduleGcRoot(notAnImage);
  CVX_registrate_moduleAllData(reinterpret_cast<void*>(0x10));
  CVX_registrate_moduleSegment(nullptr, ".gcroot");
  EXPECT_EQ(RootRangeCount(), before);
}

TEST(Heap, AllDataRegistersWritableDataSectionsOnly) {
  buildImage();
  std::uint32_t before = RootRangeCount();
  CVX_registrate_moduleAllData(image.bytes);
  EXPECT_EQ(RootRangeCount(), before + 1);
  CVX_deregistrate_module(image.bytes);
  EXPECT_EQ(RootRangeCount(), before);
}

TEST(Heap, UnitInitializationRegistersTheUnitsRootSection) {
  buildImage();
  std::uint32_t before = RootRangeCount();
  EXPECT_EQ(KernelUnitInitialization2(image.bytes, true), 0u);
  EXPECT_EQ(RootRangeCount(), before + 1);
  CVX_deregistrate_module(image.bytes);
  EXPECT_EQ(RootRangeCount(), before);
}

TEST(Heap, AThreadThatEndsWithoutDetachingIsForgotten) {
  std::thread worker([] {
    ThreadAttachCurrent();
    AllocHeap(64);
  });
  worker.join();
  collect(); // a collection must not try to stop the ended thread
  EXPECT_NE(AllocHeap(16), nullptr);
}

TEST(Heap, ExhaustedHeapRaises206) {
  trapInfo_interface* error = RunInTrap([](void*) { AllocHeap(0x7FFFFFFF); }, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 206u);
  EXPECT_EQ(platform::utf16ToUtf8(error->getDescription()),
            "Heap exhausted. Request=2147483647 (0x7FFFFFFF)");
}

TEST(Heap, EnableWithoutDisableKeepsTheCounterAtZero) {
  GarbageCollectorEnable();
  EXPECT_EQ(GarbageCollectorDisableCount(), 0u);
  GarbageCollectorDisable();
  EXPECT_EQ(GarbageCollectorDisableCount(), 1u);
  GarbageCollectorEnable();
  GarbageCollectorEnable();
  EXPECT_EQ(GarbageCollectorDisableCount(), 0u);
}

TEST(Heap, OtherThreadsAllocateAfterAttaching) {
  runOnThread(512 * 1024, [] {
    WeakLinks weak(1);
    void** holder = reinterpret_cast<void**>(AllocUncollectableHeap(sizeof(void*)));
    *holder = AllocHeap(100);
    weak.watch(0, *holder);
    collect();
    EXPECT_NE(weak.links[0], nullptr);
    EXPECT_GT(FreeStackSize(), 0u);
    EXPECT_GT(UsedStackSize(), 0u);
    ReleaseHeap(holder);
  });
}

// Each busy thread builds chains of blocks reachable only from its own stack, while the main
// thread forces collections; every chain must come through intact.
constexpr std::uint32_t kRoomForTheChains = 48u << 20;

struct BusyThreads {
  static constexpr int kThreads = 4;
  std::atomic<int> started{0};
  std::atomic<bool> stop{false};
  std::atomic<int> damaged{0};
  std::atomic<long> rounds{0};
};

__attribute__((noinline)) void allocateChains(BusyThreads& shared) {
  ThreadAttachCurrent();
  ++shared.started;
  while (!shared.stop.load()) {
    constexpr std::uint32_t kLength = 64;
    auto** head = reinterpret_cast<std::uint32_t**>(AllocHeap(8));
    auto** link = head;
    for (std::uint32_t i = 0; i < kLength; ++i) {
      auto* cell = reinterpret_cast<std::uint32_t*>(AllocHeap(8));
      cell[1] = i * 7 + 1;
      *link = cell;
      link = reinterpret_cast<std::uint32_t**>(&cell[0]);
      AllocAtomicHeap(96); // garbage between the cells
    }
    std::uint32_t i = 0;
    for (auto* cell = *head; cell; cell = reinterpret_cast<std::uint32_t*>(cell[0]), ++i)
      if (cell[1] != i * 7 + 1) ++shared.damaged;
    if (i != kLength) ++shared.damaged;
    ++shared.rounds;
  }
  ThreadDetachCurrent();
}

// Under the emulator this also covers the repair of %gs after the collector's signals, which
// several threads run at once (see cvxp_afterSignal).
TEST(Heap, CollectionsWhileSeveralThreadsAllocate) {
  // Every collection stops the busy threads by signals, which the emulator now and then fails to
  // deliver for good. A large live block that holds no pointers makes the collector allow more
  // allocation between the collections it starts itself, so that the test mostly runs the
  // collections it forces below.
  void* room = AllocAtomicHeap(kRoomForTheChains);
  BusyThreads shared;
  std::vector<std::thread> workers;
  for (int t = 0; t < BusyThreads::kThreads; ++t) workers.emplace_back([&shared] { allocateChains(shared); });
  while (shared.started.load() < BusyThreads::kThreads) std::this_thread::yield();
  // Each collection waits for some work in between, so that it stops threads in mid-allocation.
  for (int c = 0; c < 30; ++c) {
    long seen = shared.rounds.load();
    while (shared.rounds.load() < seen + BusyThreads::kThreads) std::this_thread::yield();
    GarbageCollector();
  }
  shared.stop = true;
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(shared.damaged.load(), 0);
  EXPECT_GT(shared.rounds.load(), 0);
  ReleaseHeap(room);
}

// The C library's thread data as the calling thread reaches it now: the base of its %gs segment.
std::uint32_t threadSegmentBase() {
  std::uint32_t base;
  asm volatile("movl %%gs:0, %0" : "=r"(base));
  return base;
}

// Threads start, attach, detach, attach again and end while another thread collects again and
// again, so that the collector's signals reach them at every step (a stop signal that the
// collector resent may come late, after the thread detached). Each must come back from every
// signal with its own thread data: a thread that shared another's would share its malloc caches
// and the heap's free lists, and give out blocks that the other gives out too.
TEST(Heap, ThreadsThatAttachWhileTheCollectorRunsKeepTheirOwnThreadData) {
  constexpr int kRounds = 40, kThreads = 4;
  std::atomic<bool> stop{false};
  std::atomic<int> foreign{0}, damaged{0};
  std::thread collector([&stop] {
    ThreadAttachCurrent();
    while (!stop.load()) {
      GarbageCollector();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ThreadDetachCurrent();
  });
  auto work = [&] {
    const std::uint32_t own = threadSegmentBase();
    for (int attachment = 0; attachment < 2; ++attachment) {
      ThreadAttachCurrent();
      if (threadSegmentBase() != own) ++foreign;
      for (int i = 0; i < 200; ++i) {
        auto* cell = reinterpret_cast<std::uint32_t*>(AllocHeap(8));
        cell[1] = static_cast<std::uint32_t>(i);
        std::string text(64, 'x'); // malloc and free on the way
        if (cell[0] != 0 || cell[1] != static_cast<std::uint32_t>(i)) ++damaged;
      }
      if (threadSegmentBase() != own) ++foreign;
      ThreadDetachCurrent();
    }
    if (threadSegmentBase() != own) ++foreign;
  };
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) workers.emplace_back(work);
    for (auto& worker : workers) worker.join();
  }
  stop = true;
  collector.join();
  EXPECT_EQ(foreign.load(), 0) << "threads came back from a signal with another thread's data";
  EXPECT_EQ(damaged.load(), 0);
}

} // namespace
} // namespace cvx::kernel::test
