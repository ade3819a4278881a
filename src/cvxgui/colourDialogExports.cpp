// The colour dialog with its table of 16 custom colours (process-wide: entry 0 is the initial
// colour of the last dialog, the rest white until first set), the program's copy of that table
// as a binary, and the kind of a drive.
#include "cvxkern/engine.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace cvx::gui {
namespace {

struct customColours {
  platform::customColourTable table{};
  bool initialised = false;
};

customColours& custom() {
  static customColours colours;
  return colours;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

long CVX_XGI_STDCALL dlg_ChooseColor(long owner, long colour) {
  if (state().validation && !windowService().isWindow(static_cast<cvx::platform::windowHandle>(owner)))
    raiseGuiError(6000, u"dlg_ChooseColor: Window handle is invalid");
  customColours& colours = custom();
  colours.table[0] = static_cast<std::uint32_t>(colour);
  if (!colours.initialised) {
    colours.initialised = true;
    std::fill(colours.table.begin() + 1, colours.table.end(), 0xFFFFFFu);
  }
  const auto chosen = commonDialogService().chooseColour(static_cast<cvx::platform::windowHandle>(owner),
                                                         static_cast<std::uint32_t>(colour), colours.table,
                                                         cvx::platform::colourDialogRgbInit);
  if (!chosen) cvx::kernel::Run_Fail();
  return static_cast<long>(*chosen);
}

void CVX_XGI_STDCALL setGetCustomColors(unsigned char* binary, int set) {
  // At most the table's 64 bytes, and never more than the binary holds.
  const std::size_t length = std::min<std::size_t>(64, binaryData(binary).size());
  customColours& colours = custom();
  if (set) {
    std::memcpy(colours.table.data(), binary, length);
    if (length > 0) colours.initialised = true;
  } else if (length > 0) {
    std::memcpy(binary, colours.table.data(), length);
  }
}

int CVX_XGI_STDCALL drive_GetType(int drive) {
  // The root of the drive: its letter, ":" and "\".
  if (drive < 0 || drive > 25) return 1;
  const std::u16string root{static_cast<char16_t>(u'A' + drive), u':', u'\\'};
  switch (cvx::platform::driveType(root)) {
  case 0:
    return 0; // the platform cannot tell
  case 1:
    return 1; // no such drive
  case 4:
    return 4; // remote
  default:
    return 2; // removable, fixed, optical or RAM disk
  }
}

} // namespace CVX_XGI
