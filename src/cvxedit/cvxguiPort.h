// The window services bound to the GUI library (the product's GuiPort).
#pragma once

#include "cvxedit/guiPort.h"

namespace cvx::edit {

// Implements the abstract GuiPort on the GUI library, so editor code can ask for windows, drawing,
// dialogs and the clipboard without calling the library itself. It has no data members: each call
// names its window by handle, and one instance serves all editors. Texts and lists come back as
// copies the caller owns, while chooseFont returns a bare pointer. A port of another class can
// take its place through useGuiPort.
class CvxguiPort : public GuiPort {
public:
  long createWindow(int type, const CVX_XGI::rect_struct* rect, const char16_t* title,
                    const CVX_XGI::menu_struct* menu, long parent, const CVX_XGI::wsflags_struct* flags,
                    const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) override;
  // For an editor window this word is the address of its record, and 0 means that there is none.
  long dataWord(long window) override;
  void setDataWord(long window, long value) override;
  void setHandler(long window, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) override;
  int windowType(long window) override;
  long parentWindow(long window) override;
  std::vector<std::uint32_t> windowState(long window) override;
  CVX_XGI::rect_struct clientRect(long window) override;
  void setTitle(long window, const char16_t* title) override;
  void setFont(long window, const unsigned char* font) override;
  void moveWindow(long window, const CVX_XGI::rect_struct& rect) override;
  void destroyWindow(long window) override;
  // The owner's handler is passed in because the one installed on an editor window is the editor's
  // own. Failure of the owner is reported through failed.
  long callOwner(long window, CVX_XGI::event_struct* event, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* owner,
                 int* failed) override;
  unsigned timerSet(long window, unsigned milliseconds) override;
  void timerKill(unsigned id) override;
  long systemValue(int attribute) override;
  void invalidate(long window) override;
  void captureMouse(long window) override;
  void releaseMouse() override;
  void invalidateRect(long window, const CVX_XGI::rect_struct& rect) override;
  void caretSet(long window, int x, int y, int width, int height) override;
  void caretSize(long window, int width, int height) override;
  void caretOff(long window) override;
  void setCursor(long window, int number) override;
  void setScrollRange(long window, int bar, int minimum, int maximum) override;
  void setScrollPos(long window, int bar, int position) override;
  // Callers must be ready for an empty result, which means the position is not known.
  std::optional<CVX_XGI::pnt_struct> cursorPos(long window) override;
  void textExtent(long window, std::u16string_view text, int& width, int& height) override;
  void fillRect(long window, const CVX_XGI::rect_struct& rect, std::int32_t colour) override;
  void drawLine(long window, CVX_XGI::pnt_struct from, CVX_XGI::pnt_struct to, std::int32_t colour) override;
  void drawText(long window, int x, int y, std::u16string_view text, std::int32_t fore,
                std::int32_t back) override;
  // Keeps the window's pen, which drawLine and drawPolygon replace.
  void drawDottedLine(long window, CVX_XGI::pnt_struct from, CVX_XGI::pnt_struct to,
                      std::int32_t colour) override;
  void drawPolygon(long window, const std::vector<CVX_XGI::pnt_struct>& points, std::int32_t fill,
                   std::int32_t outline) override;
  PaintPort::OwnerColours windowColours(long window) override;
  void popUpMenu(long window, const CVX_XGI::menu_struct& menu, CVX_XGI::pnt_struct point) override;
  long createDialog(long parent, const CVX_XGI::windef_list_struct* list,
                    const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) override;
  bool dialogResourceExists(unsigned id) override;
  long createResourceDialog(long parent, int kind, unsigned id,
                            const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) override;
  void endDialog(long dialog) override;
  void setIcon(long window, unsigned id) override;
  std::u16string controlText(long dialog, int id) override;
  void setControlText(long dialog, int id, const std::u16string& text) override;
  void setChecked(long dialog, int id, bool checked) override;
  void focus(long window) override;
  // Replaces the whole list; the first item ends up on top.
  void setComboItems(long dialog, int id, const std::vector<std::u16string>& items) override;
  void note(const std::u16string& text) override;
  // Returns null when the user cancels; otherwise the font can go straight to setFont.
  const unsigned char* chooseFont(long window) override;
  // An empty optional means no text on the clipboard, which differs from an empty string.
  std::optional<std::u16string> clipboardText() override;
  void clipboardPut(const std::u16string& text, const std::u16string& html) override;
  // Like fail, this ends the current call, so statements after it are not reached.
  [[noreturn]] void raise(int code, const char16_t* text) override;
  [[noreturn]] void fail() override;
};

// Destroys the drag cursor the library made, when there is one (as the library unloads).
void releaseOwnCursor();

} // namespace cvx::edit
