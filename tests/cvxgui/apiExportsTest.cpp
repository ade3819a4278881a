// The library's exports as callers bind them: names read by an outside decoder, calls through the
// loader's resolver, errors handed to the registered error function (which here throws what it
// was given), window types from the headless window model, and template lists on the heap.
#include "cvxexec/importBinding.h"
#include "cvxgui/exportTable.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/startup.h"
#include "decodedNames.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace cvx::gui::test {
namespace {

// Pairs the decorated names of the library's exports with the signatures they must decode to, and
// then calls exports the way an outside program does. bound turns a decorated name into a function
// pointer through the loader's import resolver. The GuiExports fixture registers throwingHandler
// as the library's error function, so a reported error leaves the export as a raisedError, which
// raised catches and returns. The tests prepare windows, menus and messages in the headless ui,
// switch library state directly through state(), and read results back from the exports or from
// the ui.
const std::map<std::string, std::string> expectedSignatures{
    {"?registerExceptionHandler@CVX_XGI@@YGXP6AXHPBG@Z@Z",
     "void __stdcall CVX_XGI::registerExceptionHandler(void (__cdecl *)(int, unsigned short const *))"},
    {"?XZBL_runXgiException@CVX_XGI@@YGXHPBG@Z",
     "void __stdcall CVX_XGI::XZBL_runXgiException(int, unsigned short const *)"},
    {"?XZBL_runXgiException2@CVX_XGI@@YGXHPBG0@Z",
     "void __stdcall CVX_XGI::XZBL_runXgiException2(int, unsigned short const *, unsigned short const *)"},
    {"?xgi_ArgValidation@CVX_XGI@@YGXH@Z", "void __stdcall CVX_XGI::xgi_ArgValidation(int)"},
    {"?XZBL_ConvertPixels2Dlg@CVX_XGI@@YGXPAUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::XZBL_ConvertPixels2Dlg(struct CVX_XGI::rect_struct *)"},
    {"?ZBL_ConvertDlg2Pixels@CVX_XGI@@YGXPAUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::ZBL_ConvertDlg2Pixels(struct CVX_XGI::rect_struct *)"},
    {"?xgi_GetBaseUnits@CVX_XGI@@YGXPAH0@Z", "void __stdcall CVX_XGI::xgi_GetBaseUnits(int *, int *)"},
    {"?ZBL_ConvertFlags@CVX_XGI@@YGXPBUwsflags_struct@1@PAK1@Z",
     "void __stdcall CVX_XGI::ZBL_ConvertFlags(struct CVX_XGI::wsflags_struct const *, unsigned long *, "
     "unsigned "
     "long *)"},
    {"?ZBL_ConvertWC_2WS@CVX_XGI@@YGKHPBUwsflags_struct@1@PAKPAH2@Z",
     "unsigned long __stdcall CVX_XGI::ZBL_ConvertWC_2WS(int, struct CVX_XGI::wsflags_struct const *, "
     "unsigned "
     "long *, int *, int *)"},
    {"?XZBL_GetWindefFromTemplate@CVX_XGI@@YGPBUwindef_list_struct@1@PBX@Z",
     "struct CVX_XGI::windef_list_struct const * __stdcall CVX_XGI::XZBL_GetWindefFromTemplate(void const "
     "*)"},
    {"?win_DialogRatio@CVX_XGI@@YGXJPAUpnt_struct@1@@Z",
     "void __stdcall CVX_XGI::win_DialogRatio(long, struct CVX_XGI::pnt_struct *)"},
    {"?xgi_ComposeRGB@CVX_XGI@@YGKHHH@Z", "unsigned long __stdcall CVX_XGI::xgi_ComposeRGB(int, int, int)"},
    {"?win_SetIcon@CVX_XGI@@YGXJI@Z", "void __stdcall CVX_XGI::win_SetIcon(long, unsigned int)"},
    {"?win_SetSubClassHandler@CVX_XGI@@YGXJPBURAVAVE_EHANDLER_STRUCT@1@H@Z",
     "void __stdcall CVX_XGI::win_SetSubClassHandler(long, struct CVX_XGI::RAVAVE_EHANDLER_STRUCT const *, "
     "int)"},
    {"?xgi_CheckExistDialog@CVX_XGI@@YGHI@Z", "int __stdcall CVX_XGI::xgi_CheckExistDialog(unsigned int)"},
    {"?xgi_CheckExistDialog@CVX_XGI@@YGHPAUHINSTANCE__@@I@Z",
     "int __stdcall CVX_XGI::xgi_CheckExistDialog(struct HINSTANCE__*, unsigned int)"},
    {"?xgi_CheckExistString@CVX_XGI@@YGHI@Z", "int __stdcall CVX_XGI::xgi_CheckExistString(unsigned int)"},
    {"?xgi_CheckExistString@CVX_XGI@@YGHPAUHINSTANCE__@@I@Z",
     "int __stdcall CVX_XGI::xgi_CheckExistString(struct HINSTANCE__*, unsigned int)"},
    {"?xgi_GetResStr@CVX_XGI@@YGPAGI@Z", "unsigned short * __stdcall CVX_XGI::xgi_GetResStr(unsigned int)"},
    {"?xgi_GetResStr@CVX_XGI@@YGPAGPAUHINSTANCE__@@I@Z",
     "unsigned short * __stdcall CVX_XGI::xgi_GetResStr(struct HINSTANCE__*, unsigned int)"},
    {"?win_CreateResDialog@CVX_XGI@@YGJJHIPBURAVAVE_EHANDLER_STRUCT@1@J@Z",
     "long __stdcall CVX_XGI::win_CreateResDialog(long, int, unsigned int, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *, long)"},
    {"?win_CreateResDialog@CVX_XGI@@YGJPAUHINSTANCE__@@JHIPBURAVAVE_EHANDLER_STRUCT@1@J@Z",
     "long __stdcall CVX_XGI::win_CreateResDialog(struct HINSTANCE__*, long, int, unsigned int, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *, long)"},
    {"?win_GetResDialog@CVX_XGI@@YGPAUwindef_list_struct@1@I@Z",
     "struct CVX_XGI::windef_list_struct * __stdcall CVX_XGI::win_GetResDialog(unsigned int)"},
    {"?win_GetResDialog@CVX_XGI@@YGPAUwindef_list_struct@1@PAUHINSTANCE__@@I@Z",
     "struct CVX_XGI::windef_list_struct * __stdcall CVX_XGI::win_GetResDialog(struct HINSTANCE__*, unsigned "
     "int)"},
    {"?win_GetType@CVX_XGI@@YGJJ@Z", "long __stdcall CVX_XGI::win_GetType(long)"},
    {"?win_GetClassName@CVX_XGI@@YGPAGJ@Z", "unsigned short * __stdcall CVX_XGI::win_GetClassName(long)"},
    {"?xgi_InitNoTaskWindow@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::xgi_InitNoTaskWindow(void)"},
    {"?win_CreateDynDialog@CVX_XGI@@YGJJPBUwindef_list_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@J@Z",
     "long __stdcall CVX_XGI::win_CreateDynDialog(long, struct CVX_XGI::windef_list_struct const *, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *, long)"},
    {"?xgi_Init@CVX_XGI@@YGXPBUwsflags_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@PBUmenu_struct@1@PBG3@Z",
     "void __stdcall CVX_XGI::xgi_Init(struct CVX_XGI::wsflags_struct const *, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *, struct CVX_XGI::menu_struct const *, unsigned short const *, "
     "unsigned short const *)"},
    {"?win_SetData@CVX_XGI@@YGXJJ@Z", "void __stdcall CVX_XGI::win_SetData(long, long)"},
    {"?xgi_ProcessEvents@CVX_XGI@@YGHHH@Z", "int __stdcall CVX_XGI::xgi_ProcessEvents(int, int)"},
    {"?xgi_BeforeMessage@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::xgi_BeforeMessage(void)"},
    {"?xgi_AfterMessage@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::xgi_AfterMessage(void)"},
    {"?win_GetData@CVX_XGI@@YGJJ@Z", "long __stdcall CVX_XGI::win_GetData(long)"},
    {"?win_SetHandler@CVX_XGI@@YGXJPBURAVAVE_EHANDLER_STRUCT@1@@Z",
     "void __stdcall CVX_XGI::win_SetHandler(long, struct CVX_XGI::RAVAVE_EHANDLER_STRUCT const *)"},
    {"?win_GetHandler@CVX_XGI@@YGPAURAVAVE_EHANDLER_STRUCT@1@J@Z",
     "struct CVX_XGI::RAVAVE_EHANDLER_STRUCT * __stdcall CVX_XGI::win_GetHandler(long)"},
    {"?win_PostEvent@CVX_XGI@@YGXJPBUevent_struct@1@@Z",
     "void __stdcall CVX_XGI::win_PostEvent(long, struct CVX_XGI::event_struct const *)"},
    {"?XZBL_GetWinData@CVX_XGI@@YGPAU_win_data@1@J@Z",
     "struct CVX_XGI::_win_data * __stdcall CVX_XGI::XZBL_GetWinData(long)"},
    {"?win_Create@CVX_XGI@@YGJHPBUrect_struct@1@PBGPBUmenu_struct@1@JPBUwsflags_struct@1@PBURAVAVE_EHANDLER_"
     "STRUCT@1@J@Z",
     "long __stdcall CVX_XGI::win_Create(int, struct CVX_XGI::rect_struct const *, unsigned short const *, "
     "struct "
     "CVX_XGI::menu_struct const *, long, struct CVX_XGI::wsflags_struct const *, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *, long)"},
    {"?timer_Set@CVX_XGI@@YGIJI@Z", "unsigned int __stdcall CVX_XGI::timer_Set(long, unsigned int)"},
    {"?xgi_CallEventHandler@CVX_XGI@@YGJJPAUevent_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@@Z",
     "long __stdcall CVX_XGI::xgi_CallEventHandler(long, struct CVX_XGI::event_struct *, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *)"},
    {"?XZBL_DirectCallHandler@CVX_XGI@@YGJJPAUevent_struct@1@PBURAVAVE_EHANDLER_STRUCT@1@PAH@Z",
     "long __stdcall CVX_XGI::XZBL_DirectCallHandler(long, struct CVX_XGI::event_struct *, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *, int *)"},
    {"?timer_Kill@CVX_XGI@@YGXI@Z", "void __stdcall CVX_XGI::timer_Kill(unsigned int)"},
    {"?setAccelerators@CVX_XGI@@YGXPBU_accel_list@1@@Z",
     "void __stdcall CVX_XGI::setAccelerators(struct CVX_XGI::_accel_list const *)"},
    {"?getAccelerators@CVX_XGI@@YGPAU_accel_list@1@XZ",
     "struct CVX_XGI::_accel_list * __stdcall CVX_XGI::getAccelerators(void)"},
    {"?xZBL_Create_MENU_list@CVX_XGI@@YGPAUmenu_item_list_struct@1@PAUHMENU__@@HPAH@Z",
     "struct CVX_XGI::menu_item_list_struct * __stdcall CVX_XGI::xZBL_Create_MENU_list(struct HMENU__*, int, "
     "int "
     "*)"},
    {"?xZBL_Create_MENU_list@CVX_XGI@@YGPAUmenu_item_list_struct@1@JHPAH@Z",
     "struct CVX_XGI::menu_item_list_struct * __stdcall CVX_XGI::xZBL_Create_MENU_list(long, int, int *)"},
    {"?xgi_GetAttrVal@CVX_XGI@@YGJH@Z", "long __stdcall CVX_XGI::xgi_GetAttrVal(int)"},
    {"?xgi_SetAttrVal@CVX_XGI@@YGXHJ@Z", "void __stdcall CVX_XGI::xgi_SetAttrVal(int, long)"},
    {"?cursor_SetWait@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::cursor_SetWait(void)"},
    {"?cursor_SetArrow@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::cursor_SetArrow(void)"},
    {"?cursor_Get@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::cursor_Get(long)"},
    {"?cursor_Set@CVX_XGI@@YGXJHH@Z", "void __stdcall CVX_XGI::cursor_Set(long, int, int)"},
    {"?cursorSet@CVX_XGI@@YGXJJHH@Z", "void __stdcall CVX_XGI::cursorSet(long, long, int, int)"},
    {"?cursor_Hide@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::cursor_Hide(void)"},
    {"?cursor_GetPos@CVX_XGI@@YGPAUpnt_struct@1@J@Z",
     "struct CVX_XGI::pnt_struct * __stdcall CVX_XGI::cursor_GetPos(long)"},
    {"?caret_Off@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::caret_Off(long)"},
    {"?caret_Set@CVX_XGI@@YGXJHHHH@Z", "void __stdcall CVX_XGI::caret_Set(long, int, int, int, int)"},
    {"?caret_Size@CVX_XGI@@YGXJHH@Z", "void __stdcall CVX_XGI::caret_Size(long, int, int)"},
    {"?win_SetScrollPos@CVX_XGI@@YGXJHH@Z", "void __stdcall CVX_XGI::win_SetScrollPos(long, int, int)"},
    {"?win_SetScrollRange@CVX_XGI@@YGXJHHH@Z",
     "void __stdcall CVX_XGI::win_SetScrollRange(long, int, int, int)"},
    {"?win_GetScrollPos@CVX_XGI@@YGHJH@Z", "int __stdcall CVX_XGI::win_GetScrollPos(long, int)"},
    {"?win_GetScrollRange@CVX_XGI@@YGXJHPAH0@Z",
     "void __stdcall CVX_XGI::win_GetScrollRange(long, int, int *, int *)"},
    {"?win_SetScrollProportion@CVX_XGI@@YGXJHI@Z",
     "void __stdcall CVX_XGI::win_SetScrollProportion(long, int, unsigned int)"},
    {"?win_GetScrollProportion@CVX_XGI@@YGIJH@Z",
     "unsigned int __stdcall CVX_XGI::win_GetScrollProportion(long, int)"},
    {"?win_IsChecked@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::win_IsChecked(long)"},
    {"?win_Check@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::win_Check(long, int)"},
    {"?win_CheckRadioButton@CVX_XGI@@YGXJPBUwinlist_struct@1@@Z",
     "void __stdcall CVX_XGI::win_CheckRadioButton(long, struct CVX_XGI::winlist_struct const *)"},
    {"?win_GetTextSelection@CVX_XGI@@YGXJPAH0@Z",
     "void __stdcall CVX_XGI::win_GetTextSelection(long, int *, int *)"},
    {"?win_SelectText@CVX_XGI@@YGXJHH@Z", "void __stdcall CVX_XGI::win_SelectText(long, int, int)"},
    {"?win_GetEditCtlReadOnly@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::win_GetEditCtlReadOnly(long)"},
    {"?win_SetEditCtlReadOnly@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::win_SetEditCtlReadOnly(long, int)"},
    {"?xgi_MoveMDIWindowsTile@CVX_XGI@@YGXPBUilist_struct@1@@Z",
     "void __stdcall CVX_XGI::xgi_MoveMDIWindowsTile(struct CVX_XGI::ilist_struct const *)"},
    {"?xgi_MoveMDIWindowsCascade@CVX_XGI@@YGXPBUilist_struct@1@@Z",
     "void __stdcall CVX_XGI::xgi_MoveMDIWindowsCascade(struct CVX_XGI::ilist_struct const *)"},
    {"?xgi_ArrangeMDIIcons@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::xgi_ArrangeMDIIcons(void)"},
    {"?xgi_ShowHelp@CVX_XGI@@YGXPBG@Z", "void __stdcall CVX_XGI::xgi_ShowHelp(unsigned short const *)"},
    {"?xgi_ShowHelpContext@CVX_XGI@@YGXPBGK@Z",
     "void __stdcall CVX_XGI::xgi_ShowHelpContext(unsigned short const *, unsigned long)"},
    {"?xgi_ShowHelpKeyWord@CVX_XGI@@YGXPBG0@Z",
     "void __stdcall CVX_XGI::xgi_ShowHelpKeyWord(unsigned short const *, unsigned short const *)"},
    {"?xgi_HelpClose@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::xgi_HelpClose(void)"},
    {"?rect_Offset@CVX_XGI@@YGPAUrect_struct@1@PBU21@HH@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::rect_Offset(struct CVX_XGI::rect_struct const *, int, "
     "int)"},
    {"?rect_Inflate@CVX_XGI@@YGPAUrect_struct@1@PBU21@HH@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::rect_Inflate(struct CVX_XGI::rect_struct const *, "
     "int, int)"},
    {"?rect_Union@CVX_XGI@@YGPAUrect_struct@1@PBU21@0@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::rect_Union(struct CVX_XGI::rect_struct const *, "
     "struct CVX_XGI::rect_struct const *)"},
    {"?rect_Intersect@CVX_XGI@@YGPAUrect_struct@1@PBU21@0@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::rect_Intersect(struct CVX_XGI::rect_struct const *, "
     "struct CVX_XGI::rect_struct const *)"},
    {"?rect_PntInside@CVX_XGI@@YGXPBUrect_struct@1@PBUpnt_struct@1@@Z",
     "void __stdcall CVX_XGI::rect_PntInside(struct CVX_XGI::rect_struct const *, struct CVX_XGI::pnt_struct "
     "const *)"},
    {"?rect_IsEmpty@CVX_XGI@@YGXPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::rect_IsEmpty(struct CVX_XGI::rect_struct const *)"},
    {"?rect_GetClient@CVX_XGI@@YGPAUrect_struct@1@PBUwsflags_struct@1@HPBU21@@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::rect_GetClient(struct CVX_XGI::wsflags_struct const "
     "*, int, struct CVX_XGI::rect_struct const *)"},
    {"?win_GetClientRect@CVX_XGI@@YGPAUrect_struct@1@J@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::win_GetClientRect(long)"},
    {"?win_GetParent@CVX_XGI@@YGJJ@Z", "long __stdcall CVX_XGI::win_GetParent(long)"},
    {"?win_GetText@CVX_XGI@@YGPAGJ@Z", "unsigned short * __stdcall CVX_XGI::win_GetText(long)"},
    {"?win_SetText@CVX_XGI@@YGXJPBG@Z", "void __stdcall CVX_XGI::win_SetText(long, unsigned short const *)"},
    {"?win_GetCtlHandle@CVX_XGI@@YGJJH@Z", "long __stdcall CVX_XGI::win_GetCtlHandle(long, int)"},
    {"?win_GetCtlId@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::win_GetCtlId(long)"},
    {"?win_GetChildWindows@CVX_XGI@@YGPAUwinlist_struct@1@J@Z",
     "struct CVX_XGI::winlist_struct * __stdcall CVX_XGI::win_GetChildWindows(long)"},
    {"?win_GetListDialogs@CVX_XGI@@YGPAUwinlist_struct@1@J@Z",
     "struct CVX_XGI::winlist_struct * __stdcall CVX_XGI::win_GetListDialogs(long)"},
    {"?xgi_GetTaskWin@CVX_XGI@@YGJXZ", "long __stdcall CVX_XGI::xgi_GetTaskWin(void)"},
    {"?tryGetWindowObject@CVX_XGI@@YGPAXJ@Z", "void * __stdcall CVX_XGI::tryGetWindowObject(long)"},
    {"?win_GetFocus@CVX_XGI@@YGJXZ", "long __stdcall CVX_XGI::win_GetFocus(void)"},
    {"?win_SetFocus@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::win_SetFocus(long)"},
    {"?win_CaptureMouse@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::win_CaptureMouse(long)"},
    {"?win_ReleaseMouse@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::win_ReleaseMouse(void)"},
    {"?win_Invalidate_0@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::win_Invalidate_0(long)"},
    {"?win_Invalidate_1@CVX_XGI@@YGXJPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::win_Invalidate_1(long, struct CVX_XGI::rect_struct const *)"},
    {"?win_Move@CVX_XGI@@YGXJPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::win_Move(long, struct CVX_XGI::rect_struct const *)"},
    {"?win_Destroy@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::win_Destroy(long)"},
    {"?win_SetState@CVX_XGI@@YGXJPBUwsflags_struct@1@@Z",
     "void __stdcall CVX_XGI::win_SetState(long, struct CVX_XGI::wsflags_struct const *)"},
    {"?win_GetState@CVX_XGI@@YGPAUwsflags_struct@1@J@Z",
     "struct CVX_XGI::wsflags_struct * __stdcall CVX_XGI::win_GetState(long)"},
    {"?win_IsOwn@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::win_IsOwn(long)"},
    {"?win_SetActiveWindow@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::win_SetActiveWindow(long)"},
    {"?win_GetActiveWindow@CVX_XGI@@YGJXZ", "long __stdcall CVX_XGI::win_GetActiveWindow(void)"},
    {"?win_BringToTop@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::win_BringToTop(long)"},
    {"?win_GetOuterRect@CVX_XGI@@YGPAUrect_struct@1@J@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::win_GetOuterRect(long)"},
    {"?win_MapPoints@CVX_XGI@@YGPAUpntlist_struct@1@JJPBU21@@Z",
     "struct CVX_XGI::pntlist_struct * __stdcall CVX_XGI::win_MapPoints(long, long, struct "
     "CVX_XGI::pntlist_struct const *)"},
    {"?win_Scroll@CVX_XGI@@YGXJPBUrect_struct@1@HH@Z",
     "void __stdcall CVX_XGI::win_Scroll(long, struct CVX_XGI::rect_struct const *, int, int)"},
    {"?win_ValidateRect@CVX_XGI@@YGXJPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::win_ValidateRect(long, struct CVX_XGI::rect_struct const *)"},
    {"?win_GetInvalidRect@CVX_XGI@@YGPAUrect_struct@1@J@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::win_GetInvalidRect(long)"},
    {"?win_NeedsUpdate@CVX_XGI@@YGXJPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::win_NeedsUpdate(long, struct CVX_XGI::rect_struct const *)"},
    {"?win_Update@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::win_Update(long)"},
    {"?win_EnableHook@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::win_EnableHook(long, int)"},
    {"?class_Create@CVX_XGI@@YGXPBGPBURAVAVE_EHANDLER_STRUCT@1@@Z",
     "void __stdcall CVX_XGI::class_Create(unsigned short const *, struct CVX_XGI::RAVAVE_EHANDLER_STRUCT "
     "const *)"},
    {"?class_Destroy@CVX_XGI@@YGXPBG@Z", "void __stdcall CVX_XGI::class_Destroy(unsigned short const *)"},
    {"?lbox_Add_0@CVX_XGI@@YGXJHPBG@Z",
     "void __stdcall CVX_XGI::lbox_Add_0(long, int, unsigned short const *)"},
    {"?lbox_Add_1@CVX_XGI@@YGXJHPBUslist_struct@1@@Z",
     "void __stdcall CVX_XGI::lbox_Add_1(long, int, struct CVX_XGI::slist_struct const *)"},
    {"?lbox_Add_2@CVX_XGI@@YGXJPBG@Z", "void __stdcall CVX_XGI::lbox_Add_2(long, unsigned short const *)"},
    {"?lbox_Add_3@CVX_XGI@@YGXJPBUslist_struct@1@@Z",
     "void __stdcall CVX_XGI::lbox_Add_3(long, struct CVX_XGI::slist_struct const *)"},
    {"?lbox_Clear@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::lbox_Clear(long)"},
    {"?lbox_Delete@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::lbox_Delete(long, int)"},
    {"?lbox_CountAll@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::lbox_CountAll(long)"},
    {"?lbox_GetAll@CVX_XGI@@YGPAUslist_struct@1@J@Z",
     "struct CVX_XGI::slist_struct * __stdcall CVX_XGI::lbox_GetAll(long)"},
    {"?lbox_GetItem@CVX_XGI@@YGPAGJH@Z", "unsigned short * __stdcall CVX_XGI::lbox_GetItem(long, int)"},
    {"?lbox_GetSel@CVX_XGI@@YGXJPAPAUslist_struct@1@PAPAUilist_struct@1@@Z",
     "void __stdcall CVX_XGI::lbox_GetSel(long, struct CVX_XGI::slist_struct **, struct "
     "CVX_XGI::ilist_struct **)"},
    {"?lbox_GetSelIndex@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::lbox_GetSelIndex(long)"},
    {"?lbox_IsSel@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::lbox_IsSel(long, int)"},
    {"?lbox_SetSel@CVX_XGI@@YGXJHH@Z", "void __stdcall CVX_XGI::lbox_SetSel(long, int, int)"},
    {"?lbox_Suspend@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::lbox_Suspend(long)"},
    {"?lbox_Resume@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::lbox_Resume(long)"},
    {"?lbox_SetColumnWidth@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::lbox_SetColumnWidth(long, int)"},
    {"?lbox_SetTabStops@CVX_XGI@@YGXJPBUilist_struct@1@@Z",
     "void __stdcall CVX_XGI::lbox_SetTabStops(long, struct CVX_XGI::ilist_struct const *)"},
    {"?lbox_SetTopIndex@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::lbox_SetTopIndex(long, int)"},
    {"?win_CreateDyn@CVX_XGI@@YGJPBUwindef_list_struct@1@JPBURAVAVE_EHANDLER_STRUCT@1@J@Z",
     "long __stdcall CVX_XGI::win_CreateDyn(struct CVX_XGI::windef_list_struct const *, long, struct "
     "CVX_XGI::RAVAVE_EHANDLER_STRUCT const *, long)"},
    {"?win_CreateControl@CVX_XGI@@YGJHPBUrect_struct@1@PBGJPBUwsflags_struct@1@H@Z",
     "long __stdcall CVX_XGI::win_CreateControl(int, struct CVX_XGI::rect_struct const *, unsigned short "
     "const *, long, struct CVX_XGI::wsflags_struct const *, int)"},
    {"?winCreateControl@CVX_XGI@@YGJHPBUrect_struct@1@PBGJPBUwsflags_struct@1@HH@Z",
     "long __stdcall CVX_XGI::winCreateControl(int, struct CVX_XGI::rect_struct const *, unsigned short "
     "const *, long, struct CVX_XGI::wsflags_struct const *, int, int)"},
    {"?win_CreateDynControl@CVX_XGI@@YGJPBUwindef_list_struct@1@J@Z",
     "long __stdcall CVX_XGI::win_CreateDynControl(struct CVX_XGI::windef_list_struct const *, long)"},
    {"?winCreateDynControl@CVX_XGI@@YGJPBUwindef_list_struct@1@JH@Z",
     "long __stdcall CVX_XGI::winCreateDynControl(struct CVX_XGI::windef_list_struct const *, long, int)"},
    {"?win_SendEvent@CVX_XGI@@YGJJPBUevent_struct@1@@Z",
     "long __stdcall CVX_XGI::win_SendEvent(long, struct CVX_XGI::event_struct const *)"},
    {"?win_SendEvent@CVX_XGI@@YGJJPBUevent_struct@1@H@Z",
     "long __stdcall CVX_XGI::win_SendEvent(long, struct CVX_XGI::event_struct const *, int)"},
    {"?xgi_GetPressedKey@CVX_XGI@@YGHXZ", "int __stdcall CVX_XGI::xgi_GetPressedKey(void)"},
    {"?xgi_SetErrorHandler@CVX_XGI@@YGXPBURAVAVE_ERRHANDLER_STRUCT@1@@Z",
     "void __stdcall CVX_XGI::xgi_SetErrorHandler(struct CVX_XGI::RAVAVE_ERRHANDLER_STRUCT const *)"},
    {"?xgi_ErrorMsg@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::xgi_ErrorMsg(void)"},
    {"?xgi_Alarm@CVX_XGI@@YGXH@Z", "void __stdcall CVX_XGI::xgi_Alarm(int)"},
    {"?win_SetPen@CVX_XGI@@YGXJPBUpen_struct@1@@Z",
     "void __stdcall CVX_XGI::win_SetPen(long, struct CVX_XGI::pen_struct const *)"},
    {"?win_GetPen@CVX_XGI@@YGPAUpen_struct@1@J@Z",
     "struct CVX_XGI::pen_struct * __stdcall CVX_XGI::win_GetPen(long)"},
    {"?win_SetBrush@CVX_XGI@@YGXJPBUbrush_struct@1@@Z",
     "void __stdcall CVX_XGI::win_SetBrush(long, struct CVX_XGI::brush_struct const *)"},
    {"?win_GetBrush@CVX_XGI@@YGPAUbrush_struct@1@J@Z",
     "struct CVX_XGI::brush_struct * __stdcall CVX_XGI::win_GetBrush(long)"},
    {"?win_SetDrawMode@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::win_SetDrawMode(long, int)"},
    {"?win_GetDrawMode@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::win_GetDrawMode(long)"},
    {"?win_SetForeColor@CVX_XGI@@YGXJK@Z", "void __stdcall CVX_XGI::win_SetForeColor(long, unsigned long)"},
    {"?win_SetBackColor@CVX_XGI@@YGXJK@Z", "void __stdcall CVX_XGI::win_SetBackColor(long, unsigned long)"},
    {"?win_SetBackMode@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::win_SetBackMode(long, int)"},
    {"?win_SetClip@CVX_XGI@@YGXJPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::win_SetClip(long, struct CVX_XGI::rect_struct const *)"},
    {"?win_GetClip@CVX_XGI@@YGPAUrect_struct@1@J@Z",
     "struct CVX_XGI::rect_struct * __stdcall CVX_XGI::win_GetClip(long)"},
    {"?win_SetMapMode@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::win_SetMapMode(long, int)"},
    {"?win_GetMapMode@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::win_GetMapMode(long)"},
    {"?win_SetMapScale@CVX_XGI@@YGXJPBUpnt_struct@1@000@Z",
     "void __stdcall CVX_XGI::win_SetMapScale(long, struct CVX_XGI::pnt_struct const *, struct "
     "CVX_XGI::pnt_struct "
     "const *, struct CVX_XGI::pnt_struct const *, struct CVX_XGI::pnt_struct const *)"},
    {"?win_GetMapScale@CVX_XGI@@YGXJPAPAUpnt_struct@1@000@Z",
     "void __stdcall CVX_XGI::win_GetMapScale(long, struct CVX_XGI::pnt_struct **, struct "
     "CVX_XGI::pnt_struct **, "
     "struct CVX_XGI::pnt_struct **, struct CVX_XGI::pnt_struct **)"},
    {"?win_DPtoLP@CVX_XGI@@YGPAUpntlist_struct@1@JPBU21@@Z",
     "struct CVX_XGI::pntlist_struct * __stdcall CVX_XGI::win_DPtoLP(long, struct CVX_XGI::pntlist_struct "
     "const *)"},
    {"?win_LPtoDP@CVX_XGI@@YGPAUpntlist_struct@1@JPBU21@@Z",
     "struct CVX_XGI::pntlist_struct * __stdcall CVX_XGI::win_LPtoDP(long, struct CVX_XGI::pntlist_struct "
     "const *)"},
    {"?win_GetPixel@CVX_XGI@@YGKJPBUpnt_struct@1@@Z",
     "unsigned long __stdcall CVX_XGI::win_GetPixel(long, struct CVX_XGI::pnt_struct const *)"},
    {"?win_GetNativeGraphicContext@CVX_XGI@@YGJJPAH@Z",
     "long __stdcall CVX_XGI::win_GetNativeGraphicContext(long, int *)"},
    {"?win_ReleaseNativeGraphicContext@CVX_XGI@@YGXJJH@Z",
     "void __stdcall CVX_XGI::win_ReleaseNativeGraphicContext(long, long, int)"},
    {"?win_SetDrawTools@CVX_XGI@@YGXJPBUdrawtools_struct@1@@Z",
     "void __stdcall CVX_XGI::win_SetDrawTools(long, struct CVX_XGI::drawtools_struct const *)"},
    {"?win_GetDrawTools@CVX_XGI@@YGPAUdrawtools_struct@1@J@Z",
     "struct CVX_XGI::drawtools_struct * __stdcall CVX_XGI::win_GetDrawTools(long)"},
    {"?win_GetDefaultDrawTools@CVX_XGI@@YGPAUdrawtools_struct@1@XZ",
     "struct CVX_XGI::drawtools_struct * __stdcall CVX_XGI::win_GetDefaultDrawTools(void)"},
    {"?draw_Pixel@CVX_XGI@@YGXJPBUpnt_struct@1@K@Z",
     "void __stdcall CVX_XGI::draw_Pixel(long, struct CVX_XGI::pnt_struct const *, unsigned long)"},
    {"?draw_Icon@CVX_XGI@@YGXJJHHH@Z", "void __stdcall CVX_XGI::draw_Icon(long, long, int, int, int)"},
    {"?draw_Icon@CVX_XGI@@YGXJHHH@Z", "void __stdcall CVX_XGI::draw_Icon(long, int, int, int)"},
    {"?draw_Arc@CVX_XGI@@YGXJPBUrect_struct@1@HHHH@Z",
     "void __stdcall CVX_XGI::draw_Arc(long, struct CVX_XGI::rect_struct const *, int, int, int, int)"},
    {"?draw_Pie@CVX_XGI@@YGXJPBUrect_struct@1@HHHH@Z",
     "void __stdcall CVX_XGI::draw_Pie(long, struct CVX_XGI::rect_struct const *, int, int, int, int)"},
    {"?draw_RoundRect@CVX_XGI@@YGXJPBUrect_struct@1@HH@Z",
     "void __stdcall CVX_XGI::draw_RoundRect(long, struct CVX_XGI::rect_struct const *, int, int)"},
    {"?draw_Polygon@CVX_XGI@@YGXJPBUpntlist_struct@1@@Z",
     "void __stdcall CVX_XGI::draw_Polygon(long, struct CVX_XGI::pntlist_struct const *)"},
    {"?draw_Polygon2@CVX_XGI@@YGXJPBUpnt_struct@1@H@Z",
     "void __stdcall CVX_XGI::draw_Polygon2(long, struct CVX_XGI::pnt_struct const *, int)"},
    {"?draw_Polyline@CVX_XGI@@YGXJPBUpntlist_struct@1@@Z",
     "void __stdcall CVX_XGI::draw_Polyline(long, struct CVX_XGI::pntlist_struct const *)"},
    {"?draw_FloodFill@CVX_XGI@@YGXJPBUpnt_struct@1@K@Z",
     "void __stdcall CVX_XGI::draw_FloodFill(long, struct CVX_XGI::pnt_struct const *, unsigned long)"},
    {"?win_Clear_1@CVX_XGI@@YGXJPBUrect_struct@1@K@Z",
     "void __stdcall CVX_XGI::win_Clear_1(long, struct CVX_XGI::rect_struct const *, unsigned long)"},
    {"?win_Clear_0@CVX_XGI@@YGXJK@Z", "void __stdcall CVX_XGI::win_Clear_0(long, unsigned long)"},
    {"?dlg_ChooseColor@CVX_XGI@@YGJJJ@Z", "long __stdcall CVX_XGI::dlg_ChooseColor(long, long)"},
    {"?setGetCustomColors@CVX_XGI@@YGXPAEH@Z",
     "void __stdcall CVX_XGI::setGetCustomColors(unsigned char *, int)"},
    {"?dlg_GetFileName@CVX_XGI@@YGPAGJPBGPBUslist_struct@1@0PBUilist_struct@1@0PAPAU21@PAH@Z",
     "unsigned short * __stdcall CVX_XGI::dlg_GetFileName(long, unsigned short const *, struct "
     "CVX_XGI::slist_struct "
     "const *, unsigned short const *, struct CVX_XGI::ilist_struct const *, unsigned short const *, struct "
     "CVX_XGI::slist_struct **, int *)"},
    {"?dlg_GetFileName@CVX_XGI@@YGPAGPBGPBUslist_struct@1@0PBUilist_struct@1@0PAPAU21@PAH@Z",
     "unsigned short * __stdcall CVX_XGI::dlg_GetFileName(unsigned short const *, struct "
     "CVX_XGI::slist_struct const "
     "*, unsigned short const *, struct CVX_XGI::ilist_struct const *, unsigned short const *, struct "
     "CVX_XGI::slist_struct **, int *)"},
    {"?dlg_GetOpenFileName@CVX_XGI@@YGPAGPBGPBUslist_struct@1@0@Z",
     "unsigned short * __stdcall CVX_XGI::dlg_GetOpenFileName(unsigned short const *, struct "
     "CVX_XGI::slist_struct "
     "const *, unsigned short const *)"},
    {"?dlg_GetSaveFileName@CVX_XGI@@YGPAGPBGPBUslist_struct@1@0@Z",
     "unsigned short * __stdcall CVX_XGI::dlg_GetSaveFileName(unsigned short const *, struct "
     "CVX_XGI::slist_struct "
     "const *, unsigned short const *)"},
    {"?dlg_GetOpenFileNameList@CVX_XGI@@YGPAUslist_struct@1@PBGPBU21@0I@Z",
     "struct CVX_XGI::slist_struct * __stdcall CVX_XGI::dlg_GetOpenFileNameList(unsigned short const *, "
     "struct "
     "CVX_XGI::slist_struct const *, unsigned short const *, unsigned int)"},
    {"?drive_GetType@CVX_XGI@@YGHH@Z", "int __stdcall CVX_XGI::drive_GetType(int)"},
    {"?menu_GetRes@CVX_XGI@@YGPAUmenu_struct@1@I@Z",
     "struct CVX_XGI::menu_struct * __stdcall CVX_XGI::menu_GetRes(unsigned int)"},
    {"?menu_GetRes@CVX_XGI@@YGPAUmenu_struct@1@PBXI@Z",
     "struct CVX_XGI::menu_struct * __stdcall CVX_XGI::menu_GetRes(void const *, unsigned int)"},
    {"?draw_Rect@CVX_XGI@@YGXJPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::draw_Rect(long, struct CVX_XGI::rect_struct const *)"},
    {"?draw_Ellipse@CVX_XGI@@YGXJPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::draw_Ellipse(long, struct CVX_XGI::rect_struct const *)"},
    {"?draw_Line@CVX_XGI@@YGXJPBUpnt_struct@1@0@Z",
     "void __stdcall CVX_XGI::draw_Line(long, struct CVX_XGI::pnt_struct const *, struct CVX_XGI::pnt_struct "
     "const *)"},
    {"?draw_Text@CVX_XGI@@YGXJHHPBGH@Z",
     "void __stdcall CVX_XGI::draw_Text(long, int, int, unsigned short const *, int)"},
    {"?draw_TextInRect@CVX_XGI@@YGXJPBUrect_struct@1@PBGHPBUilist_struct@1@@Z",
     "void __stdcall CVX_XGI::draw_TextInRect(long, struct CVX_XGI::rect_struct const *, unsigned short "
     "const *, int, struct CVX_XGI::ilist_struct const *)"},
    {"?win_GetTextExtent@CVX_XGI@@YGXJPBGHPAH1@Z",
     "void __stdcall CVX_XGI::win_GetTextExtent(long, unsigned short const *, int, int *, int *)"},
    {"?print_StartJob@CVX_XGI@@YGJPBG@Z", "long __stdcall CVX_XGI::print_StartJob(unsigned short const *)"},
    {"?print_StartJobToFile@CVX_XGI@@YGJPBG0@Z",
     "long __stdcall CVX_XGI::print_StartJobToFile(unsigned short const *, unsigned short const *)"},
    {"?print_StartPage@CVX_XGI@@YGHJ@Z", "int __stdcall CVX_XGI::print_StartPage(long)"},
    {"?print_EndPage@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::print_EndPage(long)"},
    {"?print_EndJob@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::print_EndJob(long)"},
    {"?print_AbortJob@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::print_AbortJob(long)"},
    {"?print_SetOrientation@CVX_XGI@@YGXH@Z", "void __stdcall CVX_XGI::print_SetOrientation(int)"},
    {"?print_GetOrientation@CVX_XGI@@YGHXZ", "int __stdcall CVX_XGI::print_GetOrientation(void)"},
    {"?print_GetConfig@CVX_XGI@@YGPAEXZ", "unsigned char * __stdcall CVX_XGI::print_GetConfig(void)"},
    {"?print_SetConfig@CVX_XGI@@YGXPBE@Z", "void __stdcall CVX_XGI::print_SetConfig(unsigned char const *)"},
    {"?dlg_PrintSetup@CVX_XGI@@YGXHPAH000@Z",
     "void __stdcall CVX_XGI::dlg_PrintSetup(int, int *, int *, int *, int *)"},
    {"?dlg_PageSetup@CVX_XGI@@YGXPAPAUpnt_struct@1@PAPAUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::dlg_PageSetup(struct CVX_XGI::pnt_struct **, struct CVX_XGI::rect_struct **)"},
    {"?dde_Init@CVX_XGI@@YGXPBUdde_initflags_struct@1@@Z",
     "void __stdcall CVX_XGI::dde_Init(struct CVX_XGI::dde_initflags_struct const *)"},
    {"?dde_End@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::dde_End(void)"},
    {"?dde_Connect@CVX_XGI@@YGJPBG0@Z",
     "long __stdcall CVX_XGI::dde_Connect(unsigned short const *, unsigned short const *)"},
    {"?dde_DisConnect@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::dde_DisConnect(long)"},
    {"?dde_ConnectMult@CVX_XGI@@YGPAUdde_convlist_struct@1@PBG0PAJ@Z",
     "struct CVX_XGI::dde_convlist_struct * __stdcall CVX_XGI::dde_ConnectMult(unsigned short const *, "
     "unsigned short const *, long *)"},
    {"?dde_DisConnectMult@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::dde_DisConnectMult(long)"},
    {"?dde_ReConnect@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::dde_ReConnect(long)"},
    {"?dde_RegisterService@CVX_XGI@@YGXPBGH@Z",
     "void __stdcall CVX_XGI::dde_RegisterService(unsigned short const *, int)"},
    {"?dde_PostAdvise@CVX_XGI@@YGXPBG0@Z",
     "void __stdcall CVX_XGI::dde_PostAdvise(unsigned short const *, unsigned short const *)"},
    {"?dde_EnableEvents@CVX_XGI@@YGXJH@Z", "void __stdcall CVX_XGI::dde_EnableEvents(long, int)"},
    {"?dde_Execute@CVX_XGI@@YGJJPBGH@Z",
     "long __stdcall CVX_XGI::dde_Execute(long, unsigned short const *, int)"},
    {"?dde_Poke@CVX_XGI@@YGJJPBGPBUdde_data_struct@1@HH@Z",
     "long __stdcall CVX_XGI::dde_Poke(long, unsigned short const *, struct CVX_XGI::dde_data_struct const "
     "*, int, int)"},
    {"?dde_Request@CVX_XGI@@YGJJPBGHHPAPAUdde_data_struct@1@@Z",
     "long __stdcall CVX_XGI::dde_Request(long, unsigned short const *, int, int, struct "
     "CVX_XGI::dde_data_struct **)"},
    {"?dde_StartAdv@CVX_XGI@@YGJJPBGHPBUdde_advflags_struct@1@H@Z",
     "long __stdcall CVX_XGI::dde_StartAdv(long, unsigned short const *, int, struct "
     "CVX_XGI::dde_advflags_struct const *, int)"},
    {"?dde_StopAdv@CVX_XGI@@YGJJPBGH@Z",
     "long __stdcall CVX_XGI::dde_StopAdv(long, unsigned short const *, int)"},
    {"?dde_AbandonTrans@CVX_XGI@@YGXJJ@Z", "void __stdcall CVX_XGI::dde_AbandonTrans(long, long)"},
    {"?dde_MakeDDEReturnData@CVX_XGI@@YGJPBUdde_data_struct@1@@Z",
     "long __stdcall CVX_XGI::dde_MakeDDEReturnData(struct CVX_XGI::dde_data_struct const *)"},
    {"?dde_MakeDDEReturnServiceInfo@CVX_XGI@@YGJPBUdde_servlist_struct@1@@Z",
     "long __stdcall CVX_XGI::dde_MakeDDEReturnServiceInfo(struct CVX_XGI::dde_servlist_struct const *)"},
    {"?xgi_RunProcess@CVX_XGI@@YGHPBG0@Z",
     "int __stdcall CVX_XGI::xgi_RunProcess(unsigned short const *, unsigned short const *)"},
    {"?xgi_CreateProcess@CVX_XGI@@YGJJPBG0H@Z",
     "long __stdcall CVX_XGI::xgi_CreateProcess(long, unsigned short const *, unsigned short const *, int)"},
    {"?xgi_CloseProcess@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::xgi_CloseProcess(long)"},
    {"?xgi_GetProcessWindow@CVX_XGI@@YGJJ@Z", "long __stdcall CVX_XGI::xgi_GetProcessWindow(long)"},
    {"?cb_PutString@CVX_XGI@@YGXPBG@Z", "void __stdcall CVX_XGI::cb_PutString(unsigned short const *)"},
    {"?cb_PutHtmlString@CVX_XGI@@YGXPBG0@Z",
     "void __stdcall CVX_XGI::cb_PutHtmlString(unsigned short const *, unsigned short const *)"},
    {"?cb_PutBin@CVX_XGI@@YGXPBGPBE@Z",
     "void __stdcall CVX_XGI::cb_PutBin(unsigned short const *, unsigned char const *)"},
    {"?cb_PutPicture@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::cb_PutPicture(long)"},
    {"?cb_GetString@CVX_XGI@@YGPAGXZ", "unsigned short * __stdcall CVX_XGI::cb_GetString(void)"},
    {"?cb_GetSize@CVX_XGI@@YGIXZ", "unsigned int __stdcall CVX_XGI::cb_GetSize(void)"},
    {"?cb_GetBin@CVX_XGI@@YGPAEPBG@Z",
     "unsigned char * __stdcall CVX_XGI::cb_GetBin(unsigned short const *)"},
    {"?cb_GetPicture@CVX_XGI@@YGJXZ", "long __stdcall CVX_XGI::cb_GetPicture(void)"},
    {"?cb_StringAvailable@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::cb_StringAvailable(void)"},
    {"?cb_PictureAvailable@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::cb_PictureAvailable(void)"},
    {"?cb_BinAvailable@CVX_XGI@@YGXPBG@Z", "void __stdcall CVX_XGI::cb_BinAvailable(unsigned short const *)"},
    {"?font_Create@CVX_XGI@@YGPAEHPBUfontstyle_struct@1@H@Z",
     "unsigned char * __stdcall CVX_XGI::font_Create(int, struct CVX_XGI::fontstyle_struct const *, int)"},
    {"?font_SetAttrs@CVX_XGI@@YGPAEPBEPBUfontstyle_struct@1@H@Z",
     "unsigned char * __stdcall CVX_XGI::font_SetAttrs(unsigned char const *, struct "
     "CVX_XGI::fontstyle_struct const *, int)"},
    {"?font_GetAttrs@CVX_XGI@@YGPAGPBEPAPAUfontstyle_struct@1@PAH@Z",
     "unsigned short * __stdcall CVX_XGI::font_GetAttrs(unsigned char const *, struct "
     "CVX_XGI::fontstyle_struct **, int *)"},
    {"?pict_Destroy@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::pict_Destroy(long)"},
    {"?pict_ToBin@CVX_XGI@@YGPAEJ@Z", "unsigned char * __stdcall CVX_XGI::pict_ToBin(long)"},
    {"?pict_FromBin@CVX_XGI@@YGJPBE@Z", "long __stdcall CVX_XGI::pict_FromBin(unsigned char const *)"},
    {"?pict_Rotate@CVX_XGI@@YGJJH@Z", "long __stdcall CVX_XGI::pict_Rotate(long, int)"},
    {"?pict_GetSize@CVX_XGI@@YGXJPAH0PAJ@Z",
     "void __stdcall CVX_XGI::pict_GetSize(long, int *, int *, long *)"},
    {"?pict_Save@CVX_XGI@@YGXJPBG@Z", "void __stdcall CVX_XGI::pict_Save(long, unsigned short const *)"},
    {"?pict_Load@CVX_XGI@@YGJPBG@Z", "long __stdcall CVX_XGI::pict_Load(unsigned short const *)"},
    {"?pict_Load@CVX_XGI@@YGJPBGHHI@Z",
     "long __stdcall CVX_XGI::pict_Load(unsigned short const *, int, int, unsigned int)"},
    {"?pict_Open@CVX_XGI@@YGJPBUrect_struct@1@@Z",
     "long __stdcall CVX_XGI::pict_Open(struct CVX_XGI::rect_struct const *)"},
    {"?pict_Close@CVX_XGI@@YGJJ@Z", "long __stdcall CVX_XGI::pict_Close(long)"},
    {"?pict_DrawEx_0@CVX_XGI@@YGXJJPBUpnt_struct@1@HH@Z",
     "void __stdcall CVX_XGI::pict_DrawEx_0(long, long, struct CVX_XGI::pnt_struct const *, int, int)"},
    {"?pict_DrawEx_1@CVX_XGI@@YGXJJPBUrect_struct@1@0HH@Z",
     "void __stdcall CVX_XGI::pict_DrawEx_1(long, long, struct CVX_XGI::rect_struct const *, struct "
     "CVX_XGI::rect_struct const *, int, int)"},
    {"?pict_GetFromWin@CVX_XGI@@YGJJPBUrect_struct@1@@Z",
     "long __stdcall CVX_XGI::pict_GetFromWin(long, struct CVX_XGI::rect_struct const *)"},
    {"?pict_ToBmpHandle@CVX_XGI@@YGPAUHBITMAP__@@J@Z",
     "struct HBITMAP__* __stdcall CVX_XGI::pict_ToBmpHandle(long)"},
    {"?pict_GetFromRes@CVX_XGI@@YGJI@Z", "long __stdcall CVX_XGI::pict_GetFromRes(unsigned int)"},
    {"?pict_GetFromRes@CVX_XGI@@YGJPAUHINSTANCE__@@I@Z",
     "long __stdcall CVX_XGI::pict_GetFromRes(struct HINSTANCE__*, unsigned int)"},
    {"?pict_GetFromRes@CVX_XGI@@YGJIHHI@Z",
     "long __stdcall CVX_XGI::pict_GetFromRes(unsigned int, int, int, unsigned int)"},
    {"?pict_GetFromRes@CVX_XGI@@YGJPAUHINSTANCE__@@IHHI@Z",
     "long __stdcall CVX_XGI::pict_GetFromRes(struct HINSTANCE__*, unsigned int, int, int, unsigned int)"},
    {"?mf_Open@CVX_XGI@@YGJXZ", "long __stdcall CVX_XGI::mf_Open(void)"},
    {"?cb_PutMetafile@CVX_XGI@@YGXI@Z", "void __stdcall CVX_XGI::cb_PutMetafile(unsigned int)"},
    {"?cb_GetMetafile@CVX_XGI@@YGIXZ", "unsigned int __stdcall CVX_XGI::cb_GetMetafile(void)"},
    {"?cb_MetaFileAvailable@CVX_XGI@@YGXXZ", "void __stdcall CVX_XGI::cb_MetaFileAvailable(void)"},
    {"?mf_Open_1@CVX_XGI@@YGJH@Z", "long __stdcall CVX_XGI::mf_Open_1(int)"},
    {"?mf_Close@CVX_XGI@@YGIJ@Z", "unsigned int __stdcall CVX_XGI::mf_Close(long)"},
    {"?mf_Destroy@CVX_XGI@@YGXI@Z", "void __stdcall CVX_XGI::mf_Destroy(unsigned int)"},
    {"?mf_Play_0@CVX_XGI@@YGXJI@Z", "void __stdcall CVX_XGI::mf_Play_0(long, unsigned int)"},
    {"?mf_Play_1@CVX_XGI@@YGXJIPBUrect_struct@1@@Z",
     "void __stdcall CVX_XGI::mf_Play_1(long, unsigned int, struct CVX_XGI::rect_struct const *)"},
    {"?mf_Load@CVX_XGI@@YGIPBGPAPAUrect_struct@1@PAI@Z",
     "unsigned int __stdcall CVX_XGI::mf_Load(unsigned short const *, struct CVX_XGI::rect_struct **, "
     "unsigned int *)"},
    {"?mf_Save@CVX_XGI@@YGXIPBUrect_struct@1@PBG@Z", "void __stdcall CVX_XGI::mf_Save(unsigned int, struct "
                                                     "CVX_XGI::rect_struct const *, unsigned short const *)"},
    {"?win_SetFont@CVX_XGI@@YGXJPBE@Z", "void __stdcall CVX_XGI::win_SetFont(long, unsigned char const *)"},
    {"?win_GetFont@CVX_XGI@@YGPAEJ@Z", "unsigned char * __stdcall CVX_XGI::win_GetFont(long)"},
    {"?win_GetFontMetrics@CVX_XGI@@YGXJPAH00@Z",
     "void __stdcall CVX_XGI::win_GetFontMetrics(long, int *, int *, int *)"},
    {"?dlg_ChooseFont@CVX_XGI@@YGPAEJPBEPAPAGPAH@Z",
     "unsigned char * __stdcall CVX_XGI::dlg_ChooseFont(long, unsigned char const *, unsigned short **, int "
     "*)"},
    {"?dlg_ChooseFont@CVX_XGI@@YGPAEPBEPAPAGPAH@Z",
     "unsigned char * __stdcall CVX_XGI::dlg_ChooseFont(unsigned char const *, unsigned short **, int *)"},
    {"?dlg_MessageBox@CVX_XGI@@YGHJPBG0HHHH@Z",
     "int __stdcall CVX_XGI::dlg_MessageBox(long, unsigned short const *, unsigned short const *, int, int, "
     "int, int)"},
    {"?dlg_MessageBox@CVX_XGI@@YGHPBG0HHHH@Z",
     "int __stdcall CVX_XGI::dlg_MessageBox(unsigned short const *, unsigned short const *, int, int, int, "
     "int)"},
    {"?dlg_Note@CVX_XGI@@YGXPBG0@Z",
     "void __stdcall CVX_XGI::dlg_Note(unsigned short const *, unsigned short const *)"},
    {"?dlg_Error@CVX_XGI@@YGXPBG0@Z",
     "void __stdcall CVX_XGI::dlg_Error(unsigned short const *, unsigned short const *)"},
    {"?menuPopUp@CVX_XGI@@YGHJPBUmenu_struct@1@PBUpnt_struct@1@H@Z",
     "int __stdcall CVX_XGI::menuPopUp(long, struct CVX_XGI::menu_struct const *, struct "
     "CVX_XGI::pnt_struct const *, int)"},
    {"?menu_PopUp@CVX_XGI@@YGXJPBUmenu_struct@1@PBUpnt_struct@1@H@Z",
     "void __stdcall CVX_XGI::menu_PopUp(long, struct CVX_XGI::menu_struct const *, struct "
     "CVX_XGI::pnt_struct const *, int)"},
    {"?menu_Check_0@CVX_XGI@@YGXJIH@Z", "void __stdcall CVX_XGI::menu_Check_0(long, unsigned int, int)"},
    {"?menu_Check_1@CVX_XGI@@YGXJPBGH@Z",
     "void __stdcall CVX_XGI::menu_Check_1(long, unsigned short const *, int)"},
    {"?menu_Enable_0@CVX_XGI@@YGXJIH@Z", "void __stdcall CVX_XGI::menu_Enable_0(long, unsigned int, int)"},
    {"?menu_Enable_1@CVX_XGI@@YGXJPBGH@Z",
     "void __stdcall CVX_XGI::menu_Enable_1(long, unsigned short const *, int)"},
    {"?menu_SetText_0@CVX_XGI@@YGXJIPBG@Z",
     "void __stdcall CVX_XGI::menu_SetText_0(long, unsigned int, unsigned short const *)"},
    {"?menu_SetText_1@CVX_XGI@@YGXJPBG0@Z",
     "void __stdcall CVX_XGI::menu_SetText_1(long, unsigned short const *, unsigned short const *)"},
    {"?menu_Update@CVX_XGI@@YGXJ@Z", "void __stdcall CVX_XGI::menu_Update(long)"},
    {"?menu_Get@CVX_XGI@@YGPAUmenu_struct@1@J@Z",
     "struct CVX_XGI::menu_struct * __stdcall CVX_XGI::menu_Get(long)"},
    {"?menu_Set@CVX_XGI@@YGXJPBUmenu_struct@1@@Z",
     "void __stdcall CVX_XGI::menu_Set(long, struct CVX_XGI::menu_struct const *)"},
    {"?menu_GetNativeHandle@CVX_XGI@@YGJJ@Z", "long __stdcall CVX_XGI::menu_GetNativeHandle(long)"},
    {"?menu_SetNativeHandle@CVX_XGI@@YGXJJ@Z", "void __stdcall CVX_XGI::menu_SetNativeHandle(long, long)"},
    {"?menu_ChangeSubMenu@CVX_XGI@@YGXJPBGPBUmenu_item_list_struct@1@@Z",
     "void __stdcall CVX_XGI::menu_ChangeSubMenu(long, unsigned short const *, struct "
     "CVX_XGI::menu_item_list_struct const *)"},
};

// The result is looked up by decorated name, so the order in which the names are passed does not
// matter to the caller.
std::map<std::string, std::string> decoded(const std::vector<std::string>& names) {
  return cvx::test::decodedNames(names);
}

// Asks the loader's resolver for the address and casts it to the function type the caller gives.
// Nothing compares F with the decorated name, so the caller must take the parameters and the
// calling convention from the name itself. Under stdcall the called function removes its arguments
// from the stack, so a wrong parameter list would leave the stack unbalanced after the call.
template <class F> F* bound(const char* name) {
  const void* address = exec::libraryImportResolver(nullptr, nullptr)(name);
  // This check does not end the test. If the name is missing, the returned pointer is null and
  // calling it crashes, but the failure with the name has been recorded by then.
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<F*>(const_cast<void*>(address));
}

// Carries one reported error from the handler to the test. The text is an owned copy, so it can be
// compared after the export has been left and its message buffer may be gone.
struct raisedError {
  int code;
  std::u16string text;
};
// Has the default cdecl convention, which is what the P6AX part of registerExceptionHandler's
// decorated name asks for, while the exports themselves are stdcall. Throwing ends the export at
// the point of the error, so code behind that point in the library does not run in these tests. A
// null text becomes an empty one, because a u16string cannot be built from null.
void throwingHandler(int code, const char16_t* text) {
  throw raisedError{code, text ? text : u""};
}

// Every test of this group starts with the error function registered, so an unexpected library
// error shows up as an exception and not as a silent return value. The constructor passes 7 and 16
// to the base fixture; they come back as the dialog base units in UnitsAndFlagsThroughTheExports
// and explain the uneven numbers there.
class GuiExports : public headlessLibraryTest {
protected:
  GuiExports() : headlessLibraryTest(7, 16) {}
  void SetUp() override {
    // The base fixture is set up first, since the registration below already calls into the
    // library.
    headlessLibraryTest::SetUp();
    bound<void __attribute__((stdcall)) (void (*)(int, const char16_t*))>(
        "?registerExceptionHandler@CVX_XGI@@YGXP6AXHPBG@Z@Z")(&throwingHandler);
  }
  // Runs the call and returns the error it reported, or code 0 with an empty text if it returned
  // normally. A test can thus check for an error and for its absence with the same expression: an
  // expected code of 0 means that nothing was raised. Exceptions of other types pass through and
  // fail the test.
  raisedError raised(const std::function<void()>& call) {
    try {
      call();
    } catch (const raisedError& e) {
      return e;
    }
    return {0, u""};
  }
};

// Compares the export table with expectedSignatures in both directions. The sizes must be equal
// and every expected name must be present; as the names in the map are unique, the table can then
// hold neither an extra name nor a duplicate. A new export therefore needs an entry in the map as
// well.
TEST_F(GuiExports, NamesDecodeToTheSignaturesCallersUse) {
  std::uint32_t count = 0;
  // The table comes as a pointer with a separate count, which is written through the argument, so
  // the loop below must use count and not look for an end mark.
  const GuiExport* exports = guiExports(&count);
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < count; ++i) names.push_back(exports[i].decoratedName);
  EXPECT_EQ(names.size(), expectedSignatures.size());
  const auto decodings = decoded(names);
  for (const auto& [name, signature] : expectedSignatures) {
    // A name that is not exported is compared as "(not exported)". Calling at() for it would throw
    // and end the loop, and the names after it would go unchecked.
    EXPECT_EQ(decodings.count(name) ? decodings.at(name) : "(not exported)", signature) << name;
    // The library's own lookup and the loader's resolver must give the same address. Two nulls
    // would also be equal, so it is the comparison before this one that shows the name to be
    // exported.
    EXPECT_EQ(findGuiExport(name), exec::libraryImportResolver(nullptr, nullptr)(name)) << name;
  }
}

