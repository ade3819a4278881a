// The sorted table of the library's exports (see exportTable.h).
#include "exportTable.h"

#include "guiExports.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cvx::gui {
namespace {

// Maps the decorated names under which the library's functions are known to their addresses, for
// callers that bind to them by name at run time. The XGI macro spells each name and address()
// strips the function's type, so that functions of different signatures fit in one list. table()
// builds and sorts that list on first use; guiExports hands out the whole of it and findGuiExport
// searches it by halves. Both depend on the sorted order and on the list never changing once it is
// built.
template <typename F> const void* address(F f) {
  return reinterpret_cast<const void*>(f);
}

// Joins the parts of a Microsoft C++ decorated name for a stdcall function in namespace CVX_XGI.
// The types argument holds the codes of the return type and then of the parameters, with the
// closing mark: XGI("xgi_Alarm", "XH@Z") gives ?xgi_Alarm@CVX_XGI@@YGXH@Z, where X is the void
// result and H the int parameter. A function without parameters ends in XZ instead, as
// xgi_ErrorMsg does with XXZ. Both arguments must be string literals, because the pieces are
// joined by the compiler; the result therefore lives as long as the program and the table can keep
// a bare pointer to it.
#define XGI(name, types) "?" name "@CVX_XGI@@YG" types

// The one way to the list, shared by both public functions, so neither can see it unsorted or half
// filled. Building it on demand also means that a caller running during the start-up of another
// source file still finds it complete, which a namespace-level vector could not promise.
const std::vector<GuiExport>& table() {
  using namespace CVX_XGI;
  // The lambda lets the entries be filled and sorted in a local vector before they become const.
  // C++ runs the initialiser of a local static once, even when several threads make the first call
  // together; the others wait until it has finished. Later calls skip it and pay only for the
  // check.
  static const std::vector<GuiExport> all = [] {
    // Entries may be added in any order, since the sort follows. Nothing checks a name against its
    // function: address() accepts any signature, so a changed parameter needs its code changed by
    // hand too. Text is coded as G, unsigned short, although the declarations use char16_t. A
    // digit in the parameters repeats an earlier parameter type whose code is longer than one
    // letter, counted from 0: in win_GetTextExtent PBG is 0 and PAH is 1, so the final 1 is a
    // second int pointer. Inserting such a parameter earlier shifts these digits. An overloaded
    // function needs a static_cast to pick the overload, as win_SendEvent shows.
    std::vector<GuiExport> entries{
        {XGI("registerExceptionHandler", "XP6AXHPBG@Z@Z"), address(&registerExceptionHandler)},
        {XGI("XZBL_runXgiException", "XHPBG@Z"), address(&XZBL_runXgiException)},
        {XGI("XZBL_runXgiException2", "XHPBG0@Z"), address(&XZBL_runXgiException2)},
        {XGI("xgi_ArgValidation", "XH@Z"), address(&xgi_ArgValidation)},
        {XGI("xgi_SetErrorHandler", "XPBURAVAVE_ERRHANDLER_STRUCT@1@@Z"), address(&xgi_SetErrorHandler)},
        {XGI("xgi_ErrorMsg", "XXZ"), address(&xgi_ErrorMsg)},
        {XGI("xgi_Alarm", "XH@Z"), address(&xgi_Alarm)},
        {XGI("XZBL_ConvertPixels2Dlg", "XPAUrect_struct@1@@Z"), address(&XZBL_ConvertPixels2Dlg)},
        {XGI("ZBL_ConvertDlg2Pixels", "XPAUrect_struct@1@@Z"), address(&ZBL_ConvertDlg2Pixels)},
        {XGI("xgi_GetBaseUnits", "XPAH0@Z"), address(&xgi_GetBaseUnits)},
        {XGI("ZBL_ConvertFlags", "XPBUwsflags_struct@1@PAK1@Z"), address(&ZBL_ConvertFlags)},
        {XGI("ZBL_ConvertWC_2WS", "KHPBUwsflags_struct@1@PAKPAH2@Z"), address(&ZBL_ConvertWC_2WS)},
        {XGI("XZBL_GetWindefFromTemplate", "PBUwindef_list_struct@1@PBX@Z"),
         address(&XZBL_GetWindefFromTemplate)},
        {XGI("xgi_ComposeRGB", "KHHH@Z"), address(&xgi_ComposeRGB)},
        {XGI("win_DialogRatio", "XJPAUpnt_struct@1@@Z"), address(&win_DialogRatio)},
        {XGI("win_GetType", "JJ@Z"), address(&win_GetType)},
        {XGI("win_GetClassName", "PAGJ@Z"), address(&win_GetClassName)},
        {XGI("xgi_InitNoTaskWindow", "XXZ"), address(&xgi_InitNoTaskWindow)},
        {XGI("win_CreateDynDialog", "JJPBUwindef_list_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@J@Z"),
         address(&win_CreateDynDialog)},
        {XGI("xgi_Init", "XPBUwsflags_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@PBUmenu_struct@1@PBG3@Z"),
         address(&xgi_Init)},
        {XGI("win_SetData", "XJJ@Z"), address(&win_SetData)},
        {XGI("xgi_ProcessEvents", "HHH@Z"), address(&xgi_ProcessEvents)},
        {XGI("win_GetData", "JJ@Z"), address(&win_GetData)},
        {XGI("win_SetHandler", "XJPBURAVAVE_EHANDLER_STRUCT@1@@Z"), address(&win_SetHandler)},
        {XGI("win_GetHandler", "PAURAVAVE_EHANDLER_STRUCT@1@J@Z"), address(&win_GetHandler)},
        {XGI("win_EnableHook", "XJH@Z"), address(&win_EnableHook)},
        {XGI("class_Create", "XPBGPBURAVAVE_EHANDLER_STRUCT@1@@Z"), address(&class_Create)},
        {XGI("class_Destroy", "XPBG@Z"), address(&class_Destroy)},
        {XGI("win_PostEvent", "XJPBUevent_struct@1@@Z"), address(&win_PostEvent)},
        {XGI("win_SendEvent", "JJPBUevent_struct@1@@Z"),
         address(static_cast<long CVX_XGI_STDCALL (*)(long, const event_struct*)>(&win_SendEvent))},
        {XGI("win_SendEvent", "JJPBUevent_struct@1@H@Z"),
         address(static_cast<long CVX_XGI_STDCALL (*)(long, const event_struct*, int)>(&win_SendEvent))},
        {XGI("XZBL_GetWinData", "PAU_win_data@1@J@Z"), address(&XZBL_GetWinData)},
        {XGI("win_Create",
             "JHPBUrect_struct@1@PBGPBUmenu_struct@1@JPBUwsflags_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@J@Z"),
         address(&win_Create)},
        {XGI("timer_Set", "IJI@Z"), address(&timer_Set)},
        {XGI("cursor_SetWait", "XXZ"), address(&cursor_SetWait)},
        {XGI("cursor_SetArrow", "XXZ"), address(&cursor_SetArrow)},
        {XGI("cursor_Get", "HJ@Z"), address(&cursor_Get)},
        {XGI("cursor_Set", "XJHH@Z"), address(&cursor_Set)},
        {XGI("cursorSet", "XJJHH@Z"), address(&cursorSet)},
        {XGI("cursor_Hide", "XXZ"), address(&cursor_Hide)},
        {XGI("cursor_GetPos", "PAUpnt_struct@1@J@Z"), address(&cursor_GetPos)},
        {XGI("caret_Off", "XJ@Z"), address(&caret_Off)},
        {XGI("caret_Set", "XJHHHH@Z"), address(&caret_Set)},
        {XGI("caret_Size", "XJHH@Z"), address(&caret_Size)},
        {XGI("win_SetScrollPos", "XJHH@Z"), address(&win_SetScrollPos)},
        {XGI("win_SetScrollRange", "XJHHH@Z"), address(&win_SetScrollRange)},
        {XGI("win_GetScrollPos", "HJH@Z"), address(&win_GetScrollPos)},
        {XGI("win_GetScrollRange", "XJHPAH0@Z"), address(&win_GetScrollRange)},
        {XGI("win_SetScrollProportion", "XJHI@Z"), address(&win_SetScrollProportion)},
        {XGI("win_GetScrollProportion", "IJH@Z"), address(&win_GetScrollProportion)},
        {XGI("win_IsChecked", "HJ@Z"), address(&win_IsChecked)},
        {XGI("win_Check", "XJH@Z"), address(&win_Check)},
        {XGI("win_CheckRadioButton", "XJPBUwinlist_struct@1@@Z"), address(&win_CheckRadioButton)},
        {XGI("win_GetTextSelection", "XJPAH0@Z"), address(&win_GetTextSelection)},
        {XGI("win_SelectText", "XJHH@Z"), address(&win_SelectText)},
        {XGI("win_GetEditCtlReadOnly", "HJ@Z"), address(&win_GetEditCtlReadOnly)},
        {XGI("win_SetEditCtlReadOnly", "XJH@Z"), address(&win_SetEditCtlReadOnly)},
        {XGI("xgi_MoveMDIWindowsTile", "XPBUilist_struct@1@@Z"), address(&xgi_MoveMDIWindowsTile)},
        {XGI("xgi_MoveMDIWindowsCascade", "XPBUilist_struct@1@@Z"), address(&xgi_MoveMDIWindowsCascade)},
        {XGI("xgi_ArrangeMDIIcons", "XXZ"), address(&xgi_ArrangeMDIIcons)},
        {XGI("xgi_ShowHelp", "XPBG@Z"), address(&xgi_ShowHelp)},
        {XGI("xgi_ShowHelpContext", "XPBGK@Z"), address(&xgi_ShowHelpContext)},
        {XGI("xgi_ShowHelpKeyWord", "XPBG0@Z"), address(&xgi_ShowHelpKeyWord)},
        {XGI("xgi_HelpClose", "XXZ"), address(&xgi_HelpClose)},
        {XGI("rect_Offset", "PAUrect_struct@1@PBU21@HH@Z"), address(&rect_Offset)},
        {XGI("rect_Inflate", "PAUrect_struct@1@PBU21@HH@Z"), address(&rect_Inflate)},
        {XGI("rect_Union", "PAUrect_struct@1@PBU21@0@Z"), address(&rect_Union)},
        {XGI("rect_Intersect", "PAUrect_struct@1@PBU21@0@Z"), address(&rect_Intersect)},
        {XGI("rect_PntInside", "XPBUrect_struct@1@PBUpnt_struct@1@@Z"), address(&rect_PntInside)},
        {XGI("rect_IsEmpty", "XPBUrect_struct@1@@Z"), address(&rect_IsEmpty)},
        {XGI("rect_GetClient", "PAUrect_struct@1@PBUwsflags_struct@1@HPBU21@@Z"), address(&rect_GetClient)},
        {XGI("win_GetClientRect", "PAUrect_struct@1@J@Z"), address(&win_GetClientRect)},
        {XGI("win_GetParent", "JJ@Z"), address(&win_GetParent)},
        {XGI("win_GetText", "PAGJ@Z"), address(&win_GetText)},
        {XGI("win_SetText", "XJPBG@Z"), address(&win_SetText)},
        {XGI("win_GetCtlHandle", "JJH@Z"), address(&win_GetCtlHandle)},
        {XGI("win_GetCtlId", "HJ@Z"), address(&win_GetCtlId)},
        {XGI("win_GetChildWindows", "PAUwinlist_struct@1@J@Z"), address(&win_GetChildWindows)},
        {XGI("win_GetListDialogs", "PAUwinlist_struct@1@J@Z"), address(&win_GetListDialogs)},
        {XGI("xgi_GetTaskWin", "JXZ"), address(&xgi_GetTaskWin)},
        {XGI("tryGetWindowObject", "PAXJ@Z"), address(&tryGetWindowObject)},
        {XGI("win_GetFocus", "JXZ"), address(&win_GetFocus)},
        {XGI("win_SetFocus", "XJ@Z"), address(&win_SetFocus)},
        {XGI("win_CaptureMouse", "XJ@Z"), address(&win_CaptureMouse)},
        {XGI("win_ReleaseMouse", "XXZ"), address(&win_ReleaseMouse)},
        {XGI("win_Invalidate_0", "XJ@Z"), address(&win_Invalidate_0)},
        {XGI("win_Invalidate_1", "XJPBUrect_struct@1@@Z"), address(&win_Invalidate_1)},
        {XGI("win_Move", "XJPBUrect_struct@1@@Z"), address(&win_Move)},
        {XGI("win_Destroy", "XJ@Z"), address(&win_Destroy)},
        {XGI("win_SetState", "XJPBUwsflags_struct@1@@Z"), address(&win_SetState)},
        {XGI("win_GetState", "PAUwsflags_struct@1@J@Z"), address(&win_GetState)},
        {XGI("win_IsOwn", "XJ@Z"), address(&win_IsOwn)},
        {XGI("win_SetActiveWindow", "XJ@Z"), address(&win_SetActiveWindow)},
        {XGI("win_GetActiveWindow", "JXZ"), address(&win_GetActiveWindow)},
        {XGI("win_BringToTop", "XJ@Z"), address(&win_BringToTop)},
        {XGI("win_GetOuterRect", "PAUrect_struct@1@J@Z"), address(&win_GetOuterRect)},
        {XGI("win_MapPoints", "PAUpntlist_struct@1@JJPBU21@@Z"), address(&win_MapPoints)},
        {XGI("win_Scroll", "XJPBUrect_struct@1@HH@Z"), address(&win_Scroll)},
        {XGI("win_ValidateRect", "XJPBUrect_struct@1@@Z"), address(&win_ValidateRect)},
        {XGI("win_GetInvalidRect", "PAUrect_struct@1@J@Z"), address(&win_GetInvalidRect)},
        {XGI("win_NeedsUpdate", "XJPBUrect_struct@1@@Z"), address(&win_NeedsUpdate)},
        {XGI("win_Update", "XJ@Z"), address(&win_Update)},
        {XGI("lbox_Add_0", "XJHPBG@Z"), address(&lbox_Add_0)},
        {XGI("lbox_Add_1", "XJHPBUslist_struct@1@@Z"), address(&lbox_Add_1)},
        {XGI("lbox_Add_2", "XJPBG@Z"), address(&lbox_Add_2)},
        {XGI("lbox_Add_3", "XJPBUslist_struct@1@@Z"), address(&lbox_Add_3)},
        {XGI("lbox_Clear", "XJ@Z"), address(&lbox_Clear)},
        {XGI("lbox_Delete", "XJH@Z"), address(&lbox_Delete)},
        {XGI("lbox_CountAll", "HJ@Z"), address(&lbox_CountAll)},
        {XGI("lbox_GetAll", "PAUslist_struct@1@J@Z"), address(&lbox_GetAll)},
        {XGI("lbox_GetItem", "PAGJH@Z"), address(&lbox_GetItem)},
        {XGI("lbox_GetSel", "XJPAPAUslist_struct@1@PAPAUilist_struct@1@@Z"), address(&lbox_GetSel)},
        {XGI("lbox_GetSelIndex", "HJ@Z"), address(&lbox_GetSelIndex)},
        {XGI("lbox_IsSel", "XJH@Z"), address(&lbox_IsSel)},
        {XGI("lbox_SetSel", "XJHH@Z"), address(&lbox_SetSel)},
        {XGI("lbox_Suspend", "XJ@Z"), address(&lbox_Suspend)},
        {XGI("lbox_Resume", "XJ@Z"), address(&lbox_Resume)},
        {XGI("lbox_SetColumnWidth", "XJH@Z"), address(&lbox_SetColumnWidth)},
        {XGI("lbox_SetTabStops", "XJPBUilist_struct@1@@Z"), address(&lbox_SetTabStops)},
        {XGI("lbox_SetTopIndex", "XJH@Z"), address(&lbox_SetTopIndex)},
        {XGI("win_CreateDyn", "JPBUwindef_list_struct@1@JPBURAVAVE_EHANDLER_STRUCT@1@J@Z"),
         address(&win_CreateDyn)},
        {XGI("win_CreateControl", "JHPBUrect_struct@1@PBGJPBUwsflags_struct@1@H@Z"),
         address(&win_CreateControl)},
        {XGI("winCreateControl", "JHPBUrect_struct@1@PBGJPBUwsflags_struct@1@HH@Z"),
         address(&winCreateControl)},
        {XGI("win_CreateDynControl", "JPBUwindef_list_struct@1@J@Z"), address(&win_CreateDynControl)},
        {XGI("winCreateDynControl", "JPBUwindef_list_struct@1@JH@Z"), address(&winCreateDynControl)},
        {XGI("xgi_CallEventHandler", "JJPAUevent_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@@Z"),
         address(&xgi_CallEventHandler)},
        {XGI("XZBL_DirectCallHandler", "JJPAUevent_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@PAH@Z"),
         address(&XZBL_DirectCallHandler)},
        {XGI("timer_Kill", "XI@Z"), address(&timer_Kill)},
        {XGI("setAccelerators", "XPBU_accel_list@1@@Z"), address(&setAccelerators)},
        {XGI("getAccelerators", "PAU_accel_list@1@XZ"), address(&getAccelerators)},
        // The menu conversion under its two names: the handle as a window-system menu and as a number.
        {XGI("xZBL_Create_MENU_list", "PAUmenu_item_list_struct@1@PAUHMENU__@@HPAH@Z"),
         address(&xZBL_Create_MENU_list)},
        {XGI("xZBL_Create_MENU_list", "PAUmenu_item_list_struct@1@JHPAH@Z"), address(&xZBL_Create_MENU_list)},
        {XGI("xgi_GetAttrVal", "JH@Z"), address(&xgi_GetAttrVal)},
        {XGI("xgi_SetAttrVal", "XHJ@Z"), address(&xgi_SetAttrVal)},
        {XGI("xgi_GetPressedKey", "HXZ"), address(&xgi_GetPressedKey)},
        {XGI("win_SetPen", "XJPBUpen_struct@1@@Z"), address(&win_SetPen)},
        {XGI("win_GetPen", "PAUpen_struct@1@J@Z"), address(&win_GetPen)},
        {XGI("win_SetBrush", "XJPBUbrush_struct@1@@Z"), address(&win_SetBrush)},
        {XGI("win_GetBrush", "PAUbrush_struct@1@J@Z"), address(&win_GetBrush)},
        {XGI("win_SetDrawMode", "XJH@Z"), address(&win_SetDrawMode)},
        {XGI("win_GetDrawMode", "HJ@Z"), address(&win_GetDrawMode)},
        {XGI("win_SetForeColor", "XJK@Z"), address(&win_SetForeColor)},
        {XGI("win_SetBackColor", "XJK@Z"), address(&win_SetBackColor)},
        {XGI("win_SetBackMode", "XJH@Z"), address(&win_SetBackMode)},
        {XGI("win_SetClip", "XJPBUrect_struct@1@@Z"), address(&win_SetClip)},
        {XGI("win_GetClip", "PAUrect_struct@1@J@Z"), address(&win_GetClip)},
        {XGI("win_SetMapMode", "XJH@Z"), address(&win_SetMapMode)},
        {XGI("win_GetMapMode", "HJ@Z"), address(&win_GetMapMode)},
        {XGI("draw_Rect", "XJPBUrect_struct@1@@Z"), address(&draw_Rect)},
        {XGI("draw_Ellipse", "XJPBUrect_struct@1@@Z"), address(&draw_Ellipse)},
        {XGI("draw_Line", "XJPBUpnt_struct@1@0@Z"), address(&draw_Line)},
        {XGI("draw_Text", "XJHHPBGH@Z"), address(&draw_Text)},
        {XGI("draw_TextInRect", "XJPBUrect_struct@1@PBGHPBUilist_struct@1@@Z"), address(&draw_TextInRect)},
        {XGI("win_GetTextExtent", "XJPBGHPAH1@Z"), address(&win_GetTextExtent)},
        {XGI("xgi_RunProcess", "HPBG0@Z"), address(&xgi_RunProcess)},
        {XGI("xgi_CreateProcess", "JJPBG0H@Z"), address(&xgi_CreateProcess)},
        {XGI("xgi_CloseProcess", "XJ@Z"), address(&xgi_CloseProcess)},
        {XGI("xgi_GetProcessWindow", "JJ@Z"), address(&xgi_GetProcessWindow)},
        {XGI("cb_PutString", "XPBG@Z"), address(&cb_PutString)},
        {XGI("cb_PutHtmlString", "XPBG0@Z"), address(&cb_PutHtmlString)},
        {XGI("cb_PutBin", "XPBGPBE@Z"), address(&cb_PutBin)},
        {XGI("cb_PutPicture", "XJ@Z"), address(&cb_PutPicture)},
        {XGI("cb_GetString", "PAGXZ"), address(&cb_GetString)},
        {XGI("cb_GetSize", "IXZ"), address(&cb_GetSize)},
        {XGI("cb_GetBin", "PAEPBG@Z"), address(&cb_GetBin)},
        {XGI("cb_GetPicture", "JXZ"), address(&cb_GetPicture)},
        {XGI("cb_StringAvailable", "XXZ"), address(&cb_StringAvailable)},
        {XGI("cb_PictureAvailable", "XXZ"), address(&cb_PictureAvailable)},
        {XGI("cb_BinAvailable", "XPBG@Z"), address(&cb_BinAvailable)},
        {XGI("font_Create", "PAEHPBUfontstyle_struct@1@H@Z"), address(&font_Create)},
        {XGI("font_SetAttrs", "PAEPBEPBUfontstyle_struct@1@H@Z"), address(&font_SetAttrs)},
        {XGI("font_GetAttrs", "PAGPBEPAPAUfontstyle_struct@1@PAH@Z"), address(&font_GetAttrs)},
        {XGI("pict_Destroy", "XJ@Z"), address(&pict_Destroy)},
        {XGI("pict_ToBin", "PAEJ@Z"), address(&pict_ToBin)},
        {XGI("pict_FromBin", "JPBE@Z"), address(&pict_FromBin)},
        {XGI("pict_Rotate", "JJH@Z"), address(&pict_Rotate)},
        {XGI("pict_GetSize", "XJPAH0PAJ@Z"), address(&pict_GetSize)},
        {XGI("pict_Save", "XJPBG@Z"), address(&pict_Save)},
        {XGI("pict_Load", "JPBG@Z"), address(&pict_Load)},
        {XGI("win_SetFont", "XJPBE@Z"), address(&win_SetFont)},
        {XGI("win_GetFont", "PAEJ@Z"), address(&win_GetFont)},
        {XGI("win_GetFontMetrics", "XJPAH00@Z"), address(&win_GetFontMetrics)},
        {XGI("dlg_ChooseFont", "PAEJPBEPAPAGPAH@Z"),
         address(
             static_cast<unsigned char * CVX_XGI_STDCALL (*)(long, const unsigned char*, char16_t**, int*)>(
                 &dlg_ChooseFont))},
        {XGI("dlg_ChooseFont", "PAEPBEPAPAGPAH@Z"),
         address(static_cast<unsigned char * CVX_XGI_STDCALL (*)(const unsigned char*, char16_t**, int*)>(
             &dlg_ChooseFont))},
        {XGI("dlg_MessageBox", "HJPBG0HHHH@Z"),
         address(
             static_cast<int CVX_XGI_STDCALL (*)(long, const char16_t*, const char16_t*, int, int, int, int)>(
                 &dlg_MessageBox))},
        {XGI("dlg_MessageBox", "HPBG0HHHH@Z"),
         address(static_cast<int CVX_XGI_STDCALL (*)(const char16_t*, const char16_t*, int, int, int, int)>(
             &dlg_MessageBox))},
        {XGI("dlg_Note", "XPBG0@Z"), address(&dlg_Note)},
        {XGI("dlg_Error", "XPBG0@Z"), address(&dlg_Error)},
        {XGI("menuPopUp", "HJPBUmenu_struct@1@PBUpnt_struct@1@H@Z"), address(&menuPopUp)},
        {XGI("menu_PopUp", "XJPBUmenu_struct@1@PBUpnt_struct@1@H@Z"), address(&menu_PopUp)},
        {XGI("menu_Check_0", "XJIH@Z"), address(&menu_Check_0)},
        {XGI("menu_Check_1", "XJPBGH@Z"), address(&menu_Check_1)},
        {XGI("menu_Enable_0", "XJIH@Z"), address(&menu_Enable_0)},
        {XGI("menu_Enable_1", "XJPBGH@Z"), address(&menu_Enable_1)},
        {XGI("menu_SetText_0", "XJIPBG@Z"), address(&menu_SetText_0)},
        {XGI("menu_SetText_1", "XJPBG0@Z"), address(&menu_SetText_1)},
        {XGI("menu_Update", "XJ@Z"), address(&menu_Update)},
        {XGI("menu_Get", "PAUmenu_struct@1@J@Z"), address(&menu_Get)},
        {XGI("menu_Set", "XJPBUmenu_struct@1@@Z"), address(&menu_Set)},
        {XGI("menu_GetNativeHandle", "JJ@Z"), address(&menu_GetNativeHandle)},
        {XGI("menu_SetNativeHandle", "XJJ@Z"), address(&menu_SetNativeHandle)},
        {XGI("menu_ChangeSubMenu", "XJPBGPBUmenu_item_list_struct@1@@Z"), address(&menu_ChangeSubMenu)},
    };
    // Sorting puts the entries in plain byte order, which differs from the order of the list above
    // and from a dictionary's. Capitals come before the underscore and the underscore before small
    // letters, so winCreateControl precedes win_Create, and the XZBL and ZBL names precede
    // cb_PutString. Hand-sorting the list would be easy to get wrong, and a single entry out of
    // place could make the binary search miss other names as well.
    std::sort(entries.begin(), entries.end(), [](const GuiExport& a, const GuiExport& b) {
      // Both strcmp and string_view compare characters as unsigned bytes and put a shorter name
      // before a longer one that starts with it, so this order is the one the search expects.
      // Change one comparison only together with the other. Overloads differ only in their type
      // codes: for win_SendEvent the form with two parameters comes first, because its next
      // character is @ where the other has H.
      return std::strcmp(a.decoratedName, b.decoratedName) < 0;
    });
    // Returning the local vector by name moves it or builds it in place, so the entries are not
    // copied again.
    return entries;
  }();
  // The reference stays good after the call, because the vector is static; callers can keep
  // pointers into it until the program's static objects are destroyed.
  return all;
}

} // namespace

