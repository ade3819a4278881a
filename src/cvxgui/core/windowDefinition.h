// The neutral model of a window-definition list: what a program's `windef` terms say, without
// heap cells. The API layer converts the program's terms into this model and back; the template
// writer and reader, the probe and the resource tools work on it.
#pragma once

#include "windowTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::gui {

// The functors of a window definition, numbered as the program's terms number them.
enum class windefKind : std::uint32_t {
  resdlg = 1,
  dlg = 2,
  dlgfont = 3,
  topwin = 4,
  childwin = 5,
  icon = 6,
  ctl = 7,
  customctl = 8,
};

// `wdef`: a window's type, rectangle, title and units (0 pixels, anything else dialog units).
struct windowShape {
  std::int32_t wintype = 0;
  rectangle rect;
  std::u16string title;
  std::int32_t units = 0;
  bool operator==(const windowShape&) const = default;
};

// The menu of a `topwin`: kind 1 a resource menu with its id, 2 an item list (kept by the API
// layer as the program's term address in `argument`), 3 no menu.
struct menuReference {
  std::uint32_t kind = 3;
  std::uint32_t argument = 0;
  bool operator==(const menuReference&) const = default;
};

// One item of a window-definition list. Fields that the item's functor does not carry stay at
// their defaults.
struct windowDefinition {
  windefKind kind = windefKind::dlg;
  windowShape shape;            // every functor but resdlg
  std::uint32_t resourceId = 0; // resdlg
  std::int32_t dialogKind = 0;  // resdlg: 6 modal, 7 modeless
  std::u16string faceName;      // dlgfont
  std::uint32_t pointSize = 0;  // dlgfont
  menuReference menu;           // topwin
  std::int32_t controlId = 0;   // childwin, icon, ctl, customctl
  std::uint32_t iconId = 0;     // icon
  std::u16string className;     // customctl
  std::vector<std::uint32_t> flags;
  bool operator==(const windowDefinition&) const = default;
};

using windowDefinitionList = std::vector<windowDefinition>;

} // namespace cvx::gui
