// View set-up, size and font changes, painting and release of an editor window (see viewSetup.h).
#include "cvxedit/viewSetup.h"

#include "cvxedit/core/bookmarks.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/painting.h"
#include "cvxedit/core/statusLine.h"
#include "cvxedit/core/wrapLayout.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/statusWindow.h"
#include "cvxedit/windowPaint.h"

#include <algorithm>
#include <vector>

namespace cvx::edit {
namespace {

// Connects an editor's state to its window: font measures and client geometry go in, and the
// laid-out view, scroll bars, status line and painted areas come out. view_LoadText measures the
// font and window before it loads the text, and the later size and font changes start from the
// values it stored. Those two changes keep the caret by its character position, since rows and
// columns shift when lines are laid out again. view_Release ends the life of the context, which
// must not be used afterwards.
constexpr int scrollBarAttribute = 204;
constexpr int buttonFaceAttribute = 108;
constexpr std::uint32_t horizontalScrollBarState = 7;

void measureFont(CVX_EDIT::WIN_CONTEXT& context) {
  Editor& e = context.editor;
  e.rowHeight = context.metrics.rowHeight();
  e.fontDescent = context.metrics.descent();
  const int narrow = context.metrics.width(u"i"), wide = context.metrics.width(u"W");
  e.proportionalFont = narrow != wide ? 1 : 0;
  e.meanCharWidth = std::max(1, context.metrics.width(u"x"));
}

// The caret's character position, to put it back after a re-layout.
long long caretPosition(Editor& e) {
  return line_PositionOf(e, e.caretLine(), e.caretColumn);
}

// A position of 0 or less, or one that line_PlaceOfPosition cannot find, puts the caret at row 1,
// column 1.
void restoreCaret(Editor& e, long long position) {
  Place place;
  if (position <= 0 || !line_PlaceOfPosition(e, position, place)) place = {1, 1};
  e.showCaretAt(place.row, place.column);
}

} // namespace

void view_LoadText(CVX_EDIT::WIN_CONTEXT& context, std::u16string_view text) {
  Editor& e = context.editor;
  // Must come before measureFont: while its window is 0, WindowMetrics answers 8 per unit, so "i"
  // and "W" would measure the same and any font would pass as fixed-width.
  context.metrics.window = context.window;
  measureFont(context);
  status_SetDefaults(e, 8, static_cast<std::int32_t>(guiPort().systemValue(buttonFaceAttribute)));
  const CVX_XGI::rect_struct client = guiPort().clientRect(context.window);
  e.clientWidth = client.right - client.left;
  e.clientHeight = client.bottom - client.top;
  // With a client width of 800 and a system value of 16, lines wrap at 784.
  if (e.wrapOn) e.wrapWidth = e.clientWidth - static_cast<int>(guiPort().systemValue(scrollBarAttribute));
  // Even a window too low for one whole row counts as showing one.
  e.visibleRows = std::max(view_VisibleRows(e), 1);
  e.load(text);
  const std::vector<std::uint32_t> flags = guiPort().windowState(context.window);
  if (std::find(flags.begin(), flags.end(), horizontalScrollBarState) != flags.end())
    guiPort().setScrollRange(context.window, 0, 0, 256);
  view_SyncScrollBars(context);
  status_CreateWindow(context);
}

void caret_SetInitial(CVX_EDIT::WIN_CONTEXT& context, std::uint32_t position) {
  Editor& e = context.editor;
  Place place{1, 1};
  if (position == 0 || !line_PlaceOfPosition(e, position, place)) place = {1, 1};
  e.showCaretAt(place.row, place.column);
}

bool view_FollowSize(CVX_EDIT::WIN_CONTEXT& context) {
  Editor& e = context.editor;
  const CVX_XGI::rect_struct client = guiPort().clientRect(context.window);
  const int width = client.right - client.left;
  bool relaid = false;
  // A change of height alone skips the re-layout, because the line breaks depend only on the
  // width.
  if (e.wrapStore && e.wrapOn && width != e.clientWidth) {
    // The word-wrap store lays its lines out again for the new width.
    const long long position = caretPosition(e);
    e.clientWidth = width;
    e.wrapWidth = width - static_cast<int>(guiPort().systemValue(scrollBarAttribute));
    wrap_LayoutAll(e);
    restoreCaret(e, position);
    relaid = true;
  }
  context.sized = 1;
  const bool changed = view_OnSize(e, width, client.bottom - client.top);
  view_SyncScrollBars(context);
  // Also true after a re-layout for a new width, even if view_OnSize reports no change.
  return changed || relaid;
}

void view_FontChanged(CVX_EDIT::WIN_CONTEXT& context) {
  Editor& e = context.editor;
  // Taken before the measures change, so that it describes the old layout. The wrap width stays as
  // it is, since it comes from the window and not from the font; view_OnSize is called with the
  // unchanged client size because the row height may differ.
  const long long position = caretPosition(e);
  measureFont(context);
  if (e.wrapStore && e.wrapOn) wrap_LayoutAll(e);
  view_OnSize(e, e.clientWidth, e.clientHeight);
  restoreCaret(e, position);
  view_SyncScrollBars(context);
  guiPort().invalidate(context.window);
}

void view_Paint(CVX_EDIT::WIN_CONTEXT& context, const CVX_XGI::event_struct* event) {
  Editor& e = context.editor;
  // The first payload word is the address of the rectangle; a null event or a zero word selects
  // the whole client area.
  const auto* rect = reinterpret_cast<const CVX_XGI::rect_struct*>(
      static_cast<std::uintptr_t>(event ? event->payload[0] : 0));
  const CVX_XGI::rect_struct area = rect ? *rect : guiPort().clientRect(context.window);
  WindowPaintPort port(context);
  paint_Area(e, port, {area.left, area.top, area.right, area.bottom});
}

void status_CreateWindow(CVX_EDIT::WIN_CONTEXT& context) {
  // A second call, or an editor without space reserved at the top, creates nothing. The width is a
  // fixed 2000: a topOffset of 20 gives the rectangle 0, 0, 2000, 20.
  if (context.statusLine || context.editor.topOffset <= 0) return;
  const CVX_XGI::rect_struct rect{0, 0, 2000, context.editor.topOffset};
  const CVX_XGI::menu_struct noMenu{3, 0};
  context.statusLine = guiPort().createWindow(2, &rect, u"", &noMenu, context.window, nullptr,
                                              &statusLineHandler(), context.window);
}

void view_Release(CVX_EDIT::WIN_CONTEXT& context) {
  bookmarks::ClearAll(context.editor);
  context.editor.loaded = 0;
  // Copied out first, because the data word is cleared after the context has been released.
  const long window = context.window;
  CVX_EDIT::WIN_CONTEXT* record = &context;
  releaseEditorContext(record);
  guiPort().setDataWord(window, 0);
}

} // namespace cvx::edit
