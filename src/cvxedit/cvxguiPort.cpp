// The window services over the GUI library's exports and its window service (see cvxguiPort.h).
#include "cvxedit/cvxguiPort.h"

#include "cvxedit/dragCursors.h"
#include "cvxedit/libraryAttach.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxgui/programResources.h"
#include "cvxgui/windowRecords.h"
#include "cvxkern/engine.h"

#include <cstdint>

namespace cvx::edit {
namespace {

// Carries the editor's window requests to the GUI library, mostly by one call to the matching
// export, after copying text into null-terminated strings and turning colours into pens and
// brushes. Data words are read and written in the library's window records, and the drag cursors
// are made through the platform layer. Callers reach all this through guiPort(), which prefers a
// port set by useGuiPort. The shared state is that installed port and the handle of the drag
// cursor now shown, which setCursor and releaseOwnCursor keep in step.
platform::windowHandle handleOf(long window) {
  return static_cast<platform::windowHandle>(window);
}

// Not owned: whoever installs a port keeps it alive until another one, or null, replaces it.
GuiPort* installed = nullptr;

// The drag cursor the library made and shows, 0 when none.
platform::cursorHandle ownCursorShown = 0;

} // namespace

// The library port is built on the first call and then shared by all windows. Installing another
// port affects calls made afterwards; references already handed out still name the old one.
GuiPort& guiPort() {
  static CvxguiPort library;
  return installed ? *installed : library;
}

// Null brings the library port back.
void useGuiPort(GuiPort* port) {
  installed = port;
}

long CvxguiPort::createWindow(int type, const CVX_XGI::rect_struct* rect, const char16_t* title,
                              const CVX_XGI::menu_struct* menu, long parent,
                              const CVX_XGI::wsflags_struct* flags,
                              const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) {
  return CVX_XGI::win_Create(type, rect, title, menu, parent, flags, handler, data);
}

// The handle is checked before its record is looked up, so a destroyed window gives 0 just as one
// without a record does. Callers cannot tell these from a stored 0.
long CvxguiPort::dataWord(long window) {
  if (!gui::windowService().isWindow(handleOf(window))) return 0;
  const CVX_XGI::_win_data* record = gui::recordOf(handleOf(window));
  return record ? static_cast<long>(record->data) : 0;
}

// A window without a record is passed over silently, so the value is then not kept. The record
// stores 32 bits of it.
void CvxguiPort::setDataWord(long window, long value) {
  if (CVX_XGI::_win_data* record = gui::recordOf(handleOf(window)))
    record->data = static_cast<std::uint32_t>(value);
}

void CvxguiPort::setHandler(long window, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) {
  CVX_XGI::win_SetHandler(window, handler);
}

int CvxguiPort::windowType(long window) {
  return static_cast<int>(CVX_XGI::win_GetType(window));
}

long CvxguiPort::parentWindow(long window) {
  return CVX_XGI::win_GetParent(window);
}

// Copies the flag values out of a linked list in their order. A cell with tag 1 carries a value; a
// null pointer or another tag ends the list, so an empty list gives an empty vector.
std::vector<std::uint32_t> CvxguiPort::windowState(long window) {
  std::vector<std::uint32_t> flags;
  for (const CVX_XGI::wsflags_struct* cell = CVX_XGI::win_GetState(window); cell && cell->tag == 1;
       cell = cell->next)
    flags.push_back(cell->value);
  return flags;
}

CVX_XGI::rect_struct CvxguiPort::clientRect(long window) {
  return *CVX_XGI::win_GetClientRect(window);
}

void CvxguiPort::setTitle(long window, const char16_t* title) {
  CVX_XGI::win_SetText(window, title);
}

void CvxguiPort::setFont(long window, const unsigned char* font) {
  CVX_XGI::win_SetFont(window, font);
}

void CvxguiPort::moveWindow(long window, const CVX_XGI::rect_struct& rect) {
  CVX_XGI::win_Move(window, &rect);
}

void CvxguiPort::destroyWindow(long window) {
  CVX_XGI::win_Destroy(window);
}

void CvxguiPort::invalidate(long window) {
  CVX_XGI::win_Invalidate_0(window);
}

void CvxguiPort::invalidateRect(long window, const CVX_XGI::rect_struct& rect) {
  CVX_XGI::win_Invalidate_1(window, &rect);
}

void CvxguiPort::caretSet(long window, int x, int y, int width, int height) {
  CVX_XGI::caret_Set(window, x, y, width, height);
}

void CvxguiPort::caretSize(long window, int width, int height) {
  CVX_XGI::caret_Size(window, width, height);
}

void CvxguiPort::caretOff(long window) {
  CVX_XGI::caret_Off(window);
}

// The result is never empty here; the optional exists for a port that cannot tell the mouse
// position.
std::optional<CVX_XGI::pnt_struct> CvxguiPort::cursorPos(long window) {
  return *CVX_XGI::cursor_GetPos(window);
}

// Numbers for which dragCursorImage has an image get a cursor made on the spot, which this code
// must destroy; other numbers go to the library, which keeps charge of its own cursors.
void CvxguiPort::setCursor(long window, int number) {
  platform::nativeUi& ui = gui::windowService();
  const platform::cursorHandle ownBefore = ownCursorShown;
  // Reset first because just the drag-image branch sets it again. Otherwise, after a change to a
  // library cursor, it would still name the handle destroyed at the end of this call, and the next
  // call would destroy it twice.
  ownCursorShown = 0;
  if (const std::optional<DragCursorImage> image = dragCursorImage(number)) {
    const auto owner = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(editLibraryModule()));
    ownCursorShown = ui.createCursor(owner, image->hotSpotX, image->hotSpotY, DragCursorImage::size,
                                     DragCursorImage::size, image->andPlane, image->xorPlane);
    if (ownCursorShown) ui.setCursor(ownCursorShown);
  } else {
    CVX_XGI::cursor_Set(window, number, 1);
  }
  // The library's own cursor shown before is no longer needed once another shows.
  if (ownBefore) ui.destroyCursor(ownBefore);
}

