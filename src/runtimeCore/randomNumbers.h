// The run time's random numbers: the 32-bit Mersenne Twister MT19937. `Mt19937` is one
// generator; randomInit, random_0 and random_1 draw from the one process-wide generator under
// a lock, seeding it from a clock on first use when the program did not seed it.
#pragma once

#include <array>
#include <cstdint>

namespace cvx::runtime {

class Mt19937 {
public:
  // MT19937's standard initialisation from `seed`.
  void seed(std::uint32_t seed);
  bool isSeeded() const { return seeded_; }
  // The next tempered 32-bit output. An unseeded generator must be seeded first.
  std::uint32_t next();

private:
  void regenerate();

  std::array<std::uint32_t, 624> state_{};
  std::uint32_t position_ = 0;
  std::uint32_t wordsLeft_ = 1;
  bool seeded_ = false;
};

void randomInit(std::uint32_t seed);
// A real in [0, 1): the next output times 2^-32.
double random_0();
// An integer in [0, n): floor(random_0() * n); 0 for n = 0.
std::uint32_t random_1(std::uint32_t n);

} // namespace cvx::runtime
