/*
 * Checks a CRC-32 function and two forms of random numbers, a generator object and the
 * process-wide functions, against fixed values. The process-wide functions share one hidden state,
 * so a sequence repeats only after randomInit gets the same seed again.
 */
#include "runtimeCore/crc32.h"
#include "runtimeCore/randomNumbers.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace cvx::runtime {
namespace {

const std::uint8_t* bytes(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

TEST(Crc32, StandardCheckValueAndContinuation) {
  const std::string_view text = "123456789";
  EXPECT_EQ(crc32(bytes(text), text.size()), 0xCBF43926u);
  const std::uint32_t firstHalf = crc32(bytes(text), 4);
  // The third argument is the finished checksum of the bytes before, so "1234" followed by "56789"
  // gives the value of all nine at once.
  EXPECT_EQ(crc32(bytes(text) + 4, text.size() - 4, firstHalf), 0xCBF43926u);
  EXPECT_EQ(crc32(nullptr, 0), 0u);
  EXPECT_EQ(crc32(nullptr, 0, 0x12345678u), 0x12345678u);
}

TEST(Mt19937, ReferenceOutputsForTheStandardSeed) {
  Mt19937 generator;
  generator.seed(5489);
  // The reference generator's first outputs for seed 5489.
  const std::uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  for (std::uint32_t value : expected) EXPECT_EQ(generator.next(), value);
  // The 10000th output of the reference generator crosses many regenerations.
  generator.seed(5489);
  std::uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = generator.next();
  EXPECT_EQ(value, 4123659995u);
}

TEST(ProcessGenerator, SeededSequencesRepeatAndStayInRange) {
  randomInit(5489);
  // Ties random_0 to the generator tested above: its first output for this seed, divided by 2 to
  // the power 32, is about 0.8147.
  EXPECT_DOUBLE_EQ(random_0(), 3499211612.0 / 4294967296.0);
  randomInit(77);
  std::vector<std::uint32_t> first;
  for (int i = 0; i < 50; ++i) first.push_back(random_1(1000));
  randomInit(77);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(random_1(1000), first[i]);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(random_1(1), 0u);
  EXPECT_EQ(random_1(0), 0u);
  for (int i = 0; i < 1000; ++i) {
    const double r = random_0();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
  }
}

} // namespace
} // namespace cvx::runtime
