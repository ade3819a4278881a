// Speed of reading terms against writing them, on a list of 1 million small compound terms
// p(i, 2i): binary2Term against toBinary (target: at most 2 times as long) and string2Term
// against toString (target: at most 3 times), each also against memcpy of the same bytes.
// Prints the times and the ratios of one run.
#include "runtimeCore/termBinaryForm.h"
#include "runtimeCore/termTextReader.h"
#include "runtimeCore/termTextWriter.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace cvx::runtime;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The term has no words from outside the process, so the validator is never asked.
class NoOutsideWords final : public TermValidator {
public:
  bool readable(TermAddress, std::uint32_t) const override { return false; }
  bool isTypeDescriptor(TermAddress) const override { return false; }
  bool isObject(TermAddress) const override { return false; }
  bool isCode(TermAddress) const override { return false; }
};

// Bump allocation inside one region of the arena, emptied (and zeroed) before each round, so that
// every round reads into the same memory as the types.
class RegionAllocator final : public TermAllocator {
public:
  RegionAllocator(TermArena& arena, std::uint32_t size)
      : memory_(arena.memory()), base_(arena.allocate(size)), size_(size) {}
  TermAddress allocate(std::uint32_t bytes) override {
    const std::uint32_t size = (bytes + 7) & ~7u;
    if (size > size_ - used_) std::abort();
    used_ += size;
    return base_ + used_ - size;
  }
  void empty() {
    std::memset(memory_.writableBytes(base_), 0, used_);
    used_ = 0;
  }

private:
  TermMemory memory_;
  TermAddress base_;
  std::uint32_t size_, used_ = 0;
};

// Best of three rounds; `prepare` runs before each round, untimed.
template <class Prepare, class Run> double best(Prepare prepare, Run run) {
  double fastest = 1e30;
  for (int round = 0; round < 3; ++round) {
    prepare();
    const auto start = Clock::now();
    run();
    fastest = std::min(fastest, seconds(Clock::now() - start));
  }
  return fastest;
}

} // namespace

int main() {
  const std::uint32_t elements = 1'000'000;
  TermArena arena(128u << 20);
  TypeDescriptorBuilder types(arena);
  const TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress pair = types.library(types.compound(u"pair", {{u"p", {integer, integer}, 0}}));
  const TermAddress list = types.library(types.list(u"pair*", pair));
  TermAddress term = arena.words({2});
  for (std::uint32_t i = elements; i-- > 0;) term = arena.words({1, arena.words({1, i, 2 * i}), term});
  const TermMemory memory = arena.memory();
  const NoOutsideWords validator;

  std::vector<std::uint8_t> bytes;
  std::u16string text;
  RegionAllocator target(arena, 80u << 20);
  auto fresh = [&] { target.empty(); };
  auto nothing = [] {};
  const double toBinary = best(nothing, [&] { bytes = termToBinaryBytes(memory, arena, list, term); });
  const double fromBinary = best(fresh, [&] { binaryToTerm(memory, target, validator, list, bytes); });
  const double toText = best(nothing, [&] { text = termToString(memory, arena, list, term); });
  const double fromText = best(fresh, [&] { stringToTerm(memory, target, validator, list, text); });
  std::vector<std::uint8_t> copy(std::max(bytes.size(), text.size() * 2));
  const double copyBinary = best(nothing, [&] { std::memcpy(copy.data(), bytes.data(), bytes.size()); });
  const double copyText = best(nothing, [&] { std::memcpy(copy.data(), text.data(), text.size() * 2); });

  std::printf("list of %u p(i,2i) terms: binary form %zu bytes, text form %zu characters\n", elements,
              bytes.size(), text.size());
  std::printf("toBinary     %8.4f s   binary2Term %8.4f s   ratio %.2f (target <= 2)\n", toBinary, fromBinary,
              fromBinary / toBinary);
  std::printf("toString     %8.4f s   string2Term %8.4f s   ratio %.2f (target <= 3)\n", toText, fromText,
              fromText / toText);
  std::printf("memcpy of the binary %8.5f s: toBinary x%.1f, binary2Term x%.1f\n", copyBinary,
              toBinary / copyBinary, fromBinary / copyBinary);
  std::printf("memcpy of the text   %8.5f s: toString x%.1f, string2Term x%.1f\n", copyText,
              toText / copyText, fromText / copyText);
  return 0;
}
