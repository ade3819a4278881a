// A recording fake of the window services for the control's tests: windows are numbers with a
// data word and handler each, e_Create is delivered inside createWindow as the GUI library does,
// text is 8 pixels per unit and 15 high, and every call that draws, places the caret, scrolls or
// repaints is written to `calls` as one line of text. The owner is a function of the event.
#pragma once

#include "cvxedit/editorEvents.h"
#include "cvxedit/guiPort.h"
#include "cvxedit/searchDialogWindows.h"
#include "cvxedit/statusWindow.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cvx::edit::test {

// Holds its own copy of the text, so a test can still compare it after the buffer passed to
// raise() is gone.
struct RaisedError {
  int code = 0;
  std::u16string text;
};
// Carries nothing and is unrelated to RaisedError, so a catch of one does not swallow the other.
// Neither derives from std::exception.
struct Failed {};

// What the owner did with an event: handled with a result, or failed.
struct OwnerAnswer {
  // While this is false, callOwner ignores the result and returns 0 with its failed flag set to 1.
  bool handled = false;
  long result = 0;
};

// A test sets the public fields as the world the control sees, drives the control, then compares
// the fields and the recorded lines. Create and dialog destroy events run synchronously inside the
// calls here, so their effects are in place when the call returns.
class RecordingGuiPort : public GuiPort {
public:
  struct Window {
    long data = 0;
    CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{nullptr, nullptr};
    int type = 2;
    std::u16string title;
    long parent = 0;
  };
  std::map<long, Window> windows;
  // In call order. Tests compare whole lines, so a change to the wording or spacing of a line
  // changes what they must expect.
  std::vector<std::string> calls;
  std::vector<std::uint32_t> ownerSaw; // event kinds offered to the owner
  // Consulted only when the handler passed to callOwner has a code pointer. The default leaves
  // each event unhandled.
  std::function<OwnerAnswer(const CVX_XGI::event_struct&)> owner = [](const CVX_XGI::event_struct&) {
    return OwnerAnswer{};
  };
  // No value stands for a clipboard without text, which is different from an empty string.
  std::optional<std::u16string> clipboard;
  std::u16string clipboardHtml;
  // Windows and dialogs draw from this one counter and numbers are not reused, so a line in the
  // log names one window for the whole test.
  long nextWindow = 100;
  // 20 + 5 * 16 = 100 pixels: the status line's 20 and five rows of 16, each the 15-pixel text
  // plus one.
  int clientWidth = 400, clientHeight = 20 + 5 * 16;
  // When false, fills, lines, texts and polygons are left out of the log; caret, scroll and
  // invalidate lines still go in.
  bool recordDrawing = true;