// Setting the handle to 0 makes a second call do nothing.
void releaseOwnCursor() {
  if (ownCursorShown) gui::windowService().destroyCursor(ownCursorShown);
  ownCursorShown = 0;
}

void CvxguiPort::setScrollRange(long window, int bar, int minimum, int maximum) {
  CVX_XGI::win_SetScrollRange(window, bar, minimum, maximum);
}

void CvxguiPort::setScrollPos(long window, int bar, int position) {
  CVX_XGI::win_SetScrollPos(window, bar, position);
}

void CvxguiPort::captureMouse(long window) {
  CVX_XGI::win_CaptureMouse(window);
}

void CvxguiPort::releaseMouse() {
  CVX_XGI::win_ReleaseMouse();
}

long CvxguiPort::callOwner(long window, CVX_XGI::event_struct* event,
                           const CVX_XGI::RAVAVE_EHANDLER_STRUCT* owner, int* failed) {
  return CVX_XGI::XZBL_DirectCallHandler(window, event, owner, failed);
}

unsigned CvxguiPort::timerSet(long window, unsigned milliseconds) {
  return CVX_XGI::timer_Set(window, milliseconds);
}

void CvxguiPort::timerKill(unsigned id) {
  CVX_XGI::timer_Kill(id);
}

long CvxguiPort::systemValue(int attribute) {
  return CVX_XGI::xgi_GetAttrVal(attribute);
}

// A string view need not end in a null, so the text is copied to get one; the length is passed as
// well, in UTF-16 units.
void CvxguiPort::textExtent(long window, std::u16string_view text, int& width, int& height) {
  const std::u16string units(text);
  CVX_XGI::win_GetTextExtent(window, units.c_str(), static_cast<int>(units.size()), &width, &height);
}

