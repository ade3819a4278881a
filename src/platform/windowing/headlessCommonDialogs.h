// The common dialogs of the headless window service: no user is there to answer them, so each
// dialog answers what a test scripted for it (nothing scripted: the user cancelled) and records
// what it was shown with, so that tests read the record the library filled in.
#pragma once

#include "nativeCommonDialogs.h"

#include <vector>

namespace cvx::platform {

class headlessCommonDialogs final : public nativeCommonDialogs {
public:
  std::optional<fontChoice> chooseFont(windowHandle owner, const logicalFontRecord& initial,
                                       std::uint32_t flags, std::uint32_t fontType) override;

  // The answer of the font dialog: a chosen font, or nothing (cancelled).
  std::optional<fontChoice> fontAnswer;
  struct fontDialogShown {
    windowHandle owner = 0;
    logicalFontRecord initial{};
    std::uint32_t flags = 0, fontType = 0;
  };
  std::vector<fontDialogShown> fontDialogs;
};

} // namespace cvx::platform
