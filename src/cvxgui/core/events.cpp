// Names and text form of events, used by the probe and by logs of the headless window model.
#include "events.h"

#include <array>
#include <string_view>

namespace cvx::gui {
namespace {

// Turns events into readable text. eventText starts with the name that eventKindName looks up,
// then sends each payload word through wordWriter, which appends to the same output string, so the
// text grows strictly in payload order. Both name tables are indexed directly by number, with an
// empty slot 0 because kinds and functors start at 1. A new kind therefore needs its name at
// exactly its number's position and a larger array size.
constexpr std::array<std::string_view, 36> kindNames{"",
                                                     "e_create",
                                                     "e_destroy",
                                                     "e_getfocus",
                                                     "e_losefocus",
                                                     "e_size",
                                                     "e_move",
                                                     "e_update",
                                                     "e_erasebackground",
                                                     "e_closerequest",
                                                     "e_mousedown",
                                                     "e_mouseup",
                                                     "e_mousedbl",
                                                     "e_mousemove",
                                                     "e_char",
                                                     "e_keydown",
                                                     "e_keyup",
                                                     "e_vscroll",
                                                     "e_hscroll",
                                                     "e_menu",
                                                     "e_initmenu",
                                                     "e_control",
                                                     "e_timer",
                                                     "e_ownermeasureitem",
                                                     "e_ownerdraw",
                                                     "e_dde",
                                                     "e_endsession",
                                                     "e_native",
                                                     "e_user",
                                                     "e_endapplication",
                                                     "e_state",
                                                     "e_activate",
                                                     "e_deactivate",
                                                     "e_mdiactivate",
                                                     "e_mdideactivate",
                                                     "e_mousewheel"};

// The position is the functor number of `controlInfo`, so the order must follow the functors
// listed there. Slot 0 is a filler that is never printed.
constexpr std::array<std::string_view, 9> controlInfoNames{
    "", "scroll", "getfocus", "losefocus", "modified", "selchanged", "activated", "closeup", "dropdown"};

// One overload per alternative of `eventWord`, as std::visit needs a call that compiles for each
// of them. The writer holds a reference, so it must not outlive the string it appends to.
struct wordWriter {
  std::string& out;
  void operator()(std::int32_t v) const { out += std::to_string(v); }
  void operator()(const point& p) const {
    out += "pnt(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  }
  void operator()(const rectangle& r) const {
    out += "rct(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
  }
  void operator()(const std::vector<std::int32_t>& list) const {
    out += "[";
    // The comma goes before each element except the first, so an empty list gives "[]" and {1,2}
    // gives "[1,2]".
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + std::to_string(list[i]);
    out += "]";
  }
  void operator()(const controlInfo& info) const {
    // The range check keeps the table index valid. Functor 0, a notification without an
    // `e_control` form, falls through to "controlinfo0" instead of printing an empty name.
    if (info.functor >= 1 && info.functor < static_cast<std::int32_t>(controlInfoNames.size()))
      out += controlInfoNames[info.functor];
    else
      out += "controlinfo" + std::to_string(info.functor);
    // Only `scroll` has arguments: functor 1 with code 5 and position 40 becomes "scroll(5,40)",
    // while code and position of the other functors are not shown.
    if (info.functor == 1) out += "(" + std::to_string(info.code) + "," + std::to_string(info.position) + ")";
  }
};

} // namespace

std::string eventKindName(std::int32_t kind) {
  // Starting at 1 keeps kind 0 off the empty slot: 15 gives "e_keydown", but 0 gives "e_0" and 36
  // gives "e_36".
  if (kind >= 1 && kind < static_cast<std::int32_t>(kindNames.size())) return std::string(kindNames[kind]);
  return "e_" + std::to_string(kind);
}

std::string eventText(const event& e) {
  std::string out = eventKindName(e.kind);
  for (const auto& word : e.payload) {
    // The space precedes each word, so an event without payload is just its name. A kind 13 event
    // holding point (3,4) and the number 1 reads "e_mousemove pnt(3,4) 1".
    out += ' ';
    std::visit(wordWriter{out}, word);
  }
  return out;
}

} // namespace cvx::gui
