// The editor library's exported functions, declared with the calling convention of their decorated
// names (stdcall, "YG"). Compiled programs bind them by those names through the export table;
// each takes the editor's window first where it works on one editor.
#pragma once

#include "cvxedit/editRecords.h"

namespace CVX_EDIT {

// Creation.
long CVX_EDIT_STDCALL edit_Create(int, CVX_XGI::rect_struct const*, char16_t const*,
                                  CVX_XGI::menu_struct const*, long, CVX_XGI::wsflags_struct const*,
                                  unsigned char const*, int, int, char16_t const*, unsigned int,
                                  CVX_XGI::RAVAVE_EHANDLER_STRUCT const*);
// Takes one int more than edit_Create. Under stdcall the callee pops the arguments, 13 words or 52
// bytes here against 12 words or 48 bytes there, so binding one name and pushing the other's
// arguments leaves the stack unbalanced.
long CVX_EDIT_STDCALL edit_CreateWrap(int, CVX_XGI::rect_struct const*, char16_t const*,
                                      CVX_XGI::menu_struct const*, long, CVX_XGI::wsflags_struct const*,
                                      unsigned char const*, int, int, int, char16_t const*, unsigned int,
                                      CVX_XGI::RAVAVE_EHANDLER_STRUCT const*);
// The parameter list is identical to that of edit_CreateWrap, so the compiler cannot catch a call
// to the wrong one; the name alone tells them apart.
long CVX_EDIT_STDCALL edit_CreateHyper(int, CVX_XGI::rect_struct const*, char16_t const*,
                                       CVX_XGI::menu_struct const*, long, CVX_XGI::wsflags_struct const*,
                                       unsigned char const*, int, int, int, char16_t const*, unsigned int,
                                       CVX_XGI::RAVAVE_EHANDLER_STRUCT const*);
// Takes a window as its first argument and has no rectangle, menu or flags, so the window must
// exist before the call. It returns nothing, where the edit_Create functions return a long.
void CVX_EDIT_STDCALL edit_CreateSubClass(long, char16_t const*, unsigned char const*, int, int, int,
                                          char16_t const*, unsigned int,
                                          CVX_XGI::RAVAVE_EHANDLER_STRUCT const*);
void CVX_EDIT_STDCALL edit_DestroySubClass(long);
CVX_XGI::RAVAVE_EHANDLER_STRUCT* CVX_EDIT_STDCALL edit_GetHandler(long);
// The event handler takes an owner record whose code pointer is null as no owner at all. It then
// skips the owner step and leaves close requests and user events unhandled.
void CVX_EDIT_STDCALL edit_SetHandler(long, CVX_XGI::RAVAVE_EHANDLER_STRUCT const*);

// Text.
char16_t* CVX_EDIT_STDCALL edit_GetText_0(long);
// The endings _0 and _1 are part of the exported names. Folding such a pair into one C++ overload
// set would change the names that compiled programs look up.
char16_t* CVX_EDIT_STDCALL edit_GetText_1(long, unsigned int, unsigned int);
char16_t* CVX_EDIT_STDCALL edit_GetTextOpt(long, int, int);
char16_t* CVX_EDIT_STDCALL edit_GetLine(long, int);
int CVX_EDIT_STDCALL edit_GetNumberOfLines(long);
void CVX_EDIT_STDCALL edit_PasteStr_0(long, unsigned int, char16_t const*);
void CVX_EDIT_STDCALL edit_PasteStr_1(long, char16_t const*);
void CVX_EDIT_STDCALL edit_AppendStr_0(long, char16_t const*);
void CVX_EDIT_STDCALL edit_AppendStr_1(long, char16_t const*, int);
void CVX_EDIT_STDCALL edit_ExpandTabs(long);
void CVX_EDIT_STDCALL edit_TrimTrailingSpaces(long);

// Selection, words and positions.
void CVX_EDIT_STDCALL edit_SetSelection(long, unsigned int, unsigned int);
void CVX_EDIT_STDCALL edit_GetSelection(long, int*, int*, int*, int*);
// The parameter types are part of a decorated name, which is how both overloads can be exported.
// Changing unsigned int* to int* here would alter the name although the pushed words stay the
// same.
void CVX_EDIT_STDCALL edit_GetSelection(long, unsigned int*, unsigned int*);
void CVX_EDIT_STDCALL edit_BoundWord(long, int, int, unsigned int*, unsigned int*);
void CVX_EDIT_STDCALL edit_GetWordWithClass(long, char16_t**, char16_t**);
// The longer overload adds five int outputs: 8 words or 32 bytes of arguments against 3 words or
// 12 bytes.
void CVX_EDIT_STDCALL edit_GetWordWithClass(long, char16_t**, char16_t**, int*, int*, int*, int*, int*);
void CVX_EDIT_STDCALL edit_SelectWord(long);
void CVX_EDIT_STDCALL edit_SelectCurLine(long);
unsigned int CVX_EDIT_STDCALL edit_CoordToPos(long, int, int);
// A plain position is one unsigned int and a coordinate is a pair of signed ints; this call and
// edit_CoordToPos convert between the two forms.
void CVX_EDIT_STDCALL edit_PosToCoord(long, unsigned int, int*, int*);
unsigned int CVX_EDIT_STDCALL edit_GetPos_0(long);
void CVX_EDIT_STDCALL edit_GetPos_1(long, int*, int*);
CVX_XGI::pnt_struct* CVX_EDIT_STDCALL edit_GetCaretPoint(long);
void CVX_EDIT_STDCALL edit_GetPointPos(long, CVX_XGI::pnt_struct const*, int*, int*);
unsigned int CVX_EDIT_STDCALL edit_GetLineOffset(long, int);

// Modes and settings.
void CVX_EDIT_STDCALL edit_SetReadOnly_0(long, int);
// Takes the setting through a non-const pointer, so the caller needs a writable int. A literal 1
// that suits the _0 form does not compile here, while a literal 0 compiles as a null pointer. The
// same holds for edit_IndentSize_1 and edit_TabMode_1.
void CVX_EDIT_STDCALL edit_SetReadOnly_1(long, int*);
void CVX_EDIT_STDCALL edit_SetInsert(long, int);
int CVX_EDIT_STDCALL edit_GetInsert(long);
void CVX_EDIT_STDCALL edit_SetIndent(long, int);
int CVX_EDIT_STDCALL edit_GetIndent(long);
// No window is passed, so the call cannot tell one editor from another. The indent size and tab
// mode functions below have the same shape, unlike edit_SetIndent, which names its editor.
void CVX_EDIT_STDCALL edit_SetTabSize_0(int);
int CVX_EDIT_STDCALL edit_GetTabSize();
void CVX_EDIT_STDCALL edit_IndentSize_0(int);
void CVX_EDIT_STDCALL edit_IndentSize_1(int*);
void CVX_EDIT_STDCALL edit_TabMode_0(int);
void CVX_EDIT_STDCALL edit_TabMode_1(int*);
void CVX_EDIT_STDCALL edit_SetTitle(long, char16_t const*);

// Shortcuts.
void CVX_EDIT_STDCALL edit_SetShortCut(CVX_XGI::accelerator_struct const*, int);

// Caret movement and view.
void CVX_EDIT_STDCALL edit_Left(long);
void CVX_EDIT_STDCALL edit_Right(long);
void CVX_EDIT_STDCALL edit_Up(long);
void CVX_EDIT_STDCALL edit_Down(long);
void CVX_EDIT_STDCALL edit_PgUp(long);
void CVX_EDIT_STDCALL edit_PgDn(long);
void CVX_EDIT_STDCALL edit_WordLeft(long);
void CVX_EDIT_STDCALL edit_WordRight(long);
void CVX_EDIT_STDCALL edit_LineHome(long);
void CVX_EDIT_STDCALL edit_LineEnd(long);
void CVX_EDIT_STDCALL edit_FileHome(long);
void CVX_EDIT_STDCALL edit_FileEnd(long);
void CVX_EDIT_STDCALL edit_GotoPos(long, unsigned int);
void CVX_EDIT_STDCALL edit_GotoLinePos(long, int, int);
void CVX_EDIT_STDCALL edit_GotoLine(long, int);
void CVX_EDIT_STDCALL edit_CaretShow(long, int);
void CVX_EDIT_STDCALL edit_CaretHighlight(long);
void CVX_EDIT_STDCALL edit_SetWrap(long, int);

// Editing commands.
void CVX_EDIT_STDCALL edit_Char(long, char16_t);
void CVX_EDIT_STDCALL edit_Enter(long);
void CVX_EDIT_STDCALL edit_Del(long);
void CVX_EDIT_STDCALL edit_Backspace(long);
void CVX_EDIT_STDCALL edit_DelLeftWord(long);
void CVX_EDIT_STDCALL edit_DelRightWord(long);
void CVX_EDIT_STDCALL edit_DelToStartOfLine(long);
void CVX_EDIT_STDCALL edit_DelToEndOfLine(long);

// Case and line commands.
void CVX_EDIT_STDCALL edit_UpperCase(long);
void CVX_EDIT_STDCALL edit_LowerCase(long);
void CVX_EDIT_STDCALL edit_ReverseCase(long);
void CVX_EDIT_STDCALL edit_DeleteLine(long);

// Clipboard.
void CVX_EDIT_STDCALL edit_Cut(long);
void CVX_EDIT_STDCALL edit_Copy(long);
void CVX_EDIT_STDCALL edit_Paste(long);
// Has the same signature as edit_Del but is a separate export, so mixing up the two compiles
// without complaint.
void CVX_EDIT_STDCALL edit_Delete(long);

// Undo.
void CVX_EDIT_STDCALL edit_Undo(long);
void CVX_EDIT_STDCALL edit_Redo(long);
void CVX_EDIT_STDCALL edit_ClearUndoList(long);
int CVX_EDIT_STDCALL edit_IsModified(long);
void CVX_EDIT_STDCALL edit_ClearModified(long);
void CVX_EDIT_STDCALL edit_SetModified(long);
void CVX_EDIT_STDCALL edit_PossibleUnDoReDo(long, int*, int*);

// Status line captions and colours.
void CVX_EDIT_STDCALL edit_SetStatusLineCaptions(long, char16_t const*, char16_t const*, char16_t const*,
                                                 char16_t const*, char16_t const*, char16_t const*,
                                                 char16_t const*, char16_t const*);
void CVX_EDIT_STDCALL edit_SetStatusLineCaptionsOffsets(long, int, int, int, int);
// The colours are unsigned long, not unsigned int. Both are 32 bits wide here, but they are
// decorated differently, so swapping the types would break the binding.
void CVX_EDIT_STDCALL edit_SetStatusLineColor(long, unsigned long, unsigned long);

// Status line, rows and font.
void CVX_EDIT_STDCALL edit_StatusLineShow(long, int);
// The font is a bare byte pointer, as in the creation calls. There the creation record holds just
// the pointer until the window handles its create event, so the bytes must stay valid until then.
void CVX_EDIT_STDCALL edit_SetStatusLineFont(long, unsigned char const*);
int CVX_EDIT_STDCALL edit_GetLineHeight(long);
int CVX_EDIT_STDCALL edit_GetLastLineHeight(long);
void CVX_EDIT_STDCALL edit_SetFontDlg(long);

// Colouring.
void CVX_EDIT_STDCALL edit_SetColoring(long, int);
// The list ends in a cell with tag 2, not in a null pointer, so an empty list is a single {2}
// cell.
void CVX_EDIT_STDCALL edit_SetAssociations(CVX_EDIT::_assoc_list const*);
CVX_EDIT::_assoc_list* CVX_EDIT_STDCALL edit_GetAssociations();
CVX_EDIT::color_settings_struct* CVX_EDIT_STDCALL edit_GetColorSettings(unsigned int, int);
// Neither this nor edit_GetColorSettings takes a window. The colours sit in the module shared by
// the editors of the process, so do not expect a change to stay within one editor.
void CVX_EDIT_STDCALL edit_SetColorSettings(unsigned int, int, CVX_EDIT::color_settings_struct const*);

// Keyword set.
void CVX_EDIT_STDCALL edit_SetKeyWords(CVX_XGI::slist_struct const*, int);

// Search.
void CVX_EDIT_STDCALL edit_Set_Search_Pattern(char16_t const*);
void CVX_EDIT_STDCALL edit_SearchAgain(long);
// Adds a string to the call above. edit_Set_Search_Pattern takes no window, so a pattern set
// through it is not tied to one editor.
void CVX_EDIT_STDCALL edit_SearchAgain(long, char16_t const*);
int CVX_EDIT_STDCALL edit_SearchStr(long, char16_t const*);
// Works on the strings it is given and needs no editor window. Positions in the result count from
// 1, so a match on the first character is reported as 1, not 0.
CVX_EDIT::poslist_struct* CVX_EDIT_STDCALL edit_SearchSubStr(char16_t const*, char16_t const*,
                                                             CVX_XGI::slist_struct**, int, int);
// Pushes one int more than edit_SearchSubStr, 6 words against 5, so the two are not
// interchangeable through one function pointer type.
CVX_EDIT::poslist_struct* CVX_EDIT_STDCALL edit_SearchSubStrRE(char16_t const*, char16_t const*,
                                                               CVX_XGI::slist_struct**, int, int, int);
void CVX_EDIT_STDCALL edit_SetSearchOptions(int, int, int);
void CVX_EDIT_STDCALL edit_GetSearchOptions(int*, int*, int*);
// Stands beside the three-int form and does not replace it: programs bound to
// edit_SetSearchOptions push three words, and a fourth parameter there would break them.
void CVX_EDIT_STDCALL edit_SetSearchOptions4(int, int, int, int);
void CVX_EDIT_STDCALL edit_GetSearchOptions4(int*, int*, int*, int*);

// Dialogs.
void CVX_EDIT_STDCALL edit_SearchDlg(long);
// The dialogs belong to an editor window: when that window gets its destroy event, the event
// handler closes them.
void CVX_EDIT_STDCALL edit_ReplaceDlg(long);
void CVX_EDIT_STDCALL edit_GotoLineDlg(long);
void CVX_EDIT_STDCALL edit_GotoPosDlg(long);

// Hyperfields.
void CVX_EDIT_STDCALL edit_CreateHyperField_0(long);
void CVX_EDIT_STDCALL edit_CreateHyperField_1(long, char16_t const*);
void CVX_EDIT_STDCALL edit_DeleteHyperField(long);

// Painting and margin.
void CVX_EDIT_STDCALL edit_Suspend(long);
// While an editor is suspended, its update events pass without painting, so text changed in that
// time does not show until painting is allowed again.
void CVX_EDIT_STDCALL edit_Resume(long);
void CVX_EDIT_STDCALL edit_InvalidateLine(long, int);
void CVX_EDIT_STDCALL edit_SetLeftMargin(long, int);
void CVX_EDIT_STDCALL edit_UpdateLeftMargin(long);
void CVX_EDIT_STDCALL edit_EnableSetLineColor(long, int);
void CVX_EDIT_STDCALL edit_SetCursorToLine(long, int, unsigned long);
void CVX_EDIT_STDCALL edit_SetCursorToLine(long, int, unsigned long, int);
void CVX_EDIT_STDCALL edit_SetCursorNone(long);

// Bookmarks: showing the margin, and the earlier interface whose operations do nothing.
void CVX_EDIT_STDCALL edit_BookmarkShow(long);
void CVX_EDIT_STDCALL edit_BookmarkHide(long);
void CVX_EDIT_STDCALL edit_BookmarkClearAll(long);
// The callback must be stdcall too, since it pops its own argument.
void CVX_EDIT_STDCALL edit_BookmarkSetHandler(long(CVX_EDIT_STDCALL*)(char16_t));
void CVX_EDIT_STDCALL edit_BookmarkSetTypeForLine(long, int, char16_t);
char16_t CVX_EDIT_STDCALL edit_BookmarkGetTypeForLine(long, int);
// The list type is declared without members, so a caller can do no more with the result than
// compare it with null.
CVX_EDIT::bmlist_struct* CVX_EDIT_STDCALL edit_BookmarkGetList(long, char16_t);

namespace Bookmarks {

int CVX_EDIT_STDCALL SetBookmark(long, int, int);
int CVX_EDIT_STDCALL GetBookmark(long, int, int*, int*);
int CVX_EDIT_STDCALL ChangeBookmark(long, int, int);
int CVX_EDIT_STDCALL CheckBookmark(long, int, int);
void CVX_EDIT_STDCALL ClearBookmark(long, int, int);
// Takes a bookmark's uid where ClearType below takes a type. Both are plain ints, so passing the
// wrong one compiles and clears something else.
void CVX_EDIT_STDCALL ClearBookmarkByUid(long, int);
void CVX_EDIT_STDCALL ClearType(long, int);
void CVX_EDIT_STDCALL ClearAll(long);
CVX_EDIT::Bookmarks::BookmarkList* CVX_EDIT_STDCALL GetList(long, int);
void CVX_EDIT_STDCALL SetUnderline(long, int, int, int, int, unsigned long);
void CVX_EDIT_STDCALL ClearUnderlines(long);
// The pair is kept once for the whole process, not per editor, which is why the callbacks get the
// window as their first argument. The first serves a line with one bookmark type, the second a
// line with several. Both must be stdcall and pop three words.
void CVX_EDIT_STDCALL SetHandlers(void(CVX_EDIT_STDCALL*)(long, CVX_EDIT::Bookmarks::RECT*, int),
                                  void(CVX_EDIT_STDCALL*)(long, CVX_EDIT::Bookmarks::RECT*,
                                                          CVX_EDIT::Bookmarks::TypeList*));

} // namespace Bookmarks
} // namespace CVX_EDIT
