// The resource directory of a 32-bit executable image (PE32): where the resource section lies in
// the file, and its three directory levels (type, name, language) down to the data entries. Every
// offset taken from the file is checked against the file size before it is read.
#pragma once

#include "cvxrtool/core/resBytes.h"
#include "resFormat/resourceDirectory.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cvx::rtool {

// One directory entry: its name field and its target (see resourceDirectory.h).
using ImageDirectoryEntry = resformat::ResourceDirectoryEntry;

struct ImageDataEntry {
  std::uint64_t fileOffset = 0;
  std::uint32_t size = 0;
};

class ImageResources {
public:
  // Finds the resource section of a PE32 image: nothing when the file has no "PE\0\0" signature,
  // is not PE32, has no resource directory or has no ".rsrc" section among its first 99
  // section headers.
  static std::optional<ImageResources> find(std::span<const std::uint8_t> file);

  // The entries of the directory at `offset` within the section; nothing when the directory or
  // any of its entries lies outside the file.
  std::optional<std::vector<ImageDirectoryEntry>> directory(std::uint32_t offset) const;
  std::optional<std::vector<ImageDirectoryEntry>> root() const { return directory(0); }

  // The data entry at `offset` within the section, translated to a file offset; nothing when the
  // entry or the data it describes lies outside the file.
  std::optional<ImageDataEntry> dataEntry(std::uint32_t offset) const;

  // The data entry of the first language of a resource: the directory at `resource`'s target,
  // its first entry, its data entry.
  std::optional<ImageDataEntry> firstLanguage(const ImageDirectoryEntry& resource) const;

  const ResBytes& bytes() const { return bytes_; }

private:
  ImageResources(std::span<const std::uint8_t> file, std::uint64_t sectionOffset, std::int64_t rvaDelta)
      : bytes_(file), sectionOffset_(sectionOffset), rvaDelta_(rvaDelta) {}

  ResBytes bytes_;
  std::uint64_t sectionOffset_;
  std::int64_t rvaDelta_; // resource directory RVA minus the section's file offset
};

} // namespace cvx::rtool
