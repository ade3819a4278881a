// Reads an event record back into the neutral event form, kind by kind, and prints it.
#include "eventRecordText.h"

#include "cvxgui/core/events.h"

#include <cstdint>

namespace cvx::gui::probe {
namespace {

// Rebuilds an event from a record of 32-bit payload words and hands it to eventText for printing.
// The kind decides which words are plain numbers, copied as they stand, and which are addresses of
// points, rectangles, list cells or control information, read through this cast. Such a record
// must therefore lie where a 32-bit address reaches it. Entries join the payload in the order the
// helpers are called, so that order is part of the printed form.
const std::int32_t* wordsAt(std::uint32_t address) {
  return reinterpret_cast<const std::int32_t*>(static_cast<std::uintptr_t>(address));
}

// An integer list of 12-byte cells (functor 1, value, next) ended by any other functor.
std::vector<std::int32_t> listAt(std::uint32_t address) {
  std::vector<std::int32_t> values;
  // The null test comes before the functor is read, and the value and next words are read only
  // from cells with functor 1. Cells holding 5 and 7 followed by a cell with functor 2 give {5,
  // 7}.
  for (const std::int32_t* cell = wordsAt(address); cell && cell[0] == 1;
       cell = wordsAt(static_cast<std::uint32_t>(cell[2])))
    values.push_back(cell[1]);
  return values;
}

} // namespace

std::string eventRecordText(const CVX_XGI::event_struct& record) {
  event e{static_cast<std::int32_t>(record.kind), {}};
  const auto number = [&](int i) { return static_cast<std::int32_t>(record.payload[i]); };
  const auto numbers = [&](int from, int count) {
    for (int i = from; i < from + count; ++i) e.payload.emplace_back(number(i));
  };
  const auto pointAt = [&](int i) {
    const std::int32_t* p = wordsAt(record.payload[i]);
    e.payload.emplace_back(point{p[0], p[1]});
  };
  switch (e.kind) {
  case eventKind::create:
  case eventKind::timer:
  case eventKind::endSession:
  case eventKind::endApplication:
    numbers(0, 1);
    break;
  case eventKind::size:
  case eventKind::move:
  case eventKind::character:
  case eventKind::keyDown:
  case eventKind::keyUp:
  case eventKind::vScroll:
  case eventKind::hScroll:
  case eventKind::menu:
  case eventKind::user:
    numbers(0, 2);
    break;
  case eventKind::native:
    numbers(0, 3);
    break;
  case eventKind::update: {
    const std::int32_t* r = wordsAt(record.payload[0]);
    e.payload.emplace_back(rectangle{r[0], r[1], r[2], r[3]});
    break;
  }
  case eventKind::mouseDown:
  case eventKind::mouseUp:
  case eventKind::mouseDouble:
    pointAt(0);
    numbers(1, 2);
    break;
  case eventKind::mouseMove:
    pointAt(0);
    numbers(1, 1);
    e.payload.emplace_back(listAt(record.payload[2]));
    break;
  case eventKind::mouseWheel:
    pointAt(0);
    numbers(1, 3);
    break;
  case eventKind::control: {
    numbers(0, 3);
    const std::int32_t* info = wordsAt(record.payload[3]);
    e.payload.emplace_back(controlInfo{info[0], info[1], info[2]});
    break;
  }
  case eventKind::state:
    // Only the first word of the state term, its functor, is read; arguments behind it are left
    // out.
    e.payload.emplace_back(wordsAt(record.payload[0])[0]);
    break;
  default:
    break;
  }
  return eventText(e);
}

} // namespace cvx::gui::probe
