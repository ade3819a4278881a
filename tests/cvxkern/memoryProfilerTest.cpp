// The memory-profile file, word by word: header and predefined contexts, allocation records with
// their contexts, bookmarks, the full context stack, and per-thread context stacks.
#include "kernelTestSupport.h"
#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <barrier>
#include <cstdio>
#include <fstream>
#include <gc/gc.h>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cvx::kernel::test {
namespace {

using Words = std::vector<std::uint32_t>;

// Gives each test a profile of its own, opened on a new temporary file. The file is a sequence of
// 32-bit words, which the tests read back through a separate stream, often while the profile is
// still open, so they depend on records reaching the file as they are written.
class MemoryProfile : public ::testing::Test {
protected:
  void SetUp() override {
    // mkstemp replaces the six X characters in place, so the name has to be a writable array. Only
    // the name is needed afterwards, hence the immediate close.
    char name[] = "/tmp/cvxmemprofXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
    memProf_Open(platform::utf8ToUtf16(path_).c_str());
    ASSERT_TRUE(IsMemoryProfilingON());
  }
  void TearDown() override {
    // Some tests have already closed the profile themselves, so this can be a second close in a
    // row.
    memProf_Close();
    std::remove(path_.c_str());
  }
  // Reads whole words only: one to three bytes left over at the end would be dropped silently.
  Words words() const {
    std::ifstream in(path_, std::ios::binary);
    Words all;
    std::uint32_t w;
    while (in.read(reinterpret_cast<char*>(&w), 4)) all.push_back(w);
    return all;
  }
  // The records after the header and the predefined contexts, each with its header word.
  std::vector<Words> recordsAfterPreamble() const {
    Words all = words();
    std::vector<Words> records;
    for (std::size_t i = 0; i < all.size();) {
      // The low 16 bits of a header word count the words that follow it and the high 16 bits give
      // the record kind. The header 0x00010004 is thus a record of kind 1 that takes 1 + 4 = 5
      // words.
      std::size_t n = 1 + (all[i] & 0xFFFF);
      records.emplace_back(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i + n));
      i += n;
    }
    // 23 is the file header record plus the 22 predefined context definitions, the number
    // FileStartsWithHeaderAndPredefinedContexts checks. If a predefined context is added, both
    // places have to change, or every test that indexes into these records shifts.
    return Words::size_type(records.size()) > 23 ? std::vector<Words>(records.begin() + 23, records.end())
                                                 : std::vector<Words>{};
  }
  std::string path_;
};

TEST_F(MemoryProfile, FileStartsWithHeaderAndPredefinedContexts) {
  memProf_Close();
  Words all = words();
  ASSERT_GE(all.size(), 2u);
  // Kind 0xFF with one word after it, so the first definition starts at word 2.
  EXPECT_EQ(all[0], 0x00FF0001u);
  EXPECT_EQ(all[1], 6u);
  // "ToString": 8 units and the terminator, padded to 10 units: 5 words after the id.
  Words first(all.begin() + 2, all.begin() + 9);
  // 0x00040006 is kind 4 with six words: the id 5 and five words of text. Each text word holds two
  // UTF-16 units, the first in its low half: 0x006F0054 is 'T' (0x54) and then 'o' (0x6F).
  EXPECT_EQ(first, (Words{0x00040006, 5, 0x006F0054, 0x00740053, 0x00690072, 0x0067006E, 0}));
  std::size_t definitions = 0;
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 2; i < all.size(); i += 1 + (all[i] & 0xFFFF)) {
    EXPECT_EQ(all[i] >> 16, 4u);
    ids.push_back(all[i + 1]);
    ++definitions;
  }
  EXPECT_EQ(definitions, 22u);
  EXPECT_EQ(ids.back(), 62u);
}

