// The window system's common dialogs that the GUI library shows for the program: the font dialog,
// which starts from a logical-font record and answers the chosen record with its point size. A
// dialog the user cancels, or one that cannot be shown, answers nothing.
#pragma once

#include "nativeGraphics.h"

#include <cstdint>
#include <optional>

namespace cvx::platform {

// CHOOSEFONT flags and font types the library uses.
namespace fontDialogFlag {
constexpr std::uint32_t screenFonts = 0x1, initToLogFont = 0x40, screenFontType = 0x2000;
}

struct fontChoice {
  logicalFontRecord font{};
  std::int32_t pointSizeTenths = 0;
};

class nativeCommonDialogs {
public:
  virtual ~nativeCommonDialogs() = default;
  // The font dialog owned by `owner`, opened at `initial`, with CHOOSEFONT flags and font type.
  virtual std::optional<fontChoice> chooseFont(windowHandle owner, const logicalFontRecord& initial,
                                               std::uint32_t flags, std::uint32_t fontType) = 0;
};

} // namespace cvx::platform
