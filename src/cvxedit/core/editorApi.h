// The editor's exported operations at the engine level: each takes the editor, checks what the
// export checks (read-only, ranges, sizes) before anything changes, and calls the primitives.
// The window control wraps each in the export of the same name (window validation, caret
// hiding and placing, painting).
#pragma once

#include "cvxedit/core/selection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

class Editor;
class EditorModule;

// Text.
std::u16string edit_GetText(Editor& editor);
std::u16string edit_GetTextOpt(Editor& editor, bool expandTabs, bool trimSpaces);
std::u16string edit_GetTextRange(Editor& editor, long long p1, long long p2);
std::u16string edit_GetLine(Editor& editor, int row);
int edit_GetNumberOfLines(Editor& editor);
int edit_PasteStrAt(Editor& editor, long long position, std::u16string_view text);
void edit_ReplaceText(Editor& editor, std::u16string_view text);
void edit_AppendStr(Editor& editor, std::u16string_view text, int maxRows);
void edit_ExpandTabs(Editor& editor);
void edit_TrimTrailingSpaces(Editor& editor);

// Selection, words and positions.
int edit_SetSelection(Editor& editor, long long from, long long to);
void edit_GetSelection(Editor& editor, int& startRow, int& startColumn, int& endRow, int& endColumn);
void edit_GetSelectionPositions(Editor& editor, long long& from, long long& to);
long long edit_CoordToPos(Editor& editor, int row, int column);
bool edit_PosToCoord(Editor& editor, long long position, int& row, int& column);
long long edit_GetPos(Editor& editor);
long long edit_GetLineOffset(Editor& editor, int row);
// False when no word lies at the column (the export fails then).
bool edit_BoundWord(Editor& editor, int row, int column, long long& from, long long& to);
int edit_SelectWord(Editor& editor);
void edit_SelectCurLine(Editor& editor);

// Modes and settings.
void edit_SetReadOnly(Editor& editor, int flag);
void edit_SetInsert(Editor& editor, int flag);
void edit_SetIndent(Editor& editor, int flag);
void edit_SetTabSize(EditorModule& module, int size);
void edit_SetIndentSize(EditorModule& module, int size);
void edit_SetTabMode(EditorModule& module, int flag);

// Colouring: the editor's colouring type (6912 outside 0-5; the plain store gets the new type's
// keyword set) and the renaming of the language's keyword table (sets built later use it).
void edit_SetColoring(Editor& editor, int coloringType);
void edit_SetKeyWords(EditorModule& module, const std::vector<std::u16string>& names, int keepCase);

// Editing commands.
void edit_Char(Editor& editor, char16_t character);
void edit_Enter(Editor& editor);
void edit_Del(Editor& editor);
void edit_Backspace(Editor& editor);
void edit_DelLeftWord(Editor& editor);
void edit_DelRightWord(Editor& editor);
void edit_DelToStartOfLine(Editor& editor);
void edit_DelToEndOfLine(Editor& editor);
void edit_DeleteLine(Editor& editor);
void edit_UpperCase(Editor& editor);
void edit_LowerCase(Editor& editor);
void edit_ReverseCase(Editor& editor);
// The Tab key: re-indents (or inserts a tab) at the caret or over the selection's rows.
void edit_TabKey(Editor& editor, bool shift);

// Undo.
void edit_Undo(Editor& editor);
void edit_Redo(Editor& editor);
void edit_ClearUndoList(Editor& editor);
int edit_IsModified(Editor& editor);
void edit_ClearModified(Editor& editor);
void edit_SetModified(Editor& editor);
void edit_PossibleUnDoReDo(Editor& editor, int& undoPossible, int& redoPossible);

// Caret movement.
void edit_Left(Editor& editor);
void edit_Right(Editor& editor);
void edit_Up(Editor& editor);
void edit_Down(Editor& editor);
void edit_PgUp(Editor& editor);
void edit_PgDn(Editor& editor);
void edit_WordLeft(Editor& editor);
void edit_WordRight(Editor& editor);
void edit_LineHome(Editor& editor);
void edit_LineEnd(Editor& editor);
void edit_FileHome(Editor& editor);
void edit_FileEnd(Editor& editor);
int edit_GotoPos(Editor& editor, long long position);
int edit_GotoLinePos(Editor& editor, int row, int column);
int edit_GotoLine(Editor& editor, int row);

} // namespace cvx::edit