// Follows an error from the library to the registered function, first raised directly through an
// export and then by an export that meets a bad handle. Both must give the same code and text,
// which fixes how the detail is joined to the message: a space, a colon, a space and the detail in
// single quotes.
TEST_F(GuiExports, ErrorsReachTheRegisteredFunction) {
  auto runException2 = bound<void __attribute__((stdcall)) (int, const char16_t*, const char16_t*)>(
      "?XZBL_runXgiException2@CVX_XGI@@YGXHPBG0@Z");
  raisedError e = raised([&] { runException2(6000, u"Window handle is invalid", u"00001234"); });
  EXPECT_EQ(e.code, 6000);
  EXPECT_EQ(e.text, u"Window handle is invalid : '00001234'");

  auto getType = bound<long __attribute__((stdcall)) (long)>("?win_GetType@CVX_XGI@@YGJJ@Z");
  // 0x1234 is not a window of the headless model. The handle appears in the message as eight
  // hexadecimal digits with leading zeros, 00001234.
  e = raised([&] { getType(0x1234); });
  EXPECT_EQ(e.code, 6000);
  EXPECT_EQ(e.text, u"Window handle is invalid : '00001234'");
  // Turns argument checks off for the rest of the test, which is why it comes after the checks
  // that expect an error.
  bound<void __attribute__((stdcall)) (int)>("?xgi_ArgValidation@CVX_XGI@@YGXH@Z")(0);
  // The inner expectation checks the result of the same call: with validation off, a bad handle
  // gives type 0 and the error function is not called. If the call threw, the inner comparison
  // would not be reached and the code below would differ from 0.
  e = raised([&] { EXPECT_EQ(getType(0x1234), 0); });
  EXPECT_EQ(e.code, 0); // not raised with validation off
}

