// The editor's smoke program: the GUI library starts a task window of the headless window model
// and runs its message loop; the task window's handler (in the compiled convention) creates an
// editor as its child, posts key messages to it, pumps them and prints what the editor holds.
// The loop ends when no message can come any more, which closes the task window and with it the
// editor. Output: the text, the caret, the line count, and whether the editor was released.
#include "cvxedit/editExports.h"
#include "cvxedit/editorContext.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "platform/windowing/headlessUi.h"

#include <cstdio>
#include <string>

extern "C" void edit_test_ownerHandler();

namespace {

constexpr std::uint32_t eCreate = 1, nativeKeyDown = 0x100, nativeChar = 0x102, keyLeft = 0x25, keyEnd = 0x23;

cvx::platform::headlessUi* ui = nullptr;
long editor = 0;

// Units below 32 and above 126 as \uXXXX, a line end as \n.
std::string escaped(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    if (*text == u'\n') {
      out += "\\n";
    } else if (*text < 32 || *text > 126) {
      char unit[8];
      std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(*text));
      out += unit;
    } else {
      out += static_cast<char>(*text);
    }
  }
  return out;
}

void type(std::u16string_view text) {
  for (char16_t c : text) ui->post(static_cast<cvx::platform::windowHandle>(editor), nativeChar, c, 0);
}
void press(std::uint32_t key) {
  ui->post(static_cast<cvx::platform::windowHandle>(editor), nativeKeyDown, key, 0);
}

// Once the task window exists: an editor fills its client area and gets typed to.
void onTaskCreated(long task) {
  const CVX_XGI::rect_struct rect{0, 0, 400, 200};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT noOwner{nullptr, nullptr};
  editor =
      CVX_EDIT::edit_Create(2, &rect, u"smoke.cvx", &noMenu, task, nullptr, nullptr, 0, 0, u"", 1, &noOwner);
  CVX_XGI::win_SetFocus(editor);
  type(u"helo");
  press(keyLeft);
  type(u"l");
  press(keyEnd);
  type(u"\rworld");
  CVX_XGI::xgi_ProcessEvents(2, 1);
  int row = 0, column = 0;
  CVX_EDIT::edit_GetPos_1(editor, &row, &column);
  std::printf("text \"%s\"\ncaret %d %d\nlines %d\n", escaped(CVX_EDIT::edit_GetText_0(editor)).c_str(), row,
              column, CVX_EDIT::edit_GetNumberOfLines(editor));
}

} // namespace

// The task window's events: its creation starts the work; every other event is left to the
// library's default (the handler fails).
extern "C" int edit_test_ownerEvent(long window, CVX_XGI::event_struct* event, std::int32_t* result) {
  if (event->kind != eCreate) return 0;
  onTaskCreated(window);
  *result = 0;
  return 1;
}

int main() {
  cvx::platform::headlessUi model{7, 16};
  ui = &model;
  cvx::gui::useWindowService(&model);
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&edit_test_ownerHandler),
                                                nullptr};
  const CVX_XGI::menu_struct noMenu{3, 0};
  CVX_XGI::xgi_Init(nullptr, &handler, &noMenu, nullptr, u"Editor smoke");
  std::printf("%s\n", editor != 0 && cvx::edit::findEditor(editor) == nullptr ? "released" : "not released");
  cvx::gui::useWindowService(nullptr);
  return 0;
}
