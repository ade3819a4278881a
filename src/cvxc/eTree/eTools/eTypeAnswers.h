// Remembered answers of the type queries while the program's types stay as they are (the coding
// of a clause body asks the same few questions about the same few types for every operand). Each
// query keeps a small table by the address asked; a freeze opens a new generation of answers, and
// releasing a region forgets them all, since its addresses may come back as other types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cvx::compiler::eTree::typeAnswers {

namespace detail {
// The generation of the answers being remembered; 0 while types may change (nothing is kept).
inline std::uint64_t current = 0;
inline std::uint64_t lastGiven = 0;
} // namespace detail

// The generation of the answers being remembered, for a table of answers of its own that holds
// only while it stays the same; 0 while types may change (nothing may be kept).
inline std::uint64_t currentGeneration() {
  return detail::current;
}

// While it lives, answers are remembered. Main thread only, like the regions.
class freeze {
public:
  freeze() : outer_(detail::current) { detail::current = ++detail::lastGiven; }
  ~freeze() { detail::current = outer_ ? ++detail::lastGiven : 0; }
  freeze(const freeze&) = delete;
  freeze& operator=(const freeze&) = delete;

private:
  std::uint64_t outer_;
};

// Forgets every remembered answer (called when a region is released).
inline void forgetAll() {
  if (detail::current) detail::current = ++detail::lastGiven;
}

// The answers of one query, by the address of what it was asked about.
template <class Answer, std::size_t slotCount = 256> class memo {
  static_assert((slotCount & (slotCount - 1)) == 0, "a power of two");

public:
  template <class Compute> Answer operator()(const void* key, Compute&& compute) {
    return (*this)(key, compute, [](const Answer&) { return true; });
  }
  // The same, remembering only the answers `keep` accepts (a query that makes a new node for its
  // answer goes on making one each time).
  template <class Compute, class Keep> Answer operator()(const void* key, Compute&& compute, Keep&& keep) {
    // Accelerate the remembered answer: a filled slot's generation is never 0.
    const slot& remembered = slots_[slotOf(key)];
    if (remembered.key == key && remembered.generation == detail::current && remembered.generation)
      return remembered.answer;
    return computeAndKeep(key, compute, keep);
  }

private:
  static std::size_t slotOf(const void* key) {
    return (reinterpret_cast<std::uintptr_t>(key) >> 3) & (slotCount - 1);
  }
  template <class Compute, class Keep>
  [[gnu::noinline]] Answer computeAndKeep(const void* key, Compute& compute, Keep& keep) {
    std::uint64_t generation = detail::current;
    Answer answer = compute();
    // Kept under the generation it was computed in: a release meanwhile makes it unusable.
    if (generation && keep(answer)) slots_[slotOf(key)] = {key, generation, answer};
    return answer;
  }

  struct slot {
    const void* key = nullptr;
    std::uint64_t generation = 0;
    Answer answer{};
  };
  std::array<slot, slotCount> slots_{};
};

} // namespace cvx::compiler::eTree::typeAnswers
