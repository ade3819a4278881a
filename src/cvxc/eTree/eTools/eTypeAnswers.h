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
    std::uint64_t generation = detail::current;
    if (!generation) return compute();
    std::size_t at = (reinterpret_cast<std::uintptr_t>(key) >> 3) & (slotCount - 1);
    if (slots_[at].key == key && slots_[at].generation == generation) return slots_[at].answer;
    Answer answer = compute();
    // Kept under the generation it was computed in: a release meanwhile makes it unusable.
    slots_[at] = {key, generation, answer};
    return answer;
  }

private:
  struct slot {
    const void* key = nullptr;
    std::uint64_t generation = 0;
    Answer answer{};
  };
  std::array<slot, slotCount> slots_{};
};

} // namespace cvx::compiler::eTree::typeAnswers
