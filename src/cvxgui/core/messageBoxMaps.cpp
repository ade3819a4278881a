// Message-box and drive-type numbers.
#include "messageBoxMaps.h"

#include <array>

namespace cvx::gui {

// Library numbers index small tables of native bits, and the four picks are ORed into one style
// word. The picks run in parameter order and the first number out of range blocks the later ones,
// so the error names that one. The way back turns a native button id into the button's position,
// which needs the button set too because the same id can stand at different places.
messageBoxFlags messageBoxStyle(std::int32_t icon, std::int32_t buttons, std::int32_t defaultButton,
                                std::int32_t suspendKind) {
  static constexpr std::array<std::uint32_t, 4> icons = {0x40, 0x20, 0x10, 0x30};
  // OK, OK-Cancel, Yes-No, Yes-No-Cancel, Retry-Cancel, Abort-Retry-Ignore: set 2 gives the native
  // 4.
  static constexpr std::array<std::uint32_t, 6> buttonSets = {0, 1, 4, 3, 5, 2};
  static constexpr std::array<std::uint32_t, 3> defaults = {0, 0x100, 0x200};
  static constexpr std::array<std::uint32_t, 2> suspendKinds = {0x2000, 0x1000};
  messageBoxFlags result;
  auto pick = [&](const auto& table, std::int32_t number, const char16_t* text) {
    if (result.error) return;
    if (number < 0 || static_cast<std::size_t>(number) >= table.size()) {
      result.error = {6010, text};
      return;
    }
    result.flags |= table[static_cast<std::size_t>(number)];
  };
  pick(icons, icon, u"dlg_MessageBox: unsupported icon type");
  pick(buttonSets, buttons, u"dlg_MessageBox: unsupported button type");
  pick(defaults, defaultButton, u"dlg_MessageBox: unsupported default button type");
  pick(suspendKinds, suspendKind, u"dlg_MessageBox: unsupported suspending type");
  // Picks before the failing one have already set bits, so they are dropped here.
  if (result.error) result.flags = 0;
  return result;
}

std::int32_t messageBoxResult(std::int32_t nativeAnswer, std::int32_t buttons) {
  switch (nativeAnswer) {
  case 1: // IDOK
  case 6: // IDYES
  case 3: // IDABORT
    return 1;
  case 7: // IDNO
    return 2;
  case 4: // IDRETRY
    // Retry comes first in Retry-Cancel (set 4) but second in Abort-Retry-Ignore.
    return buttons == 4 ? 1 : 2;
  case 2: // IDCANCEL
    // Cancel is the second of two buttons in sets 1 and 4, and the third in Yes-No-Cancel.
    return buttons == 1 || buttons == 4 ? 2 : 3;
  case 5: // IDIGNORE
    return 3;
  default:
    return nativeAnswer;
  }
}

std::int32_t driveTypeFromNative(std::uint32_t nativeType) {
  switch (nativeType) {
  case 0: // DRIVE_UNKNOWN
    return 0;
  case 1: // DRIVE_NO_ROOT_DIR
    return 1;
  case 4: // DRIVE_REMOTE
    return 4;
  default:
    return 2;
  }
}

} // namespace cvx::gui
