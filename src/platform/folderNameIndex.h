// The names of one folder's entries, found ignoring letter case: the index behind hostPath's cached
// folder listings. A folder of many files (thousands of sources and their objects) is held in a few
// bytes per entry beyond its host spelling: the spellings lie back to back in one buffer, and each
// entry is a hash of its lower-cased name with the place of its spelling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::platform {

class folderNameIndex {
public:
  // Takes an entry's name as the host spells it (UTF-8 bytes). A spelling already held is not
  // taken twice.
  void add(std::string_view hostName);
  // The host spelling of an entry whose name equals `name` ignoring letter case, the
  // alphabetically first of several; empty when there is none. Valid until the next add.
  std::string_view find(std::u16string_view name) const;
  // The bytes the index holds on the heap, for a check that it stays small per entry.
  std::size_t bytesHeld() const;

private:
  struct entry {
    std::uint64_t hash;   // of the lower-cased name
    std::uint32_t offset; // of the host spelling in spellings_
    std::uint32_t size;
  };
  std::string_view spelling(const entry& e) const {
    return std::string_view(spellings_).substr(e.offset, e.size);
  }
  // Moves the recent entries into the sorted ones.
  void settle();

  std::string spellings_;
  std::vector<entry> sorted_; // by hash
  std::vector<entry> recent_; // added since the last settle, searched one by one
};

} // namespace cvx::platform
