// Expansion of run-length encoded bitmap rows (RLE8 for 8 bits per pixel, RLE4 for 4) into
// uncompressed bottom-up rows. Codes are byte pairs: {n > 0, value} a run of n pixels (RLE4: the
// value's two nibbles alternate); {0, 0} end of line; {0, 1} end of bitmap; {0, 2, dx, dy} a
// delta; {0, n >= 3} n literal pixels, padded to 16 bits.
#pragma once

#include "byteFields.h"

#include <cstdint>
#include <vector>

namespace cvx::gui {

// A zero-filled block of rowBytes × height bytes holding the expanded rows. Expansion ends at the
// end-of-bitmap code, at the end of the codes, or as soon as a run, a delta or a line end would
// pass the end of the block; pixels beyond a row's width land in its padding or the next row.
// Each code consumes input, so the work is bounded by the codes and the block.
std::vector<std::uint8_t> expandRle(byteView codes, std::uint32_t compression, std::size_t rowBytes,
                                    std::size_t height);

} // namespace cvx::gui
