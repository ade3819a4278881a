// The headless common dialogs: scripted answers and the records they were shown with.
#include "headlessCommonDialogs.h"

namespace cvx::platform {

// Each dialog call first stores its arguments in a public list and then returns the preset answer,
// which stays set for later calls.
std::optional<fontChoice> headlessCommonDialogs::chooseFont(windowHandle owner,
                                                            const logicalFontRecord& initial,
                                                            std::uint32_t flags, std::uint32_t fontType) {
  fontDialogs.push_back({owner, initial, flags, fontType});
  return fontAnswer;
}

std::optional<std::uint32_t> headlessCommonDialogs::chooseColour(windowHandle owner, std::uint32_t initial,
                                                                 customColourTable& custom,
                                                                 std::uint32_t flags) {
  // The table is copied into the record before the loop below changes the caller's one.
  colourDialogs.push_back({owner, initial, flags, custom});
  for (const auto& [index, colour] : customColoursChanged)
    if (index < custom.size()) custom[index] = colour;
  return colourAnswer;
}

std::optional<fileDialogAnswer> headlessCommonDialogs::fileName(const fileDialogRequest& request) {
  fileDialogs.push_back(request);
  // The added 1 is room for the terminator: a 10-character name needs a nameRoom of at least 11.
  // The request is recorded even when the name does not fit.
  if (fileAnswer && fileAnswer->names.size() + 1 > request.nameRoom) return std::nullopt;
  return fileAnswer;
}

} // namespace cvx::platform
