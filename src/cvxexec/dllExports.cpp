// Reading a DLL's export directory (see dllExports.h).
#include "cvxexec/dllExports.h"

#include "cvxexec/imageView.h"
#include "peFormat/peLayout.h"

namespace cvx::exec {

// Turns a DLL's raw export directory into two lookup tables and answers lookups from them.
// readExports fills byOrdinal first, one slot per function entry, then resolves each name through
// its 16-bit index into that finished vector, so the order of the two loops matters. A directory
// size of 0 gives an empty table, and both find overloads then answer null.
dllExports readExports(const mappedImage& image) {
  dllExports exports;
  std::uint32_t directory = image.exportDirectory, directorySize = image.exportDirectorySize;
  if (directorySize == 0) return exports;
  namespace field = peformat::exportDirectory;
  if (directorySize < field::size) throw loadError("the export directory is smaller than its header");
  ImageView view{image.base, image.size};
  auto header = [&](std::size_t offset) { return view.u32(directory + offset, "the export directory"); };
  exports.ordinalBase = header(field::ordinalBase);
  std::uint32_t functionCount = header(field::functionCount);
  std::uint32_t nameCount = header(field::nameCount);
  std::uint32_t functions = header(field::addressTable);
  std::uint32_t names = header(field::nameTable);
  std::uint32_t ordinals = header(field::ordinalTable);
  // The product is 64-bit, since 0x40000000 entries times 4 would wrap to 0 in 32 bits. The check
  // has to precede the reserve below, which trusts the count.
  if (!view.holds(functions, 4ull * functionCount))
    throw loadError("the export address table lies outside the image");
  if (!view.holds(names, 4ull * nameCount)) throw loadError("the export name table lies outside the image");
  if (!view.holds(ordinals, 2ull * nameCount))
    throw loadError("the export ordinal table lies outside the image");
  // Every function entry is checked, named or not.
  exports.byOrdinal.reserve(functionCount);
  for (std::uint32_t i = 0; i < functionCount; ++i) {
    std::uint32_t address = view.u32(functions + 4ull * i, "the export address table");
    std::string what = "the export #" + std::to_string(std::uint64_t{exports.ordinalBase} + i);
    // Subtracting avoids a 32-bit sum that could wrap. With the directory at 0x2000 and size
    // 0x100, 0x20FF counts as forwarded and 0x2100 does not.
    if (address != 0 && address >= directory && address - directory < directorySize)
      throw loadError(what + " is forwarded to another DLL");
    if (address >= image.size) throw loadError(what + " lies outside the image");
    exports.byOrdinal.push_back(address ? image.base + address : nullptr);
  }
  for (std::uint32_t i = 0; i < nameCount; ++i) {
    std::string_view name =
        view.name(view.u32(names + 4ull * i, "the export name table"), "an exported name");
    std::uint16_t index;
    std::memcpy(&index, image.base + ordinals + 2ull * i, 2);
    if (index >= functionCount) throw loadError("the export " + std::string(name) + " has no function");
    // A name for an unused entry is left out; of two equal names the first stays.
    if (exports.byOrdinal[index]) exports.byName.emplace(name, exports.byOrdinal[index]);
  }
  return exports;
}

const void* dllExports::find(std::string_view name) const {
  auto at = byName.find(std::string(name));
  return at == byName.end() ? nullptr : at->second;
}

const void* dllExports::find(std::uint32_t ordinal) const {
  // The lower bound is tested first, as the subtraction would wrap below it: base 5 with 3 entries
  // takes 5 to 7.
  if (ordinal < ordinalBase || ordinal - ordinalBase >= byOrdinal.size()) return nullptr;
  return byOrdinal[ordinal - ordinalBase];
}

} // namespace cvx::exec
