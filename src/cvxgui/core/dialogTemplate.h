// Dialog templates in the classic in-memory layout, written from a window-definition list and read
// back into one.
//
// Layout (little-endian; strings UTF-16 with a 0 terminator):
//   header: style u32, extended style u32, item count u16, x, y, cx, cy i16, menu u16 (0),
//           class u16 (0), title; for DS_SETFONT point size u16 and face name; pad to 4.
//   item:   style u32, extended style u32, x, y, cx, cy i16, id u16, class (0xFFFF + atom, or a
//           name), title (0xFFFF + ordinal for icons, or text), creation-data size u16 (0); pad to 4.
// The writer never writes past `dialogTemplateCapacity`; the reader never reads past the bytes
// it is given and refuses the extended template format.
#pragma once

#include "dialogUnits.h"
#include "guiError.h"
#include "windowDefinition.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace cvx::gui {

inline constexpr std::size_t dialogTemplateCapacity = 65536;

struct templateOptions {
  bool validation = true;  // argument validation of the library
  bool classCheck = false; // test that every custom control class is registered
  baseUnits units;         // converts rectangles given in pixels (units 0)
  std::function<bool(std::u16string_view)> isClassRegistered;
};

struct writtenTemplate {
  guiError error; // 6004 bad item, 6309 unregistered class, 6002 no room; 6001 raised with a text
  std::vector<std::uint8_t> bytes;
};

// The template of a list whose first item is `dlg` or `dlgfont` and whose further items are
// controls (`icon`, `ctl`, `customctl` with wintypes 8-20).
writtenTemplate writeDialogTemplate(const windowDefinitionList& list, const templateOptions& options);

struct readTemplate {
  guiError error; // 6004 with a text: truncated, lying or extended templates
  windowDefinitionList list;
};

// The window-definition list of a template: a `dlg` or `dlgfont` item, then one item per control,
// every rectangle in dialog units (units 2).
readTemplate readDialogTemplate(std::span<const std::uint8_t> bytes);

} // namespace cvx::gui