  // The entry is stored before the create event goes out, because the handler may ask for the new
  // window's data word or parent while it runs. The handler must not be null, as it is
  // dereferenced; the rectangle, menu and flags are ignored.
  long createWindow(int type, const CVX_XGI::rect_struct*, const char16_t* title, const CVX_XGI::menu_struct*,
                    long parent, const CVX_XGI::wsflags_struct*,
                    const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) override {
    const long w = nextWindow++;
    windows[w] = {data, *handler, type, title ? title : u"", parent};
    CVX_XGI::event_struct create{1, {}};
    std::int32_t result = 0;
    // The code pointer is only compared to tell the two kinds of window apart; the C++ event
    // function is then called directly.
    if (handler->code == statusLineHandler().code) {
      calls.push_back("statusLine " + std::to_string(w));
      handleStatusLineEvent(w, &create, &result);
    } else {
      handleEditorEvent(w, &create, &result);
    }
    return w;
  }
  // Only logged: clientRect goes on answering from clientWidth and clientHeight.
  void moveWindow(long window, const CVX_XGI::rect_struct& r) override {
    calls.push_back("move " + std::to_string(window) + " " + rect(r));
  }
  // Sends no destroy event, unlike endDialog, and leaves child windows in the map.
  void destroyWindow(long window) override {
    calls.push_back("destroy " + std::to_string(window));
    windows.erase(window);
  }
  // The count check keeps a query about an erased window from putting it back, since operator[]
  // would insert a default entry.
  long dataWord(long window) override { return windows.count(window) ? windows[window].data : 0; }
  void setDataWord(long window, long value) override { windows[window].data = value; }
  void setHandler(long window, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) override {
    windows[window].handler = handler ? *handler : CVX_XGI::RAVAVE_EHANDLER_STRUCT{nullptr, nullptr};
  }
  int windowType(long window) override { return windows[window].type; }
  long parentWindow(long window) override { return windows.count(window) ? windows[window].parent : 0; }
  std::vector<std::uint32_t> windowState(long) override { return {}; }
  CVX_XGI::rect_struct clientRect(long) override { return {0, 0, clientWidth, clientHeight}; }
  void setTitle(long window, const char16_t* title) override { windows[window].title = title; }
  void setFont(long, const unsigned char*) override { calls.push_back("setFont"); }
  long ownerWindow = 0; // the window of the last event offered to the owner
  // The event is noted before the handler is looked at, so ownerSaw also lists events for which no
  // owner is installed. An answer of {true, 7} gives failed 0 and returns 7; an unhandled one
  // gives failed 1 and returns 0.
  long callOwner(long window, CVX_XGI::event_struct* event, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler,
                 int* failed) override {
    ownerWindow = window;
    ownerSaw.push_back(event->kind);
    const OwnerAnswer answer = handler && handler->code ? owner(*event) : OwnerAnswer{};
    *failed = answer.handled ? 0 : 1;
    return answer.handled ? answer.result : 0;
  }
  // The id is fixed, so a test can expect "timerKill 901" whichever timer was set.
  unsigned timerSet(long, unsigned ms) override {
    calls.push_back("timerSet " + std::to_string(ms));
    return 901;
  }
  void timerKill(unsigned id) override { calls.push_back("timerKill " + std::to_string(id)); }
  // Attributes without a case share 0xC0C0C0, so the log cannot tell two of them apart.
  long systemValue(int attribute) override {
    switch (attribute) {
    case 204:
      return 16;
    case 121:
      return 0xFFFFFF;
    case 113:
      return 0x800000;
    default:
      return 0xC0C0C0;
    }
  }
  void invalidate(long) override { record("invalidate"); }
  void captureMouse(long) override { record("capture"); }
  void releaseMouse() override { record("release"); }
  void invalidateRect(long, const CVX_XGI::rect_struct& r) override { record("invalidateRect " + rect(r)); }
  void caretSet(long, int x, int y, int width, int height) override {
    record("caretSet " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
           std::to_string(height));
  }
  void caretSize(long, int width, int height) override {
    record("caretSize " + std::to_string(width) + "x" + std::to_string(height));
  }
  void caretOff(long) override { record("caretOff"); }
  void setScrollRange(long, int bar, int minimum, int maximum) override {
    record("scrollRange " + std::to_string(bar) + " " + std::to_string(minimum) + "-" +
           std::to_string(maximum));
  }
  void setScrollPos(long, int bar, int position) override {
    record("scrollPos " + std::to_string(bar) + " " + std::to_string(position));
  }
  void setCursor(long, int number) override { record("cursor " + std::to_string(number)); }
  std::optional<CVX_XGI::pnt_struct> cursorPos(long) override { return mouse; }
  std::optional<CVX_XGI::pnt_struct> mouse;
  // Counts UTF-16 units: "ab" is 16 wide, a surrogate pair also 16, and empty text 0 wide but
  // still 15 high.
  void textExtent(long, std::u16string_view text, int& width, int& height) override {
    width = 8 * static_cast<int>(text.size());
    height = 15;
  }
  void fillRect(long, const CVX_XGI::rect_struct& r, std::int32_t colour) override {
    if (recordDrawing) record("fill " + rect(r) + " " + hex(colour));
  }
  void drawLine(long, CVX_XGI::pnt_struct a, CVX_XGI::pnt_struct b, std::int32_t colour) override {
    if (recordDrawing)
      record("line " + std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) + "," +
             std::to_string(b.y) + " " + hex(colour));
  }
  // Each unit is narrowed to one char, so only ASCII text reads back as drawn. "ab" at 4,20 starts
  // the line with: text 4,20 "ab".
  void drawText(long, int x, int y, std::u16string_view text, std::int32_t fore, std::int32_t back) override {
    if (recordDrawing)
      record("text " + std::to_string(x) + "," + std::to_string(y) + " \"" +
             std::string(text.begin(), text.end()) + "\" " + hex(fore) + "/" + hex(back));
  }
  void drawDottedLine(long, CVX_XGI::pnt_struct a, CVX_XGI::pnt_struct b, std::int32_t colour) override {
    if (recordDrawing)
      record("dotted " + std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) + "," +
             std::to_string(b.y) + " " + hex(colour));
  }
  void drawPolygon(long, const std::vector<CVX_XGI::pnt_struct>& points, std::int32_t fill,
                   std::int32_t outline) override {
    if (!recordDrawing) return;
    std::string line = "polygon";
    for (const CVX_XGI::pnt_struct& p : points) line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    record(line + " " + hex(fill) + "/" + hex(outline));
  }
  // What the owner "set" on the window when it colours a run.
  PaintPort::OwnerColours ownerSet{0x0000FF, 0x00FFFF, 0x00FF00};
  PaintPort::OwnerColours windowColours(long) override { return ownerSet; }
  std::vector<CVX_XGI::menu_struct> menusShown;
  // Returns without choosing an item; a test that wants a command to run has to send it itself.
  void popUpMenu(long, const CVX_XGI::menu_struct& menu, CVX_XGI::pnt_struct point) override {
    menusShown.push_back(menu);
    calls.push_back("popUp " + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  std::map<long, long> dialogParents;
  // Parent and list are recorded before the create event, so they are there while the handler
  // runs. The list is kept as a pointer, not copied, and is readable only as long as the caller's
  // list lives.
  long createDialog(long parent, const CVX_XGI::windef_list_struct* list,
                    const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) override {
    const long d = nextWindow++;
    windows[d] = {data, *handler, 7, u"", parent};
    dialogParents[d] = parent;
    dialogLists[d] = list;
    calls.push_back("dialog " + std::to_string(d));
    CVX_XGI::event_struct create{1, {}};
    std::int32_t result = 0;
    handleDialogEvent(d, &create, &result);
    return d;
  }
  // The dialog resources the program "has"; a dialog made from one is recorded with its kind.
  std::set<unsigned> dialogResources;
  bool dialogResourceExists(unsigned id) override { return dialogResources.contains(id); }
  // Stores the given kind where createDialog stores 7, and adds no dialogLists entry. It does not
  // consult dialogResources.
  long createResourceDialog(long parent, int kind, unsigned id,
                            const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler, long data) override {
    const long d = nextWindow++;
    windows[d] = {data, *handler, kind, u"", parent};
    dialogParents[d] = parent;
    calls.push_back("resourceDialog " + std::to_string(id) + " kind " + std::to_string(kind));
    CVX_XGI::event_struct create{1, {}};
    std::int32_t result = 0;
    handleDialogEvent(d, &create, &result);
    return d;
  }
  // The destroy event comes before the erase, so the handler can still read the dialog's data
  // word. Control texts, checks and combo items stay in their maps for the test to inspect
  // afterwards.
  void endDialog(long dialog) override {
    calls.push_back("endDialog " + std::to_string(dialog));
    CVX_XGI::event_struct destroy{2, {}};
    std::int32_t result = 0;
    handleDialogEvent(dialog, &destroy, &result);
    windows.erase(dialog);
  }
  void setIcon(long window, unsigned id) override {
    calls.push_back("setIcon " + std::to_string(window) + " " + std::to_string(id));
  }
  std::map<std::pair<long, int>, std::u16string> controlTexts;
  std::map<long, const CVX_XGI::windef_list_struct*> dialogLists;
  // A control that was never given a text reads as empty.
  std::u16string controlText(long dialog, int id) override { return controlTexts[{dialog, id}]; }
  void setControlText(long dialog, int id, const std::u16string& text) override {
    controlTexts[{dialog, id}] = text;
  }
  std::map<std::pair<long, int>, bool> checked;
  void setChecked(long dialog, int id, bool on) override { checked[{dialog, id}] = on; }
  void focus(long window) override { calls.push_back("focus " + std::to_string(window)); }
  std::map<std::pair<long, int>, std::vector<std::u16string>> comboItems;
  void setComboItems(long dialog, int id, const std::vector<std::u16string>& items) override {
    comboItems[{dialog, id}] = items;
  }
  std::vector<std::u16string> notes;
  // Kept apart from calls, so saw() does not find notes.
  void note(const std::u16string& text) override { notes.push_back(text); }
  // The font the font dialog answers (null: cancelled).
  const unsigned char* chosenFont = nullptr;
  // Hands out the test's pointer itself, so the font bytes must outlive their use by the control.
  const unsigned char* chooseFont(long) override {
    calls.push_back("chooseFont");
    return chosenFont;
  }
  std::optional<std::u16string> clipboardText() override { return clipboard; }
  void clipboardPut(const std::u16string& text, const std::u16string& html) override {
    clipboard = text;
    clipboardHtml = html;
  }
  // Throwing is what keeps the noreturn promise: control leaves the calling code at this point, as
  // it does in fail().
  [[noreturn]] void raise(int code, const char16_t* text) override { throw RaisedError{code, text}; }
  [[noreturn]] void fail() override { throw Failed{}; }

  // Matches a whole line exactly, not a prefix, and says nothing about order or how often the line
  // occurs.
  bool saw(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }

private:
  void record(std::string call) { calls.push_back(std::move(call)); }
  static std::string rect(const CVX_XGI::rect_struct& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
  // Pads to at least six digits: 0xFF becomes "0000FF". A negative value prints as eight digits,
  // -1 as "FFFFFFFF", which still fits the buffer.
  static std::string hex(std::int32_t colour) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06X", static_cast<unsigned>(colour));
    return buffer;
  }
};

} // namespace cvx::edit::test