TEST_F(MemoryProfile, AllocationCarriesItsOpenContexts) {
  unsigned char* block = AllocHeapWithContext(12, 62, 0);
  auto records = recordsAfterPreamble();
  ASSERT_EQ(records.size(), 1u);
  // Kind 1 with four words: the address, the size, and one pair for the open context, its kind 62
  // and its value 0.
  EXPECT_EQ(records[0], (Words{0x00010004, reinterpret_cast<std::uint32_t>(block), 12, 62, 0}));
  EXPECT_EQ(memProf_ContextDepth(), 0u) << "the allocation closes its context again";
}

// Small blocks have a fast path of their own; while a profile is open every one of them is
// recorded, also when the thread had blocks of that size waiting before the profile opened.
TEST_F(MemoryProfile, EverySmallBlockIsRecorded) {
  // The blocks allocated while the profile is closed must not show up in the file, since the
  // expected list holds only those made after it opens again.
  memProf_Close();
  AllocHeap(12);
  AllocHeap(40);
  memProf_Open(platform::utf8ToUtf16(path_).c_str());
  struct Case {
    const void* (*allocate)();
    std::uint32_t size;
  };
  const Case cases[] = {
      {[]() -> const void* { return AllocHeap(12); }, 12},
      {[]() -> const void* { return AllocHeap(40); }, 40},
      {[]() -> const void* { return AllocHeapWithContext(40, 3, 0); }, 40},
      {[]() -> const void* { return MEM_alloc_listElement(); }, 12},
      {[]() -> const void* { return MEM_alloc_listElementWithContext(); }, 12},
  };
  // Filled in call order and compared as a whole, so a missing, doubled or reordered record fails
  // the test as well as a wrong size.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> expected; // address, size
  for (const Case& c : cases)
    for (int i = 0; i < 3; ++i) expected.emplace_back(reinterpret_cast<std::uint32_t>(c.allocate()), c.size);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> recorded;
  // Other kinds are skipped, so a free recorded by a collection during the loop does not upset the
  // comparison.
  for (const Words& record : recordsAfterPreamble())
    if (record[0] >> 16 == 1) recorded.emplace_back(record[1], record[2]);
  EXPECT_EQ(recorded, expected);
}

TEST_F(MemoryProfile, BookmarkIsPaddedToAWord) {
  memProf_WriteBookMark(u"ab");
  auto records = recordsAfterPreamble();
  ASSERT_EQ(records.size(), 1u);
  // Two units and the terminator make three, padded to four, which is two words: 'a' and 'b' in
  // 0x00620061, then the terminator and the padding in 0.
  EXPECT_EQ(records[0], (Words{0x00030002, 0x00620061, 0}));
}

TEST_F(MemoryProfile, FullContextStackIsRecordedAndNotOverrun) {
  // Opening returns the depth before the call, which is the value to hand to memProf_ContextClose
  // to undo it. The stack holds 100 contexts; the next open also returns 100 but adds nothing
  // except the record checked first below.
  for (std::uint32_t i = 0; i < 100; ++i) EXPECT_EQ(memProf_ContextOpen(1000 + i, i), i);
  EXPECT_EQ(memProf_ContextOpen(5000, 1), 100u);
  memProf_WriteAlloc(reinterpret_cast<void*>(0x1000), 8);
  memProf_ContextClose(150);
  EXPECT_EQ(memProf_ContextDepth(), 100u) << "closing above the depth changes nothing";
  memProf_ContextClose(0);
  auto records = recordsAfterPreamble();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (Words{0x00FE0001, 1}));
  EXPECT_EQ(records[1].size(), 1u + 2 + 200);
  // 0xCA is 202 words: the address, the size and 100 pairs of kind and value. The pairs run from
  // the outermost context to the innermost, so the last word is the value 99 of the last context
  // that fitted.
  EXPECT_EQ(records[1][0], 0x000100CAu);
  EXPECT_EQ(records[1].back(), 99u);
}

