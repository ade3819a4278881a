// The library's exported functions implemented so far, declared with the calling convention of
// their decorated names (stdcall, "YG"). Compiled programs, the editor and the resource tools bind
// them by those names through the export table.
#pragma once

#include "ddeRecords.h"
#include "guiRecords.h"

namespace CVX_XGI {

// Errors and validation.
void CVX_XGI_STDCALL registerExceptionHandler(void (*handler)(int, const char16_t*));
void CVX_XGI_STDCALL XZBL_runXgiException(int code, const char16_t* text);
void CVX_XGI_STDCALL XZBL_runXgiException2(int code, const char16_t* text, const char16_t* argument);
void CVX_XGI_STDCALL xgi_ArgValidation(int on);
// The program's error handler for errors its event handlers raise (before initialisation: the
// default that initialisation takes over), and the library's own report of such an error.
void CVX_XGI_STDCALL xgi_SetErrorHandler(const RAVAVE_ERRHANDLER_STRUCT* handler);
void CVX_XGI_STDCALL xgi_ErrorMsg();
// The system sound of kind 0 information, 1 question, 2 error, 3 warning.
void CVX_XGI_STDCALL xgi_Alarm(int kind);

// Units, flags and templates.
void CVX_XGI_STDCALL XZBL_ConvertPixels2Dlg(rect_struct* rect);
void CVX_XGI_STDCALL ZBL_ConvertDlg2Pixels(rect_struct* rect);
void CVX_XGI_STDCALL xgi_GetBaseUnits(int* x, int* y);
void CVX_XGI_STDCALL ZBL_ConvertFlags(const wsflags_struct* flags, unsigned long* style,
                                      unsigned long* extendedStyle);
unsigned long CVX_XGI_STDCALL ZBL_ConvertWC_2WS(int wintype, const wsflags_struct* flags,
                                                unsigned long* extendedStyle, int* checked, int* readOnly);
const windef_list_struct* CVX_XGI_STDCALL XZBL_GetWindefFromTemplate(const void* dialogTemplate);
unsigned long CVX_XGI_STDCALL xgi_ComposeRGB(int red, int green, int blue);
void CVX_XGI_STDCALL win_DialogRatio(long dialog, pnt_struct* ratio);

// The program's resources (the overloads with a module instance look in that module; a null one
// is the program's).
int CVX_XGI_STDCALL xgi_CheckExistDialog(unsigned id);
int CVX_XGI_STDCALL xgi_CheckExistDialog(const void* module, unsigned id);
int CVX_XGI_STDCALL xgi_CheckExistString(unsigned id);
int CVX_XGI_STDCALL xgi_CheckExistString(const void* module, unsigned id);
char16_t* CVX_XGI_STDCALL xgi_GetResStr(unsigned id);
char16_t* CVX_XGI_STDCALL xgi_GetResStr(const void* module, unsigned id);

// Handler calls.
long CVX_XGI_STDCALL xgi_CallEventHandler(long window, event_struct* event,
                                          const RAVAVE_EHANDLER_STRUCT* handler);
long CVX_XGI_STDCALL XZBL_DirectCallHandler(long window, event_struct* event,
                                            const RAVAVE_EHANDLER_STRUCT* handler, int* notHandled);

// Timers and accelerators.
unsigned int CVX_XGI_STDCALL timer_Set(long window, unsigned int periodMs);
void CVX_XGI_STDCALL timer_Kill(unsigned int id);
void CVX_XGI_STDCALL setAccelerators(const _accel_list* list);
_accel_list* CVX_XGI_STDCALL getAccelerators();

// Start-up, window records and creation.
void CVX_XGI_STDCALL xgi_InitNoTaskWindow();
// Creates the task window and runs the main message loop; returns once the task window is gone.
void CVX_XGI_STDCALL xgi_Init(const wsflags_struct* flags, const RAVAVE_EHANDLER_STRUCT* handler,
                              const menu_struct* menu, const char16_t* unused, const char16_t* title);
_win_data* CVX_XGI_STDCALL XZBL_GetWinData(long window);
long CVX_XGI_STDCALL win_Create(int type, const rect_struct* rect, const char16_t* title,
                                const menu_struct* menu, long parent, const wsflags_struct* flags,
                                const RAVAVE_EHANDLER_STRUCT* handler, long data);

// A window from a window-definition list: a `topwin` or `childwin` item, then controls.
long CVX_XGI_STDCALL win_CreateDyn(const windef_list_struct* list, long parent,
                                   const RAVAVE_EHANDLER_STRUCT* handler, long data);
// Single standard controls (wintype 8-18) and the controls of a window-definition list; the
// forms without `rescale` rescale to the font of the dialog they go into.
long CVX_XGI_STDCALL win_CreateControl(int type, const rect_struct* rect, const char16_t* text, long parent,
                                       const wsflags_struct* flags, int id);
long CVX_XGI_STDCALL winCreateControl(int type, const rect_struct* rect, const char16_t* text, long parent,
                                      const wsflags_struct* flags, int id, int rescale);
long CVX_XGI_STDCALL win_CreateDynControl(const windef_list_struct* list, long parent);
long CVX_XGI_STDCALL winCreateDynControl(const windef_list_struct* list, long parent, int rescale);

// A dialog from a window-definition list (modeless; modal dialogs and resource dialogs: 6305).
long CVX_XGI_STDCALL win_CreateDynDialog(long parent, const windef_list_struct* list,
                                         const RAVAVE_EHANDLER_STRUCT* handler, long data);
// Dialogs from the program's dialog resources (kind 6 modal, 7 modeless), and a dialog resource
// read back; the overloads with a module instance take the resource from that module.
long CVX_XGI_STDCALL win_CreateResDialog(long parent, int kind, unsigned id,
                                         const RAVAVE_EHANDLER_STRUCT* handler, long data);
long CVX_XGI_STDCALL win_CreateResDialog(const void* module, long parent, int kind, unsigned id,
                                         const RAVAVE_EHANDLER_STRUCT* handler, long data);
const windef_list_struct* CVX_XGI_STDCALL win_GetResDialog(unsigned id);
const windef_list_struct* CVX_XGI_STDCALL win_GetResDialog(const void* module, unsigned id);

// Message processing.
// Empty hooks the message loops call before and after each read of the queue.
void CVX_XGI_STDCALL xgi_BeforeMessage();
void CVX_XGI_STDCALL xgi_AfterMessage();
int CVX_XGI_STDCALL xgi_ProcessEvents(int all, int wait);

// Window records: data word and handler; posting events.
void CVX_XGI_STDCALL win_SetData(long window, long value);
long CVX_XGI_STDCALL win_GetData(long window);
void CVX_XGI_STDCALL win_SetHandler(long window, const RAVAVE_EHANDLER_STRUCT* handler);
RAVAVE_EHANDLER_STRUCT* CVX_XGI_STDCALL win_GetHandler(long window);
// A control, foreign window or program-class window whose events go to `handler` first
// (optionally with the default draw tools).
void CVX_XGI_STDCALL win_SetSubClassHandler(long window, const RAVAVE_EHANDLER_STRUCT* handler,
                                            int setDrawTools);
// While on, every native message of the window goes first to its handler as e_native.
void CVX_XGI_STDCALL win_EnableHook(long window, int on);
void CVX_XGI_STDCALL win_PostEvent(long window, const event_struct* event);
// Sends an event synchronously: to the handler of a library window (delivery 0: nothing), or as
// its native message for `e_native` (delivery 0: with every library handler failing meanwhile).
long CVX_XGI_STDCALL win_SendEvent(long window, const event_struct* event, int deliver);
long CVX_XGI_STDCALL win_SendEvent(long window, const event_struct* event);

// Menus: a native menu read back into an item list (null when the handle is no menu); the
// skipped-item counter, when given, counts the items left out for having no text.
menu_item_list_struct* CVX_XGI_STDCALL xZBL_Create_MENU_list(long menu, int depth, int* skipped);
// Pop-up menus at a point of the window's client area (alignment 0 left, 1 centred, else right);
// the chosen command comes as e_menu. menuPopUp answers 1 when a command was chosen.
int CVX_XGI_STDCALL menuPopUp(long window, const menu_struct* menu, const pnt_struct* point, int alignment);
void CVX_XGI_STDCALL menu_PopUp(long window, const menu_struct* menu, const pnt_struct* point, int alignment);
// A window's menu bar (window types 1, 4, 6 and 7): items by command id or by shown text (6403
// when no item shows it), the bar as a menu term, a new bar from a term (its `key` accelerators
// added to the library's table), a new sub-menu for the item with a text, the native handle.
void CVX_XGI_STDCALL menu_Check_0(long window, unsigned id, int check);
void CVX_XGI_STDCALL menu_Check_1(long window, const char16_t* text, int check);
void CVX_XGI_STDCALL menu_Enable_0(long window, unsigned id, int enable);
void CVX_XGI_STDCALL menu_Enable_1(long window, const char16_t* text, int enable);
void CVX_XGI_STDCALL menu_SetText_0(long window, unsigned id, const char16_t* text);
void CVX_XGI_STDCALL menu_SetText_1(long window, const char16_t* text, const char16_t* newText);
void CVX_XGI_STDCALL menu_Update(long window);
menu_struct* CVX_XGI_STDCALL menu_Get(long window);
// A menu resource of the program (or of the module given) as a menu term.
menu_struct* CVX_XGI_STDCALL menu_GetRes(unsigned id);
menu_struct* CVX_XGI_STDCALL menu_GetRes(const void* module, unsigned id);
void CVX_XGI_STDCALL menu_Set(long window, const menu_struct* menu);
long CVX_XGI_STDCALL menu_GetNativeHandle(long window);
void CVX_XGI_STDCALL menu_SetNativeHandle(long window, long menu);
void CVX_XGI_STDCALL menu_ChangeSubMenu(long window, const char16_t* text, const menu_item_list_struct* list);

// System attributes by number.
long CVX_XGI_STDCALL xgi_GetAttrVal(int attribute);
void CVX_XGI_STDCALL xgi_SetAttrVal(int attribute, long value);
// The modifier keys held now: 1 shift, 2 control, 4 alt.
int CVX_XGI_STDCALL xgi_GetPressedKey();

// Windows.
long CVX_XGI_STDCALL win_GetType(long window);
char16_t* CVX_XGI_STDCALL win_GetClassName(long window);

// Clipboard. The availability tests fail (the kernel's failure) when the clipboard lacks the data.
void CVX_XGI_STDCALL cb_PutString(const char16_t* text);
void CVX_XGI_STDCALL cb_PutHtmlString(const char16_t* plainText, const char16_t* fragment);
void CVX_XGI_STDCALL cb_PutBin(const char16_t* formatName, const unsigned char* binary);
void CVX_XGI_STDCALL cb_PutPicture(long picture);
char16_t* CVX_XGI_STDCALL cb_GetString();
unsigned int CVX_XGI_STDCALL cb_GetSize();
unsigned char* CVX_XGI_STDCALL cb_GetBin(const char16_t* formatName);
long CVX_XGI_STDCALL cb_GetPicture();
void CVX_XGI_STDCALL cb_StringAvailable();
void CVX_XGI_STDCALL cb_PictureAvailable();
void CVX_XGI_STDCALL cb_BinAvailable(const char16_t* formatName);
void CVX_XGI_STDCALL cb_PutMetafile(unsigned metafile);
unsigned CVX_XGI_STDCALL cb_GetMetafile();
void CVX_XGI_STDCALL cb_MetaFileAvailable();

// Fonts: font binaries (size word 96 and a logical-font record).
unsigned char* CVX_XGI_STDCALL font_Create(int family, const fontstyle_struct* styles, int size);
unsigned char* CVX_XGI_STDCALL font_SetAttrs(const unsigned char* font, const fontstyle_struct* styles,
                                             int size);
char16_t* CVX_XGI_STDCALL font_GetAttrs(const unsigned char* font, fontstyle_struct** styles, int* size);
// Fonts of windows: library windows keep theirs in their record (and hear of a new one as e_state
// {font}), standard controls keep theirs themselves; a window without a font answers the default.
void CVX_XGI_STDCALL win_SetFont(long window, const unsigned char* font);
unsigned char* CVX_XGI_STDCALL win_GetFont(long window);
void CVX_XGI_STDCALL win_GetFontMetrics(long window, int* leading, int* ascent, int* descent);
// The common font dialog from a font binary: the chosen font, its face and size in points; fails
// (the kernel's failure) when cancelled. Without an owner, the owner comes from the focus.
unsigned char* CVX_XGI_STDCALL dlg_ChooseFont(long owner, const unsigned char* font, char16_t** faceName,
                                              int* size);
unsigned char* CVX_XGI_STDCALL dlg_ChooseFont(const unsigned char* font, char16_t** faceName, int* size);

// Message boxes: the position (1-3) of the pressed button; without an owner, the owner comes from
// the focus. The note and error boxes show OK alone.
int CVX_XGI_STDCALL dlg_MessageBox(long owner, const char16_t* caption, const char16_t* text, int icon,
                                   int buttons, int defaultButton, int suspendKind);
int CVX_XGI_STDCALL dlg_MessageBox(const char16_t* caption, const char16_t* text, int icon, int buttons,
                                   int defaultButton, int suspendKind);
// The colour dialog and its custom colours, the file dialogs, the kind of a drive.
long CVX_XGI_STDCALL dlg_ChooseColor(long owner, long colour);
void CVX_XGI_STDCALL setGetCustomColors(unsigned char* binary, int set);
char16_t* CVX_XGI_STDCALL dlg_GetFileName(long owner, const char16_t* initialName, const slist_struct* types,
                                          const char16_t* title, const ilist_struct* flags,
                                          const char16_t* initialDirectory, slist_struct** files,
                                          int* filterIndex);
char16_t* CVX_XGI_STDCALL dlg_GetFileName(const char16_t* initialName, const slist_struct* types,
                                          const char16_t* title, const ilist_struct* flags,
                                          const char16_t* initialDirectory, slist_struct** files,
                                          int* filterIndex);
char16_t* CVX_XGI_STDCALL dlg_GetOpenFileName(const char16_t* initialName, const slist_struct* types,
                                              const char16_t* title);
char16_t* CVX_XGI_STDCALL dlg_GetSaveFileName(const char16_t* initialName, const slist_struct* types,
                                              const char16_t* title);
slist_struct* CVX_XGI_STDCALL dlg_GetOpenFileNameList(const char16_t* initialName, const slist_struct* types,
                                                      const char16_t* title, unsigned int length);
int CVX_XGI_STDCALL drive_GetType(int drive);
void CVX_XGI_STDCALL dlg_Note(const char16_t* caption, const char16_t* text);
void CVX_XGI_STDCALL dlg_Error(const char16_t* caption, const char16_t* text);

// Pictures as values: binaries holding a packed device-independent bitmap.
void CVX_XGI_STDCALL pict_Destroy(long picture);
unsigned char* CVX_XGI_STDCALL pict_ToBin(long picture);
long CVX_XGI_STDCALL pict_FromBin(const unsigned char* binary);
long CVX_XGI_STDCALL pict_Rotate(long picture, int mode);
void CVX_XGI_STDCALL pict_GetSize(long picture, int* width, int* height, long* size);
void CVX_XGI_STDCALL pict_Save(long picture, const char16_t* fileName);
long CVX_XGI_STDCALL pict_Load(const char16_t* fileName);
long CVX_XGI_STDCALL pict_Load(const char16_t* fileName, int width, int height, unsigned flags);
// Pictures drawn into (a hidden window holding the picture's bitmap), drawn, captured and made
// from bitmap resources.
long CVX_XGI_STDCALL pict_Open(const rect_struct* rect);
long CVX_XGI_STDCALL pict_Close(long window);
void CVX_XGI_STDCALL pict_DrawEx_0(long window, long picture, const pnt_struct* point, int mode, int palette);
void CVX_XGI_STDCALL pict_DrawEx_1(long window, long picture, const rect_struct* destination,
                                   const rect_struct* source, int mode, int palette);
long CVX_XGI_STDCALL pict_GetFromWin(long window, const rect_struct* rect);
unsigned CVX_XGI_STDCALL pict_ToBmpHandle(long picture); // a native bitmap the caller owns
long CVX_XGI_STDCALL pict_GetFromRes(unsigned id);
long CVX_XGI_STDCALL pict_GetFromRes(const void* module, unsigned id);
long CVX_XGI_STDCALL pict_GetFromRes(unsigned id, int width, int height, unsigned flags);
long CVX_XGI_STDCALL pict_GetFromRes(const void* module, unsigned id, int width, int height, unsigned flags);

// Metafiles: recording through a hidden window, playing, loading and saving. A metafile is an
// unsigned handle of the library's metafile record.
long CVX_XGI_STDCALL mf_Open();
long CVX_XGI_STDCALL mf_Open_1(int kind);
unsigned CVX_XGI_STDCALL mf_Close(long window);
void CVX_XGI_STDCALL mf_Destroy(unsigned metafile);
void CVX_XGI_STDCALL mf_Play_0(long window, unsigned metafile);
void CVX_XGI_STDCALL mf_Play_1(long window, unsigned metafile, const rect_struct* rect);
unsigned CVX_XGI_STDCALL mf_Load(const char16_t* fileName, rect_struct** bounds, unsigned* unitsPerInch);
void CVX_XGI_STDCALL mf_Save(unsigned metafile, const rect_struct* bounds, const char16_t* fileName);

// Printing: one job drawn page by page into its window, the printer settings and their binary,
// the print and page set-up dialogs.
long CVX_XGI_STDCALL print_StartJob(const char16_t* title);
long CVX_XGI_STDCALL print_StartJobToFile(const char16_t* title, const char16_t* output);
int CVX_XGI_STDCALL print_StartPage(long window);
void CVX_XGI_STDCALL print_EndPage(long window);
void CVX_XGI_STDCALL print_EndJob(long window);
void CVX_XGI_STDCALL print_AbortJob(long window);
void CVX_XGI_STDCALL print_SetOrientation(int landscape);
int CVX_XGI_STDCALL print_GetOrientation();
unsigned char* CVX_XGI_STDCALL print_GetConfig();
void CVX_XGI_STDCALL print_SetConfig(const unsigned char* binary);
void CVX_XGI_STDCALL dlg_PrintSetup(int pages, int* range, int* copies, int* first, int* last);
void CVX_XGI_STDCALL dlg_PageSetup(pnt_struct** paper, rect_struct** margins);

// Dynamic data exchange: one ANSI instance, client transactions and the answers of a server.
void CVX_XGI_STDCALL dde_Init(const dde_initflags_struct* flags);
void CVX_XGI_STDCALL dde_End();
long CVX_XGI_STDCALL dde_Connect(const char16_t* service, const char16_t* topic);
void CVX_XGI_STDCALL dde_DisConnect(long conversation);
dde_convlist_struct* CVX_XGI_STDCALL dde_ConnectMult(const char16_t* service, const char16_t* topic,
                                                     long* list);
void CVX_XGI_STDCALL dde_DisConnectMult(long list);
void CVX_XGI_STDCALL dde_ReConnect(long conversation);
void CVX_XGI_STDCALL dde_RegisterService(const char16_t* service, int registerIt);
void CVX_XGI_STDCALL dde_PostAdvise(const char16_t* topic, const char16_t* item);
void CVX_XGI_STDCALL dde_EnableEvents(long conversation, int enable);
long CVX_XGI_STDCALL dde_Execute(long conversation, const char16_t* command, int timeout);
long CVX_XGI_STDCALL dde_Poke(long conversation, const char16_t* item, const dde_data_struct* data,
                              int format, int timeout);
long CVX_XGI_STDCALL dde_Request(long conversation, const char16_t* item, int timeout, int format,
                                 dde_data_struct** data);
long CVX_XGI_STDCALL dde_StartAdv(long conversation, const char16_t* item, int format,
                                  const dde_advflags_struct* options, int timeout);
long CVX_XGI_STDCALL dde_StopAdv(long conversation, const char16_t* item, int timeout);
void CVX_XGI_STDCALL dde_AbandonTrans(long conversation, long transaction);
long CVX_XGI_STDCALL dde_MakeDDEReturnData(const dde_data_struct* data);
long CVX_XGI_STDCALL dde_MakeDDEReturnServiceInfo(const dde_servlist_struct* services);

// Processes: running another program and waiting for it, or starting it with a watcher.
int CVX_XGI_STDCALL xgi_RunProcess(const char16_t* program, const char16_t* arguments);
long CVX_XGI_STDCALL xgi_CreateProcess(long parent, const char16_t* program, const char16_t* arguments,
                                       int viewState);
void CVX_XGI_STDCALL xgi_CloseProcess(long process);
long CVX_XGI_STDCALL xgi_GetProcessWindow(long process);

// Drawing state of a window.
void CVX_XGI_STDCALL win_SetPen(long window, const pen_struct* pen);
pen_struct* CVX_XGI_STDCALL win_GetPen(long window);
void CVX_XGI_STDCALL win_SetBrush(long window, const brush_struct* brush);
brush_struct* CVX_XGI_STDCALL win_GetBrush(long window);
void CVX_XGI_STDCALL win_SetDrawMode(long window, int mode);
int CVX_XGI_STDCALL win_GetDrawMode(long window);
void CVX_XGI_STDCALL win_SetForeColor(long window, unsigned long colour);
void CVX_XGI_STDCALL win_SetBackColor(long window, unsigned long colour);
void CVX_XGI_STDCALL win_SetBackMode(long window, int mode);
void CVX_XGI_STDCALL win_SetClip(long window, const rect_struct* rect);
rect_struct* CVX_XGI_STDCALL win_GetClip(long window);
void CVX_XGI_STDCALL win_SetMapMode(long window, int mode);
int CVX_XGI_STDCALL win_GetMapMode(long window);
void CVX_XGI_STDCALL win_SetMapScale(long window, const pnt_struct* windowOrg, const pnt_struct* windowExt,
                                     const pnt_struct* viewportOrg, const pnt_struct* viewportExt);
void CVX_XGI_STDCALL win_GetMapScale(long window, pnt_struct** windowOrg, pnt_struct** windowExt,
                                     pnt_struct** viewportOrg, pnt_struct** viewportExt);
pntlist_struct* CVX_XGI_STDCALL win_DPtoLP(long window, const pntlist_struct* points);
pntlist_struct* CVX_XGI_STDCALL win_LPtoDP(long window, const pntlist_struct* points);
unsigned long CVX_XGI_STDCALL win_GetPixel(long window, const pnt_struct* point);
void CVX_XGI_STDCALL win_SetDrawTools(long window, const drawtools_struct* tools);
drawtools_struct* CVX_XGI_STDCALL win_GetDrawTools(long window);
drawtools_struct* CVX_XGI_STDCALL win_GetDefaultDrawTools();
long CVX_XGI_STDCALL win_GetNativeGraphicContext(long window, int* mustRelease);
void CVX_XGI_STDCALL win_ReleaseNativeGraphicContext(long window, long dc, int release);

// Drawing.
void CVX_XGI_STDCALL draw_Rect(long window, const rect_struct* rect);
void CVX_XGI_STDCALL draw_Ellipse(long window, const rect_struct* rect);
void CVX_XGI_STDCALL draw_Line(long window, const pnt_struct* from, const pnt_struct* to);
void CVX_XGI_STDCALL draw_Text(long window, int x, int y, const char16_t* text, int length);
void CVX_XGI_STDCALL draw_TextInRect(long window, const rect_struct* rect, const char16_t* text, int length,
                                     const ilist_struct* format);
void CVX_XGI_STDCALL win_GetTextExtent(long window, const char16_t* text, int length, int* width,
                                       int* height);
void CVX_XGI_STDCALL draw_Pixel(long window, const pnt_struct* point, unsigned long colour);
void CVX_XGI_STDCALL draw_Icon(long module, long window, int x, int y, int iconId);
void CVX_XGI_STDCALL draw_Icon(long window, int x, int y, int iconId);
void CVX_XGI_STDCALL draw_Arc(long window, const rect_struct* rect, int x1, int y1, int x2, int y2);
void CVX_XGI_STDCALL draw_Pie(long window, const rect_struct* rect, int x1, int y1, int x2, int y2);
void CVX_XGI_STDCALL draw_RoundRect(long window, const rect_struct* rect, int width, int height);
void CVX_XGI_STDCALL draw_Polygon(long window, const pntlist_struct* points);
void CVX_XGI_STDCALL draw_Polygon2(long window, const pnt_struct* points, int count);
void CVX_XGI_STDCALL draw_Polyline(long window, const pntlist_struct* points);
void CVX_XGI_STDCALL draw_FloodFill(long window, const pnt_struct* point, unsigned long colour);
void CVX_XGI_STDCALL win_Clear_1(long window, const rect_struct* rect, unsigned long colour);
void CVX_XGI_STDCALL win_Clear_0(long window, unsigned long colour);

// List boxes and combo boxes. lbox_GetSelIndex and lbox_IsSel fail (the kernel's failure) when
// there is no selection or the item is not selected.
void CVX_XGI_STDCALL lbox_Add_0(long window, int index, const char16_t* text);
void CVX_XGI_STDCALL lbox_Add_1(long window, int index, const slist_struct* texts);
void CVX_XGI_STDCALL lbox_Add_2(long window, const char16_t* text);
void CVX_XGI_STDCALL lbox_Add_3(long window, const slist_struct* texts);
void CVX_XGI_STDCALL lbox_Clear(long window);
void CVX_XGI_STDCALL lbox_Delete(long window, int index);
int CVX_XGI_STDCALL lbox_CountAll(long window);
slist_struct* CVX_XGI_STDCALL lbox_GetAll(long window);
char16_t* CVX_XGI_STDCALL lbox_GetItem(long window, int index);
void CVX_XGI_STDCALL lbox_GetSel(long window, slist_struct** texts, ilist_struct** indexes);
int CVX_XGI_STDCALL lbox_GetSelIndex(long window);
void CVX_XGI_STDCALL lbox_IsSel(long window, int index);
void CVX_XGI_STDCALL lbox_SetSel(long window, int index, int select);
void CVX_XGI_STDCALL lbox_Suspend(long window);
void CVX_XGI_STDCALL lbox_Resume(long window);
void CVX_XGI_STDCALL lbox_SetColumnWidth(long window, int width);
void CVX_XGI_STDCALL lbox_SetTabStops(long window, const ilist_struct* stops);
void CVX_XGI_STDCALL lbox_SetTopIndex(long window, int index);

// Rectangle arithmetic; rect_PntInside and rect_IsEmpty fail for no.
rect_struct* CVX_XGI_STDCALL rect_Offset(const rect_struct* rect, int dx, int dy);
rect_struct* CVX_XGI_STDCALL rect_Inflate(const rect_struct* rect, int dx, int dy);
rect_struct* CVX_XGI_STDCALL rect_Union(const rect_struct* a, const rect_struct* b);
rect_struct* CVX_XGI_STDCALL rect_Intersect(const rect_struct* a, const rect_struct* b);
void CVX_XGI_STDCALL rect_PntInside(const rect_struct* rect, const pnt_struct* point);
void CVX_XGI_STDCALL rect_IsEmpty(const rect_struct* rect);
rect_struct* CVX_XGI_STDCALL rect_GetClient(const wsflags_struct* flags, int hasMenu,
                                            const rect_struct* outer);

// Existing windows: queries and simple actions. tryGetWindowObject and win_GetFocus fail when
// there is nothing to give.
rect_struct* CVX_XGI_STDCALL win_GetClientRect(long window);
long CVX_XGI_STDCALL win_GetParent(long window);
char16_t* CVX_XGI_STDCALL win_GetText(long window);
void CVX_XGI_STDCALL win_SetText(long window, const char16_t* text);
long CVX_XGI_STDCALL win_GetCtlHandle(long window, int id);
int CVX_XGI_STDCALL win_GetCtlId(long control);
winlist_struct* CVX_XGI_STDCALL win_GetChildWindows(long window);
winlist_struct* CVX_XGI_STDCALL win_GetListDialogs(long window);
long CVX_XGI_STDCALL xgi_GetTaskWin();
void* CVX_XGI_STDCALL tryGetWindowObject(long window);
long CVX_XGI_STDCALL win_GetFocus();
void CVX_XGI_STDCALL win_SetFocus(long window);
void CVX_XGI_STDCALL win_CaptureMouse(long window);
void CVX_XGI_STDCALL win_ReleaseMouse();
void CVX_XGI_STDCALL win_Invalidate_0(long window);
void CVX_XGI_STDCALL win_Invalidate_1(long window, const rect_struct* rect);
void CVX_XGI_STDCALL win_Move(long window, const rect_struct* rect);
// Destroys a window; a dialog ends with its own handle as its result.
void CVX_XGI_STDCALL win_Destroy(long window);
// Window classes of the program's own: windows of wintype 20 that deliver their events to the
// class's handler.
void CVX_XGI_STDCALL class_Create(const char16_t* name, const RAVAVE_EHANDLER_STRUCT* handler);
void CVX_XGI_STDCALL class_Destroy(const char16_t* name);
// Window state as flag numbers, the program's own windows, the active window.
void CVX_XGI_STDCALL win_SetState(long window, const wsflags_struct* flags);
wsflags_struct* CVX_XGI_STDCALL win_GetState(long window);
void CVX_XGI_STDCALL win_IsOwn(long window); // fails for a window of another thread or module
void CVX_XGI_STDCALL win_SetActiveWindow(long window);
long CVX_XGI_STDCALL win_GetActiveWindow();
void CVX_XGI_STDCALL win_BringToTop(long window);
// Geometry and repainting. win_NeedsUpdate fails unless the paint in progress meets the rectangle.
rect_struct* CVX_XGI_STDCALL win_GetOuterRect(long window);
pntlist_struct* CVX_XGI_STDCALL win_MapPoints(long from, long to, const pntlist_struct* points);
void CVX_XGI_STDCALL win_Scroll(long window, const rect_struct* rect, int dx, int dy);
void CVX_XGI_STDCALL win_ValidateRect(long window, const rect_struct* rect);
rect_struct* CVX_XGI_STDCALL win_GetInvalidRect(long window);
void CVX_XGI_STDCALL win_NeedsUpdate(long window, const rect_struct* rect);
void CVX_XGI_STDCALL win_Update(long window);

// Scroll bars (bar 0 horizontal, 1 vertical, 2 the window as a scroll-bar control), check states,
// edit selections and read-only state, MDI arrangement (nothing outside MDI mode) and help.
void CVX_XGI_STDCALL win_SetScrollPos(long window, int bar, int position);
void CVX_XGI_STDCALL win_SetScrollRange(long window, int bar, int minimum, int maximum);
int CVX_XGI_STDCALL win_GetScrollPos(long window, int bar);
void CVX_XGI_STDCALL win_GetScrollRange(long window, int bar, int* minimum, int* maximum);
void CVX_XGI_STDCALL win_SetScrollProportion(long window, int bar, unsigned page);
unsigned CVX_XGI_STDCALL win_GetScrollProportion(long window, int bar);
int CVX_XGI_STDCALL win_IsChecked(long button);
void CVX_XGI_STDCALL win_Check(long button, int checkState);
void CVX_XGI_STDCALL win_CheckRadioButton(long window, const winlist_struct* buttons);
void CVX_XGI_STDCALL win_GetTextSelection(long control, int* first, int* last);
void CVX_XGI_STDCALL win_SelectText(long control, int first, int last);
int CVX_XGI_STDCALL win_GetEditCtlReadOnly(long control);
void CVX_XGI_STDCALL win_SetEditCtlReadOnly(long control, int readOnly);
void CVX_XGI_STDCALL xgi_MoveMDIWindowsTile(const ilist_struct* options);
void CVX_XGI_STDCALL xgi_MoveMDIWindowsCascade(const ilist_struct* options);
void CVX_XGI_STDCALL xgi_ArrangeMDIIcons();
void CVX_XGI_STDCALL xgi_ShowHelp(const char16_t* file);
void CVX_XGI_STDCALL xgi_ShowHelpContext(const char16_t* file, unsigned long context);
void CVX_XGI_STDCALL xgi_ShowHelpKeyWord(const char16_t* file, const char16_t* keyword);
void CVX_XGI_STDCALL xgi_HelpClose();

// The mouse cursor (numbers 1-11 the system cursors), its position, and the caret.
void CVX_XGI_STDCALL cursor_SetWait();
void CVX_XGI_STDCALL cursor_SetArrow();
int CVX_XGI_STDCALL cursor_Get(long window);
void CVX_XGI_STDCALL cursor_Set(long window, int number, int setNow);
void CVX_XGI_STDCALL cursorSet(long window, long module, int number, int setNow);
void CVX_XGI_STDCALL cursor_Hide();
// The window's big icon from the program's icon resource `id`.
void CVX_XGI_STDCALL win_SetIcon(long window, unsigned id);
pnt_struct* CVX_XGI_STDCALL cursor_GetPos(long window);
void CVX_XGI_STDCALL caret_Off(long window);
void CVX_XGI_STDCALL caret_Set(long window, int x, int y, int width, int height);
void CVX_XGI_STDCALL caret_Size(long window, int width, int height);

} // namespace CVX_XGI