// Gives the whole table for a caller that wants to walk it, in the byte order of the decorated
// names. The count is written without a test, so it must point to a real variable. It counts names
// rather than functions: each overload has its own entry, and the menu conversion adds two entries
// with the same address.
const GuiExport* guiExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(table().size());
  // The array belongs to the table, so the caller must not free it. Each call returns the same
  // pointer, and the count set above is its exact length; there is no closing entry to stop at.
  return table().data();
}

// Finds one function by its full decorated name, with upper and lower case kept apart, and answers
// null when there is none. The view may be part of a longer text, as no closing zero is needed.
// The address comes back without its type: the caller must cast it to the exact signature, stdcall
// included, because under that convention the called function removes the arguments from the stack
// and a mismatch would leave the stack wrong.
const void* findGuiExport(std::string_view decoratedName) {
  const auto& entries = table();
  // Halves the range until it reaches the first entry whose name is not less than the one asked
  // for, so a lookup takes about eight comparisons for a table of this size. The lambda takes an
  // entry on the left and a name on the right because lower_bound calls it in that order. Wrapping
  // the stored name in a string_view makes the test compare characters and lengths, not pointers.
  auto it = std::lower_bound(
      entries.begin(), entries.end(), decoratedName,
      [](const GuiExport& e, std::string_view name) { return std::string_view(e.decoratedName) < name; });
  // The search gives the place where the name would stand, not proof that it is there. Asking for
  // ?xgi_Alarm without its type codes stops at the full xgi_Alarm entry, which is greater than the
  // shorter text, and only the equality test turns that into a miss. A name greater than the last
  // entry gives end(), which must be ruled out first because it may not be read.
  if (it != entries.end() && it->decoratedName == decoratedName) return it->address;
  // A name with the right function but other type codes also ends here, so a caller built against
  // a different signature gets null instead of a function it would call wrongly.
  return nullptr;
}

} // namespace cvx::gui