TEST_F(MemoryProfile, ThreadsKeepTheirOwnContextStacks) {
  // The first wait makes both stacks full at the same moment: with one shared stack, 60 + 60 = 120
  // contexts would pass the limit of 100 and leave an extra record. The second wait keeps either
  // thread from closing its contexts before the other has written its allocation.
  std::barrier together(2);
  auto work = [&](std::uint32_t kind) {
    ThreadAttachCurrent();
    for (std::uint32_t i = 0; i < 60; ++i) memProf_ContextOpen(kind, i);
    together.arrive_and_wait(); // both threads have 60 contexts open at once
    // The kind doubles as the block address, so the check after the join can tell from the record
    // alone which thread wrote it.
    memProf_WriteAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(kind)), 4);
    together.arrive_and_wait();
    memProf_ContextClose(0);
    ThreadDetachCurrent();
  };
  std::thread a(work, 1), b(work, 2);
  a.join();
  b.join();
  auto records = recordsAfterPreamble();
  ASSERT_EQ(records.size(), 2u) << "no context-stack-full record";
  for (const auto& record : records) {
    ASSERT_EQ(record.size(), 1u + 2 + 120);
    // Words 0 to 2 are the header, the address and the size; from word 3 on, each step of two
    // lands on a context kind, which must be that of the writing thread.
    for (std::size_t pair = 3; pair < record.size(); pair += 2) EXPECT_EQ(record[pair], record[1]);
  }
}

TEST_F(MemoryProfile, RecursionCheckRaises1049) {
  // The check and the open context outlast the call under test, so both are undone before the
  // first ASSERT, which would leave the function on failure and carry them into later tests.
  setRecursiveContextCheck(1);
  memProf_ContextOpen(7, 7);
  trapInfo_interface* error = RunInTrap([](void*) { memProf_ContextOpen(7, 7); }, nullptr);
  setRecursiveContextCheck(0);
  memProf_ContextClose(0);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 1049u);
}

// Texts of a record (after its first `skip` words), split at their terminators.
std::vector<std::u16string> textsOf(const Words& record, std::size_t skip) {
  // Starts with one empty text, and each terminator opens another; the empty ones at the end, from
  // the last terminator and the padding, are removed. For the words 0x00620061 and 0 that leaves
  // just "ab". An empty text between two others is kept.
  std::vector<std::u16string> texts(1);
  for (std::size_t i = skip; i < record.size(); ++i)
    for (char16_t unit :
         {static_cast<char16_t>(record[i] & 0xFFFF), static_cast<char16_t>(record[i] >> 16)}) {
      if (unit)
        texts.back().push_back(unit);
      else
        texts.emplace_back();
    }
  while (!texts.empty() && texts.back().empty()) texts.pop_back();
  return texts;
}

TEST_F(MemoryProfile, ContextDefinitionsFromListsAndEntries) {
  static const char16_t* fields[] = {u"Alpha", u"Beta"};
  // A cell with tag 1 carries a value and a link to the next cell; tag 2 ends the list. This one
  // end cell closes both the field list and the entry list.
  ProfileListCell end{2, nullptr, nullptr};
  ProfileListCell second{1, fields[1], &end};
  ProfileListCell first{1, fields[0], &second};
  ProfileListCell entryTextEnd{2, nullptr, nullptr};
  ProfileListCell entryText{1, u"x", &entryTextEnd};
  ProfileContextEntry entry{77, &entryText};
  ProfileListCell entries{1, &entry, &end};
  memProf_WriteContextDefine(300, u"Mine", &first, &entries);
  auto records = recordsAfterPreamble();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0][0] >> 16, 4u);
  EXPECT_EQ(records[0][1], 300u);
  EXPECT_EQ(textsOf(records[0], 2), (std::vector<std::u16string>{u"Mine", u"Alpha", u"Beta"}));
  // Kind 5 with three words: the context id 300, the entry id 77, and one word holding 'x' and its
  // terminator.
  EXPECT_EQ(records[1][0], 0x00050003u);
  EXPECT_EQ(records[1][1], 300u);
  EXPECT_EQ(records[1][2], 77u);
  EXPECT_EQ(textsOf(records[1], 3), (std::vector<std::u16string>{u"x"}));
}