// The brush and pen stay set on the window afterwards, so whatever draws next must choose its own.
// The null-style pen keeps the rectangle free of an outline.
void CvxguiPort::fillRect(long window, const CVX_XGI::rect_struct& rect, std::int32_t colour) {
  const CVX_XGI::brush_struct brush{2, static_cast<std::uint32_t>(colour)};
  const CVX_XGI::pen_struct noPen{1, 5, 0};
  CVX_XGI::win_SetBrush(window, &brush);
  CVX_XGI::win_SetPen(window, &noPen);
  CVX_XGI::draw_Rect(window, &rect);
}

void CvxguiPort::drawLine(long window, CVX_XGI::pnt_struct from, CVX_XGI::pnt_struct to,
                          std::int32_t colour) {
  const CVX_XGI::pen_struct pen{1, 0, static_cast<std::uint32_t>(colour)};
  CVX_XGI::win_SetPen(window, &pen);
  CVX_XGI::draw_Line(window, &from, &to);
}

// Both colours and the background mode remain set on the window after the text is drawn.
void CvxguiPort::drawText(long window, int x, int y, std::u16string_view text, std::int32_t fore,
                          std::int32_t back) {
  const std::u16string units(text);
  CVX_XGI::win_SetForeColor(window, static_cast<unsigned long>(fore));
  CVX_XGI::win_SetBackColor(window, static_cast<unsigned long>(back));
  CVX_XGI::win_SetBackMode(window, 2);
  CVX_XGI::draw_Text(window, x, y, units.c_str(), static_cast<int>(units.size()));
}

void CvxguiPort::drawDottedLine(long window, CVX_XGI::pnt_struct from, CVX_XGI::pnt_struct to,
                                std::int32_t colour) {
  const CVX_XGI::pen_struct* before = CVX_XGI::win_GetPen(window);
  // Saved by value, because the pointer leads into the library's storage, which setting the dotted
  // pen may change. Unlike the other drawing calls here, this one puts the former pen back.
  const CVX_XGI::pen_struct saved = *before;
  const CVX_XGI::pen_struct dotted{1, 2, static_cast<std::uint32_t>(colour)};
  CVX_XGI::win_SetPen(window, &dotted);
  CVX_XGI::draw_Line(window, &from, &to);
  CVX_XGI::win_SetPen(window, &saved);
}

void CvxguiPort::drawPolygon(long window, const std::vector<CVX_XGI::pnt_struct>& points, std::int32_t fill,
                             std::int32_t outline) {
  const CVX_XGI::brush_struct brush{2, static_cast<std::uint32_t>(fill)};
  const CVX_XGI::pen_struct pen{1, 0, static_cast<std::uint32_t>(outline)};
  CVX_XGI::win_SetBrush(window, &brush);
  CVX_XGI::win_SetPen(window, &pen);
  CVX_XGI::draw_Polygon2(window, points.data(), static_cast<int>(points.size()));
}

// The foreground and background come from the window's record and the third colour from its
// current brush, so a preceding fillRect on the same window shows up in the result. The window
// must have a record and a brush, as both are read directly.
PaintPort::OwnerColours CvxguiPort::windowColours(long window) {
  const CVX_XGI::_win_data* record = CVX_XGI::XZBL_GetWinData(window);
  const CVX_XGI::brush_struct* brush = CVX_XGI::win_GetBrush(window);
  return {static_cast<std::int32_t>(record->foreColor), static_cast<std::int32_t>(record->backColor),
          static_cast<std::int32_t>(brush->colour)};
}

long CvxguiPort::createDialog(long parent, const CVX_XGI::windef_list_struct* list,
                              const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) {
  return CVX_XGI::win_CreateDynDialog(parent, list, handler, data);
}

bool CvxguiPort::dialogResourceExists(unsigned id) {
  return CVX_XGI::xgi_CheckExistDialog(id) != 0;
}

long CvxguiPort::createResourceDialog(long parent, int kind, unsigned id,
                                      const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) {
  return CVX_XGI::win_CreateResDialog(parent, kind, id, handler, data);
}

void CvxguiPort::endDialog(long dialog) {
  CVX_XGI::win_Destroy(dialog);
}

