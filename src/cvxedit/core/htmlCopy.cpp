// The HTML fragment of the selection (see htmlCopy.h). The rows are walked as painting walks
// them, in display indices (tabs expanded), and each run's piece is clipped to the selection.
#include "cvxedit/core/htmlCopy.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/rowRuns.h"

#include <algorithm>
#include <cstdio>

namespace cvx::edit {

namespace {

void appendAscii(std::u16string& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<char16_t>(*text));
}

void appendEscaped(std::u16string& out, std::u16string_view text) {
  for (char16_t c : text) {
    switch (c) {
    case u' ':
      appendAscii(out, "&nbsp;");
      break;
    case u'&':
      appendAscii(out, "&amp;");
      break;
    case u'<':
      appendAscii(out, "&lt;");
      break;
    case u'>':
      appendAscii(out, "&gt;");
      break;
    case 169:
      appendAscii(out, "&copy;");
      break;
    case 174:
      appendAscii(out, "&reg;");
      break;
    default:
      if (c >= 128) {
        appendAscii(out, "&#");
        appendAscii(out, std::to_string(static_cast<unsigned>(c)).c_str());
        out.push_back(u';');
      } else {
        out.push_back(c);
      }
    }
  }
}

// A colour 0x00BBGGRR written as "#RRGGBB".
void appendFontTag(std::u16string& out, std::int32_t colour) {
  char tag[32];
  std::snprintf(tag, sizeof tag, "<font color=#%02X%02X%02X>", colour & 0xFF, (colour >> 8) & 0xFF,
                (colour >> 16) & 0xFF);
  appendAscii(out, tag);
}

} // namespace

std::u16string edit_SelectionHtml(Editor& e) {
  std::u16string html;
  if (!e.selection.active()) return html;
  Place first = e.selection.first();
  Place last = e.selection.last();
  int tabSize = e.module.tabSize;
  bool hyper = e.hyperMode != 0;
  // Display indices (0-based) of the selection's ends on their rows.
  int from = line_DisplayColumn(e.readRow(first.row), first.column, tabSize, hyper) - 1;
  int to = line_DisplayColumn(e.readRow(last.row), last.column, tabSize, hyper) - 1;
  std::uint32_t state = paint_StateBefore(e, first.row);
  for (int row = first.row; row <= last.row && row <= e.lineCount; ++row) {
    RowLook look = paint_RowLook(e, row, state, false);
    int low = row == first.row ? from : 0;
    int high = row == last.row ? to : static_cast<int>(look.text.size());
    int offset = 0;
    for (const Run& run : look.runs) {
      if (run.length == 0) break;
      if (run.attribute >= 200) continue; // the end-of-row cells carry no text
      int a = std::max(offset, low);
      int b = std::min(offset + run.length, high);
      offset += run.length;
      if (b <= a) continue;
      std::int32_t colour = e.module.colours.foreColour(look.coloringType, run.attribute);
      if (colour != 0) appendFontTag(html, colour);
      appendEscaped(html, std::u16string_view(look.text).substr(a, b - a));
      if (colour != 0) appendAscii(html, "</font>");
    }
    if (row != last.row) appendAscii(html, "<br>");
  }
  return html;
}

} // namespace cvx::edit
