/*
 * Checks the exported binary, symbol, random and real-number functions by calling them directly.
 * Binaries are built in a term arena at machine addresses, so at can turn an arena address into a
 * pointer the functions accept, and bytesOf copies a result out for comparison. Calls expected to
 * raise go through trapped, which hands back the error code and text. The control word tests load
 * the x87 state around a callback and then put the old state back.
 */
#include "cvxrun/binaryExports.h"
#include "cvxrun/realExports.h"
#include "cvxrun/symbolAndRandomExports.h"
#include "runtimeCore/termArena.h"
#include "runtimeTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace cvx::runtime::test {
namespace {

void* at(TermAddress address) {
  return reinterpret_cast<void*>(address);
}

// The word just before the data holds the size and counts itself, so the payload is sizeWord - 4
// bytes: a 9-byte binary stores 13.
std::vector<std::uint8_t> bytesOf(const void* binary) {
  const auto* data = static_cast<const std::uint8_t*>(binary);
  std::uint32_t sizeWord;
  std::memcpy(&sizeWord, data - 4, 4);
  return {data, data + sizeWord - 4};
}

TEST(BinaryApi, CompressionRoundTripsAndChecksums) {
  TermArena arena = TermArena::atMachineAddresses(1u << 22);
  std::vector<std::uint8_t> text;
  for (int i = 0; i < 5000; ++i) text.push_back(static_cast<std::uint8_t>("binary compression "[i % 19]));
  const void* binary = at(arena.binary(text.data(), static_cast<std::uint32_t>(text.size())));
  const void* packed = api::CompressBinary(binary);
  // The text repeats every 19 bytes, so 5000 bytes must pack into fewer than 1250.
  EXPECT_LT(bytesOf(packed).size(), text.size() / 4);
  EXPECT_EQ(bytesOf(api::ExpandBinary(packed)), text);
  EXPECT_EQ(bytesOf(api::ExpandBinaryNonAtomic(packed)), text);
  // The digits 1 to 9 are the customary CRC-32 check input, with the known result 0xCBF43926.
  const void* digits = at(arena.binary({'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  EXPECT_EQ(api::Crc32Binary_i(digits), 0xCBF43926u);
  EXPECT_EQ(api::Crc32Binary_i(at(arena.binary({}))), 0u);

  const void* notCompressed = at(arena.binary(
      {'Y', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
  const TrappedError malformed = trapped([&] { api::ExpandBinary(notCompressed); });
  EXPECT_TRUE(malformed.raised);
  EXPECT_EQ(malformed.code, 1081u);

  // A header that claims 4 GB over a stream long enough to pass the header's plausibility check:
  // the host cannot hold the result, which is the heap's error 206, not the end of the process.
  std::vector<std::uint8_t> claim(90000, 0);
  claim[0] = 'X';
  claim[1] = 1;
  claim[2] = claim[3] = claim[4] = claim[5] = 0xFF;
  const void* huge = at(arena.binary(claim.data(), static_cast<std::uint32_t>(claim.size())));
  EXPECT_EQ(trapped([&] { api::ExpandBinary(huge); }).code, 206u);
}

TEST(BinaryApi, RealsStayInsideTheBinary) {
  TermArena arena = TermArena::atMachineAddresses();
  void* binary = at(arena.binary({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  api::SetReal(binary, 4, 2.5);
  EXPECT_EQ(api::GetReal(binary, 4), 2.5);
  // A real takes 8 bytes, so in this 12-byte binary the last valid offset is 12 - 8 = 4.
  const TrappedError outside = trapped([&] { api::SetReal(binary, 5, 1.0); });
  EXPECT_EQ(outside.code, 302u);
  EXPECT_EQ(outside.description, u"The value '5' is not in range [0 .. 4] of the domain '::binary'");
  // In 32 bits 0xFFFFFFFC + 8 wraps to 4, so a range check that added the size to the offset would
  // accept this one.
  EXPECT_EQ(trapped([&] { api::GetReal(binary, 0xFFFFFFFC); }).code, 302u);
}

TEST(SymbolApi, SymbolsAreSharedAndSurviveCollections) {
  // Two separate buffers with equal text, so equal symbol pointers below can only come from
  // comparing contents.
  std::u16string a = u"runtimeApiTest.symbol", b = a;
  const char16_t* symbol = api::InsertSymbol(a.c_str());
  EXPECT_EQ(api::InsertSymbol(b.c_str()), symbol);
  // The length 21 ends right after "symbol", which cuts off "AndMore" and gives the same text as
  // before.
  EXPECT_EQ(api::InsertSymbolWithLength(u"runtimeApiTest.symbolAndMore", 21), symbol);
  kernel::GarbageCollector();
  for (int i = 0; i < 2000; ++i) kernel::AllocAtomicHeap(64); // reuse of freed blocks would overwrite it
  EXPECT_EQ(std::u16string(symbol), a);
  EXPECT_EQ(api::HashValueString(u""), 0x04EC889Eu);
  api::randomInit(5489);
  // 3499211612 is the first 32-bit output of the Mersenne Twister for seed 5489; dividing by 2^32
  // gives about 0.8147.
  EXPECT_DOUBLE_EQ(api::random_0(), 3499211612.0 / 4294967296.0);
  EXPECT_EQ(api::random_1(1), 0u);
}

TEST(RealApi, ArgumentErrorsAndControlWords) {
  EXPECT_EQ(trapped([] { api::ln(0); }).code, 305u);
  // IEEE square root accepts negative zero and returns it, but this function raises 305.
  EXPECT_EQ(trapped([] { api::sqrt(-0.0); }).code, 305u);
  const TrappedError infinite = trapped([] { api::sin(std::numeric_limits<double>::infinity()); });
  EXPECT_EQ(infinite.code, 315u);
  EXPECT_EQ(infinite.description, u"Floating-point overflow");
  EXPECT_EQ(trapped([] { api::log(std::nan("")); }).code, 313u);
  // The half goes to -2, unlike std::round, which rounds halves away from zero and would give -3.
  EXPECT_EQ(api::round(-2.5), -2.0);
  EXPECT_EQ(api::trunc(-2.5), -2.0);
}

// Loads an x87 control word for the duration of a check and restores the previous one.
void withControlWord(std::uint16_t word, const std::function<void()>& check) {
  std::uint16_t saved;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  __asm__ volatile("fldcw %0" : : "m"(word));
  check();
  __asm__ volatile("fldcw %0" : : "m"(saved));
}

TEST(RealApi, ControlWordsAreReadWithoutChange) {
  // All exceptions masked, 53-bit precision, rounding to nearest.
  withControlWord(0x027F, [] {
    EXPECT_EQ(api::GetFPUcontrol87(), 0x027F);
    // The C run time's layout differs from the x87 word: 0x8001F is the full set of exception
    // masks and 0x10000 is 53-bit precision. Nearest rounding adds nothing.
    EXPECT_EQ(api::GetFPUcontrol(), 0x9001Fu);
  });
  // Zero division unmasked, 64-bit precision, truncation.
  withControlWord(0x0F7B, [] {
    EXPECT_EQ(api::GetFPUcontrol87(), 0x0F7B);
    // Here 0x80017 is the mask set without the zero-division bit 0x08, and 0x300 is truncation.
    // 64-bit precision adds nothing.
    EXPECT_EQ(api::GetFPUcontrol(), 0x80317u);
  });
}

} // namespace
} // namespace cvx::runtime::test
