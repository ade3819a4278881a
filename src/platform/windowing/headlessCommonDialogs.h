// The common dialogs of the headless window service: no user is there to answer them, so each
// dialog answers what a test scripted for it (nothing scripted: the user cancelled) and records
// what it was shown with, so that tests read the record the library filled in. A file name that does
// not fit the dialog's name buffer fails the dialog, as the system's does.
#pragma once

#include "nativeCommonDialogs.h"

#include <vector>

namespace cvx::platform {

class headlessCommonDialogs final : public nativeCommonDialogs {
public:
  std::optional<fontChoice> chooseFont(windowHandle owner, const logicalFontRecord& initial,
                                       std::uint32_t flags, std::uint32_t fontType) override;
  std::optional<std::uint32_t> chooseColour(windowHandle owner, std::uint32_t initial,
                                            customColourTable& custom, std::uint32_t flags) override;
  std::optional<fileDialogAnswer> fileName(const fileDialogRequest& request) override;

  // The answer of the font dialog: a chosen font, or nothing (cancelled).
  std::optional<fontChoice> fontAnswer;
  struct fontDialogShown {
    windowHandle owner = 0;
    logicalFontRecord initial{};
    std::uint32_t flags = 0, fontType = 0;
  };
  std::vector<fontDialogShown> fontDialogs;

  // The colour dialog: the chosen colour (nothing: cancelled), and custom colours the user set
  // (index, colour) whatever the outcome. Each dialog shown is kept with its table as it was given.
  std::optional<std::uint32_t> colourAnswer;
  std::vector<std::pair<std::size_t, std::uint32_t>> customColoursChanged;
  struct colourDialogShown {
    windowHandle owner = 0;
    std::uint32_t initial = 0, flags = 0;
    customColourTable custom{};
  };
  std::vector<colourDialogShown> colourDialogs;

  // The file dialogs: the answer (nothing: cancelled) and the requests they were shown with.
  std::optional<fileDialogAnswer> fileAnswer;
  std::vector<fileDialogRequest> fileDialogs;
};

} // namespace cvx::platform
