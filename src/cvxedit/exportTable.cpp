// The sorted table of the library's exports (see exportTable.h).
#include "cvxedit/exportTable.h"

#include "cvxedit/editExports.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cvx::edit {
namespace {

// Maps decorated export names to the addresses of the functions that implement them. The list is
// written by hand in topic order, then built and byte-sorted once, on the first call that needs
// it, and afterwards only read. Both public functions go through that one shared list: one hands
// out the whole array with its length, the other does a binary search for a single name. The
// search is correct only while the sort and the lookup order names the same way. The type of each
// function is erased when its address is stored, so the decorated name is the only record in an
// entry of how the function must be called.
template <typename F> const void* address(F f) {
  // A function pointer doesn't convert to a data pointer implicitly, hence the cast; it relies on
  // a platform where both kinds of pointer have the same representation. F is normally deduced
  // from the argument. For an overloaded export such as edit_GetSelection or edit_SearchAgain,
  // deduction has several candidates and fails, so the entry spells out F, and that type picks the
  // overload.
  return reinterpret_cast<const void*>(f);
}

// Adjacent string literals are joined at compile time, so both arguments must be literals.
// EDIT("edit_Left", "XJ@Z") becomes "?edit_Left@CVX_EDIT@@YGXJ@Z", where X is the void result, J
// the long parameter and @Z the end of the list. The compiler doesn't compare this text with the
// function beside it, so a changed signature needs its type codes changed by hand as well.
#define EDIT(name, types) "?" name "@CVX_EDIT@@YG" types
// The extra scope shifts the numbered back-references inside the type codes. Names are counted
// from 0 in order of appearance, so in an EDIT string 1 refers to CVX_EDIT, while here 1 is
// Bookmarks and 2 is CVX_EDIT. That is why GetList writes "BookmarkList@12@" where an EDIT entry
// writes "bmlist_struct@1@". Type codes that name a structure therefore can't be moved from one
// macro to the other unchanged.
#define BOOKMARK(name, types) "?" name "@Bookmarks@CVX_EDIT@@YG" types

// Owns the single list that both lookups share. Callers get a const reference to it, never a copy,
// so the addresses of its entries stay the same from the first call until static objects are
// destroyed at program exit.
const std::vector<EditExport>& table() {
  using namespace CVX_EDIT;
  // The lambda is called on the spot, so filling and sorting are both part of initialising the
  // static. The language runs that initialisation once, even if several threads make the first
  // call together, and no caller can see the list unsorted. If building it throws, for instance
  // when memory runs out, the static stays uninitialised and the next call tries again.
  static const std::vector<EditExport> all = [] {
    // Entries may be added anywhere, since the sort below fixes the order. An overloaded function
    // needs one entry for each overload, with the same name but different type codes: the two
    // edit_SetCursorToLine entries differ only in "XJHK@Z" and "XJHKH@Z". A digit among the
    // parameters repeats an earlier parameter type whose code is longer than one letter, so
    // "XJPAI0@Z" is a long followed by two unsigned int pointers.
    std::vector<EditExport> entries{
        {EDIT("edit_Create", "JHPBUrect_struct@CVX_XGI@@PBGPBUmenu_struct@3@JPBUwsflags_struct@3@"
                             "PBEHH1IPBURAVAVE_EHANDLER_STRUCT@3@@Z"),
         address(&edit_Create)},
        {EDIT("edit_CreateWrap", "JHPBUrect_struct@CVX_XGI@@PBGPBUmenu_struct@3@JPBUwsflags_struct@3@"
                                 "PBEHHH1IPBURAVAVE_EHANDLER_STRUCT@3@@Z"),
         address(&edit_CreateWrap)},
        {EDIT("edit_CreateHyper", "JHPBUrect_struct@CVX_XGI@@PBGPBUmenu_struct@3@JPBUwsflags_struct@3@"
                                  "PBEHHH1IPBURAVAVE_EHANDLER_STRUCT@3@@Z"),
         address(&edit_CreateHyper)},
        {EDIT("edit_CreateSubClass", "XJPBGPBEHHH0IPBURAVAVE_EHANDLER_STRUCT@CVX_XGI@@@Z"),
         address(&edit_CreateSubClass)},
        {EDIT("edit_DestroySubClass", "XJ@Z"), address(&edit_DestroySubClass)},
        {EDIT("edit_GetHandler", "PAURAVAVE_EHANDLER_STRUCT@CVX_XGI@@J@Z"), address(&edit_GetHandler)},
        {EDIT("edit_SetHandler", "XJPBURAVAVE_EHANDLER_STRUCT@CVX_XGI@@@Z"), address(&edit_SetHandler)},
        {EDIT("edit_GetText_0", "PAGJ@Z"), address(&edit_GetText_0)},
        {EDIT("edit_GetText_1", "PAGJII@Z"), address(&edit_GetText_1)},
        {EDIT("edit_GetTextOpt", "PAGJHH@Z"), address(&edit_GetTextOpt)},
        {EDIT("edit_GetLine", "PAGJH@Z"), address(&edit_GetLine)},
        {EDIT("edit_GetNumberOfLines", "HJ@Z"), address(&edit_GetNumberOfLines)},
        {EDIT("edit_PasteStr_0", "XJIPBG@Z"), address(&edit_PasteStr_0)},
        {EDIT("edit_PasteStr_1", "XJPBG@Z"), address(&edit_PasteStr_1)},
        {EDIT("edit_AppendStr_0", "XJPBG@Z"), address(&edit_AppendStr_0)},
        {EDIT("edit_AppendStr_1", "XJPBGH@Z"), address(&edit_AppendStr_1)},
        {EDIT("edit_ExpandTabs", "XJ@Z"), address(&edit_ExpandTabs)},
        {EDIT("edit_TrimTrailingSpaces", "XJ@Z"), address(&edit_TrimTrailingSpaces)},
        {EDIT("edit_SetSelection", "XJII@Z"), address(&edit_SetSelection)},
        {EDIT("edit_GetSelection", "XJPAH000@Z"),
         address<void(CVX_EDIT_STDCALL*)(long, int*, int*, int*, int*)>(&edit_GetSelection)},
        {EDIT("edit_GetSelection", "XJPAI0@Z"),
         address<void(CVX_EDIT_STDCALL*)(long, unsigned int*, unsigned int*)>(&edit_GetSelection)},
        {EDIT("edit_BoundWord", "XJHHPAI0@Z"), address(&edit_BoundWord)},
        {EDIT("edit_GetWordWithClass", "XJPAPAG0@Z"),
         address<void(CVX_EDIT_STDCALL*)(long, char16_t**, char16_t**)>(&edit_GetWordWithClass)},
        {EDIT("edit_GetWordWithClass", "XJPAPAG0PAH1111@Z"),
         address<void(CVX_EDIT_STDCALL*)(long, char16_t**, char16_t**, int*, int*, int*, int*, int*)>(
             &edit_GetWordWithClass)},
        {EDIT("edit_SelectWord", "XJ@Z"), address(&edit_SelectWord)},
        {EDIT("edit_SelectCurLine", "XJ@Z"), address(&edit_SelectCurLine)},
        {EDIT("edit_CoordToPos", "IJHH@Z"), address(&edit_CoordToPos)},
        {EDIT("edit_PosToCoord", "XJIPAH0@Z"), address(&edit_PosToCoord)},
        {EDIT("edit_GetPos_0", "IJ@Z"), address(&edit_GetPos_0)},
        {EDIT("edit_GetPos_1", "XJPAH0@Z"), address(&edit_GetPos_1)},
        {EDIT("edit_GetCaretPoint", "PAUpnt_struct@CVX_XGI@@J@Z"), address(&edit_GetCaretPoint)},
        {EDIT("edit_GetPointPos", "XJPBUpnt_struct@CVX_XGI@@PAH1@Z"), address(&edit_GetPointPos)},
        {EDIT("edit_GetLineOffset", "IJH@Z"), address(&edit_GetLineOffset)},
        {EDIT("edit_SetReadOnly_0", "XJH@Z"), address(&edit_SetReadOnly_0)},
        {EDIT("edit_SetReadOnly_1", "XJPAH@Z"), address(&edit_SetReadOnly_1)},
        {EDIT("edit_SetInsert", "XJH@Z"), address(&edit_SetInsert)},
        {EDIT("edit_GetInsert", "HJ@Z"), address(&edit_GetInsert)},
        {EDIT("edit_SetIndent", "XJH@Z"), address(&edit_SetIndent)},
        {EDIT("edit_GetIndent", "HJ@Z"), address(&edit_GetIndent)},
        {EDIT("edit_SetTabSize_0", "XH@Z"), address(&edit_SetTabSize_0)},
        {EDIT("edit_GetTabSize", "HXZ"), address(&edit_GetTabSize)},
        {EDIT("edit_IndentSize_0", "XH@Z"), address(&edit_IndentSize_0)},
        {EDIT("edit_IndentSize_1", "XPAH@Z"), address(&edit_IndentSize_1)},
        {EDIT("edit_TabMode_0", "XH@Z"), address(&edit_TabMode_0)},
        {EDIT("edit_TabMode_1", "XPAH@Z"), address(&edit_TabMode_1)},
        {EDIT("edit_SetTitle", "XJPBG@Z"), address(&edit_SetTitle)},
        {EDIT("edit_SetShortCut", "XPBUaccelerator_struct@CVX_XGI@@H@Z"), address(&edit_SetShortCut)},
        {EDIT("edit_Left", "XJ@Z"), address(&edit_Left)},
        {EDIT("edit_Right", "XJ@Z"), address(&edit_Right)},
        {EDIT("edit_Up", "XJ@Z"), address(&edit_Up)},
        {EDIT("edit_Down", "XJ@Z"), address(&edit_Down)},
        {EDIT("edit_PgUp", "XJ@Z"), address(&edit_PgUp)},
        {EDIT("edit_PgDn", "XJ@Z"), address(&edit_PgDn)},
        {EDIT("edit_WordLeft", "XJ@Z"), address(&edit_WordLeft)},
        {EDIT("edit_WordRight", "XJ@Z"), address(&edit_WordRight)},
        {EDIT("edit_LineHome", "XJ@Z"), address(&edit_LineHome)},
        {EDIT("edit_LineEnd", "XJ@Z"), address(&edit_LineEnd)},
        {EDIT("edit_FileHome", "XJ@Z"), address(&edit_FileHome)},
        {EDIT("edit_FileEnd", "XJ@Z"), address(&edit_FileEnd)},
        {EDIT("edit_GotoPos", "XJI@Z"), address(&edit_GotoPos)},
        {EDIT("edit_GotoLinePos", "XJHH@Z"), address(&edit_GotoLinePos)},
        {EDIT("edit_GotoLine", "XJH@Z"), address(&edit_GotoLine)},
        {EDIT("edit_CaretShow", "XJH@Z"), address(&edit_CaretShow)},
        {EDIT("edit_CaretHighlight", "XJ@Z"), address(&edit_CaretHighlight)},
        {EDIT("edit_SetWrap", "XJH@Z"), address(&edit_SetWrap)},
        {EDIT("edit_Char", "XJG@Z"), address(&edit_Char)},
        {EDIT("edit_Enter", "XJ@Z"), address(&edit_Enter)},
        {EDIT("edit_Del", "XJ@Z"), address(&edit_Del)},
        {EDIT("edit_Backspace", "XJ@Z"), address(&edit_Backspace)},
        {EDIT("edit_DelLeftWord", "XJ@Z"), address(&edit_DelLeftWord)},
        {EDIT("edit_DelRightWord", "XJ@Z"), address(&edit_DelRightWord)},
        {EDIT("edit_DelToStartOfLine", "XJ@Z"), address(&edit_DelToStartOfLine)},
        {EDIT("edit_DelToEndOfLine", "XJ@Z"), address(&edit_DelToEndOfLine)},
        {EDIT("edit_UpperCase", "XJ@Z"), address(&edit_UpperCase)},
        {EDIT("edit_LowerCase", "XJ@Z"), address(&edit_LowerCase)},
        {EDIT("edit_ReverseCase", "XJ@Z"), address(&edit_ReverseCase)},
        {EDIT("edit_DeleteLine", "XJ@Z"), address(&edit_DeleteLine)},
        {EDIT("edit_Cut", "XJ@Z"), address(&edit_Cut)},
        {EDIT("edit_Copy", "XJ@Z"), address(&edit_Copy)},
        {EDIT("edit_Paste", "XJ@Z"), address(&edit_Paste)},
        {EDIT("edit_Delete", "XJ@Z"), address(&edit_Delete)},
        {EDIT("edit_Undo", "XJ@Z"), address(&edit_Undo)},
        {EDIT("edit_Redo", "XJ@Z"), address(&edit_Redo)},
        {EDIT("edit_ClearUndoList", "XJ@Z"), address(&edit_ClearUndoList)},
        {EDIT("edit_IsModified", "HJ@Z"), address(&edit_IsModified)},
        {EDIT("edit_ClearModified", "XJ@Z"), address(&edit_ClearModified)},
        {EDIT("edit_SetModified", "XJ@Z"), address(&edit_SetModified)},
        {EDIT("edit_PossibleUnDoReDo", "XJPAH0@Z"), address(&edit_PossibleUnDoReDo)},
        {EDIT("edit_SetStatusLineCaptions", "XJPBG0000000@Z"), address(&edit_SetStatusLineCaptions)},
        {EDIT("edit_SetStatusLineCaptionsOffsets", "XJHHHH@Z"), address(&edit_SetStatusLineCaptionsOffsets)},
        {EDIT("edit_SetStatusLineColor", "XJKK@Z"), address(&edit_SetStatusLineColor)},
        {EDIT("edit_StatusLineShow", "XJH@Z"), address(&edit_StatusLineShow)},
        {EDIT("edit_SetStatusLineFont", "XJPBE@Z"), address(&edit_SetStatusLineFont)},
        {EDIT("edit_GetLineHeight", "HJ@Z"), address(&edit_GetLineHeight)},
        {EDIT("edit_GetLastLineHeight", "HJ@Z"), address(&edit_GetLastLineHeight)},
        {EDIT("edit_SetFontDlg", "XJ@Z"), address(&edit_SetFontDlg)},
        {EDIT("edit_SetColoring", "XJH@Z"), address(&edit_SetColoring)},
        {EDIT("edit_SetAssociations", "XPBU_assoc_list@1@@Z"), address(&edit_SetAssociations)},
        {EDIT("edit_GetAssociations", "PAU_assoc_list@1@XZ"), address(&edit_GetAssociations)},
        {EDIT("edit_GetColorSettings", "PAUcolor_settings_struct@1@IH@Z"), address(&edit_GetColorSettings)},
        {EDIT("edit_SetColorSettings", "XIHPBUcolor_settings_struct@1@@Z"), address(&edit_SetColorSettings)},
        {EDIT("edit_SetKeyWords", "XPBUslist_struct@CVX_XGI@@H@Z"), address(&edit_SetKeyWords)},
        {EDIT("edit_Set_Search_Pattern", "XPBG@Z"), address(&edit_Set_Search_Pattern)},
        {EDIT("edit_SearchAgain", "XJ@Z"), address<void(CVX_EDIT_STDCALL*)(long)>(&edit_SearchAgain)},
        {EDIT("edit_SearchAgain", "XJPBG@Z"),
         address<void(CVX_EDIT_STDCALL*)(long, char16_t const*)>(&edit_SearchAgain)},
        {EDIT("edit_SearchStr", "HJPBG@Z"), address(&edit_SearchStr)},
        {EDIT("edit_SearchSubStr", "PAUposlist_struct@1@PBG0PAPAUslist_struct@CVX_XGI@@HH@Z"),
         address(&edit_SearchSubStr)},
        {EDIT("edit_SearchSubStrRE", "PAUposlist_struct@1@PBG0PAPAUslist_struct@CVX_XGI@@HHH@Z"),
         address(&edit_SearchSubStrRE)},
        {EDIT("edit_SetSearchOptions", "XHHH@Z"), address(&edit_SetSearchOptions)},
        {EDIT("edit_GetSearchOptions", "XPAH00@Z"), address(&edit_GetSearchOptions)},
        {EDIT("edit_SetSearchOptions4", "XHHHH@Z"), address(&edit_SetSearchOptions4)},
        {EDIT("edit_GetSearchOptions4", "XPAH000@Z"), address(&edit_GetSearchOptions4)},
        {EDIT("edit_SearchDlg", "XJ@Z"), address(&edit_SearchDlg)},
        {EDIT("edit_ReplaceDlg", "XJ@Z"), address(&edit_ReplaceDlg)},
        {EDIT("edit_GotoLineDlg", "XJ@Z"), address(&edit_GotoLineDlg)},
        {EDIT("edit_GotoPosDlg", "XJ@Z"), address(&edit_GotoPosDlg)},
        {EDIT("edit_CreateHyperField_0", "XJ@Z"), address(&edit_CreateHyperField_0)},
        {EDIT("edit_CreateHyperField_1", "XJPBG@Z"), address(&edit_CreateHyperField_1)},
        {EDIT("edit_DeleteHyperField", "XJ@Z"), address(&edit_DeleteHyperField)},
        {EDIT("edit_Suspend", "XJ@Z"), address(&edit_Suspend)},
        {EDIT("edit_Resume", "XJ@Z"), address(&edit_Resume)},
        {EDIT("edit_InvalidateLine", "XJH@Z"), address(&edit_InvalidateLine)},
        {EDIT("edit_SetLeftMargin", "XJH@Z"), address(&edit_SetLeftMargin)},
        {EDIT("edit_UpdateLeftMargin", "XJ@Z"), address(&edit_UpdateLeftMargin)},
        {EDIT("edit_EnableSetLineColor", "XJH@Z"), address(&edit_EnableSetLineColor)},
        {EDIT("edit_SetCursorToLine", "XJHK@Z"),
         address<void(CVX_EDIT_STDCALL*)(long, int, unsigned long)>(&edit_SetCursorToLine)},
        {EDIT("edit_SetCursorToLine", "XJHKH@Z"),
         address<void(CVX_EDIT_STDCALL*)(long, int, unsigned long, int)>(&edit_SetCursorToLine)},
        {EDIT("edit_SetCursorNone", "XJ@Z"), address(&edit_SetCursorNone)},
        {BOOKMARK("SetBookmark", "HJHH@Z"), address(&Bookmarks::SetBookmark)},
        {BOOKMARK("GetBookmark", "HJHPAH0@Z"), address(&Bookmarks::GetBookmark)},
        {BOOKMARK("ChangeBookmark", "HJHH@Z"), address(&Bookmarks::ChangeBookmark)},
        {BOOKMARK("CheckBookmark", "HJHH@Z"), address(&Bookmarks::CheckBookmark)},
        {BOOKMARK("ClearBookmark", "XJHH@Z"), address(&Bookmarks::ClearBookmark)},
        {BOOKMARK("ClearBookmarkByUid", "XJH@Z"), address(&Bookmarks::ClearBookmarkByUid)},
        {BOOKMARK("ClearType", "XJH@Z"), address(&Bookmarks::ClearType)},
        {BOOKMARK("ClearAll", "XJ@Z"), address(&Bookmarks::ClearAll)},
        {BOOKMARK("GetList", "PAUBookmarkList@12@JH@Z"), address(&Bookmarks::GetList)},
        {BOOKMARK("SetUnderline", "XJHHHHK@Z"), address(&Bookmarks::SetUnderline)},
        {BOOKMARK("ClearUnderlines", "XJ@Z"), address(&Bookmarks::ClearUnderlines)},
        {BOOKMARK("SetHandlers", "XP6GXJPAURECT@12@H@ZP6GXJPAU312@PAUTypeList@12@@Z@Z"),
         address(&Bookmarks::SetHandlers)},
        {EDIT("edit_BookmarkShow", "XJ@Z"), address(&edit_BookmarkShow)},
        {EDIT("edit_BookmarkHide", "XJ@Z"), address(&edit_BookmarkHide)},
        {EDIT("edit_BookmarkClearAll", "XJ@Z"), address(&edit_BookmarkClearAll)},
        {EDIT("edit_BookmarkSetHandler", "XP6GJG@Z@Z"), address(&edit_BookmarkSetHandler)},
        {EDIT("edit_BookmarkSetTypeForLine", "XJHG@Z"), address(&edit_BookmarkSetTypeForLine)},
        {EDIT("edit_BookmarkGetTypeForLine", "GJH@Z"), address(&edit_BookmarkGetTypeForLine)},
        {EDIT("edit_BookmarkGetList", "PAUbmlist_struct@1@JG@Z"), address(&edit_BookmarkGetList)},
    };
    // The written order is not byte order, and the binary search would miss names without this
    // step. For example, edit_GetText_0 is listed before edit_GetTextOpt, but 'O' (0x4F) sorts
    // before '_' (0x5F), so the two change places. Upper-case letters also come before lower-case
    // ones, which moves the Bookmarks entries ahead of those starting with "?edit_".
    std::sort(entries.begin(), entries.end(), [](const EditExport& a, const EditExport& b) {
      // Applying < to the two pointers would order them by where the literals lie in memory, so
      // the characters have to be compared. strcmp compares them as unsigned bytes, the same order
      // string_view uses in findEditExport; change one and the other must follow.
      return std::strcmp(a.decoratedName, b.decoratedName) < 0;
    });
    return entries;
  }();
  return all;
}

} // namespace

// The caller must pass a valid count pointer, as it is written without a check. The returned array
// belongs to the table, so it must not be freed.
const EditExport* editExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(table().size());
  // This second call returns the same finished vector, so the pointer and the count just stored
  // always belong together.
  return table().data();
}

// Matches the complete decorated name, type codes included, so a plain name like "edit_Undo" finds
// nothing and overloads stay distinct. The view needn't be null-terminated, because its length
// bounds each comparison.
const void* findEditExport(std::string_view decoratedName) {
  const auto& entries = table();
  auto at =
      std::lower_bound(entries.begin(), entries.end(), decoratedName,
                       [](const EditExport& e, std::string_view name) { return e.decoratedName < name; });
  // lower_bound gives the first entry not less than the name, which may be a different one or the
  // end. "?edit_Undo" lands on "?edit_Undo@CVX_EDIT@@YGXJ@Z", which is unequal and gives null. A
  // name past the last entry gives the end, which must be ruled out before at is dereferenced.
  return at != entries.end() && at->decoratedName == decoratedName ? at->address : nullptr;
}

} // namespace cvx::edit