// Creates windows of several classes and styles directly in the ui and checks the type number that
// win_GetType derives for each. The windows are not made by the library's own creation functions,
// so the type has to come from what the window model knows about them, such as class and style.
TEST_F(GuiExports, WindowTypesFromTheWindowModel) {
  auto getType = bound<long __attribute__((stdcall)) (long)>("?win_GetType@CVX_XGI@@YGJJ@Z");
  ui.registerClass(u"ZBLFrame32", 8, nullptr);
  const platform::windowHandle task = ui.createWindow({u"ZBLFrame32", u"", 0x10000000, 0, {}, 0, 0, 0});
  // Creates a child of the task window. 0x50000000 joins the child and visible style bits, and the
  // argument adds the bits that belong to the class, so a button with style 7 is created with
  // 0x50000007.
  auto control = [&](std::u16string cls, std::uint32_t style) {
    return static_cast<long>(ui.createWindow({cls, u"", 0x50000000 | style, 0, {}, task, 1, 0}));
  };
  // The low style bits matter here: style 7 makes a button a group box, and style 2 makes a combo
  // box a drop-down one.
  const long edit = control(u"EDIT", 0), group = control(u"button", 7), combo = control(u"ComboBox", 2);
  // Both windows have the system's dialog class, #32770, and differ just in the style bit 0x80,
  // the modal frame. That bit is what separates type 6 from type 7 in the expectations below.
  const long modal = control(u"#32770", 0x80), modeless = control(u"#32770", 0);
  EXPECT_EQ(getType(static_cast<long>(task)), 0); // nothing is classified before initialisation
  // Sets the flag directly, so the test gets the classification without the rest of the library's
  // start. The check before this line must stay before it, since it relies on the flag still being
  // off: the same task window gives 0 there and 4 here.
  state().initialised = true;
  EXPECT_EQ(getType(static_cast<long>(task)), 4);
  EXPECT_EQ(getType(edit), 13);
  EXPECT_EQ(getType(group), 18);
  EXPECT_EQ(getType(combo), 17);
  EXPECT_EQ(getType(modal), 6);
  EXPECT_EQ(getType(modeless), 7);

  auto className = bound<char16_t* __attribute__((stdcall)) (long)>("?win_GetClassName@CVX_XGI@@YGPAGJ@Z");
  // The returned text is copied into a string before it is compared, because comparing the raw
  // pointer with the literal would compare addresses. The name comes back in lower case, as the
  // window was created with it.
  EXPECT_EQ(std::u16string(className(group)), u"button");
  // This export puts its own name before the message and leaves the handle out, unlike
  // win_GetType, whose message ends with the handle and has no function name.
  EXPECT_EQ(raised([&] { className(0x4321); }).text, u"win_GetClassName: Window handle is invalid");
}

