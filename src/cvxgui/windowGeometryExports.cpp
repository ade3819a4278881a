// Exports of window geometry and repainting: the outer rectangle in the parent's coordinates,
// points mapped from one window to another, scrolling an area, and the update region (validated,
// asked, tested against the paint in progress, painted at once).
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "subclassing.h"
#include "windowChecks.h"
#include "windowRecords.h"

#include <algorithm>
#include <vector>

namespace cvx::gui {
namespace {

// Task-data words of the MDI client's top and left margins inside the task window.
constexpr int topMarginWord = 4, leftMarginWord = 7;

bool isDialog(std::int32_t type) {
  return type == wintype::modalDialog || type == wintype::modelessDialog;
}

// The MDI client's top-left corner inside the task window: the task data's margins once
// initialised, else the library's settings.
platform::nativePoint mdiClientOrigin() {
  const CVX_XGI::_task_data& task = state().taskData;
  if (task.words[0] != 0)
    return {static_cast<std::int32_t>(task.words[leftMarginWord]),
            static_cast<std::int32_t>(task.words[topMarginWord])};
  return {state().settings.leftMargin, state().settings.topMargin};
}

CVX_XGI::pntlist_struct* heapPointList(const std::vector<platform::nativePoint>& points) {
  auto* cells = reinterpret_cast<CVX_XGI::pntlist_struct*>(kernel::AllocHeapWithContext(
      static_cast<std::uint32_t>(12 * (points.size() + 1)), guiProfileContext, 0));
  for (std::size_t i = 0; i < points.size(); ++i) {
    auto* p =
        reinterpret_cast<CVX_XGI::pnt_struct*>(kernel::AllocAtomicHeapWithContext(8, guiProfileContext, 0));
    *p = {points[i].x, points[i].y};
    cells[i] = {1, p, &cells[i + 1]};
  }
  cells[points.size()] = {2, nullptr, nullptr};
  return cells;
}

// Windows whose paint in progress the library records.
bool recordsPaints(std::int32_t type) {
  return wintype::isLibraryWindow(type) || type == wintype::printJob || type == wintype::picture ||
         type == wintype::metafile;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

rect_struct* CVX_XGI_STDCALL win_GetOuterRect(long window) {
  const std::int32_t type = win_GetType(window);
  if (state().validation && type >= wintype::printJob)
    raiseGuiError(6001, u"win_GetOuterRect: Window handle is invalid");
  cvx::platform::nativeUi& ui = windowService();
  const cvx::platform::nativeRect r = ui.screenRect(handleOf(window));
  // The task window and pop-up dialogs keep screen coordinates; every other window is placed in
  // its parent's client area (a top-level window's native parent is the MDI client in MDI mode).
  if (type == wintype::task || (isDialog(type) && (ui.style(handleOf(window)) & 0x80000000u)))
    return heapRect({r.left, r.top, r.right, r.bottom});
  const long parent =
      type == wintype::topLevel ? static_cast<long>(ui.parent(handleOf(window))) : win_GetParent(window);
  if (parent == 0) return heapRect({r.left, r.top, r.right, r.bottom});
  const cvx::platform::nativePoint topLeft = ui.screenToClient(handleOf(parent), {r.left, r.top});
  const cvx::platform::nativePoint bottomRight = ui.screenToClient(handleOf(parent), {r.right, r.bottom});
  return heapRect({topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
}

pntlist_struct* CVX_XGI_STDCALL win_MapPoints(long from, long to, const pntlist_struct* points) {
  cvx::platform::nativeUi& ui = windowService();
  if (state().validation && (!ui.isWindow(handleOf(from)) || !ui.isWindow(handleOf(to))))
    raiseGuiError(6000, u"win_MapPoints: Window handle is invalid");
  if (!points || points->tag != 1) raiseGuiError(6003, u"win_MapPoints: points list cannot be empty");
  const bool toTaskWindow = to != 0 && to == xgi_GetTaskWin();
  const cvx::platform::nativePoint margins = toTaskWindow ? mdiClientOrigin() : cvx::platform::nativePoint{};
  std::vector<cvx::platform::nativePoint> mapped;
  for (; points && points->tag == 1; points = points->next) {
    const pnt_struct p = points->value ? *points->value : pnt_struct{};
    cvx::platform::nativePoint at =
        ui.screenToClient(handleOf(to), ui.clientToScreen(handleOf(from), {p.x, p.y}));
    mapped.push_back({at.x - margins.x, at.y - margins.y});
  }
  return heapPointList(mapped);
}

void CVX_XGI_STDCALL win_Scroll(long window, const rect_struct* rect, int dx, int dy) {
  requireWindow(window, u"win_Scroll: Window handle is invalid");
  if (dx == 0 && dy == 0) return;
  const rect_struct r = rect ? *rect : rect_struct{};
  cvx::platform::nativeRect uncovered;
  cvx::platform::nativeUi& ui = windowService();
  if (!ui.scrollWindow(handleOf(window), dx, dy, {r.left, r.top, r.right, r.bottom}, uncovered)) return;
  // The uncovered area is repainted without being erased first.
  ui.invalidate(handleOf(window), &uncovered, false);
}

void CVX_XGI_STDCALL win_ValidateRect(long window, const rect_struct* rect) {
  requireWindow(window, u"win_ValidateRect: Window handle is invalid");
  const rect_struct r = rect ? *rect : rect_struct{};
  const cvx::platform::nativeRect area{r.left, r.top, r.right, r.bottom};
  windowService().validate(handleOf(window), &area);
}

rect_struct* CVX_XGI_STDCALL win_GetInvalidRect(long window) {
  requireWindow(window, u"win_GetInvalidRect: Window handle is invalid");
  cvx::platform::nativeRect r;
  if (!windowService().updateRect(handleOf(window), r)) r = {};
  return heapRect({r.left, r.top, r.right, r.bottom});
}

void CVX_XGI_STDCALL win_NeedsUpdate(long window, const rect_struct* rect) {
  if (state().validation && !recordsPaints(win_GetType(window)) && !isSubclassed(handleOf(window)))
    raiseGuiError(6001, u"win_NeedsUpdate: Unsupported window type");
  const _win_data* record = recordOf(handleOf(window));
  if (!record || !record->updateRect || !rect) cvx::kernel::Run_Fail();
  const rectangle painted{record->updateRect->left, record->updateRect->top, record->updateRect->right,
                          record->updateRect->bottom};
  const rectangle asked{rect->left, rect->top, rect->right, rect->bottom};
  const rectangle common{std::max(painted.left, asked.left), std::max(painted.top, asked.top),
                         std::min(painted.right, asked.right), std::min(painted.bottom, asked.bottom)};
  // The native intersection: empty when it has no area.
  if (common.right <= common.left || common.bottom <= common.top) cvx::kernel::Run_Fail();
}

void CVX_XGI_STDCALL win_Update(long window) {
  requireWindow(window, u"win_Update: Window handle is invalid");
  windowService().updateWindow(handleOf(window));
}

} // namespace CVX_XGI
