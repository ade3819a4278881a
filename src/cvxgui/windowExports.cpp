// Exports that ask about windows: the window type by which every API function decides what it
// may do with a handle.
#include "cvxgui/core/styleFlags.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "drawingTarget.h"
#include "guiExports.h"
#include "hiddenWindows.h"
#include "libraryState.h"
#include "platform/textCase.h"
#include "programClasses.h"
#include "windowRecords.h"

#include <algorithm>
#include <cstdio>

namespace cvx::gui {
namespace {

constexpr std::uint32_t dsModalFrame = 0x80;

// Library classes with a window record, and their wintype when the record does not say.
struct libraryClass {
  std::u16string_view name;
  std::int32_t wintype;
};
// For the first three classes a valid record can override the type given here; classify compares
// these names exactly, case included.
constexpr libraryClass libraryClasses[] = {
    {u"ZBLFrame32", wintype::task},   {u"ZBLToplevel32", wintype::topLevel},
    {u"ZBLChild32", wintype::child},  {u"ZBLMDI32", wintype::none},
    {u"ZBLDynIcon32", wintype::icon}, {u"ZBLPrintWindow32", wintype::none}};

std::int32_t classify(platform::windowHandle window) {
  cvx::platform::nativeUi& ui = windowService();
  // Tested before the initialised check, so the desktop is reported as the screen even while the
  // library is not initialised. The zero test keeps a null handle from matching a null desktop
  // handle.
  if (window != 0 && window == ui.desktopWindow()) return wintype::screen;
  if (!state().initialised || !ui.isWindow(window)) return wintype::none;
  // Must come before the class table, where the print window's class maps to none: only the window
  // held in this word counts as the print job.
  if (window == state().taskData.words[heldWord::printWindow]) return wintype::printJob;
  if (pictureSlotOf(window)) return wintype::picture;
  if (metafileSlotOf(window)) return wintype::metafile;
  const std::u16string name = ui.className(window);
  for (const auto& c : libraryClasses) {
    if (name != c.name) continue;
    const CVX_XGI::_win_data* record = recordOf(window);
    // The record wins over the class name. A ZBLChild32 window whose valid record says topLevel is
    // reported as topLevel; with an invalid record, or another type in it, the table gives child.
    if (record && record->valid &&
        (record->winType == wintype::topLevel || record->winType == wintype::child ||
         record->winType == wintype::task))
      return record->winType;
    return c.wintype;
  }
  // The frame bit alone separates the two dialog kinds: style 0x80C80080 & 0x80 is nonzero, so
  // modal; 0x80C80000 gives 0, so modeless.
  if (platform::equalIgnoringCase(name, u"#32770"))
    return (ui.style(window) & dsModalFrame) ? wintype::modalDialog : wintype::modelessDialog;
  return classToWintype(name, ui.style(window), isProgramClass(name));
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

long CVX_XGI_STDCALL win_GetType(long window) {
  using namespace cvx::gui;
  const auto handle = static_cast<cvx::platform::windowHandle>(window);
  // With validation off nothing is raised, and classify answers none for a handle that names no
  // window.
  if (state().validation && !windowService().isWindow(handle)) {
    // Eight hex digits and the terminator: handle 0x1A2B becomes "00001A2B".
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(handle));
    char16_t argument[9];
    // All nine elements are copied, so the terminator comes along; hex digits are ASCII and widen
    // unchanged.
    for (int i = 0; i < 9; ++i) argument[i] = static_cast<unsigned char>(digits[i]);
    raiseGuiError(6000, u"Window handle is invalid", cvx::kernel::CopyStringToHeap(argument));
  }
  return classify(handle);
}

char16_t* CVX_XGI_STDCALL win_GetClassName(long window) {
  using namespace cvx::gui;
  const auto handle = static_cast<cvx::platform::windowHandle>(window);
  cvx::platform::nativeUi& ui = windowService();
  if (state().validation && !ui.isWindow(handle))
    raiseGuiError(6000, u"win_GetClassName: Window handle is invalid");
  const std::u16string name = ui.className(handle);
  // Checked even with validation off, so an empty name never reaches the caller.
  if (name.empty()) raiseGuiError(6000, u"win_GetClassName: Cannot get window class name");
  // At most 59 characters, as the native query gives them.
  const std::u16string_view kept = std::u16string_view(name).substr(0, 59);
  // The view points into name, which must stay alive until the copy is done.
  char16_t* copy = cvx::kernel::AllocHeapString(static_cast<std::uint32_t>(kept.size()));
  std::copy(kept.begin(), kept.end(), copy);
  return copy;
}

} // namespace CVX_XGI