// Calls win_Create with type numbers and parents that it must refuse, and between them checks the
// windows it does create. The accepted windows are needed as well: the last refusal depends on a
// real child window as the parent.
TEST_F(GuiExports, WindowCreationRefusals) {
  using namespace CVX_XGI;
  auto create =
      bound<long __attribute__((stdcall)) (int, const rect_struct*, const char16_t*, const menu_struct*, long,
                                           const wsflags_struct*, const RAVAVE_EHANDLER_STRUCT*, long)>(
          "?win_Create@CVX_XGI@@YGJHPBUrect_struct@1@PBGPBUmenu_struct@1@JPBUwsflags_struct@1@PBURAVAVE_"
          "EHANDLER_STRUCT@"
          "1@J@Z");
  // Runs before the first creation and prepares the library for work without a task window. The
  // tests that create windows through win_Create make this call first.
  bound<void __attribute__((stdcall)) ()>("?xgi_InitNoTaskWindow@CVX_XGI@@YGXXZ")();
  const rect_struct rect{0, 0, 10, 10};
  // The first number selects the kind of menu term: 3 stands for no menu, and 1 for a menu from
  // the resources, here with the id 500.
  const menu_struct noMenu{3, 0}, resourceMenu{1, 500};
  const RAVAVE_EHANDLER_STRUCT none{nullptr, nullptr};
  // Type 5 is refused before a window exists. The code 6001 goes with the text "Unsupported window
  // type", so the last check of this test, which looks at the code alone, refers to the same kind
  // of error.
  raisedError e = raised([&] { create(5, &rect, u"t", &noMenu, 0, nullptr, &none, 0); });
  EXPECT_EQ(e.code, 6001);
  EXPECT_EQ(e.text, u"win_Create: Unsupported window type");
  // A child window has no menu bar, whatever its menu term says.
  const long childOfScreen = create(2, &rect, u"Menu", &resourceMenu, 0, nullptr, &none, 0);
  // Ends the test if no window was created, because the next lines read through the pointer that
  // XZBL_GetWinData returns for this handle.
  ASSERT_NE(childOfScreen, 0);
  // The window was created with the resource menu 500, yet its stored menu is 0 and noOwnMenu is
  // 1. For a child window the menu term is dropped without an error.
  EXPECT_EQ(XZBL_GetWinData(childOfScreen)->menu, 0u);
  EXPECT_EQ(XZBL_GetWinData(childOfScreen)->noOwnMenu, 1u);
  const long top = create(1, &rect, u"top", &noMenu, 0, nullptr, &none, 0);
  // The style 0x90000000 joins the pop-up bit 0x80000000 with the visible bit 0x10000000. With 0
  // as the parent and no flag list, a window of type 1 gets these two bits and no others.
  EXPECT_EQ(ui.style(static_cast<cvx::platform::windowHandle>(top)), 0x90000000u); // a pop-up of the screen
  // The same type 2 as the first child, this time with a window as its parent, which the ui must
  // report as such.
  const long child = create(2, &rect, u"c", &noMenu, top, nullptr, &none, 0);
  EXPECT_EQ(ui.parent(static_cast<cvx::platform::windowHandle>(child)),
            static_cast<cvx::platform::windowHandle>(top));
  // Type 1 is accepted above with the parent 0 but refused under a child window, so the check
  // depends on the type and the parent together.
  EXPECT_EQ(raised([&] { create(1, &rect, u"t", &noMenu, child, nullptr, &none, 0); }).code, 6001);
}

