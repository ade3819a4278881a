// The status-line, row-height, painting and margin exports.
#include "cvxedit/core/painting.h"
#include "cvxedit/core/pointPlaces.h"
#include "cvxedit/core/statusLine.h"
#include "cvxedit/editExports.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/viewSetup.h"
#include "runtimeCore/languageBoolean.h"

namespace CVX_EDIT {

using namespace cvx::edit;

namespace {

// edit_StatusLineShow sets topOffset to this height or to 0, so topOffset doubles as the record of
// whether the line is shown.
constexpr int statusLineHeight = 20;

// The editor is looked up inside exportCall, so a failing lookup is handled the same way as a
// failure in the body. The 0 is there because the bodies return nothing.
template <class F> void onContext(long window, F&& body) {
  exportCall([&] {
    body(getEditor(window));
    return 0;
  });
}

void invalidateMargin(WIN_CONTEXT& context) {
  const Editor& e = context.editor;
  // Without bookmarks there is no margin strip to repaint. The rectangle starts at topOffset,
  // which leaves the status line above it alone.
  if (e.bookmarksShown)
    guiPort().invalidateRect(context.window, {0, e.topOffset, marginWidth, e.clientHeight});
}

} // namespace

void CVX_EDIT_STDCALL edit_SetStatusLineCaptions(long window, const char16_t* insert,
                                                 const char16_t* overwrite, const char16_t* indent,
                                                 const char16_t* noIndent, const char16_t* wrap,
                                                 const char16_t* unwrap, const char16_t* modified,
                                                 const char16_t* readOnly) {
  onContext(window, [&](WIN_CONTEXT& context) {
    std::array<std::u16string, 8> captions;
    // The engine receives the captions by index, so this order is part of the contract: swapping
    // two entries would exchange their captions without any compile error.
    const char16_t* given[8] = {insert, overwrite, indent, noIndent, wrap, unwrap, modified, readOnly};
    // A null caption becomes an empty string, since a string cannot be built from null.
    for (int k = 0; k < 8; ++k) captions[k] = given[k] ? given[k] : u"";
    // Qualified because the export has the same name as the engine's operation. The refresh
    // follows so that the status line picks up the new captions.
    cvx::edit::edit_SetStatusLineCaptions(context.editor, captions);
    status_Refresh(context);
  });
}

void CVX_EDIT_STDCALL edit_SetStatusLineCaptionsOffsets(long window, int offset1, int offset2, int offset3,
                                                        int offset4) {
  onContext(window, [&](WIN_CONTEXT& context) {
    cvx::edit::edit_SetStatusLineCaptionsOffsets(context.editor, offset1, offset2, offset3, offset4);
    status_Refresh(context);
  });
}

void CVX_EDIT_STDCALL edit_SetStatusLineColor(long window, unsigned long textColour,
                                              unsigned long backColour) {
  onContext(window, [&](WIN_CONTEXT& context) {
    cvx::edit::edit_SetStatusLineColor(context.editor, static_cast<std::int32_t>(textColour),
                                       static_cast<std::int32_t>(backColour));
    status_Refresh(context);
  });
}

void CVX_EDIT_STDCALL edit_StatusLineShow(long window, int flag) {
  onContext(window, [&](WIN_CONTEXT& context) {
    Editor& e = context.editor;
    const bool shown = cvx::runtime::isLanguageTrue(flag);
    // Works only on a real change: at offset 20 when hiding, or at 0 when showing. Showing a line
    // that is already shown skips the layout and just repaints the window.
    if ((e.topOffset == statusLineHeight && !shown) || (e.topOffset == 0 && shown)) {
      // The caret is taken away while the old offset still holds, and is placed again once the
      // view has been laid out for the new one.
      caret_Hide(context);
      e.topOffset = shown ? statusLineHeight : 0;
      // Hiding keeps the window and shrinks it to height 0, so showing it again is another move.
      // It is created when none exists yet.
      if (context.statusLine)
        guiPort().moveWindow(context.statusLine, {0, 0, 2000, e.topOffset});
      else
        status_CreateWindow(context);
      // Must follow the change of topOffset, as the text area starts below it.
      view_FollowSize(context);
      caret_Place(context);
    }
    guiPort().invalidate(window);
  });
}

void CVX_EDIT_STDCALL edit_SetStatusLineFont(long window, const unsigned char* font) {
  onContext(window, [&](WIN_CONTEXT& context) {
    // Without a status window the font is dropped and not kept for later, so the line has to be
    // created first.
    if (!context.statusLine) return;
    guiPort().setFont(context.statusLine, font);
    guiPort().invalidate(context.statusLine);
  });
}

int CVX_EDIT_STDCALL edit_GetLineHeight(long window) {
  return onEditor(window, [](Editor& e) { return cvx::edit::edit_GetLineHeight(e); });
}

int CVX_EDIT_STDCALL edit_GetLastLineHeight(long window) {
  return onEditor(window, [](Editor& e) { return cvx::edit::edit_GetLastLineHeight(e); });
}

void CVX_EDIT_STDCALL edit_Suspend(long window) {
  onContext(window, [](WIN_CONTEXT& context) { cvx::edit::edit_Suspend(context.editor); });
}

void CVX_EDIT_STDCALL edit_Resume(long window) {
  onContext(window, [](WIN_CONTEXT& context) {
    cvx::edit::edit_Resume(context.editor);
    // The whole window and the status line are repainted on resuming, whereas edit_Suspend
    // requests no repaint.
    guiPort().invalidate(context.window);
    status_Refresh(context);
  });
}

void CVX_EDIT_STDCALL edit_InvalidateLine(long window, int row) {
  onContext(window, [&](WIN_CONTEXT& context) {
    const Editor& e = context.editor;
    // With topOffset 20, topLine 3 and rows 16 high, row 5 starts at 20 + 2 * 16 = 52, and the
    // rectangle below runs from 50 to 68. Both row numbers must use the same base.
    const int top = e.topOffset + (row - e.topLine) * e.rowHeight;
    guiPort().invalidateRect(window,
                             {e.bookmarksShown ? marginWidth : 0, top - 2, e.clientWidth, top + e.rowHeight});
  });
}

void CVX_EDIT_STDCALL edit_SetLeftMargin(long window, int width) {
  onContext(window, [&](WIN_CONTEXT& context) {
    // A new margin moves the text sideways in all rows, so the whole window is repainted and not
    // just the strip.
    cvx::edit::edit_SetLeftMargin(context.editor, width);
    guiPort().invalidate(window);
  });
}

void CVX_EDIT_STDCALL edit_UpdateLeftMargin(long window) {
  onContext(window, [](WIN_CONTEXT& context) { invalidateMargin(context); });
}

void CVX_EDIT_STDCALL edit_EnableSetLineColor(long window, int flag) {
  onContext(window, [&](WIN_CONTEXT& context) {
    context.lineColorEnabled = cvx::runtime::isLanguageTrue(flag) ? 1 : 0;
    guiPort().invalidate(window);
  });
}

void CVX_EDIT_STDCALL edit_SetCursorToLine(long window, int row, unsigned long colour, int direction) {
  onContext(window, [&](WIN_CONTEXT& context) {
    cvx::edit::edit_SetCursorToLine(context.editor, row, static_cast<std::int32_t>(colour), direction);
    // The mark is drawn in the margin, so the text is not repainted. While bookmarks are hidden
    // this does nothing.
    invalidateMargin(context);
  });
}

void CVX_EDIT_STDCALL edit_SetCursorToLine(long window, int row, unsigned long colour) {
  // Passes 0 as the direction for callers that do not give one.
  edit_SetCursorToLine(window, row, colour, 0);
}

void CVX_EDIT_STDCALL edit_SetCursorNone(long window) {
  onContext(window, [](WIN_CONTEXT& context) {
    cvx::edit::edit_SetCursorNone(context.editor);
    invalidateMargin(context);
  });
}

void CVX_EDIT_STDCALL edit_BookmarkShow(long window) {
  // The flag is set before edit_SetLeftMargin asks for the repaint, so the painting finds the flag
  // and the margin width in agreement. These are two separate export calls, each looking up the
  // editor anew.
  onContext(window, [](WIN_CONTEXT& context) { context.editor.bookmarksShown = 1; });
  edit_SetLeftMargin(window, marginWidth);
}

void CVX_EDIT_STDCALL edit_BookmarkHide(long window) {
  // Same order as in edit_BookmarkShow: first the flag, then the margin, whose call also repaints
  // the window so that the strip disappears.
  onContext(window, [](WIN_CONTEXT& context) { context.editor.bookmarksShown = 0; });
  edit_SetLeftMargin(window, 0);
}

} // namespace CVX_EDIT
