// The text, selection, position and settings exports over the engine's operations.
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/keyDispatch.h"
#include "cvxedit/core/pointPlaces.h"
#include "cvxedit/editExports.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/heapResults.h"
#include "cvxkern/heap.h"
#include "runtimeCore/languageBoolean.h"

namespace CVX_EDIT {

using namespace cvx::edit;

namespace {

// A null pointer becomes an empty view, since building a view from null is undefined. Otherwise
// the view runs to the first zero unit and borrows the caller's buffer, so it must be used up
// before the export returns.
std::u16string_view textOf(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// The reader runs inside onEditor and its text lands in a local string first. heapText turns that
// string into the returned pointer only after the editor call has ended, so nothing is handed out
// when the read does not come back.
template <class F> char16_t* textResult(long window, F&& read) {
  const std::u16string text = onEditor(window, read);
  return heapText(text);
}

// Where an export calls this matters: edit_BoundWord and edit_GetWordWithClass call it before they
// store their results, edit_PosToCoord after. Moving the call changes what the caller's variables
// hold when the failure leaves the function.
void fail() {
  failThroughPort();
}

} // namespace

char16_t* CVX_EDIT_STDCALL edit_GetText_0(long window) {
  return textResult(window, [](Editor& e) { return edit_GetText(e); });
}
char16_t* CVX_EDIT_STDCALL edit_GetText_1(long window, unsigned int from, unsigned int to) {
  return textResult(window, [&](Editor& e) { return edit_GetTextRange(e, from, to); });
}
// Both flags arrive as language booleans, so they go through isLanguageTrue here rather than being
// handed on as raw integers.
char16_t* CVX_EDIT_STDCALL edit_GetTextOpt(long window, int expandTabs, int trimSpaces) {
  return textResult(window, [&](Editor& e) {
    return edit_GetTextOpt(e, cvx::runtime::isLanguageTrue(expandTabs),
                           cvx::runtime::isLanguageTrue(trimSpaces));
  });
}
// The export and the engine operation share this name. The Editor argument selects the engine's
// overload, while a window number would call the export itself again.
char16_t* CVX_EDIT_STDCALL edit_GetLine(long window, int row) {
  return textResult(window, [&](Editor& e) { return edit_GetLine(e, row); });
}
int CVX_EDIT_STDCALL edit_GetNumberOfLines(long window) {
  return onEditor(window, [](Editor& e) { return edit_GetNumberOfLines(e); });
}
void CVX_EDIT_STDCALL edit_PasteStr_0(long window, unsigned int position, const char16_t* text) {
  editorCommand(window, nullptr, [&](Editor& e) { edit_PasteStrAt(e, position, textOf(text)); });
}
// Unlike edit_PasteStr_0 this takes no position: it goes through edit_ReplaceText, the same
// operation the script command "load" uses. A null text is passed on as an empty one.
void CVX_EDIT_STDCALL edit_PasteStr_1(long window, const char16_t* text) {
  editorCommand(window, nullptr, [&](Editor& e) { edit_ReplaceText(e, textOf(text)); });
}
// Passes 0 as the row limit, the same value the script command "append" uses when its second
// argument is left out.
void CVX_EDIT_STDCALL edit_AppendStr_0(long window, const char16_t* text) {
  editorCommand(window, nullptr, [&](Editor& e) { edit_AppendStr(e, textOf(text), 0); });
}
void CVX_EDIT_STDCALL edit_AppendStr_1(long window, const char16_t* text, int maxRows) {
  editorCommand(window, nullptr, [&](Editor& e) { edit_AppendStr(e, textOf(text), maxRows); });
}
void CVX_EDIT_STDCALL edit_ExpandTabs(long window) {
  editorCommand(window, nullptr, [](Editor& e) { edit_ExpandTabs(e); });
}
void CVX_EDIT_STDCALL edit_TrimTrailingSpaces(long window) {
  editorCommand(window, nullptr, [](Editor& e) { edit_TrimTrailingSpaces(e); });
}

void CVX_EDIT_STDCALL edit_SetSelection(long window, unsigned int from, unsigned int to) {
  editorCommand(window, nullptr, [&](Editor& e) { edit_SetSelection(e, from, to); });
}
void CVX_EDIT_STDCALL edit_GetSelection(long window, int* startRow, int* startColumn, int* endRow,
                                        int* endColumn) {
  // The engine call needs four real variables, while the caller may pass null for results it does
  // not want. Locals bridge the two, and each one is copied out only where a pointer was given.
  int a = 0, b = 0, c = 0, d = 0;
  onEditor(window, [&](Editor& e) {
    edit_GetSelection(e, a, b, c, d);
    // The callback returns a dummy value because the results travel through the captured
    // variables.
    return 0;
  });
  if (startRow) *startRow = a;
  if (startColumn) *startColumn = b;
  if (endRow) *endRow = c;
  if (endColumn) *endColumn = d;
}
void CVX_EDIT_STDCALL edit_GetSelection(long window, unsigned int* from, unsigned int* to) {
  long long a = 0, b = 0;
  onEditor(window, [&](Editor& e) {
    edit_GetSelectionPositions(e, a, b);
    return 0;
  });
  // The engine counts in 64 bits and the export in unsigned 32, so larger values wrap: 4294967301
  // would arrive as 5, and -1 as 4294967295.
  if (from) *from = static_cast<unsigned int>(a);
  if (to) *to = static_cast<unsigned int>(b);
}
void CVX_EDIT_STDCALL edit_BoundWord(long window, int row, int column, unsigned int* from, unsigned int* to) {
  long long a = 0, b = 0;
  const bool found = onEditor(window, [&](Editor& e) { return edit_BoundWord(e, row, column, a, b); });
  // Called before the stores, so if the failure leaves the function the caller's variables keep
  // their old values. If it returns, the values left in a and b are stored.
  if (!found) fail();
  if (from) *from = static_cast<unsigned int>(a);
  if (to) *to = static_cast<unsigned int>(b);
}
void CVX_EDIT_STDCALL edit_GetWordWithClass(long window, char16_t** qualifier, char16_t** word, int* row,
                                            int* qualifierStart, int* qualifierEnd, int* wordStart,
                                            int* wordEnd) {
  QualifiedWord found;
  if (!onEditor(window, [&](Editor& e) { return edit_GetWordWithClass(e, found); })) fail();
  // heapText is called just for the strings that were asked for, so a null argument never leaves
  // behind a heap string that nobody holds.
  if (qualifier) *qualifier = heapText(found.qualifier);
  if (word) *word = heapText(found.word);
  if (row) *row = found.row;
  if (qualifierStart) *qualifierStart = found.qualifierStart;
  if (qualifierEnd) *qualifierEnd = found.qualifierEnd;
  if (wordStart) *wordStart = found.wordStart;
  if (wordEnd) *wordEnd = found.wordEnd;
}
void CVX_EDIT_STDCALL edit_GetWordWithClass(long window, char16_t** qualifier, char16_t** word) {
  // The shorter form relies on the null checks of the full one: the row and the four column bounds
  // are looked up but dropped.
  edit_GetWordWithClass(window, qualifier, word, nullptr, nullptr, nullptr, nullptr, nullptr);
}
void CVX_EDIT_STDCALL edit_SelectWord(long window) {
  editorCommand(window, nullptr, [](Editor& e) { edit_SelectWord(e); });
}
void CVX_EDIT_STDCALL edit_SelectCurLine(long window) {
  editorCommand(window, nullptr, [](Editor& e) { edit_SelectCurLine(e); });
}
unsigned int CVX_EDIT_STDCALL edit_CoordToPos(long window, int row, int column) {
  return static_cast<unsigned int>(
      onEditor(window, [&](Editor& e) { return edit_CoordToPos(e, row, column); }));
}
void CVX_EDIT_STDCALL edit_PosToCoord(long window, unsigned int position, int* row, int* column) {
  int r = 0, c = 0;
  // The coordinates are stored even when the position is not an exact match, and the failure is
  // raised afterwards. A caller can therefore still use the place the engine settled on.
  const bool exact = onEditor(window, [&](Editor& e) { return edit_PosToCoord(e, position, r, c); });
  if (row) *row = r;
  if (column) *column = c;
  if (!exact) fail();
}
unsigned int CVX_EDIT_STDCALL edit_GetPos_0(long window) {
  return static_cast<unsigned int>(onEditor(window, [](Editor& e) { return edit_GetPos(e); }));
}
void CVX_EDIT_STDCALL edit_GetPos_1(long window, int* row, int* column) {
  // The caret is fetched once as a whole, so row and column belong to the same place.
  const Place caret = onEditor(window, [](Editor& e) { return e.caret(); });
  if (row) *row = caret.row;
  if (column) *column = caret.column;
}
CVX_XGI::pnt_struct* CVX_EDIT_STDCALL edit_GetCaretPoint(long window) {
  const Point at = onEditor(window, [](Editor& e) { return edit_GetCaretPoint(e); });
  // The editor is read before this allocation, so a failing read leaves no block behind. The
  // filled block goes to the caller, and no pointer to it is kept here.
  auto* point = reinterpret_cast<CVX_XGI::pnt_struct*>(cvx::kernel::AllocHeap(sizeof(CVX_XGI::pnt_struct)));
  *point = {at.x, at.y};
  return point;
}
// The results come column first and row second, the reverse of edit_PosToCoord and edit_GetPos_1.
// Swapping them would still compile, as both are int pointers.
void CVX_EDIT_STDCALL edit_GetPointPos(long window, const CVX_XGI::pnt_struct* point, int* column, int* row) {
  int c = 0, r = 0;
  const Point at = point ? Point{point->x, point->y} : Point{};
  // The value that edit_GetPointPos returns is not looked at: c and r are stored whatever it
  // reports. A null point was replaced by a default Point above.
  onEditor(window, [&](Editor& e) { return edit_GetPointPos(e, at, c, r); });
  if (column) *column = c;
  if (row) *row = r;
}
unsigned int CVX_EDIT_STDCALL edit_GetLineOffset(long window, int row) {
  return static_cast<unsigned int>(onEditor(window, [&](Editor& e) { return edit_GetLineOffset(e, row); }));
}

void CVX_EDIT_STDCALL edit_SetReadOnly_0(long window, int flag) {
  editorCommand(window, nullptr, [&](Editor& e) { edit_SetReadOnly(e, cvx::runtime::isLanguageTrue(flag)); });
}
// In spite of its name this reads the setting: the editor stays unchanged and the flag receives
// the language's own boolean, not the engine's stored integer.
void CVX_EDIT_STDCALL edit_SetReadOnly_1(long window, int* flag) {
  const int readOnly = onEditor(window, [](Editor& e) { return e.readOnly; });
  if (flag) *flag = static_cast<int>(cvx::runtime::toLanguageBoolean(readOnly != 0));
}
void CVX_EDIT_STDCALL edit_SetInsert(long window, int flag) {
  editorCommand(window, nullptr, [&](Editor& e) { edit_SetInsert(e, cvx::runtime::isLanguageTrue(flag)); });
}
int CVX_EDIT_STDCALL edit_GetInsert(long window) {
  return static_cast<int>(
      cvx::runtime::toLanguageBoolean(onEditor(window, [](Editor& e) { return e.insertMode; }) != 0));
}
void CVX_EDIT_STDCALL edit_SetIndent(long window, int flag) {
  editorCommand(window, nullptr, [&](Editor& e) { edit_SetIndent(e, cvx::runtime::isLanguageTrue(flag)); });
}
int CVX_EDIT_STDCALL edit_GetIndent(long window) {
  return static_cast<int>(
      cvx::runtime::toLanguageBoolean(onEditor(window, [](Editor& e) { return e.autoIndent; }) != 0));
}
// Tab size, indent size and tab mode live in the control library's module and not in an editor,
// which is why these exports take no window.
void CVX_EDIT_STDCALL edit_SetTabSize_0(int size) {
  exportCall([&] {
    edit_SetTabSize(controlLibrary().module, size);
    return 0;
  });
}
int CVX_EDIT_STDCALL edit_GetTabSize() {
  return controlLibrary().module.tabSize;
}
void CVX_EDIT_STDCALL edit_IndentSize_0(int size) {
  exportCall([&] {
    edit_SetIndentSize(controlLibrary().module, size);
    return 0;
  });
}
// The reading half of the pair: edit_IndentSize_0 sets the value and this one stores it through
// the pointer, doing nothing when that is null.
void CVX_EDIT_STDCALL edit_IndentSize_1(int* size) {
  if (size) *size = controlLibrary().module.indentSize;
}
void CVX_EDIT_STDCALL edit_TabMode_0(int flag) {
  edit_SetTabMode(controlLibrary().module, cvx::runtime::isLanguageTrue(flag));
}
void CVX_EDIT_STDCALL edit_TabMode_1(int* flag) {
  if (flag) *flag = static_cast<int>(cvx::runtime::toLanguageBoolean(controlLibrary().module.tabMode != 0));
}
void CVX_EDIT_STDCALL edit_SetTitle(long window, const char16_t* title) {
  exportCall([&] {
    // The result is unused. The lookup stands first so that, if it throws for this window,
    // setTitle is not reached.
    getEditor(window);
    guiPort().setTitle(window, title ? title : u"");
    return 0;
  });
}

void CVX_EDIT_STDCALL edit_SetShortCut(const CVX_XGI::accelerator_struct* accelerator, int editorFunction) {
  if (!accelerator) return;
  // The full qualification names the engine's operation, not this export of the same name. The
  // binding goes into the shared module, so it is not tied to one window.
  cvx::edit::edit_SetShortCut(controlLibrary().module, static_cast<std::uint32_t>(accelerator->keyCode),
                              accelerator->modifiers, editorFunction);
}

} // namespace CVX_EDIT
