// The mouse cursor of library windows (a number in the window record: 1-11 system cursors, 12 and
// up cursor resources), immediate wait and arrow cursors, hiding the cursor until the mouse
// moves, the mouse position, and the thread's caret, whose position and size the window record
// remembers. Numbers from 12 up name cursor resources of the module, made into cursors by the
// window service; a resource that cannot be made is refused with 6051 before the record changes,
// so that it keeps naming a cursor that exists. Window icons come from icon resources.
#include "cvxgui/core/cursorResources.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "programResources.h"
#include "subclassing.h"
#include "windowChecks.h"
#include "windowProcedures.h"
#include "windowRecords.h"

namespace cvx::gui {
namespace {

constexpr std::uint32_t arrowCursor = 32512, waitCursor = 32514;

// Windows with a record of the library: top-level and child windows, the task window, dialogs and
// program-class windows (with `drawable` also print jobs, pictures and metafiles).
bool libraryWindow(long window, bool drawable) {
  const std::int32_t type = CVX_XGI::win_GetType(window);
  return wintype::isLibraryWindow(type) || isSubclassed(static_cast<platform::windowHandle>(window)) ||
         (drawable && (type == wintype::printJob || type == wintype::picture || type == wintype::metafile));
}

std::uint32_t systemCursorOf(std::int32_t number) {
  static constexpr std::uint32_t cursors[] = {32512, 32515, 32513, 32641, 32646, 32643,
                                              32645, 32642, 32644, 32516, 32514};
  return number >= 1 && number <= 11 ? cursors[number - 1] : arrowCursor;
}

// The best image of a group resource for the system's size (`sizeMetric`, 32 when the system
// gives none), as the image resource's bytes.
std::optional<std::span<const std::uint8_t>> groupImage(const void* module, std::uint16_t groupType,
                                                        std::uint16_t imageType, groupKind kind,
                                                        std::uint16_t id, std::int32_t sizeMetric) {
  const auto group = platform::findResource(module, groupType, id);
  if (!group) return std::nullopt;
  std::int32_t size = windowService().systemMetric(sizeMetric);
  if (size <= 0) size = 32;
  const std::optional<std::uint16_t> imageId = groupImageId(*group, kind, size);
  if (!imageId) return std::nullopt;
  return platform::findResource(module, imageType, *imageId);
}

// The cursor of cursor resource `id`; 0 when the module has none that can be made.
platform::cursorHandle resourceCursor(const void* module, std::uint16_t id) {
  constexpr std::int32_t smCxCursor = 13;
  const auto bytes = groupImage(module, platform::resourceType::groupCursor, platform::resourceType::cursor,
                                groupKind::cursor, id, smCxCursor);
  if (!bytes) return 0;
  const std::optional<cursorImage> image = monochromeCursor(*bytes);
  if (!image) return 0;
  return windowService().createCursor(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(module)),
                                      image->hotSpotX, image->hotSpotY, image->width, image->height,
                                      image->andPlane, image->xorPlane);
}

} // namespace

platform::cursorHandle recordCursor(const CVX_XGI::_win_data* record) {
  if (record && record->cursorId >= 12) return record->cursorHandle;
  return windowService().systemCursor(
      systemCursorOf(record ? static_cast<std::int32_t>(record->cursorId) : 1));
}

} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL cursor_SetWait() {
  cvx::platform::nativeUi& ui = windowService();
  ui.setCursor(ui.systemCursor(waitCursor));
}

void CVX_XGI_STDCALL cursor_SetArrow() {
  cvx::platform::nativeUi& ui = windowService();
  ui.setCursor(ui.systemCursor(arrowCursor));
}

int CVX_XGI_STDCALL cursor_Get(long window) {
  if (state().validation && !libraryWindow(window, true))
    raiseGuiError(6001, u"cursor_Get: Unsupported window type");
  const _win_data* record = XZBL_GetWinData(window);
  return record && record->valid ? static_cast<int>(record->cursorId) : 1;
}

