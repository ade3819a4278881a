// libFuzzer entries for the readers of outside input over the term zoo: the first byte picks the
// zoo domain, the rest is the data (bytes, or UTF-16 text). Every input must end in a term or in
// a run-time error, without a crash, a hang or unbounded memory. One entry is compiled per target
// (CVX_FUZZ_<name>); the seed corpus of each is in corpus/<name> (written by seedWriter.cpp).
#include "runtimeCore/binary6x.h"
#include "runtimeCore/coreError.h"
#include "runtimeCore/factDatabaseText.h"
#include "runtimeCore/termBinaryForm.h"
#include "runtimeCore/termTextReader.h"
#include "termZoo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

using namespace cvx::runtime;

namespace {

constexpr std::size_t largestInput = 1u << 16;

// One arena and one zoo for the whole run: each input allocates after the zoo and is rewound, so
// an input costs what its reading costs, not the making of a fresh arena.
struct fuzzWorld {
  TermArena arena{static_cast<std::uint32_t>((1u << 20) + 64 * largestInput)};
  test::TermZoo zoo{arena};
  std::uint32_t afterZoo = arena.mark();
};

fuzzWorld& world() {
  static fuzzWorld w;
  return w;
}

struct rewindAfterInput {
  ~rewindAfterInput() { world().arena.rewind(world().afterZoo); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > largestInput) return 0;
  TermArena& arena = world().arena;
  test::TermZoo& zoo = world().zoo;
  const rewindAfterInput rewind;
  const TermAddress library = zoo.readerDomains[data[0] % zoo.readerDomains.size()];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::u16string text((size - 1) / 2, u'\0');
  std::memcpy(text.data(), data + 1, 2 * text.size()); // the data need not be aligned for char16_t
  try {
#if defined(CVX_FUZZ_binary2Term)
    tryBinaryToTerm(arena.memory(), arena, zoo.validator, library, bytes);
#elif defined(CVX_FUZZ_binary6x2Term)
    binary6xToTerm(arena.memory(), arena, zoo.validator, library, bytes);
#elif defined(CVX_FUZZ_string2Term)
    tryStringToTerm(arena.memory(), arena, zoo.validator, library, text);
#elif defined(CVX_FUZZ_consult)
    (void)library;
    StringSource source(text);
    InputStream in(source);
    consultDatabase(in, arena.memory(), arena, zoo.validator, zoo.facts, [](TermAddress) {});
#endif
  } catch (const CoreError&) {
  }
  return 0;
}
