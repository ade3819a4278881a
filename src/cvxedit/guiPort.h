// The window services the editor control calls (the GUI library's window, event, caret, scroll,
// drawing and clipboard functions, reduced to what the control needs). The library binds them to
// the GUI library (cvxguiPort.cpp); the control's tests install a recording fake.
#pragma once

#include "cvxedit/core/paintPort.h"
#include "cvxgui/guiRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::edit {

class GuiPort {
public:
  virtual ~GuiPort() = default;

  // Windows and their records. dataWord answers 0 for a window without a library record.
  virtual long createWindow(int type, const CVX_XGI::rect_struct* rect, const char16_t* title,
                            const CVX_XGI::menu_struct* menu, long parent,
                            const CVX_XGI::wsflags_struct* flags,
                            const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) = 0;
  virtual long dataWord(long window) = 0;
  virtual void setDataWord(long window, long value) = 0;
  virtual void setHandler(long window, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) = 0;
  virtual int windowType(long window) = 0;
  // The window's parent (a dialog's owner); 0 at the top.
  virtual long parentWindow(long window) = 0;
  // The window's state flags (7: it has a horizontal scroll bar).
  virtual std::vector<std::uint32_t> windowState(long window) = 0;
  virtual CVX_XGI::rect_struct clientRect(long window) = 0;
  virtual void setTitle(long window, const char16_t* title) = 0;
  virtual void setFont(long window, const unsigned char* font) = 0;
  virtual void moveWindow(long window, const CVX_XGI::rect_struct& rect) = 0;
  virtual void destroyWindow(long window) = 0;

  // The owner's handler inside the library's trap: its result; failed set when it did not
  // handle the event.
  virtual long callOwner(long window, CVX_XGI::event_struct* event,
                         const CVX_XGI::RAVAVE_EHANDLER_STRUCT* owner, int* failed) = 0;

  virtual unsigned timerSet(long window, unsigned milliseconds) = 0;
  virtual void timerKill(unsigned id) = 0;
  virtual long systemValue(int attribute) = 0;

  // Repainting, caret, scroll bars and the mouse.
  virtual void invalidate(long window) = 0;
  virtual void captureMouse(long window) = 0;
  virtual void releaseMouse() = 0;
  virtual void invalidateRect(long window, const CVX_XGI::rect_struct& rect) = 0;
  virtual void caretSet(long window, int x, int y, int width, int height) = 0;
  virtual void caretSize(long window, int width, int height) = 0;
  virtual void caretOff(long window) = 0;
  virtual void setScrollRange(long window, int bar, int minimum, int maximum) = 0;
  virtual void setScrollPos(long window, int bar, int position) = 0;
  // Shows a mouse cursor over the window: numbers below 12 the GUI library's (1 arrow, 3 text),
  // 101 and 102 the editor library's own drag cursors (copying, moving).
  virtual void setCursor(long window, int number) = 0;
  // The mouse in client coordinates; none when the window service cannot tell.
  virtual std::optional<CVX_XGI::pnt_struct> cursorPos(long window) = 0;

  // Text measure in the window's font.
  virtual void textExtent(long window, std::u16string_view text, int& width, int& height) = 0;

  // Drawing with explicit colours.
  virtual void fillRect(long window, const CVX_XGI::rect_struct& rect, std::int32_t colour) = 0;
  virtual void drawLine(long window, CVX_XGI::pnt_struct from, CVX_XGI::pnt_struct to,
                        std::int32_t colour) = 0;
  virtual void drawText(long window, int x, int y, std::u16string_view text, std::int32_t fore,
                        std::int32_t back) = 0;
  virtual void drawDottedLine(long window, CVX_XGI::pnt_struct from, CVX_XGI::pnt_struct to,
                              std::int32_t colour) = 0;
  // A polygon filled with a solid brush of one colour and outlined with a pen of another.
  virtual void drawPolygon(long window, const std::vector<CVX_XGI::pnt_struct>& points, std::int32_t fill,
                           std::int32_t outline) = 0;
  // The colours the owner set on the window: fore and back colour and the brush's colour.
  virtual PaintPort::OwnerColours windowColours(long window) = 0;

  // Shows a pop-up menu at a point of the window; the chosen item comes as e_Menu.
  virtual void popUpMenu(long window, const CVX_XGI::menu_struct& menu, CVX_XGI::pnt_struct point) = 0;

  // Dialogs: created from a window-definition list (modal ones return when they end), ended,
  // their controls' texts, a combo box's items (first item at the top) and a note box.
  virtual long createDialog(long parent, const CVX_XGI::windef_list_struct* list,
                            const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) = 0;
  // The program's dialog resources: whether one exists, and a dialog made from it (kind 6 modal,
  // 7 modeless) with the handler and creation data of a built-in one.
  virtual bool dialogResourceExists(unsigned id) = 0;
  virtual long createResourceDialog(long parent, int kind, unsigned id,
                                    const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) = 0;
  virtual void endDialog(long dialog) = 0;
  // The window's big icon from the program's icon resource `id`; nothing when it has none.
  virtual void setIcon(long window, unsigned id) = 0;
  virtual std::u16string controlText(long dialog, int id) = 0;
  virtual void setControlText(long dialog, int id, const std::u16string& text) = 0;
  virtual void setChecked(long dialog, int id, bool checked) = 0;
  virtual void focus(long window) = 0;
  virtual void setComboItems(long dialog, int id, const std::vector<std::u16string>& items) = 0;
  virtual void note(const std::u16string& text) = 0;
  // The common font dialog opened at the window's font: the chosen font binary, null when the
  // user cancelled.
  virtual const unsigned char* chooseFont(long window) = 0;

  // The clipboard's text (none when it holds none) and putting text with its HTML form.
  virtual std::optional<std::u16string> clipboardText() = 0;
  virtual void clipboardPut(const std::u16string& text, const std::u16string& html) = 0;

  // Raising an editor error and failing an export; neither returns.
  [[noreturn]] virtual void raise(int code, const char16_t* text) = 0;
  [[noreturn]] virtual void fail() = 0;
};

// The port the control uses: the GUI library's unless a test installed another (null restores it).
GuiPort& guiPort();
void useGuiPort(GuiPort* port);

} // namespace cvx::edit
