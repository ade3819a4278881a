// Exports of timers and keyboard accelerators: timer ids from the library's timer table (whole
// 32-bit ids compared), native timers from the window service; the accelerator table kept as
// native entries, every library key code mapped to a key and read back.
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "libraryState.h"

namespace CVX_XGI {

using namespace cvx::gui;

unsigned int CVX_XGI_STDCALL timer_Set(long window, unsigned int periodMs) {
  const auto handle = static_cast<cvx::platform::windowHandle>(window);
  if (state().validation && !windowService().isWindow(handle))
    raiseGuiError(6000, u"timer_Set: Window handle is invalid");
  if (!state().initialised) raiseGuiError(6009, u"timer_Set: XGI is not yet initialized");
  const std::uint32_t id = state().timers.nextId();
  const std::uint32_t nativeId = id ? windowService().setTimer(handle, id, periodMs) : 0;
  if (nativeId == 0) raiseGuiError(6121, u"timer_Set: Cannot initialize the timer");
  state().timers.add({id, handle, nativeId});
  return id;
}

void CVX_XGI_STDCALL timer_Kill(unsigned int id) {
  if (!state().initialised) return; // no timer table: nothing to stop
  const std::optional<timerEntry> entry = state().timers.remove(id);
  if (!entry) raiseGuiError(6120, u"timer_Kill: Timer not started");
  if (!windowService().killTimer(entry->window, entry->nativeId))
    raiseGuiError(6120, u"timer_Kill: Cannot stop timer");
}

void CVX_XGI_STDCALL setAccelerators(const _accel_list* list) {
  std::vector<nativeAccelerator> entries;
  for (std::size_t n = 0; list && list->tag == 1; list = list->next) {
    if (++n > 0xFFFF) break; // more keys than a table holds, or a list that loops
    if (!list->value) continue;
    entries.push_back(
        toNativeAccelerator({list->value->keyCode, list->value->modifiers, list->value->command}));
  }
  if (entries.empty() && state().validation)
    raiseGuiError(6003, u"setAccelerators: accelerator list cannot be empty");
  // An empty list with validation off leaves the library without a table.
  if (entries.empty())
    state().accelerators.reset();
  else
    state().accelerators = std::move(entries);
}

_accel_list* CVX_XGI_STDCALL getAccelerators() {
  auto* end =
      reinterpret_cast<_accel_list*>(const_cast<std::uint32_t*>(cvx::kernel::MEM_alloc_nullfunctor(8)));
  _accel_list* list = end;
  if (!state().accelerators) return list;
  const auto& entries = *state().accelerators;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const accelerator a = fromNativeAccelerator(*it);
    auto* record = reinterpret_cast<accelerator_struct*>(cvx::kernel::AllocAtomicHeapWithContext(12, 14, 0));
    *record = {a.keyCode, a.modifiers, a.command};
    auto* cell = reinterpret_cast<_accel_list*>(cvx::kernel::AllocHeapWithContext(12, 14, 0));
    *cell = {1, record, list};
    list = cell;
  }
  return list;
}

} // namespace CVX_XGI
