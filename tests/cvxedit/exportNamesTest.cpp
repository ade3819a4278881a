// The library's exports as callers bind them: every decorated name is read back by an outside
// decoder (llvm-undname) into the signature callers declare, and the loader's resolver finds it.
#include "cvxedit/exportTable.h"
#include "cvxexec/importBinding.h"
#include "decodedNames.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace cvx::edit::test {
namespace {

// Pins the library's export table to a list of signatures, so that a changed calling convention,
// return type or parameter shows up as a difference in text. The map leads from a decorated name
// to the exact output of the decoder. The test copies the names out of the table, decodes them in
// one batch, then walks the map and looks each name up both directly and through the loader's
// resolver. The decorated name is the key because overloads, such as the two of edit_GetSelection,
// share their plain name. An export that is added, dropped or given other parameters needs its
// entry here changed as well.
const std::map<std::string, std::string> expectedSignatures{
    {"?edit_Create@CVX_EDIT@@YGJHPBUrect_struct@CVX_XGI@@PBGPBUmenu_struct@3@JPBUwsflags_struct@3@"
     "PBEHH1IPBURAVAVE_EHANDLER_STRUCT@3@@Z",
     "long __stdcall CVX_EDIT::edit_Create(int, struct CVX_XGI::rect_struct const *, unsigned short const *, "
     "struct CVX_XGI::menu_struct const *, long, struct CVX_XGI::wsflags_struct const *, unsigned char const "
     "*, int, int, unsigned short const *, unsigned int, struct CVX_XGI::RAVAVE_EHANDLER_STRUCT const *)"},
    {"?edit_CreateWrap@CVX_EDIT@@YGJHPBUrect_struct@CVX_XGI@@PBGPBUmenu_struct@3@JPBUwsflags_struct@3@"
     "PBEHHH1IPBURAVAVE_EHANDLER_STRUCT@3@@Z",
     "long __stdcall CVX_EDIT::edit_CreateWrap(int, struct CVX_XGI::rect_struct const *, unsigned short "
     "const *, struct CVX_XGI::menu_struct const *, long, struct CVX_XGI::wsflags_struct const *, unsigned "
     "char const *, int, int, int, unsigned short const *, unsigned int, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *)"},
    {"?edit_CreateHyper@CVX_EDIT@@YGJHPBUrect_struct@CVX_XGI@@PBGPBUmenu_struct@3@JPBUwsflags_struct@3@"
     "PBEHHH1IPBURAVAVE_EHANDLER_STRUCT@3@@Z",
     "long __stdcall CVX_EDIT::edit_CreateHyper(int, struct CVX_XGI::rect_struct const *, unsigned short "
     "const *, struct CVX_XGI::menu_struct const *, long, struct CVX_XGI::wsflags_struct const *, unsigned "
     "char const *, int, int, int, unsigned short const *, unsigned int, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *)"},
    {"?edit_CreateSubClass@CVX_EDIT@@YGXJPBGPBEHHH0IPBURAVAVE_EHANDLER_STRUCT@CVX_XGI@@@Z",
     "void __stdcall CVX_EDIT::edit_CreateSubClass(long, unsigned short const *, unsigned char const *, int, "
     "int, int, unsigned short const *, unsigned int, struct CVX_XGI::RAVAVE_EHANDLER_STRUCT const *)"},
    {"?edit_DestroySubClass@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_DestroySubClass(long)"},
    {"?edit_GetHandler@CVX_EDIT@@YGPAURAVAVE_EHANDLER_STRUCT@CVX_XGI@@J@Z",
     "struct CVX_XGI::RAVAVE_EHANDLER_STRUCT * __stdcall CVX_EDIT::edit_GetHandler(long)"},
    {"?edit_SetHandler@CVX_EDIT@@YGXJPBURAVAVE_EHANDLER_STRUCT@CVX_XGI@@@Z",
     "void __stdcall CVX_EDIT::edit_SetHandler(long, struct CVX_XGI::RAVAVE_EHANDLER_STRUCT const *)"},
    {"?edit_GetText_0@CVX_EDIT@@YGPAGJ@Z", "unsigned short * __stdcall CVX_EDIT::edit_GetText_0(long)"},
    {"?edit_GetText_1@CVX_EDIT@@YGPAGJII@Z",
     "unsigned short * __stdcall CVX_EDIT::edit_GetText_1(long, unsigned int, unsigned int)"},
    {"?edit_GetTextOpt@CVX_EDIT@@YGPAGJHH@Z",
     "unsigned short * __stdcall CVX_EDIT::edit_GetTextOpt(long, int, int)"},
    {"?edit_GetLine@CVX_EDIT@@YGPAGJH@Z", "unsigned short * __stdcall CVX_EDIT::edit_GetLine(long, int)"},
    {"?edit_GetNumberOfLines@CVX_EDIT@@YGHJ@Z", "int __stdcall CVX_EDIT::edit_GetNumberOfLines(long)"},
    {"?edit_PasteStr_0@CVX_EDIT@@YGXJIPBG@Z",
     "void __stdcall CVX_EDIT::edit_PasteStr_0(long, unsigned int, unsigned short const *)"},
    {"?edit_PasteStr_1@CVX_EDIT@@YGXJPBG@Z",
     "void __stdcall CVX_EDIT::edit_PasteStr_1(long, unsigned short const *)"},
    {"?edit_AppendStr_0@CVX_EDIT@@YGXJPBG@Z",
     "void __stdcall CVX_EDIT::edit_AppendStr_0(long, unsigned short const *)"},
    {"?edit_AppendStr_1@CVX_EDIT@@YGXJPBGH@Z",
     "void __stdcall CVX_EDIT::edit_AppendStr_1(long, unsigned short const *, int)"},
    {"?edit_ExpandTabs@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_ExpandTabs(long)"},
    {"?edit_TrimTrailingSpaces@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_TrimTrailingSpaces(long)"},
    {"?edit_SetSelection@CVX_EDIT@@YGXJII@Z",
     "void __stdcall CVX_EDIT::edit_SetSelection(long, unsigned int, unsigned int)"},
    {"?edit_GetSelection@CVX_EDIT@@YGXJPAH000@Z",
     "void __stdcall CVX_EDIT::edit_GetSelection(long, int *, int *, int *, int *)"},
    {"?edit_GetSelection@CVX_EDIT@@YGXJPAI0@Z",
     "void __stdcall CVX_EDIT::edit_GetSelection(long, unsigned int *, unsigned int *)"},
    {"?edit_BoundWord@CVX_EDIT@@YGXJHHPAI0@Z",
     "void __stdcall CVX_EDIT::edit_BoundWord(long, int, int, unsigned int *, unsigned int *)"},
    {"?edit_GetWordWithClass@CVX_EDIT@@YGXJPAPAG0@Z",
     "void __stdcall CVX_EDIT::edit_GetWordWithClass(long, unsigned short **, unsigned short **)"},
    {"?edit_GetWordWithClass@CVX_EDIT@@YGXJPAPAG0PAH1111@Z",
     "void __stdcall CVX_EDIT::edit_GetWordWithClass(long, unsigned short **, unsigned short **, int *, int "
     "*, int *, int *, int *)"},
    {"?edit_SelectWord@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_SelectWord(long)"},
    {"?edit_SelectCurLine@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_SelectCurLine(long)"},
    {"?edit_CoordToPos@CVX_EDIT@@YGIJHH@Z",
     "unsigned int __stdcall CVX_EDIT::edit_CoordToPos(long, int, int)"},
    {"?edit_PosToCoord@CVX_EDIT@@YGXJIPAH0@Z",
     "void __stdcall CVX_EDIT::edit_PosToCoord(long, unsigned int, int *, int *)"},
    {"?edit_GetPos_0@CVX_EDIT@@YGIJ@Z", "unsigned int __stdcall CVX_EDIT::edit_GetPos_0(long)"},
    {"?edit_GetPos_1@CVX_EDIT@@YGXJPAH0@Z", "void __stdcall CVX_EDIT::edit_GetPos_1(long, int *, int *)"},
    {"?edit_GetCaretPoint@CVX_EDIT@@YGPAUpnt_struct@CVX_XGI@@J@Z",
     "struct CVX_XGI::pnt_struct * __stdcall CVX_EDIT::edit_GetCaretPoint(long)"},
    {"?edit_GetPointPos@CVX_EDIT@@YGXJPBUpnt_struct@CVX_XGI@@PAH1@Z",
     "void __stdcall CVX_EDIT::edit_GetPointPos(long, struct CVX_XGI::pnt_struct const *, int *, int *)"},
    {"?edit_GetLineOffset@CVX_EDIT@@YGIJH@Z",
     "unsigned int __stdcall CVX_EDIT::edit_GetLineOffset(long, int)"},
    {"?edit_SetReadOnly_0@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_SetReadOnly_0(long, int)"},
    {"?edit_SetReadOnly_1@CVX_EDIT@@YGXJPAH@Z", "void __stdcall CVX_EDIT::edit_SetReadOnly_1(long, int *)"},
    {"?edit_SetInsert@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_SetInsert(long, int)"},
    {"?edit_GetInsert@CVX_EDIT@@YGHJ@Z", "int __stdcall CVX_EDIT::edit_GetInsert(long)"},
    {"?edit_SetIndent@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_SetIndent(long, int)"},
    {"?edit_GetIndent@CVX_EDIT@@YGHJ@Z", "int __stdcall CVX_EDIT::edit_GetIndent(long)"},
    {"?edit_SetTabSize_0@CVX_EDIT@@YGXH@Z", "void __stdcall CVX_EDIT::edit_SetTabSize_0(int)"},
    {"?edit_GetTabSize@CVX_EDIT@@YGHXZ", "int __stdcall CVX_EDIT::edit_GetTabSize(void)"},
    {"?edit_IndentSize_0@CVX_EDIT@@YGXH@Z", "void __stdcall CVX_EDIT::edit_IndentSize_0(int)"},
    {"?edit_IndentSize_1@CVX_EDIT@@YGXPAH@Z", "void __stdcall CVX_EDIT::edit_IndentSize_1(int *)"},
    {"?edit_TabMode_0@CVX_EDIT@@YGXH@Z", "void __stdcall CVX_EDIT::edit_TabMode_0(int)"},
    {"?edit_TabMode_1@CVX_EDIT@@YGXPAH@Z", "void __stdcall CVX_EDIT::edit_TabMode_1(int *)"},
    {"?edit_SetTitle@CVX_EDIT@@YGXJPBG@Z",
     "void __stdcall CVX_EDIT::edit_SetTitle(long, unsigned short const *)"},
    {"?edit_SetShortCut@CVX_EDIT@@YGXPBUaccelerator_struct@CVX_XGI@@H@Z",
     "void __stdcall CVX_EDIT::edit_SetShortCut(struct CVX_XGI::accelerator_struct const *, int)"},
    {"?edit_Left@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Left(long)"},
    {"?edit_Right@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Right(long)"},
    {"?edit_Up@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Up(long)"},
    {"?edit_Down@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Down(long)"},
    {"?edit_PgUp@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_PgUp(long)"},
    {"?edit_PgDn@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_PgDn(long)"},
    {"?edit_WordLeft@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_WordLeft(long)"},
    {"?edit_WordRight@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_WordRight(long)"},
    {"?edit_LineHome@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_LineHome(long)"},
    {"?edit_LineEnd@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_LineEnd(long)"},
    {"?edit_FileHome@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_FileHome(long)"},
    {"?edit_FileEnd@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_FileEnd(long)"},
    {"?edit_GotoPos@CVX_EDIT@@YGXJI@Z", "void __stdcall CVX_EDIT::edit_GotoPos(long, unsigned int)"},
    {"?edit_GotoLinePos@CVX_EDIT@@YGXJHH@Z", "void __stdcall CVX_EDIT::edit_GotoLinePos(long, int, int)"},
    {"?edit_GotoLine@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_GotoLine(long, int)"},
    {"?edit_CaretShow@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_CaretShow(long, int)"},
    {"?edit_CaretHighlight@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_CaretHighlight(long)"},
    {"?edit_SetWrap@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_SetWrap(long, int)"},
    {"?edit_Char@CVX_EDIT@@YGXJG@Z", "void __stdcall CVX_EDIT::edit_Char(long, unsigned short)"},
    {"?edit_Enter@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Enter(long)"},
    {"?edit_Del@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Del(long)"},
    {"?edit_Backspace@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Backspace(long)"},
    {"?edit_DelLeftWord@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_DelLeftWord(long)"},
    {"?edit_DelRightWord@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_DelRightWord(long)"},
    {"?edit_DelToStartOfLine@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_DelToStartOfLine(long)"},
    {"?edit_DelToEndOfLine@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_DelToEndOfLine(long)"},
    {"?edit_UpperCase@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_UpperCase(long)"},
    {"?edit_LowerCase@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_LowerCase(long)"},
    {"?edit_ReverseCase@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_ReverseCase(long)"},
    {"?edit_DeleteLine@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_DeleteLine(long)"},
    {"?edit_Cut@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Cut(long)"},
    {"?edit_Copy@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Copy(long)"},
    {"?edit_Paste@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Paste(long)"},
    {"?edit_Delete@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Delete(long)"},
    {"?edit_Undo@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Undo(long)"},
    {"?edit_Redo@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Redo(long)"},
    {"?edit_ClearUndoList@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_ClearUndoList(long)"},
    {"?edit_IsModified@CVX_EDIT@@YGHJ@Z", "int __stdcall CVX_EDIT::edit_IsModified(long)"},
    {"?edit_ClearModified@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_ClearModified(long)"},
    {"?edit_SetModified@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_SetModified(long)"},
    {"?edit_PossibleUnDoReDo@CVX_EDIT@@YGXJPAH0@Z",
     "void __stdcall CVX_EDIT::edit_PossibleUnDoReDo(long, int *, int *)"},
    {"?edit_SetStatusLineCaptions@CVX_EDIT@@YGXJPBG0000000@Z",
     "void __stdcall CVX_EDIT::edit_SetStatusLineCaptions(long, unsigned short const *, unsigned short const "
     "*, unsigned short const *, unsigned short const *, unsigned short const *, unsigned short const *, "
     "unsigned short const *, unsigned short const *)"},
    {"?edit_SetStatusLineCaptionsOffsets@CVX_EDIT@@YGXJHHHH@Z",
     "void __stdcall CVX_EDIT::edit_SetStatusLineCaptionsOffsets(long, int, int, int, int)"},
    {"?edit_SetStatusLineColor@CVX_EDIT@@YGXJKK@Z",
     "void __stdcall CVX_EDIT::edit_SetStatusLineColor(long, unsigned long, unsigned long)"},
    {"?edit_StatusLineShow@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_StatusLineShow(long, int)"},
    {"?edit_SetStatusLineFont@CVX_EDIT@@YGXJPBE@Z",
     "void __stdcall CVX_EDIT::edit_SetStatusLineFont(long, unsigned char const *)"},
    {"?edit_GetLineHeight@CVX_EDIT@@YGHJ@Z", "int __stdcall CVX_EDIT::edit_GetLineHeight(long)"},
    {"?edit_GetLastLineHeight@CVX_EDIT@@YGHJ@Z", "int __stdcall CVX_EDIT::edit_GetLastLineHeight(long)"},
    {"?edit_SetFontDlg@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_SetFontDlg(long)"},
    {"?edit_SetColoring@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_SetColoring(long, int)"},
    {"?edit_SetAssociations@CVX_EDIT@@YGXPBU_assoc_list@1@@Z",
     "void __stdcall CVX_EDIT::edit_SetAssociations(struct CVX_EDIT::_assoc_list const *)"},
    {"?edit_GetAssociations@CVX_EDIT@@YGPAU_assoc_list@1@XZ",
     "struct CVX_EDIT::_assoc_list * __stdcall CVX_EDIT::edit_GetAssociations(void)"},
    {"?edit_GetColorSettings@CVX_EDIT@@YGPAUcolor_settings_struct@1@IH@Z",
     "struct CVX_EDIT::color_settings_struct * __stdcall CVX_EDIT::edit_GetColorSettings(unsigned int, int)"},
    {"?edit_SetColorSettings@CVX_EDIT@@YGXIHPBUcolor_settings_struct@1@@Z",
     "void __stdcall CVX_EDIT::edit_SetColorSettings(unsigned int, int, struct "
     "CVX_EDIT::color_settings_struct const *)"},
    {"?edit_SetKeyWords@CVX_EDIT@@YGXPBUslist_struct@CVX_XGI@@H@Z",
     "void __stdcall CVX_EDIT::edit_SetKeyWords(struct CVX_XGI::slist_struct const *, int)"},
    {"?edit_Set_Search_Pattern@CVX_EDIT@@YGXPBG@Z",
     "void __stdcall CVX_EDIT::edit_Set_Search_Pattern(unsigned short const *)"},
    {"?edit_SearchAgain@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_SearchAgain(long)"},
    {"?edit_SearchAgain@CVX_EDIT@@YGXJPBG@Z",
     "void __stdcall CVX_EDIT::edit_SearchAgain(long, unsigned short const *)"},
    {"?edit_SearchStr@CVX_EDIT@@YGHJPBG@Z",
     "int __stdcall CVX_EDIT::edit_SearchStr(long, unsigned short const *)"},
    {"?edit_SearchSubStr@CVX_EDIT@@YGPAUposlist_struct@1@PBG0PAPAUslist_struct@CVX_XGI@@HH@Z",
     "struct CVX_EDIT::poslist_struct * __stdcall CVX_EDIT::edit_SearchSubStr(unsigned short const *, "
     "unsigned short const *, struct CVX_XGI::slist_struct **, int, int)"},
    {"?edit_SearchSubStrRE@CVX_EDIT@@YGPAUposlist_struct@1@PBG0PAPAUslist_struct@CVX_XGI@@HHH@Z",
     "struct CVX_EDIT::poslist_struct * __stdcall CVX_EDIT::edit_SearchSubStrRE(unsigned short const *, "
     "unsigned short const *, struct CVX_XGI::slist_struct **, int, int, int)"},
    {"?edit_SetSearchOptions@CVX_EDIT@@YGXHHH@Z",
     "void __stdcall CVX_EDIT::edit_SetSearchOptions(int, int, int)"},
    {"?edit_GetSearchOptions@CVX_EDIT@@YGXPAH00@Z",
     "void __stdcall CVX_EDIT::edit_GetSearchOptions(int *, int *, int *)"},
    {"?edit_SetSearchOptions4@CVX_EDIT@@YGXHHHH@Z",
     "void __stdcall CVX_EDIT::edit_SetSearchOptions4(int, int, int, int)"},
    {"?edit_GetSearchOptions4@CVX_EDIT@@YGXPAH000@Z",
     "void __stdcall CVX_EDIT::edit_GetSearchOptions4(int *, int *, int *, int *)"},
    {"?edit_SearchDlg@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_SearchDlg(long)"},
    {"?edit_ReplaceDlg@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_ReplaceDlg(long)"},
    {"?edit_GotoLineDlg@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_GotoLineDlg(long)"},
    {"?edit_GotoPosDlg@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_GotoPosDlg(long)"},
    {"?edit_CreateHyperField_0@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_CreateHyperField_0(long)"},
    {"?edit_CreateHyperField_1@CVX_EDIT@@YGXJPBG@Z",
     "void __stdcall CVX_EDIT::edit_CreateHyperField_1(long, unsigned short const *)"},
    {"?edit_DeleteHyperField@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_DeleteHyperField(long)"},
    {"?edit_Suspend@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Suspend(long)"},
    {"?edit_Resume@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_Resume(long)"},
    {"?edit_InvalidateLine@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_InvalidateLine(long, int)"},
    {"?edit_SetLeftMargin@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::edit_SetLeftMargin(long, int)"},
    {"?edit_UpdateLeftMargin@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_UpdateLeftMargin(long)"},
    {"?edit_EnableSetLineColor@CVX_EDIT@@YGXJH@Z",
     "void __stdcall CVX_EDIT::edit_EnableSetLineColor(long, int)"},
    {"?edit_SetCursorToLine@CVX_EDIT@@YGXJHK@Z",
     "void __stdcall CVX_EDIT::edit_SetCursorToLine(long, int, unsigned long)"},
    {"?edit_SetCursorToLine@CVX_EDIT@@YGXJHKH@Z",
     "void __stdcall CVX_EDIT::edit_SetCursorToLine(long, int, unsigned long, int)"},
    {"?edit_SetCursorNone@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_SetCursorNone(long)"},
    {"?SetBookmark@Bookmarks@CVX_EDIT@@YGHJHH@Z",
     "int __stdcall CVX_EDIT::Bookmarks::SetBookmark(long, int, int)"},
    {"?GetBookmark@Bookmarks@CVX_EDIT@@YGHJHPAH0@Z",
     "int __stdcall CVX_EDIT::Bookmarks::GetBookmark(long, int, int *, int *)"},
    {"?ChangeBookmark@Bookmarks@CVX_EDIT@@YGHJHH@Z",
     "int __stdcall CVX_EDIT::Bookmarks::ChangeBookmark(long, int, int)"},
    {"?CheckBookmark@Bookmarks@CVX_EDIT@@YGHJHH@Z",
     "int __stdcall CVX_EDIT::Bookmarks::CheckBookmark(long, int, int)"},
    {"?ClearBookmark@Bookmarks@CVX_EDIT@@YGXJHH@Z",
     "void __stdcall CVX_EDIT::Bookmarks::ClearBookmark(long, int, int)"},
    {"?ClearBookmarkByUid@Bookmarks@CVX_EDIT@@YGXJH@Z",
     "void __stdcall CVX_EDIT::Bookmarks::ClearBookmarkByUid(long, int)"},
    {"?ClearType@Bookmarks@CVX_EDIT@@YGXJH@Z", "void __stdcall CVX_EDIT::Bookmarks::ClearType(long, int)"},
    {"?ClearAll@Bookmarks@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::Bookmarks::ClearAll(long)"},
    {"?GetList@Bookmarks@CVX_EDIT@@YGPAUBookmarkList@12@JH@Z",
     "struct CVX_EDIT::Bookmarks::BookmarkList * __stdcall CVX_EDIT::Bookmarks::GetList(long, int)"},
    {"?SetUnderline@Bookmarks@CVX_EDIT@@YGXJHHHHK@Z",
     "void __stdcall CVX_EDIT::Bookmarks::SetUnderline(long, int, int, int, int, unsigned long)"},
    {"?ClearUnderlines@Bookmarks@CVX_EDIT@@YGXJ@Z",
     "void __stdcall CVX_EDIT::Bookmarks::ClearUnderlines(long)"},
    {"?SetHandlers@Bookmarks@CVX_EDIT@@YGXP6GXJPAURECT@12@H@ZP6GXJPAU312@PAUTypeList@12@@Z@Z",
     "void __stdcall CVX_EDIT::Bookmarks::SetHandlers(void (__stdcall *)(long, struct "
     "CVX_EDIT::Bookmarks::RECT *, int), void (__stdcall *)(long, struct CVX_EDIT::Bookmarks::RECT *, struct "
     "CVX_EDIT::Bookmarks::TypeList *))"},
    {"?edit_BookmarkShow@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_BookmarkShow(long)"},
    {"?edit_BookmarkHide@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_BookmarkHide(long)"},
    {"?edit_BookmarkClearAll@CVX_EDIT@@YGXJ@Z", "void __stdcall CVX_EDIT::edit_BookmarkClearAll(long)"},
    {"?edit_BookmarkSetHandler@CVX_EDIT@@YGXP6GJG@Z@Z",
     "void __stdcall CVX_EDIT::edit_BookmarkSetHandler(long (__stdcall *)(unsigned short))"},
    {"?edit_BookmarkSetTypeForLine@CVX_EDIT@@YGXJHG@Z",
     "void __stdcall CVX_EDIT::edit_BookmarkSetTypeForLine(long, int, unsigned short)"},
    {"?edit_BookmarkGetTypeForLine@CVX_EDIT@@YGGJH@Z",
     "unsigned short __stdcall CVX_EDIT::edit_BookmarkGetTypeForLine(long, int)"},
    {"?edit_BookmarkGetList@CVX_EDIT@@YGPAUbmlist_struct@1@JG@Z",
     "struct CVX_EDIT::bmlist_struct * __stdcall CVX_EDIT::edit_BookmarkGetList(long, unsigned short)"},
};

// The checks prove an exact match only together. The walk over the map shows that each expected
// name is exported, the count shows that the table has no more entries than the map, and the
// strict order at the end rules out a name listed twice. Without the last one, a table with one
// extra export would go unnoticed by the count if the map lacked nothing but the table's size were
// only compared loosely. Keep all three when changing this test.
TEST(EditExports, NamesDecodeToTheSignaturesCallersUse) {
  // editExports reports the table's length through this variable. The zero start makes a call that
  // leaves it untouched look like an empty table: both loops over the table then do nothing, and
  // the comparison with the map's size fails, so the test cannot pass by accident.
  std::uint32_t count = 0;
  // The table comes as a bare pointer and a length, with no end marker that this test relies on,
  // so each index below has to stay under count. The test only reads the entries and frees
  // nothing. The pointer is used again by the order check in the last loop, so it must stay valid
  // until the end of the test.
  const EditExport* exports = editExports(&count);
  // Holds the names as strings of their own, in the table's order and with duplicates kept. A set
  // would drop a repeated name and so hide it from the size comparison below.
  std::vector<std::string> names;
  // Only the decorated name of an entry is taken here. The address behind it is tested later
  // through the two lookups, which is how a caller gets at it.
  for (std::uint32_t i = 0; i < count; ++i) names.push_back(exports[i].decoratedName);
  // Catches an export that the map does not know, which the walk below cannot see because it
  // visits expected names only. A table with one additional entry fails here by a difference of
  // one, without the name being printed. It is an EXPECT so that the walk still runs and names the
  // entries that are missing. A key repeated in the map's initializer is kept once and would also
  // upset this count.
  EXPECT_EQ(names.size(), expectedSignatures.size());
  // The names are decoded in one call and the results are looked up by name, so their order does
  // not matter. To read a name by hand, take edit_GetSelection with YGXJPAH000@Z: YG is a free
  // __stdcall function, X a void result, J a long, PAH an int *, and each 0 repeats the first
  // remembered parameter type. That gives (long, int *, int *, int *, int *). One-letter types
  // such as J are not remembered, which is why 0 means PAH here and not J.
  const auto decodings = cvx::test::decodedNames(names);
  // The signature has to match the decoder's spelling to the letter: const stands after the type,
  // as in "unsigned short const *", a space precedes the star, and an empty parameter list reads
  // "(void)", as for edit_GetTabSize. Where an entry is split over several literals, the compiler
  // joins them without adding anything, so the space between two words must be inside one of the
  // pieces.
  for (const auto& [name, signature] : expectedSignatures) {
    // The count guards at(), which would throw for an absent name and end the test; the
    // placeholder makes it a readable mismatch instead, and the walk goes on. When an entry
    // changes, the digits in its key may shift, since they number the parameter types remembered
    // so far. The caption type PBG is 1 in edit_Create, where the rect pointer comes first and
    // takes 0, but 0 in edit_CreateSubClass, where PBG itself is the first one remembered. Editing
    // only the new parameter's letters can therefore produce a key that decodes to something else.
    EXPECT_EQ(decodings.count(name) ? decodings.at(name) : "(not exported)", signature) << name;
    // This has to stand beside the next check, which only compares two results: if both lookups
    // failed with null they would be equal, and a name that nobody can find would pass. Here the
    // direct lookup alone must give an address.
    EXPECT_NE(findEditExport(name), nullptr) << name;
    // The loader's way to an export must end at the same address as the direct lookup, so that a
    // program bound by name runs the very function the table lists. The resolver is built anew for
    // each name and called at once, so no state is carried by it from one name to the next in this
    // loop.
    EXPECT_EQ(findEditExport(name), exec::libraryImportResolver(nullptr, nullptr)(name)) << name;
  }
  // Each entry is compared with the one before it, which is enough to order the whole table.
  // Starting at 1 avoids exports[-1] and also copes with a count of 0 or 1. The strict comparison
  // rejects equal neighbours, hence duplicates. The order is by character code and not
  // alphabetical: capitals come before the underscore and that before small letters, so
  // edit_GetTextOpt precedes edit_GetText_0, and edit_DelToEndOfLine precedes edit_Delete. The
  // strings are built because comparing the bare pointers would compare addresses.
  for (std::uint32_t i = 1; i < count; ++i)
    EXPECT_LT(std::string(exports[i - 1].decoratedName), std::string(exports[i].decoratedName));
}

} // namespace
} // namespace cvx::edit::test
