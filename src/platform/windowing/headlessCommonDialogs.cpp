// The headless common dialogs: scripted answers and the records they were shown with.
#include "headlessCommonDialogs.h"

namespace cvx::platform {

std::optional<fontChoice> headlessCommonDialogs::chooseFont(windowHandle owner,
                                                            const logicalFontRecord& initial,
                                                            std::uint32_t flags, std::uint32_t fontType) {
  fontDialogs.push_back({owner, initial, flags, fontType});
  return fontAnswer;
}

} // namespace cvx::platform
