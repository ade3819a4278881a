// The options' list of source names in its byte buffer. Each name but every sixteenth is kept as
// the count of leading units it shares with the name before it (a variable-length number, seven
// bits a byte) and the units that follow: one byte a unit where every unit of those fits, else two.
// The names of a long list mostly share their folder, so a name takes little more than what tells
// it apart; a name is read from the last name kept whole, at most fifteen names back.
#include "cvxc/Support/compilerOptions/sourceNameList.h"

#include <algorithm>
#include <stdexcept>

namespace cvx::compiler {
namespace {

constexpr std::uint32_t wideMark = std::uint32_t{1} << 31;
// Every name at a multiple of this place is kept whole.
constexpr std::size_t namesPerRestart = 16;

bool fitsInBytes(std::u16string_view units) {
  return std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit <= 0xFF; });
}

std::size_t sharedPrefix(std::u16string_view a, std::u16string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

} // namespace

void sourceNameList::push_back(std::u16string_view name) {
  std::size_t shared = 0;
  if (size() % namesPerRestart != 0) shared = sharedPrefix((*this)[size() - 1], name);
  const std::u16string_view rest = name.substr(shared);
  const bool wide = !fitsInBytes(rest);
  if (bytes_.size() + 8 + (wide ? 2 : 1) * rest.size() >= wideMark)
    throw std::length_error("The source file names pass 2 GB");
  starts_.push_back(static_cast<std::uint32_t>(bytes_.size()) | (wide ? wideMark : 0));
  if (size() % namesPerRestart != 1) {
    for (; shared >= 0x80; shared >>= 7) bytes_ += static_cast<char>(0x80 | (shared & 0x7F));
    bytes_ += static_cast<char>(shared);
  }
  for (char16_t unit : rest) {
    bytes_ += static_cast<char>(unit & 0xFF);
    if (wide) bytes_ += static_cast<char>(unit >> 8);
  }
}

void sourceNameList::appendName(std::size_t k, std::u16string& name) const {
  const bool wide = (starts_[k] & wideMark) != 0;
  std::size_t at = starts_[k] & ~wideMark;
  const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] & ~wideMark : bytes_.size();
  if (k % namesPerRestart != 0) {
    std::size_t shared = 0;
    for (unsigned shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(bytes_[at++]);
      shared |= static_cast<std::size_t>(byte & 0x7F) << shift;
      if (byte < 0x80) break;
    }
    name.resize(shared);
  } else {
    name.clear();
  }
  for (; at < end; at += wide ? 2 : 1) {
    const auto low = static_cast<unsigned char>(bytes_[at]);
    name += wide ? static_cast<char16_t>(low | static_cast<unsigned char>(bytes_[at + 1]) << 8)
                 : static_cast<char16_t>(low);
  }
}

std::u16string sourceNameList::operator[](std::size_t k) const {
  std::u16string name;
  for (std::size_t j = k - k % namesPerRestart; j <= k; ++j) appendName(j, name);
  return name;
}

bool sourceNameList::nameIs(std::size_t k, std::u16string_view name) const {
  return (*this)[k] == name;
}

} // namespace cvx::compiler
