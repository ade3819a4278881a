// Placeable metafile headers and metafile file kinds.
#include "placeableMetafile.h"

namespace cvx::gui {

// Header fields are read and written at fixed byte offsets, not through a struct, so compiler
// padding can't shift them. Writing starts from zeros, fills in the fields and computes the
// checksum last over what is there. Choosing a file's kind is independent of this and looks at the
// name alone, never at the content.
std::uint16_t placeableChecksum(std::span<const std::uint8_t, placeableHeaderSize> header) {
  std::uint16_t sum = 0;
  for (std::size_t offset = 0; offset < 20; offset += 2) sum ^= loadU16(&header[offset]);
  return sum;
}

std::array<std::uint8_t, placeableHeaderSize> writePlaceableHeader(const metafileBounds& bounds,
                                                                   std::uint16_t unitsPerInch) {
  // The zeros stand for the handle at 4 and the reserved field at 16, which are not written below.
  std::array<std::uint8_t, placeableHeaderSize> header{};
  storeU32(&header[0], placeableKey);
  storeU16(&header[6], static_cast<std::uint16_t>(bounds.left));
  storeU16(&header[8], static_cast<std::uint16_t>(bounds.top));
  storeU16(&header[10], static_cast<std::uint16_t>(bounds.right));
  storeU16(&header[12], static_cast<std::uint16_t>(bounds.bottom));
  storeU16(&header[14], unitsPerInch);
  // The sum covers bytes 0 to 19, so every field before it must already be stored.
  storeU16(&header[20], placeableChecksum(header));
  return header;
}

std::optional<placeableHeader> readPlaceableHeader(byteView file) {
  if (file.size() < placeableHeaderSize || loadU32(file.data()) != placeableKey) return std::nullopt;
  placeableHeader header;
  const std::uint8_t* at = file.data();
  header.bounds = {loadU16(at + 6), loadU16(at + 8), loadU16(at + 10), loadU16(at + 12)};
  // A left of -10 is stored as 65526; against a right of 100 it is greater and becomes -10 again.
  // With -20 and -10 both stay unsigned, 65516 and 65526, and the width is still 10.
  if (header.bounds.left > header.bounds.right) header.bounds.left -= 65536;
  if (header.bounds.top > header.bounds.bottom) header.bounds.top -= 65536;
  header.unitsPerInch = loadU16(at + 14);
  return header;
}

metafileKind metafileKindOfName(std::u16string_view name) {
  if (name.size() < 4) return metafileKind::unsupported;
  std::u16string extension(name.substr(name.size() - 4));
  // Folds A to Z alone, so the result doesn't depend on the locale.
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (extension == u".wmf") return metafileKind::windowsFormat;
  if (extension == u".emf") return metafileKind::enhanced;
  return metafileKind::unsupported;
}

} // namespace cvx::gui
