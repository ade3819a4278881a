// The event record: word 0 the kind, then one word per payload value; points, rectangles, lists
// and control information are new records on the collected heap (context 14). Handled rules: for
// close, end-session query, erase, keyboard and mouse-button messages the result is 1 when the
// handler succeeded and 0 when it failed; for every other message the handler's own result.
#include "eventDelivery.h"

#include "cvxkern/heap.h"
#include "handlerCalls.h"
#include "libraryState.h"
#include "windowRecords.h"

namespace cvx::gui {
namespace {

// Turns a neutral event into the flat record a program's handler reads, runs the handler and turns
// its outcome into the window procedure's answer. deliverEvent encodes the payload and hands over
// to deliverRecord, which also takes ready-made records and so looks up the window and its handler
// again. deliverDestroyEvent wraps the same path with a mark in the shared task words.
constexpr std::uint32_t profileContext = 14;

std::uint32_t word(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The count is in 32-bit words, so 3 asks for 12 bytes. Pass true for pointers when a word will
// hold the address of another heap block, as the list cells do.
std::uint32_t* heapWords(std::uint32_t count, bool pointers) {
  return reinterpret_cast<std::uint32_t*>(
      pointers ? kernel::AllocHeapWithContext(4 * count, profileContext, 0)
               : kernel::AllocAtomicHeapWithContext(4 * count, profileContext, 0));
}

struct payloadWriter {
  std::uint32_t operator()(std::int32_t v) const { return static_cast<std::uint32_t>(v); }
  std::uint32_t operator()(const point& p) const {
    std::uint32_t* w = heapWords(2, false);
    w[0] = static_cast<std::uint32_t>(p.x), w[1] = static_cast<std::uint32_t>(p.y);
    return word(w);
  }
  std::uint32_t operator()(const rectangle& r) const {
    std::uint32_t* w = heapWords(4, false);
    w[0] = static_cast<std::uint32_t>(r.left), w[1] = static_cast<std::uint32_t>(r.top);
    w[2] = static_cast<std::uint32_t>(r.right), w[3] = static_cast<std::uint32_t>(r.bottom);
    return word(w);
  }
  // Builds the list from the back, so that each cell can point to the one already made. For {5, 7}
  // the end cell comes first, then (1, 7, end), then (1, 5, that cell). An empty list is the end
  // cell alone.
  std::uint32_t operator()(const std::vector<std::int32_t>& list) const {
    std::uint32_t next = word(kernel::MEM_alloc_nullfunctor(8));
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      std::uint32_t* cell = heapWords(3, true);
      cell[0] = 1, cell[1] = static_cast<std::uint32_t>(*it), cell[2] = next;
      next = word(cell);
    }
    return next;
  }
  std::uint32_t operator()(const controlInfo& info) const {
    std::uint32_t* cell = heapWords(3, false);
    cell[0] = static_cast<std::uint32_t>(info.functor);
    cell[1] = static_cast<std::uint32_t>(info.code), cell[2] = static_cast<std::uint32_t>(info.position);
    return word(cell);
  }
};

bool handledByRule(std::uint32_t message) {
  // Mouse move (512) and the wheel (522) lie just outside the button range, so they return the
  // handler's own result.
  return message == 16 || message == 17 || message == 20 || message == 256 || message == 257 ||
         message == 258 || (message >= 513 && message <= 521);
}

} // namespace

deliveryResult deliverEvent(platform::windowHandle window, std::uint32_t message, const event& e) {
  const CVX_XGI::_win_data* record = recordOf(window);
  if (!record || !record->handler.code) return {};
  CVX_XGI::event_struct record9{};
  record9.kind = static_cast<std::uint32_t>(e.kind);
  // The record starts zeroed, so unused payload words stay 0; values after the eighth are dropped.
  for (std::size_t i = 0; i < e.payload.size() && i < 8; ++i)
    record9.payload[i] = std::visit(payloadWriter{}, e.payload[i]);
  return deliverRecord(window, message, record9);
}

deliveryResult deliverRecord(platform::windowHandle window, std::uint32_t message,
                             CVX_XGI::event_struct record9) {
  const CVX_XGI::_win_data* record = recordOf(window);
  if (!record || !record->handler.code) return {};
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler = record->handler; // the record may go while the handler runs
  const handlerOutcome outcome = callHandlerContained(static_cast<long>(window), &record9, &handler);
  const bool handled = outcome.end == handlerEnd::handled;
  // A handler that succeeds with result 5 gives 1 for a close message but 5 for a message outside
  // the rule.
  if (handledByRule(message)) return {handled, handled ? 1 : 0};
  return {handled, handled ? outcome.result : 0};
}

void deliverDestroyEvent(platform::windowHandle window, std::uint32_t message) {
  std::uint32_t& destroying = state().taskData.words[destroyingWord];
  const std::uint32_t outerDestroying = destroying;
  destroying = window;
  deliverEvent(window, message, {eventKind::destroy, {}});
  // If the handler of window 7 destroys window 9, the word goes 0, 7, 9, 7, 0.
  destroying = outerDestroying;
}

} // namespace cvx::gui
