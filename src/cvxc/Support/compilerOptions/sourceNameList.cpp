// The options' list of source names in its byte buffer: one byte a unit where every unit of the
// name fits, else two.
#include "cvxc/Support/compilerOptions/sourceNameList.h"

#include <algorithm>
#include <stdexcept>

namespace cvx::compiler {
namespace {

constexpr std::uint32_t wideMark = std::uint32_t{1} << 31;

bool fitsInBytes(std::u16string_view name) {
  return std::all_of(name.begin(), name.end(), [](char16_t unit) { return unit <= 0xFF; });
}

// The i-th unit of a name's bytes.
char16_t unitAt(std::string_view bytes, std::size_t i, bool wide) {
  if (!wide) return static_cast<unsigned char>(bytes[i]);
  return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
}

} // namespace

void sourceNameList::push_back(std::u16string_view name) {
  const bool wide = !fitsInBytes(name);
  const std::size_t length = wide ? 2 * name.size() : name.size();
  if (bytes_.size() + length >= wideMark) throw std::length_error("The source file names pass 2 GB");
  starts_.push_back(static_cast<std::uint32_t>(bytes_.size()) | (wide ? wideMark : 0));
  for (char16_t unit : name) {
    bytes_ += static_cast<char>(unit & 0xFF);
    if (wide) bytes_ += static_cast<char>(unit >> 8);
  }
}

std::string_view sourceNameList::bytesOf(std::size_t k, bool& wide) const {
  wide = (starts_[k] & wideMark) != 0;
  const std::size_t start = starts_[k] & ~wideMark;
  const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] & ~wideMark : bytes_.size();
  return std::string_view(bytes_).substr(start, end - start);
}

std::u16string sourceNameList::operator[](std::size_t k) const {
  bool wide = false;
  const std::string_view bytes = bytesOf(k, wide);
  const std::size_t units = wide ? bytes.size() / 2 : bytes.size();
  std::u16string name(units, u'\0');
  for (std::size_t i = 0; i < units; ++i) name[i] = unitAt(bytes, i, wide);
  return name;
}

bool sourceNameList::nameIs(std::size_t k, std::u16string_view name) const {
  bool wide = false;
  const std::string_view bytes = bytesOf(k, wide);
  if (bytes.size() != (wide ? 2 : 1) * name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (unitAt(bytes, i, wide) != name[i]) return false;
  return true;
}

} // namespace cvx::compiler