void CVX_STDCALL describeModule(IPredefinedContextsBuilder* builder) {
  // The line sits above the low 12 bits and the column within them: (12 << 12) | 4 is 49156, which
  // the profile writes as "12:4".
  static const TFullCursor position{(12u << 12) | 4u, u"a.cvx"};
  builder->addFact(1, reinterpret_cast<const void*>(0x50), u"count", &position, u"db", u"prog.exe");
  // The null position comes out as "0:0" without a file name, and the null module name is omitted,
  // so this entry has three texts where the fact has five.
  builder->addObjectInstance(reinterpret_cast<const void*>(0x60), u"shape", nullptr, u"iShape", nullptr);
}

TEST_F(MemoryProfile, ModuleDescriptionsFromTheContextsBuilder) {
  memProf_OnModuleLoad(describeModule);
  auto records = recordsAfterPreamble();
  // Each of the two calls of the builder gives a definition of its class context followed by one
  // entry.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0][1], 1u);
  EXPECT_EQ(textsOf(records[0], 2),
            (std::vector<std::u16string>{u"Class fact", u"Module name", u"File name", u"File position",
                                         u"Database name", u"Fact name"}));
  EXPECT_EQ(records[1][2], 0x50u);
  EXPECT_EQ(textsOf(records[1], 3),
            (std::vector<std::u16string>{u"prog.exe", u"a.cvx", u"12:4", u"db", u"count"}));
  EXPECT_EQ(records[2][1], 4u);
  EXPECT_EQ(textsOf(records[3], 3), (std::vector<std::u16string>{u"0:0", u"iShape", u"shape"}))
      << "missing module and file are left out";
  // The second load adds only the two entries: 4 + 2 = 6.
  memProf_OnModuleLoad(describeModule);
  EXPECT_EQ(recordsAfterPreamble().size(), 6u) << "definitions are written once";
}

// Overwrites 16 KiB of stack below the caller, where returned calls may have left block addresses
// that a conservative collector would take for live references. It has to stay out of line so that
// the area covers those old frames, and volatile so that the writes are not removed.
__attribute__((noinline)) void scrubStack() {
  volatile char area[16 * 1024];
  for (auto& c : area) c = 0;
}

// Out of line so that the block addresses stay in a frame that is gone by the time of the
// collection.
__attribute__((noinline)) void allocateGarbage(std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) AllocHeap(24);
}

// Tests compare the whole header word with this, so it matches only allocations of two words,
// address and size.
constexpr std::uint32_t kAllocationHeader = 0x00010002; // no open context
constexpr std::uint32_t kFreeHeader = 0x00020001;

// The collector's own verdict, for comparison: weak links of the test's own on the garbage, kept
// in memory the collector does not scan, are cleared exactly for the blocks it reclaimed. The
// collector is conservative, so a few garbage blocks may survive; the profile must agree with it
// block by block either way.
constexpr std::uint32_t kGarbageBlocks = 200;

__attribute__((noinline)) void** allocateWatchedGarbage() {
  // Atomic memory is not scanned, so the links do not keep the garbage alive; being uncollectable,
  // the array itself stays until GC_free.
  auto** links = static_cast<void**>(GC_malloc_atomic_uncollectable(kGarbageBlocks * sizeof(void*)));
  // No collection in between: every block is still allocated, at its own address, when it is
  // looked at.
  GC_disable();
  for (std::uint32_t i = 0; i < kGarbageBlocks; ++i) {
    links[i] = AllocHeap(24);
    GC_general_register_disappearing_link(&links[i], links[i]);
  }
  GC_enable();
  return links;
}

