// Hostile files: truncated files, corrupted headers, and random mutations of every part of a file
// (header fields, tables, pools, ref pages, terms, tree nodes, free blocks). Each ends in success or
// an allowed error, without a crash, a hang or a write outside the file's blocks.
#include "hostileFile.h"

#include "chainTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace cvx::chain::test {
namespace {

TEST(HostileFiles, TruncatedAndCorruptedHeadersAreRefused) {
  scratchFolder folder;
  std::string path = folder.path("h");
  auto seed = seedFile(engineKind::wide, path);
  struct damage {
    const char* what;
    std::size_t keep; // bytes kept (0: all)
    std::uint32_t offset, value;
    std::uint32_t code;
    std::uint32_t baseField = 0; // when set, offset counts from the position this header field holds
  };
  const damage cases[] = {
      {"empty file", 1, 0, 0, readWrongNumberBytes},
      {"header cut short", 200, 0, 0, readWrongNumberBytes},
      {"blocks cut off", 7000, 0, 0, invalidDb},
      {"storage end past the file", 0, 308, 0x7FFFFFF0, invalidDb},
      {"storage end inside the lock area", 0, 308, 400, invalidDb},
      {"chain table outside", 0, 124, 0x10, invalidDb},
      {"ref table of another shape", 0, 200, 576, invalidDb},
      {"free lists past the end", 0, 260, 0x7FFF0000, invalidDb},
      {"version unknown", 0, 24, 999, incorrectDbVersion},
      {"top free list out of range", 0, 292, 5000, invalidDb},
      // The tree table's first entry (after the table's 20-byte head) loses its block position:
      // the file opens, and opening the tree it lists is refused as absent.
      {"tree entry without a block", 0, 20 + 12, 0, absentBTree, 156},
  };
  for (const auto& c : cases) {
    auto bytes = seed;
    if (c.keep) bytes.resize(c.keep == 1 ? 0 : c.keep);
    std::uint32_t at = c.offset;
    if (c.baseField)
      for (int i = 0; i < 4; ++i) at += std::uint32_t(bytes[c.baseField + i]) << (8 * i);
    if (!c.keep)
      for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(c.value >> (8 * i));
    EXPECT_EQ(exerciseFile(bytes, engineKind::wide, path), c.code) << c.what;
  }
}

TEST(HostileFiles, MutatedFilesGiveOnlyAllowedErrors) {
  scratchFolder folder;
  std::string path = (std::filesystem::is_directory("/dev/shm") ? std::string("/dev/shm") : folder.path("")) +
                     "/cvxchain-hostile-" + std::to_string(::getpid());
#ifdef CVX_HOSTILE_ROUNDS
  const int rounds = CVX_HOSTILE_ROUNDS;
#else
  const int rounds = sizeof(void*) == 4 ? 150 : 1500;
#endif
  for (engineKind kind : {engineKind::wide, engineKind::narrow}) {
    auto seed = seedFile(kind, path);
    std::mt19937 random(kind == engineKind::wide ? 5 : 6);
    for (int round = 0; round < rounds; ++round) {
      auto bytes = seed;
      int flips = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < flips; ++i) {
        // Half the mutations hit the header and tables near the start, where every byte matters.
        std::size_t at = random() % 2 ? random() % 1200 : random() % bytes.size();
        switch (random() % 3) {
        case 0:
          bytes[at] ^= std::uint8_t(1u << (random() % 8));
          break;
        case 1:
          bytes[at] = std::uint8_t(random());
          break;
        default:
          if (at + 4 <= bytes.size())
            for (int k = 0; k < 4; ++k) bytes[at + k] = std::uint8_t(random() % 3 == 0 ? 0xFF : random());
        }
      }
      if (random() % 10 == 0) bytes.resize(random() % bytes.size());
      std::uint32_t code = exerciseFile(bytes, kind, path);
      ASSERT_TRUE(isAllowedForHostileFiles(code)) << "round " << round << " error " << code;
    }
  }
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".undo");
}

// The files of the fuzz target's corpus, among them the findings of its campaigns.
TEST(HostileFiles, FuzzCorpusFilesGiveOnlyAllowedErrors) {
  scratchFolder folder;
  std::string path = folder.path("corpus");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CVX_CHAIN_FUZZ_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    for (engineKind kind : {engineKind::wide, engineKind::narrow}) {
      std::uint32_t code = exerciseFile(bytes, kind, path);
      EXPECT_TRUE(isAllowedForHostileFiles(code)) << entry.path().filename() << " error " << code;
    }
    ++files;
  }
  EXPECT_GT(files, 0) << CVX_CHAIN_FUZZ_CORPUS;
}

} // namespace
} // namespace cvx::chain::test
