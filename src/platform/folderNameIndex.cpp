// The compact index of a folder's entry names (see folderNameIndex.h). Entries are sorted by the
// hash of their lower-cased names; those added since the last sort wait in a short list that is
// searched one by one and sorted in once it grows past a sixteenth of the rest, so adding a folder
// of n names costs O(n log n) and each look-up a binary search and a short scan.
#include "platform/folderNameIndex.h"

#include "platform/textCase.h"
#include "platform/textEncoding.h"

#include <algorithm>

namespace cvx::platform {

namespace {

bool isAscii(std::string_view hostName) {
  return std::all_of(hostName.begin(), hostName.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The host spelling's name in UTF-16 units; accelerate the common case: ASCII bytes are their units.
std::u16string unitsOf(std::string_view hostName) {
  if (isAscii(hostName)) return std::u16string(hostName.begin(), hostName.end());
  return hostBytesToUtf16(hostName);
}

bool equalIgnoringCase(std::string_view hostName, std::u16string_view name) {
  return cvx::platform::equalIgnoringCase(unitsOf(hostName), name);
}

constexpr std::size_t fewestToSettle = 64;

} // namespace

void folderNameIndex::add(std::string_view hostName) {
  const std::uint64_t hash = caseFoldedHash(unitsOf(hostName));
  const auto held = [&](const entry& e) { return e.hash == hash && spelling(e) == hostName; };
  const auto [first, last] = std::equal_range(sorted_.begin(), sorted_.end(), entry{hash, 0, 0},
                                              [](const entry& a, const entry& b) { return a.hash < b.hash; });
  if (std::any_of(first, last, held) || std::any_of(recent_.begin(), recent_.end(), held)) return;
  recent_.push_back(
      {hash, static_cast<std::uint32_t>(spellings_.size()), static_cast<std::uint32_t>(hostName.size())});
  spellings_.append(hostName);
  if (recent_.size() > fewestToSettle + sorted_.size() / 16) settle();
}

void folderNameIndex::settle() {
  const auto byHash = [](const entry& a, const entry& b) { return a.hash < b.hash; };
  std::sort(recent_.begin(), recent_.end(), byHash);
  const std::size_t middle = sorted_.size();
  sorted_.insert(sorted_.end(), recent_.begin(), recent_.end());
  std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(middle), sorted_.end(),
                     byHash);
  recent_.clear();
}

std::string_view folderNameIndex::find(std::u16string_view name) const {
  const std::uint64_t hash = caseFoldedHash(name);
  std::string_view best;
  bool found = false;
  const auto consider = [&](const entry& e) {
    if (e.hash != hash) return;
    const std::string_view candidate = spelling(e);
    if ((!found || candidate < best) && equalIgnoringCase(candidate, name)) {
      best = candidate;
      found = true;
    }
  };
  const auto [first, last] = std::equal_range(sorted_.begin(), sorted_.end(), entry{hash, 0, 0},
                                              [](const entry& a, const entry& b) { return a.hash < b.hash; });
  std::for_each(first, last, consider);
  std::for_each(recent_.begin(), recent_.end(), consider);
  return best;
}

std::size_t folderNameIndex::bytesHeld() const {
  return spellings_.capacity() + (sorted_.capacity() + recent_.capacity()) * sizeof(entry);
}

} // namespace cvx::platform