void CVX_XGI_STDCALL cursorSet(long window, long module, int number, int setNow) {
  if (state().validation && !libraryWindow(window, false) && win_GetType(window) != wintype::screen)
    raiseGuiError(6001, u"cursor_Set: Unsupported window type");
  _win_data* record = XZBL_GetWinData(window);
  cvx::platform::nativeUi& ui = windowService();
  // The new cursor first: a number that names no cursor leaves the record as it was.
  cvx::platform::cursorHandle loaded = 0;
  if (number >= 12) {
    loaded =
        resourceCursor(moduleOrProgram(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(module))),
                       static_cast<std::uint16_t>(number));
    if (loaded == 0) raiseGuiError(6051, u"cursor_Set: Cannot find cursor");
  }
  if (record->cursorId >= 12 && record->cursorHandle != 0) ui.destroyCursor(record->cursorHandle);
  record->cursorId = static_cast<std::uint32_t>(number);
  record->cursorHandle = loaded;
  if (setNow) ui.setCursor(number >= 12 ? loaded : ui.systemCursor(systemCursorOf(number)));
}

void CVX_XGI_STDCALL cursor_Set(long window, int number, int setNow) {
  cursorSet(window, 0, number, setNow);
}

void CVX_XGI_STDCALL win_SetIcon(long window, unsigned id) {
  constexpr std::int32_t smCxIcon = 11;
  constexpr std::uint32_t wmSetIcon = 0x80, iconBig = 1;
  const auto bytes =
      groupImage(programModule(), cvx::platform::resourceType::groupIcon, cvx::platform::resourceType::icon,
                 groupKind::icon, static_cast<std::uint16_t>(id), smCxIcon);
  cvx::platform::nativeUi& ui = windowService();
  const std::uint32_t icon = bytes ? ui.createIcon(*bytes) : 0;
  if (icon == 0) raiseGuiError(6052, u"win_SetIcon: Cannot find icon");
  ui.send(handleOf(window), wmSetIcon, iconBig, icon);
}

void CVX_XGI_STDCALL cursor_Hide() {
  if (state().cursorHidden != -1) return; // hidden already: the display counter drops once at most
  state().cursorHidden = 1;
  cvx::platform::nativeUi& ui = windowService();
  if (const cvx::platform::windowHandle task = state().taskWindow; task && ui.isWindow(task))
    ui.setCapture(task);
  ui.showCursor(false);
}

pnt_struct* CVX_XGI_STDCALL cursor_GetPos(long window) {
  requireWindow(window, u"cursor_GetPos: Window handle is invalid");
  if (state().validation && win_GetType(window) >= wintype::printJob)
    raiseGuiError(6001, u"cursor_GetPos: Unsupported window type");
  cvx::platform::nativeUi& ui = windowService();
  const cvx::platform::nativePoint at = ui.screenToClient(handleOf(window), ui.cursorPosition());
  auto* p = reinterpret_cast<pnt_struct*>(
      cvx::kernel::AllocAtomicHeapWithContext(sizeof(pnt_struct), guiProfileContext, 0));
  *p = {at.x, at.y};
  return p;
}

void CVX_XGI_STDCALL caret_Off(long window) {
  requireWindow(window, u"caret_Off: Window handle is invalid");
  windowService().destroyCaret();
}

void CVX_XGI_STDCALL caret_Set(long window, int x, int y, int width, int height) {
  caret_Off(window);
  if (libraryWindow(window, true)) {
    _win_data* record = XZBL_GetWinData(window);
    record->caretPos[0] = x, record->caretPos[1] = y;
  }
  cvx::platform::nativeUi& ui = windowService();
  ui.createCaret(handleOf(window), width, height);
  ui.setCaretPosition(x, y - height); // (x, y) is the caret's bottom-left corner
  ui.showCaret(handleOf(window));
}

void CVX_XGI_STDCALL caret_Size(long window, int width, int height) {
  if (libraryWindow(window, true)) {
    _win_data* record = XZBL_GetWinData(window);
    record->caretSize[0] = width, record->caretSize[1] = height;
  }
  cvx::platform::nativeUi& ui = windowService();
  cvx::platform::nativePoint at;
  if (ui.focus() != handleOf(window) || !ui.caretPosition(at)) return;
  ui.destroyCaret();
  ui.createCaret(handleOf(window), width, height);
  ui.setCaretPosition(at.x, at.y);
  ui.showCaret(handleOf(window));
}

} // namespace CVX_XGI
