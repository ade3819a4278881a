// Window records on the uncollectable heap (the collector scans them: they hold handler objects),
// found through window word 0 of the library's window classes.
#include "windowRecords.h"

#include "cvxkern/heap.h"
#include "guiExports.h"
#include "libraryState.h"
#include "mdiWindowMenu.h"
#include "programClasses.h"
#include "subclassing.h"

#include <cstring>

namespace cvx::gui {
namespace {

constexpr std::u16string_view recordClasses[] = {u"ZBLFrame32", u"ZBLToplevel32", u"ZBLChild32", u"ZBLMDI32",
                                                 u"ZBLPrintWindow32"};

bool hasRecordClass(platform::windowHandle window) {
  const std::u16string name = windowService().className(window);
  for (auto c : recordClasses)
    if (name == c) return true;
  return false;
}

} // namespace

CVX_XGI::_win_data* newWindowRecord() {
  auto* record =
      reinterpret_cast<CVX_XGI::_win_data*>(kernel::AllocUncollectableHeap(sizeof(CVX_XGI::_win_data)));
  std::memset(record, 0, sizeof *record);
  // The default drawing state: no pen, brush or font of its own (the defaults are answered for
  // them), copy-pen drawing, pixel mapping with unit extents, black on white, transparent text.
  record->drawMode = 12;
  record->mapMode = 1;
  record->viewportExt[0] = record->viewportExt[1] = 1;
  record->windowExt[0] = record->windowExt[1] = 1;
  record->backColor = 0xFFFFFF;
  record->foreColor = 0;
  record->backMode = 1;
  record->drawToolsReady = 1;
  return record;
}

CVX_XGI::_win_data* recordOf(platform::windowHandle window) {
  if (!windowService().isWindow(window)) return nullptr;
  if (auto dialog = state().dialogRecords.find(window); dialog != state().dialogRecords.end())
    return dialog->second;
  if (CVX_XGI::_win_data* subclassed = subclassedRecordOf(window)) return subclassed;
  if (!hasRecordClass(window) && !isProgramClass(windowService().className(window))) return nullptr;
  return reinterpret_cast<CVX_XGI::_win_data*>(
      static_cast<std::uintptr_t>(windowService().windowWord(window, 0)));
}

void releaseWindowRecord(platform::windowHandle window) {
  CVX_XGI::_win_data* record = recordOf(window);
  if (!record) return;
  // Dialogs and subclassed windows keep their records outside the window's own words.
  if (state().dialogRecords.erase(window) == 0 && !isSubclassed(window))
    windowService().setWindowWord(window, 0, 0);
  // The drawing objects the record holds go with it.
  for (const std::uint32_t object : {record->pen, record->brush, record->font, record->clipRegion})
    if (object) graphicsService().deleteObject(object);
  // So does a menu bar it owns, without the window menu that a multiple-document program's menus
  // share.
  if (record->menu && !record->noOwnMenu) {
    if (state().taskData.words[1] != 0) detachWindowMenu(record->menu);
    windowService().destroyMenu(record->menu);
  }
  // And the cursor made from a cursor resource for its cursor number.
  if (record->cursorId >= 12 && record->cursorHandle) windowService().destroyCursor(record->cursorHandle);
  std::memset(record, 0, sizeof *record); // no reference outlives the record
  kernel::ReleaseHeap(record);
}

} // namespace cvx::gui

namespace CVX_XGI {

_win_data* CVX_XGI_STDCALL XZBL_GetWinData(long window) {
  // A miss reads as zeros; the scratch record is shared, so writes into it are lost at the next miss.
  static _win_data scratch;
  if (_win_data* record = cvx::gui::recordOf(static_cast<cvx::platform::windowHandle>(window))) return record;
  std::memset(&scratch, 0, sizeof scratch);
  return &scratch;
}

} // namespace CVX_XGI
