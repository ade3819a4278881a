// Finds resources in a 32-bit PE image mapped as the loader maps it (each section at its relative
// address): the resource directory of the optional header, its three levels (type, name,
// language) and the data entry, every offset checked against the image's bytes. Also the one
// resource whose data is addressed inside itself: a string of a string-table block.
#pragma once

#include "resFormat/resourceIdentifier.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cvx::resformat {

// The size of image that the headers at the start of `headers` state; nullopt unless they are the
// headers of a 32-bit PE image and lie within the bytes given.
std::optional<std::uint32_t> mappedImageSize(std::span<const std::uint8_t> headers);

// The data of the resource named `type`, `name` in the mapped image: the language-neutral entry
// when there is one, else the first language. Names compare without regard to ASCII case.
// nullopt when the image has no such resource or its directory does not fit the image.
std::optional<std::span<const std::uint8_t>> findImageResource(std::span<const std::uint8_t> image,
                                                               const ResourceIdentifier& type,
                                                               const ResourceIdentifier& name);

// String `index` (0-15) of a string-table block: sixteen counted UTF-16 texts in a row. nullopt
// when the block ends early.
std::optional<std::u16string> stringOfBlock(std::span<const std::uint8_t> block, unsigned index);

// The block that holds string `id` (its low 16 bits, as string ids are), and the string's index
// in it.
inline std::uint16_t stringBlockName(std::uint32_t id) {
  return static_cast<std::uint16_t>(((id & 0xFFFF) >> 4) + 1);
}
inline unsigned stringIndexInBlock(std::uint32_t id) {
  return id & 15;
}

} // namespace cvx::resformat
