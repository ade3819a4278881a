// The format codes of formatted text output turned into the native text-drawing (DT_) flags.
#pragma once

#include "guiError.h"

#include <cstdint>
#include <span>

namespace cvx::gui {

struct textFormatFlags {
  guiError error; // 6010 "draw_TextInRect: unsupported format type" for code 1 or above 13
  std::uint32_t flags = 0;
};

// The or of the codes' flags in list order; code 10 carries its tab size in bits 8-15 of the
// element. The first refused code stops the walk.
textFormatFlags buildTextFormatFlags(std::span<const std::int32_t> codes);

} // namespace cvx::gui
