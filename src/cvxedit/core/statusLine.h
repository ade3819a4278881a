// The status line along the top of an editor: the caret's line and display column, the insert,
// indent and wrap modes, and the read-only or modified mark; and the view geometry that the
// status line's height and the window size give.
#pragma once

#include "cvxedit/core/paintPort.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cvx::edit {

class Editor;
class TextMetrics;

struct StatusLineSettings {
  // Insert, overwrite, indent, no indent, wrap, unwrap, modified, read-only.
  std::array<std::u16string, 8> captions{u"Insert", u"Overwrite", u"Indent",   u"NoIndent",
                                         u"Wrap",   u"UnWrap",    u"Modified", u"ReadOnly"};
  std::int32_t textColour = 0;
  std::int32_t backColour = 0;
  std::array<int, 4> offsets{};
  int baseWidth = 8; // the horizontal dialog base unit: field 1 is 15 of them wide
};

// Colours (background: the system's button face) and field offsets for a base unit.
void status_SetDefaults(Editor& editor, int baseWidth, std::int32_t buttonFace);

struct StatusField {
  int x = 0;
  std::u16string text;
  bool operator==(const StatusField&) const = default;
};

// What the status line shows, left to right: "line:column" centred in field 1 (the column as a
// display column), then the captions of the modes; field 4 only when read-only or modified.
std::vector<StatusField> status_Fields(Editor& editor, const TextMetrics& statusFont);
// Paints the status line's area; false when the editor has no status line (no top offset) or
// field 4 stays empty (the event is then not handled).
bool status_Paint(Editor& editor, PaintPort& port, const TextMetrics& statusFont, int areaLeft,
                  int areaRight);

void edit_SetStatusLineCaptions(Editor& editor, const std::array<std::u16string, 8>& captions);
void edit_SetStatusLineCaptionsOffsets(Editor& editor, int offset1, int offset2, int offset3, int offset4);
void edit_SetStatusLineColor(Editor& editor, std::int32_t textColour, std::int32_t backColour);

// (Client height - top offset, not below 0) / row height.
int view_VisibleRows(const Editor& editor);
// A new client size for an editor without word wrap: the view keeps filled and the caret keeps
// its line; true when the number of visible rows changed (a size without room for a row changes
// nothing).
bool view_OnSize(Editor& editor, int clientWidth, int clientHeight);

} // namespace cvx::edit
