// The window system's common dialogs that the GUI library shows for the program: the font dialog,
// which starts from a logical-font record and answers the chosen record with its point size; the
// colour dialog with its table of custom colours; the open and save file dialogs. A dialog the user
// cancels, or one that cannot be shown, answers nothing.
#pragma once

#include "nativeGraphics.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace cvx::platform {

// CHOOSEFONT flags and font types the library uses.
namespace fontDialogFlag {
constexpr std::uint32_t screenFonts = 0x1, initToLogFont = 0x40, screenFontType = 0x2000;
}

struct fontChoice {
  logicalFontRecord font{};
  std::int32_t pointSizeTenths = 0;
};

// CHOOSECOLOR flags: start from the given colour.
inline constexpr std::uint32_t colourDialogRgbInit = 0x1;
using customColourTable = std::array<std::uint32_t, 16>;

// OPENFILENAME flags the library uses.
namespace fileDialogFlag {
constexpr std::uint32_t overwritePrompt = 0x2, hideReadOnly = 0x4, noChangeDir = 0x8,
                        allowMultiSelect = 0x200, shareAware = 0x4000, explorer = 0x80000,
                        longNames = 0x200000;
}

// What a file dialog is shown with: the filter (description NUL pattern NUL ... NUL), the filter
// chosen first (from 1), the initial name and the room of the name buffer in characters (the
// terminator included), the initial directory (empty: the system chooses), title and flags.
struct fileDialogRequest {
  windowHandle owner = 0;
  std::u16string filter;
  std::uint32_t filterIndex = 1;
  std::u16string initialName;
  std::uint32_t nameRoom = 0;
  std::u16string initialDirectory, title;
  std::uint32_t flags = 0;
  bool save = false;
};
// The name buffer as the dialog left it, up to (not including) its final terminator: one name, or
// with several selected a directory and the names, each ended by a terminator (the explorer
// style) or separated by blanks (the older style); where the first file's name starts; the
// filter chosen (from 1).
struct fileDialogAnswer {
  std::u16string names;
  std::uint32_t fileOffset = 0, filterIndex = 1;
};

class nativeCommonDialogs {
public:
  virtual ~nativeCommonDialogs() = default;
  // The font dialog owned by `owner`, opened at `initial`, with CHOOSEFONT flags and font type.
  virtual std::optional<fontChoice> chooseFont(windowHandle owner, const logicalFontRecord& initial,
                                               std::uint32_t flags, std::uint32_t fontType) = 0;
  // The colour dialog starting at `initial`; the user's changes to the custom colours stay in
  // `custom` whatever the outcome.
  virtual std::optional<std::uint32_t> chooseColour(windowHandle owner, std::uint32_t initial,
                                                    customColourTable& custom, std::uint32_t flags) = 0;
  // The open (or save) file dialog. A selection that does not fit the name buffer fails.
  virtual std::optional<fileDialogAnswer> fileName(const fileDialogRequest& request) = 0;
};

} // namespace cvx::platform
