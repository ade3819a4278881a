// MT19937 and the process-wide generator behind randomInit, random_0 and random_1.
#include "randomNumbers.h"

#include <chrono>
#include <mutex>

namespace cvx::runtime {

// Produces 32-bit pseudo-random words from a 624-word state and turns them into reals and bounded
// integers. Seeding fills the state and leaves wordsLeft_ at 1, so the first next() regenerates
// before it reads a word. random_1 goes through random_0 and that through draw(), where one lock
// covers both the seeding check and the step. randomInit takes the same lock, so a reseed cannot
// fall in the middle of a draw.
void Mt19937::seed(std::uint32_t s) {
  state_[0] = s;
  for (std::uint32_t i = 1; i < state_.size(); ++i)
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
  wordsLeft_ = 1;
  seeded_ = true;
}

void Mt19937::regenerate() {
  constexpr std::uint32_t matrix = 0x9908B0DFu, upper = 0x80000000u, lower = 0x7FFFFFFFu;
  constexpr std::size_t n = 624, m = 397;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t y = (state_[i] & upper) | (state_[(i + 1) % n] & lower);
    // The state is renewed in place: from i = 227 on, (i + m) % n wraps round to words already
    // renewed in this pass, so the loop must run upwards.
    state_[i] = state_[(i + m) % n] ^ (y >> 1) ^ ((y & 1) ? matrix : 0);
  }
  wordsLeft_ = n;
  position_ = 0;
}

std::uint32_t Mt19937::next() {
  if (--wordsLeft_ == 0) regenerate();
  std::uint32_t y = state_[position_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

namespace {

struct SharedGenerator {
  std::recursive_mutex lock;
  Mt19937 generator;
};

SharedGenerator& shared() {
  static SharedGenerator instance;
  return instance;
}

std::uint32_t draw() {
  SharedGenerator& g = shared();
  std::lock_guard guard(g.lock);
  if (!g.generator.isSeeded()) {
    // Stands in for the performance counter: the low 32 bits of a high-resolution clock.
    g.generator.seed(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  return g.generator.next();
}

} // namespace

void randomInit(std::uint32_t seed) {
  SharedGenerator& g = shared();
  std::lock_guard guard(g.lock);
  g.generator.seed(seed);
}

double random_0() {
  return static_cast<double>(draw()) * (1.0 / 4294967296.0);
}

// random_0() stays below 1, so the result stays below n: a draw of 2^31 gives 0.5, and n = 10 then
// yields 5.
std::uint32_t random_1(std::uint32_t n) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(random_0() * n));
}

} // namespace cvx::runtime