// Takes one window of the library and one foreign edit control through the functions for data,
// handlers and posted events. The library keeps data and a handler for its own window; for the
// control it has neither, so the getters refuse it with the code or text of an unsupported window
// type.
TEST_F(GuiExports, DataHandlersAndPostedEvents) {
  using namespace CVX_XGI;
  xgi_InitNoTaskWindow();
  const rect_struct rect{0, 0, 10, 10};
  const menu_struct noMenu{3, 0};
  // The address 0x1234 is a mere mark to be compared and no code lies there. The test must
  // therefore not have events delivered to this window: it takes the posted message out of the
  // queue and does not dispatch it.
  const RAVAVE_EHANDLER_STRUCT none{nullptr, nullptr}, other{reinterpret_cast<const void*>(0x1234), nullptr};
  // The last argument, 5, is the window's first data value, which win_GetData must return before
  // the first win_SetData.
  const long window = win_Create(2, &rect, u"w", &noMenu, 0, nullptr, &none, 5);
  // Made directly in the ui and not by win_Create, so the library has attached nothing to it. The
  // handle itself is genuine, which is why the errors below speak of the window type and not of an
  // invalid handle.
  const long edit = static_cast<long>(ui.createWindow({u"EDIT", u"", 0x50000000, 0, {}, 0, 0, 0}));
  auto getData = bound<long __attribute__((stdcall)) (long)>("?win_GetData@CVX_XGI@@YGJJ@Z");
  auto setData = bound<void __attribute__((stdcall)) (long, long)>("?win_SetData@CVX_XGI@@YGXJJ@Z");
  EXPECT_EQ(getData(window), 5);
  setData(window, 9);
  EXPECT_EQ(getData(window), 9);
  EXPECT_EQ(raised([&] { getData(edit); }).text, u"win_GetData: Unsupported window type");
  win_SetHandler(window, &other);
  // Compares the code field of the handler read back and not the address of the struct, so the
  // library may answer with a copy of its own.
  EXPECT_EQ(win_GetHandler(window)->code, other.code);
  EXPECT_EQ(raised([&] { win_GetHandler(edit); }).code, 6001);

  auto post = bound<void __attribute__((stdcall)) (long, const event_struct*)>(
      "?win_PostEvent@CVX_XGI@@YGXJPBUevent_struct@1@@Z");
  const pnt_struct at{5, 7};
  // The arguments of an event are 32-bit words, and the first one carries a pointer to the point.
  // That works where pointers have 32 bits, and the point must live until the event has been
  // posted. The last word, 2, is the button.
  const event_struct down{10, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&at)), 0, 2}};
  post(window, &down);
  cvx::platform::nativeMessage m;
  // nextMessage fills m, so without a message the checks below would compare values that were not
  // set; the assertion stops the test before that.
  ASSERT_TRUE(ui.nextMessage(m));
  EXPECT_EQ(m.message, 516u); // the right button for any button but the left
  // The point is packed into one word with y in the upper half and x in the lower: (5, 7) gives 7
  // * 65536 + 5 = 458757.
  EXPECT_EQ(m.lParam, 7u * 65536 + 5);
  // A timer event can be described but not posted. The error appears for a proper window, so it
  // concerns the kind of event; the line after it shows that a bad handle gives 6000 instead.
  const event_struct timer{22, {900}};
  EXPECT_EQ(raised([&] { post(window, &timer); }).text, u"win_PostEvent: Unsupported event");
  EXPECT_EQ(raised([&] { post(0x4321, &down); }).code, 6000);

  state().validation = false;
  // With validation off, the foreign control gives 0 instead of an error, and setting its data
  // returns without a trace. Callers that switch validation off can thus not tell a stored 0 from
  // an unsupported window.
  EXPECT_EQ(getData(edit), 0);
  setData(edit, 3); // nothing happens
}