void CvxguiPort::setIcon(long window, unsigned id) {
  // A program without the icon leaves the window's own (the library would refuse it with 6052).
  if (!platform::findResource(gui::programModule(), platform::resourceType::groupIcon,
                              static_cast<std::uint16_t>(id)))
    return;
  CVX_XGI::win_SetIcon(window, id);
}

// A null text from the library becomes an empty string, so callers need no test.
std::u16string CvxguiPort::controlText(long dialog, int id) {
  const char16_t* text = CVX_XGI::win_GetText(CVX_XGI::win_GetCtlHandle(dialog, id));
  return text ? std::u16string(text) : std::u16string();
}

void CvxguiPort::setControlText(long dialog, int id, const std::u16string& text) {
  CVX_XGI::win_SetText(CVX_XGI::win_GetCtlHandle(dialog, id), text.c_str());
}

void CvxguiPort::setChecked(long dialog, int id, bool checked) {
  CVX_XGI::win_Check(CVX_XGI::win_GetCtlHandle(dialog, id), checked ? 1 : 0);
}

void CvxguiPort::focus(long window) {
  CVX_XGI::win_SetFocus(window);
}

void CvxguiPort::setComboItems(long dialog, int id, const std::vector<std::u16string>& items) {
  const long combo = CVX_XGI::win_GetCtlHandle(dialog, id);
  CVX_XGI::lbox_Clear(combo);
  // Each item is inserted at index 0, so going from last to first keeps the given order: for a, b,
  // c the calls insert c, then b above it, then a on top.
  for (auto at = items.rbegin(); at != items.rend(); ++at) CVX_XGI::lbox_Add_0(combo, 0, at->c_str());
}

void CvxguiPort::popUpMenu(long window, const CVX_XGI::menu_struct& menu, CVX_XGI::pnt_struct point) {
  CVX_XGI::menu_PopUp(window, &menu, &point, 0);
}

void CvxguiPort::note(const std::u16string& text) {
  CVX_XGI::dlg_Note(u"Note", text.c_str());
}

namespace {

// Takes the window into the contained call and the chosen font out of it, since that call has a
// single untyped argument.
struct fontDialogCall {
  long window = 0;
  const unsigned char* chosen = nullptr;
};

// Runs inside the kernel's containment: a cancelled dialog fails, which ends the call there. It
// holds nothing that needs destruction.
void runFontDialog(void* argument) {
  auto* call = static_cast<fontDialogCall*>(argument);
  char16_t* face = nullptr;
  int size = 0;
  // The window's present font is the dialog's starting choice. The face and size are demanded by
  // the call but not used; the returned font is all that counts.
  call->chosen = CVX_XGI::dlg_ChooseFont(CVX_XGI::win_GetFont(call->window), &face, &size);
}

} // namespace

// A non-zero result means the contained call was cut short, as happens on cancelling, and is
// turned into null. Without the containment the failure would unwind the caller too.
const unsigned char* CvxguiPort::chooseFont(long window) {
  fontDialogCall call{window, nullptr};
  if (kernel::RunContained(&runFontDialog, &call) != 0) return nullptr;
  return call.chosen;
}

// A clipboard size of 0 means there is no text and gives an empty optional; a null string with a
// non-zero size gives an empty text instead.
std::optional<std::u16string> CvxguiPort::clipboardText() {
  if (CVX_XGI::cb_GetSize() == 0) return std::nullopt;
  const char16_t* text = CVX_XGI::cb_GetString();
  return std::u16string(text ? text : u"");
}

void CvxguiPort::clipboardPut(const std::u16string& text, const std::u16string& html) {
  CVX_XGI::cb_PutHtmlString(text.c_str(), html.c_str());
}

// The exception call must not return: the compiler is told that the end is unreachable, so coming
// back would be undefined behaviour.
void CvxguiPort::raise(int code, const char16_t* text) {
  CVX_XGI::XZBL_runXgiException(code, text);
  __builtin_unreachable();
}

// Run_Fail leaves through the kernel's failure mechanism, and the declaration as noreturn relies
// on that.
void CvxguiPort::fail() {
  kernel::Run_Fail();
}

} // namespace cvx::edit