TEST_F(MemoryProfile, BlocksTheCollectorReclaimsAreRecordedAsFrees) {
  void** kept = reinterpret_cast<void**>(AllocUncollectableHeap(sizeof(void*)));
  *kept = AllocHeap(40);
  void* released = AllocHeap(40);
  ReleaseHeap(released);
  void** links = allocateWatchedGarbage();
  std::map<std::uint32_t, int> garbage; // address -> still live after the collection
  // The addresses are copied before the collection, because the collector sets the link of a
  // reclaimed block to null and the address would then be lost.
  for (std::uint32_t i = 0; i < kGarbageBlocks; ++i) garbage[reinterpret_cast<std::uint32_t>(links[i])] = 0;
  scrubStack();
  GarbageCollector();
  // A link that is still set marks a block the collector kept, for which no free may be recorded.
  for (std::uint32_t i = 0; i < kGarbageBlocks; ++i)
    if (links[i]) garbage[reinterpret_cast<std::uint32_t>(links[i])] = 1;
  std::map<std::uint32_t, int> allocated, freed;
  for (const Words& record : recordsAfterPreamble()) {
    if (record[0] == kAllocationHeader) ++allocated[record[1]];
    if (record[0] == kFreeHeader) ++freed[record[1]];
  }
  const auto address = [](const void* p) { return reinterpret_cast<std::uint32_t>(p); };
  // Indexing the map adds a zero count for an address without a free record, so absence reads as
  // 0.
  EXPECT_EQ(freed[address(*kept)], 0) << "a reachable block is not freed";
  EXPECT_EQ(freed[address(kept)], 0) << "an uncollectable block is not freed";
  EXPECT_EQ(freed[address(released)], 1) << "an explicit release is recorded once";
  std::size_t reclaimed = 0;
  for (const auto& [block, survived] : garbage) {
    EXPECT_EQ(allocated[block], 1) << std::hex << block;
    EXPECT_EQ(freed[block], survived ? 0 : 1)
        << std::hex << block << (survived ? " survived" : " was reclaimed");
    reclaimed += !survived;
  }
  // If every block survived, the loop above would pass without having checked a single free caused
  // by the collector.
  EXPECT_GT(reclaimed, 0u) << "the collector reclaimed none of the garbage";
  // Links of surviving blocks are still registered; they are removed before the array is released,
  // or a later collection could write null into memory that is no longer the array's.
  for (std::uint32_t i = 0; i < kGarbageBlocks; ++i)
    if (links[i]) GC_unregister_disappearing_link(&links[i]);
  GC_free(links);
  ReleaseHeap(kept);
}

// Over many collections that reuse addresses, each address is allocated and freed in turn: a
// reclaimed block's free comes before the next allocation at its address, and no block is freed
// twice.
TEST_F(MemoryProfile, AllocationsAndFreesOfAnAddressAlternate) {
  for (int round = 0; round < 6; ++round) {
    allocateGarbage(300);
    scrubStack();
    // Collects in rounds 0, 2 and 4, so the rounds after them can allocate at reclaimed addresses.
    if (round % 2 == 0) GarbageCollector();
  }
  std::map<std::uint32_t, bool> live;
  for (const Words& record : recordsAfterPreamble()) {
    if (record[0] == kAllocationHeader) {
      // An address seen for the first time starts as not live.
      bool& isLive = live[record[1]];
      ASSERT_FALSE(isLive) << std::hex << record[1] << " allocated again before it was freed";
      isLive = true;
    } else if (record[0] == kFreeHeader) {
      auto block = live.find(record[1]);
      ASSERT_TRUE(block != live.end() && block->second)
          << std::hex << record[1] << " freed while not allocated";
      block->second = false;
    }
  }
  // With 6 * 300 = 1800 blocks, fewer distinct addresses mean that some were used again; without
  // reuse the alternation above would prove nothing.
  EXPECT_LT(live.size(), 6u * 300u) << "addresses are reused across collections";
}

// Not a fixture test, so no profile is opened for it. Opening a context then returns 0, the same
// value as for the first context of an open profile.
TEST(MemoryProfileOff, EntriesDoNothingWithoutAProfile) {
  ASSERT_FALSE(IsMemoryProfilingON());
  EXPECT_EQ(memProf_ContextOpen(1, 1), 0u);
  EXPECT_FALSE(IsMemoryProfilingDeep());
}

} // namespace
} // namespace cvx::kernel::test