// Checks which messages xgi_ProcessEvents hands to a window, which it drops, and when it stops. In
// these calls the first argument 1 lets just paint and timer messages through and 2 dispatches the
// others too; the second argument is 1 for not waiting and 2 for waiting. The result is 2 in all
// the calls here, so the difference shows in seen and in what is left in the queue.
TEST_F(GuiExports, ProcessEventsDispatchesOrDropsTheQueue) {
  int seen = 0;
  ui.registerClass(u"counting", 0,
                   [&](cvx::platform::windowHandle w, std::uint32_t m, std::uint32_t, std::uint32_t) {
                     // Message 0xC00F adds 1 to seen and a timer message, 275, adds 100, so one
                     // number tells how many of each were delivered, as long as fewer than 100
                     // user messages are involved or their count is known.
                     if (m == 0xC00F) {
                       ++seen;
                       // Each delivery queues the next one, so a loop that runs until the queue is
                       // empty would not end. This is what forces xgi_ProcessEvents to have a
                       // limit.
                       ui.post(w, 0xC00F, 0, 0); // a window that keeps posting to itself
                     }
                     if (m == 275) seen += 100;
                     return 0;
                   });
  const auto w = ui.createWindow({u"counting", u"", 0, 0, {}, 0, 0, 0});
  auto process = bound<int __attribute__((stdcall)) (int, int)>("?xgi_ProcessEvents@CVX_XGI@@YGHHH@Z");
  cvx::platform::nativeMessage m;
  ui.post(w, 0xC00F, 0, 0);
  ui.post(w, 275, 900, 0);
  // Both messages leave the queue, but just the timer message reaches the window: seen becomes
  // 100, not 101. Since the user message is not delivered, the window does not post another one
  // either.
  EXPECT_EQ(process(1, 1), 2); // only paint and timer messages: the user message is dropped
  EXPECT_EQ(seen, 100);
  ui.post(w, 0xC00F, 0, 0);
  // The single posted message multiplies itself, and the call still returns after 65536
  // deliveries. The sum below fixes that limit exactly.
  EXPECT_EQ(process(2, 1), 2); // returns although the queue never empties
  EXPECT_EQ(seen, 100 + 65536);
  // The last delivery above posted one more message, which is removed here. The loop ends because
  // messages taken out directly are not delivered, so the window does not get to post a new one.
  // Without this step the leftover would be processed in the next part and change seen.
  while (ui.nextMessage(m)) {
  }
  // The quit message is posted before the timer message, so the call meets it first. An unchanged
  // seen then shows that processing stopped there and did not go on to the timer message.
  ui.postQuit(3);
  ui.post(w, 275, 900, 0);
  EXPECT_EQ(process(2, 1), 2); // stops at the quit message and posts it again for the main loop
  EXPECT_EQ(seen, 100 + 65536);
  ASSERT_TRUE(ui.nextMessage(m));
  // The timer message is now in front: the quit message was taken out and posted again, which put
  // it behind the message that had been waiting.
  EXPECT_EQ(m.message, 275u);
  ASSERT_TRUE(ui.nextMessage(m));
  EXPECT_EQ(m.message, cvx::platform::quitMessage);
  // The exit code passed to postQuit survives being taken out and posted again.
  EXPECT_EQ(m.wParam, 3u);
  // Waiting: the first message is waited for, then the rest is taken as without waiting; a quit
  // message waited for is posted again too.
  ui.post(w, 275, 900, 0);
  ui.post(w, 275, 900, 0);
  // With two timer messages queued, seen grows by 200 from 100 to 300, on top of the 65536 user
  // messages. The waiting call therefore does not return after the message it waited for, but goes
  // on with the rest of the queue.
  EXPECT_EQ(process(1, 2), 2);
  EXPECT_EQ(seen, 300 + 65536);
  // The same order as in the part without waiting, with the quit message first. This time it is
  // the message that the call waits for, which must be noticed and posted again just as one found
  // later in the queue.
  ui.postQuit(4);
  ui.post(w, 275, 900, 0);
  EXPECT_EQ(process(2, 2), 2);
  // The timer message was not delivered, as seen still has its old value; the next lines find it
  // in the queue in front of the quit message.
  EXPECT_EQ(seen, 300 + 65536);
  ASSERT_TRUE(ui.nextMessage(m));
  EXPECT_EQ(m.message, 275u);
  ASSERT_TRUE(ui.nextMessage(m));
  EXPECT_EQ(m.message, cvx::platform::quitMessage);
}

