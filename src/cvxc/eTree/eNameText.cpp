// The views of name texts that do not pack into one word: kept in blocks that live as long as
// the process (such names are rare: a name of 65,535 units or more).
#include "cvxc/eTree/eNameText.h"

#include <deque>
#include <mutex>

namespace cvx::compiler::eTree {

std::uint64_t eNameText::referred(std::u16string_view text) {
  static auto* views = new std::deque<std::u16string_view>; // never destroyed: names live for the run
  static std::mutex taking;
  std::lock_guard lock(taking);
  const std::u16string_view& kept = views->emplace_back(text);
  const auto address = reinterpret_cast<std::uintptr_t>(&kept);
  // Heap addresses of this process lie below 2^48, as every user-space address does here.
  return std::uint64_t{referredMark} << addressBits | (address & addressMask);
}

} // namespace cvx::compiler::eTree
