// The headless model's answers about the system: colours, metrics, the screen and the printer as
// device capabilities, the keys held, and the answer its message boxes give. Tests change them
// to see the library read the system; the defaults are those of a plain 1024 x 768 true-colour
// screen at 96 pixels per inch, without a printer.
#pragma once

#include "nativeUi.h"

#include <cstdint>
#include <map>
#include <set>

namespace cvx::platform {

struct headlessSystem {
  headlessSystem();
  std::map<std::int32_t, std::uint32_t> colours; // COLOR_ index -> 0x00BBGGRR
  std::map<std::int32_t, std::int32_t> metrics;  // SM_ index -> value
  std::map<std::int32_t, std::int32_t> screen;   // device-capability index -> value
  std::map<std::int32_t, std::int32_t> printer;  // empty: no printer
  std::set<std::int32_t> keysHeld;               // virtual-key codes
  std::int32_t messageBoxAnswer = 0;             // 0: the box's default button answers
  // The command a pop-up menu's user chooses; 0, or one the menu does not offer enabled: none.
  std::int32_t popupMenuAnswer = 0;
  nativePoint mouse;                 // on the screen
  std::int32_t wheelScrollLines = 3; // -1: a page
};

} // namespace cvx::platform