// Measures win_DialogRatio with two window services of different base units. With 7 by 16 units
// the rounding shows in the result, with the other service it comes out even, and a window that is
// not a dialog is refused.
TEST_F(GuiExports, DialogRatioOfTheSystemFont) {
  using CVX_XGI::pnt_struct;
  auto ratioOf = bound<void __attribute__((stdcall)) (long, pnt_struct*)>(
      "?win_DialogRatio@CVX_XGI@@YGXJPAUpnt_struct@1@@Z");
  // The function needs the window's type, and win_GetType gives 0 for every window before this
  // flag is set, as WindowTypesFromTheWindowModel shows.
  state().initialised = true;
  // A smallest dialog template: the style 0x90000000 in little-endian order, an extended style of
  // 0, no controls, the position 0, 0, the size 10 by 10, and empty menu, class and title. The
  // style lacks the bit for a font of its own, so the dialog uses the system font, whose units the
  // test wants to measure.
  const std::vector<std::uint8_t> dialogTemplate{0x00, 0x00, 0x00, 0x90, 0,  0, 0, 0, 0, 0, 0, 0,
                                                 0,    0,    10,   0,    10, 0, 0, 0, 0, 0, 0, 0};
  const long dialog = static_cast<long>(ui.createDialog(dialogTemplate, 0, nullptr, 0));
  ASSERT_NE(dialog, 0);
  pnt_struct ratio{};
  ratioOf(dialog, &ratio); // base units 7 x 16: 400 / 7 loses a little
  // 400 = 57 * 7 + 1, and the remainder is lost in whole-number arithmetic, so the horizontal
  // ratio is 99 and not 100. Vertically the unit 16 divides evenly and the ratio stays 100.
  EXPECT_EQ(ratio.x, 99);
  EXPECT_EQ(ratio.y, 100);
  cvx::platform::headlessUi eightBySixteen;
  // From here on the library asks the second service for windows and measurements. Handles belong
  // to the service that created them, so the dialog is created again there; the first dialog's
  // handle must not be used after this line.
  useWindowService(&eightBySixteen);
  const long other = static_cast<long>(eightBySixteen.createDialog(dialogTemplate, 0, nullptr, 0));
  ratioOf(other, &ratio);
  // The second service has units of 8 by 16, which divide evenly in both directions, so nothing is
  // lost and both ratios are 100.
  EXPECT_EQ(ratio.x, 100);
  EXPECT_EQ(ratio.y, 100);
  const long edit =
      static_cast<long>(eightBySixteen.createWindow({u"EDIT", u"", 0x50000000, 0, {}, 0, 0, 0}));
  // The edit control is created in the second service, the one now in use. In the first one its
  // handle would be unknown here and give an invalid handle instead of the unsupported type.
  EXPECT_EQ(raised([&] { ratioOf(edit, &ratio); }).text, u"win_DialogRatio: Unsupported window type");
}

// Checks conversions that need no window: pixels to dialog units, flag lists to style words, and
// colour parts to one number. Each is called with values that show rounding, default or cut-off
// behaviour, not just the plain case.
TEST_F(GuiExports, UnitsAndFlagsThroughTheExports) {
  using CVX_XGI::rect_struct;
  auto toDialog = bound<void __attribute__((stdcall)) (rect_struct*)>(
      "?XZBL_ConvertPixels2Dlg@CVX_XGI@@YGXPAUrect_struct@1@@Z");
  rect_struct r{-9, 15, 80, 33};
  // The rectangle is converted in place. Horizontal values are multiplied by 4 and divided by 7,
  // vertical ones multiplied by 8 and divided by 16: -9 gives -36 / 7 = -5, 15 gives 120 / 16 = 7,
  // 80 gives 320 / 7 = 45 and 33 gives 264 / 16 = 16. The fraction is dropped towards zero;
  // rounding down would turn the first one into -6.
  toDialog(&r); // base units 7 x 16
  EXPECT_EQ(r.left, -5);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.right, 45);
  EXPECT_EQ(r.bottom, 16);
  int x = 0, y = 0;
  bound<void __attribute__((stdcall)) (int*, int*)>("?xgi_GetBaseUnits@CVX_XGI@@YGXPAH0@Z")(&x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 16);

  using CVX_XGI::wsflags_struct;
  // A list is a chain of cells: the tag 1 marks a cell with a value and a next cell, the tag 2
  // marks the end. The cells are declared from last to first because each one needs the address of
  // the one that follows it. The list here holds the flags 0 and 256.
  const wsflags_struct end{2, 0, nullptr}, second{1, 256, &end}, first{1, 0, &second};
  // ex, checked and readOnly start with values the function does not produce here, so that a
  // result it failed to write would be noticed in the comparisons with 0.
  unsigned long ex = 99;
  int checked = 9, readOnly = 9;
  auto controlFlags =
      bound<unsigned long __attribute__((stdcall)) (int, const wsflags_struct*, unsigned long*, int*, int*)>(
          "?ZBL_ConvertWC_2WS@CVX_XGI@@YGKHPBUwsflags_struct@1@PAKPAH2@Z");
  // 13 is the number that win_GetType gives for an edit control. The style joins child, visible,
  // clip-siblings and border bits, together 0x54800000, with 0x100.
  EXPECT_EQ(controlFlags(13, &first, &ex, &checked, &readOnly), 0x54800100ul);
  EXPECT_EQ(ex, 0ul);
  EXPECT_EQ(checked, 0);
  unsigned long style = 0;
  bound<void __attribute__((stdcall)) (const wsflags_struct*, unsigned long*, unsigned long*)>(
      "?ZBL_ConvertFlags@CVX_XGI@@YGXPBUwsflags_struct@1@PAK1@Z")(nullptr, &style, &ex);
  // A null list is accepted and gives the style of a plain visible window, 0x10000000. No list and
  // an error are thus different things for this function.
  EXPECT_EQ(style, 0x10000000ul);
  // Each part is cut to its low byte before they are joined, with red lowest and blue highest:
  // 0x1FF gives 0xFF, 1 gives 0x01 and 0x102 gives 0x02, together 0x0201FF. Without the cut, blue
  // would run over into the fourth byte.
  EXPECT_EQ(bound<unsigned long __attribute__((stdcall)) (int, int, int)>(
                "?xgi_ComposeRGB@CVX_XGI@@YGKHHH@Z")(0x1FF, 1, 0x102),
            0x0201FFul);
}

// Reads a dialog template from memory into a linked list and follows its pointers word by word.
// The bytes hold the dialog's style, a control count of 1, the position -4, 2, the size 100 by 40
// and the title; the control's record starts at offset 28, which is already a multiple of 4 and
// needs no padding. The array is aligned to 4 because the format aligns control records to that
// boundary.
TEST_F(GuiExports, TemplatesReadIntoHeapLists) {
  // dlg "Ab" with one edit (id 100, text "x"), as written by hand for the core's tests.
  alignas(4) const std::uint8_t bytes[] = {
      0x00, 0x00, 0xC0, 0x90, 0,    0,    0,    0,    0x01, 0x00, 0xFC, 0xFF, 0x02, 0x00,
      0x64, 0x00, 0x28, 0x00, 0,    0,    0,    0,    0x41, 0x00, 0x62, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x81, 0x54, 0,    0,    0,    0,    0x05, 0x00, 0x05, 0x00, 0x28, 0x00,
      0x0C, 0x00, 0x64, 0x00, 0xFF, 0xFF, 0x81, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00};
  auto read = bound<const CVX_XGI::windef_list_struct* __attribute__((stdcall)) (const void*)>(
      "?XZBL_GetWindefFromTemplate@CVX_XGI@@YGPBUwindef_list_struct@1@PBX@Z");
  const CVX_XGI::windef_list_struct* list = read(bytes);
  // A cell with the tag 1 has a value and a next cell. The assertion stops the test before an
  // empty list is read through its value pointer.
  ASSERT_EQ(list->tag, 1u);
  // The value is read as plain 32-bit words, some of which are addresses. Going from a word to a
  // pointer through uintptr_t gives the right address where pointers have 32 bits, as in the
  // process these exports are made for.
  const auto* dlg = static_cast<const std::uint32_t*>(list->value);
  EXPECT_EQ(dlg[0], 2u); // dlg
  const auto* wdef = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(dlg[1]));
  EXPECT_EQ(wdef[0], 7u);
  // The left edge is stored in the template as the 16-bit value 0xFFFC. It must arrive as -4 and
  // not as 65532, so the reader has to extend the sign.
  EXPECT_EQ(reinterpret_cast<const std::int32_t*>(static_cast<std::uintptr_t>(wdef[1]))[0], -4);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(wdef[2]))), u"Ab");
  EXPECT_EQ(wdef[3], 2u);
  // The control is the second cell of the same list, after the dialog's own cell, and not
  // something nested in the dialog's value.
  const auto* ctl = static_cast<const std::uint32_t*>(list->next->value);
  EXPECT_EQ(ctl[0], 7u);   // ctl
  EXPECT_EQ(ctl[2], 100u); // its id
  // The list ends after two cells, one for the dialog and one for its single control, with a cell
  // of tag 2 and not with a null pointer.
  EXPECT_EQ(list->next->next->tag, 2u);

  // The words 1 and 0xFFFF at the start mark an extended dialog template, a different format that
  // this reader refuses with 6004. The remaining bytes are zeros, so the array is large enough for
  // a reader that looks at further fields before it decides.
  alignas(4) std::uint8_t extended[64] = {0x01, 0x00, 0xFF, 0xFF};
  raisedError e = raised([&] { read(extended); });
  EXPECT_EQ(e.code, 6004);
}

// Follows timer ids through starting, stopping and reuse, then the delivery of a tick, and finally
// a number of timers that does not fit in one block. The expected ids depend on all calls before
// them, so inserting or moving a call changes the numbers further down.
TEST_F(GuiExports, TimersFrom900AndKilledByTheirWholeId) {
  auto set = bound<unsigned int __attribute__((stdcall)) (long, unsigned int)>("?timer_Set@CVX_XGI@@YGIJI@Z");
  auto kill = bound<void __attribute__((stdcall)) (unsigned int)>("?timer_Kill@CVX_XGI@@YGXI@Z");
  ui.registerClass(u"ZBLChild32", 8, nullptr);
  const long window = static_cast<long>(ui.createWindow({u"ZBLChild32", u"", 0, 0, {}, 0, 0, 0}));
  // Starting a timer too early is an error, 6009, while stopping one at the same moment, in the
  // next line, passes without an error.
  EXPECT_EQ(raised([&] { set(window, 10); }).code, 6009); // not initialised
  EXPECT_EQ(raised([&] { kill(900); }).code, 0);          // no table: nothing to stop
  state().initialised = true;
  // After initialisation the handle is checked, and a window unknown to the ui is refused under
  // the function's own name.
  EXPECT_EQ(raised([&] { set(0x4321, 10); }).text, u"timer_Set: Window handle is invalid");
  EXPECT_EQ(set(window, 10), 900u);
  EXPECT_EQ(set(window, 10), 901u);
  kill(901);
  // 901 was the last id in use and has just been stopped, so the next timer gets it again.
  EXPECT_EQ(set(window, 10), 901u);
  kill(900);
  // 900 is free now, but 901 is still live. The new timer is numbered after the last live one and
  // gets 902; the gap in front is not filled.
  EXPECT_EQ(set(window, 10), 902u);
  // 900 + 65536 = 66436 has the same lower 16 bits as a timer id used earlier. It is looked up as
  // a whole number and reported as not started.
  raisedError e = raised([&] { kill(900 + 65536); });
  EXPECT_EQ(e.code, 6120);
  EXPECT_EQ(e.text, u"timer_Kill: Timer not started");
  // A tick of a live timer reaches the window's queue.
  ui.advanceClock(10);
  cvx::platform::nativeMessage m;
  ASSERT_TRUE(ui.nextMessage(m));
  EXPECT_EQ(m.message, 275u);
  // The live timers are 901 and 902, both with an interval of 10. After the clock moves by 10, the
  // message of 901 comes first, with the timer id in wParam.
  EXPECT_EQ(m.wParam, 901u);
  // Both remaining timers are stopped, so the count below starts from an empty table. The second
  // attempt to stop 902 shows that a stopped timer is unknown from then on, with the same code as
  // an id that was never given out.
  kill(901);
  kill(902);
  EXPECT_EQ(raised([&] { kill(902); }).code, 6120);

  // 1,025 live timers span two blocks of the table and can all be stopped.
  std::vector<unsigned int> ids;
  // The clock is not moved while these timers run, so they add no messages to the queue. Their ids
  // are collected because they are needed for stopping them, whatever numbers the table hands out.
  for (int i = 0; i < 1025; ++i) ids.push_back(set(window, 1000));
  // 1,025 timers must not fit in one block and must not need a third one. Changing the size of a
  // block can therefore require another number of timers here.
  EXPECT_EQ(state().timers.blockCount(), 2u);
  // The timers are stopped in the order they were started, so the first block empties while the
  // second is still in use. A code of 0 from raised means that the id was found.
  for (unsigned int id : ids) EXPECT_EQ(raised([&] { kill(id); }).code, 0) << id;
}

// Sets an accelerator table from a list, reads it back, looks at one native entry, and then tries
// an empty list with validation on and off. Reading back alone could hide a mistake made the same
// way in both directions, which is why the native entry is compared too.
TEST_F(GuiExports, AcceleratorsReadBackAsSet) {
  using CVX_XGI::_accel_list;
  using CVX_XGI::accelerator_struct;
  auto setTable = bound<void __attribute__((stdcall)) (const _accel_list*)>(
      "?setAccelerators@CVX_XGI@@YGXPBU_accel_list@1@@Z");
  auto getTable =
      bound<_accel_list* __attribute__((stdcall)) ()>("?getAccelerators@CVX_XGI@@YGPAU_accel_list@1@XZ");
  // Without a table the function returns an end cell, not null, so a caller can walk the result
  // without a separate check.
  EXPECT_EQ(getTable()->tag, 2u); // no table yet
  // Three kinds of key: F1 as 0x10070, which is the virtual key 0x70 with 0x10000 added, the code
  // 307 without modifiers, and the plain code 13 for the enter key. The fields are key code,
  // modifiers and command.
  const accelerator_struct f1{0x10070, 2, 100}, home{307, 0, 7}, enter{13, 1, 8};
  const _accel_list end{2, nullptr, nullptr}, third{1, &enter, &end}, second{1, &home, &third},
      first{1, &f1, &second};
  setTable(&first);
  const _accel_list* back = getTable();
  const accelerator_struct expected[] = {{0x10070, 2, 100}, {307, 0, 7}, {13, 1, 8}};
  // The entries must come back in the order they were set. The assertion on the tag stops the test
  // if the list is too short, before value and next of an end cell, which are null in the lists
  // built here, are used.
  for (const auto& a : expected) {
    ASSERT_EQ(back->tag, 1u);
    EXPECT_EQ(back->value->keyCode, a.keyCode);
    EXPECT_EQ(back->value->modifiers, a.modifiers);
    EXPECT_EQ(back->value->command, a.command);
    back = back->next;
  }
  // After the three entries the list must end, so a surplus entry would be noticed as well.
  EXPECT_EQ(back->tag, 2u);
  // The flags 9 join the native bits for a virtual key, 1, and for Ctrl, 8. The library's modifier
  // 2 thus became 8, and the key code lost its 0x10000 and became 0x70.
  EXPECT_EQ((*state().accelerators)[0], (nativeAccelerator{9, 0x70, 100})); // Ctrl+F1

  // While validation is on, an empty list is an error and the call ends there. This must be tried
  // before validation is switched off below.
  raisedError e = raised([&] { setTable(&end); });
  EXPECT_EQ(e.code, 6003);
  EXPECT_EQ(e.text, u"setAccelerators: accelerator list cannot be empty");
  state().validation = false;
  // With validation off the same empty list is accepted and replaces the table set before: reading
  // it back gives an end cell at once, not the three earlier entries.
  setTable(&end);
  EXPECT_EQ(getTable()->tag, 2u);
}

// A native menu read back into a menu-item list: items without text are counted and left out,
// a blank text reads as empty, a break as a leading '|'; owner-drawn items are text items at the
// top level and owner-drawn ones below it; a grey pop-up gets id 1 and its own list.
TEST_F(GuiExports, NativeMenusReadBackIntoItemLists) {
  using namespace CVX_XGI;
  auto convert = bound<menu_item_list_struct* __attribute__((stdcall)) (long, int, int*)>(
      "?xZBL_Create_MENU_list@CVX_XGI@@YGPAUmenu_item_list_struct@1@JHPAH@Z");
  // A number that is not a menu gives null and not an empty list. The counter argument may be null
  // in this call.
  EXPECT_EQ(convert(0x1234, 0, nullptr), nullptr);
  // In this format a normal item has flags, an id and a text ended by 0, each in 16-bit units,
  // while a pop-up item has no id and is followed by its own items. The flag 0x80 marks the last
  // item of a level, so the separator closes the pop-up and "c" closes the menu. Further flags
  // used are 0x01 grey, 0x08 checked, 0x10 pop-up, 0x40 break and 0x100 owner-drawn.
  const std::vector<std::uint8_t> menuTemplate = {0,    0,    0,   0,               // header
                                                  0,    0,    5,   0, 0,   0,       // id 5 without text
                                                  0,    0,    6,   0, ' ', 0, 0, 0, // id 6, " "
                                                  0x40, 0,    7,   0, 'b', 0, 0, 0, // id 7, "b" after a break
                                                  0x00, 0x01, 8,   0, 0,   0,       // owner-drawn, top level
                                                  0x11, 0,    'P', 0, 0,   0,       // grey pop-up "P"
                                                  0x08, 0x01, 9,   0, 0,   0,       //   owner-drawn, checked
                                                  0x80, 0,    0,   0, 0,   0,       //   separator, last
                                                  0x80, 0,    10,  0, 'c', 0, 0, 0}; // id 10, "c", last
  const platform::menuHandle menu = ui.loadMenuIndirect(menuTemplate);
  ASSERT_NE(menu, 0u);
  // Starts at -1, so a counter that is not written cannot be mistaken for a count of 0.
  int skipped = -1;
  const menu_item_list_struct* list = convert(static_cast<long>(menu), 0, &skipped);
  // The item with id 5 is the one left out. The owner-drawn item with id 8 has no text either, but
  // it is kept and not counted here.
  EXPECT_EQ(skipped, 1);
  std::vector<const menu_txt_item*> items;
  // The cells are collected in a vector so that the checks can use positions. The cast to
  // menu_txt_item suits the top level, where owner-drawn items are text items too; below it the
  // functor has to tell which struct a value is.
  for (const menu_item_list_struct* cell = list; cell->tag == 1; cell = cell->next)
    items.push_back(static_cast<const menu_txt_item*>(cell->value));
  // Seven native items become five entries on the top level: the ones with id 6, 7 and 8, the
  // pop-up and "c". The two items inside the pop-up are in its own list, and the one without text
  // is missing. The assertion protects the indexing that follows.
  ASSERT_EQ(items.size(), 5u);
  // The native text is a single blank, which comes back as an empty string. The item is kept,
  // unlike the one whose native text is really empty.
  EXPECT_EQ(std::u16string(items[0]->text), u"");
  EXPECT_EQ(items[0]->id, 6u);
  // The break flag of the native item has no field of its own in the list item; it shows as the
  // character put in front of the text.
  EXPECT_EQ(std::u16string(items[1]->text), u"|b");
  EXPECT_EQ(items[2]->functor, menuItemFunctor::txt);
  EXPECT_EQ(items[2]->id, 8u);
  // A pop-up has no id in the native template, so the 1 is supplied by the conversion. It is the
  // same for any pop-up and does not identify one.
  EXPECT_EQ(items[3]->id, 1u);
  EXPECT_EQ(items[3]->enabled, 0u);
  EXPECT_EQ(*items[3]->accelerator, 1u);
  // The first entry of the pop-up's list is read as an owner-drawn item. Its functor is checked
  // right after, since the other fields have a meaning just for that struct.
  const auto* ownerDrawn = static_cast<const menu_ownerdraw_item*>(items[3]->subItems->value);
  EXPECT_EQ(ownerDrawn->functor, menuItemFunctor::ownerdraw);
  EXPECT_EQ(ownerDrawn->id, 9u);
  // The native flags were 0x108, owner-drawn and checked together; both have to survive the
  // conversion, one as the functor and one as this field.
  EXPECT_EQ(ownerDrawn->checked, 1u);
  // The template's item with the id 0 and no text reads back as a separator inside the pop-up. It
  // takes a place in the list and is not treated like the textless item with id 5.
  EXPECT_EQ(static_cast<const menu_txt_item*>(items[3]->subItems->next->value)->functor,
            menuItemFunctor::separator);
  EXPECT_EQ(items[3]->subItems->next->next->tag, 2u);
  EXPECT_EQ(std::u16string(items[4]->text), u"c");
  // An item without a pop-up has an empty list with an end cell as its subItems, not null, so code
  // that walks the lists needs no special case for it.
  EXPECT_EQ(items[4]->subItems->tag, 2u);
  ui.destroyMenu(menu);
  // Destroying the one loaded menu must bring the number of live menus to 0. The pop-up's menu
  // goes with its owner, and the conversion must not have left a menu of its own behind.
  EXPECT_EQ(ui.menus().liveMenus(), 0u);
}

// System attributes: the fixed values and the module instance; a number outside the table is
// refused while validation is on and reads 0 when it is off.
} // namespace
} // namespace cvx::gui::test
