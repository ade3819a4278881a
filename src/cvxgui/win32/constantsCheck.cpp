// Compiled only by the Windows cross compiler (never linked or run): the library's own table of
// window-system numbers and its record sizes against the system's headers.
#include "cvxgui/core/drawingTables.h"
#include "cvxgui/core/fontBinary.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/printerConfig.h"
#include "cvxgui/core/systemAttributeTables.h"
#include "cvxgui/core/windowsMetafile.h"
#include "cvxgui/guiRecords.h"
#include "cvxgui/ownerDrawing.h"
#include "platform/windowing/nativeClipboard.h"
#include "platform/windowing/nativeUi.h"

#include <windows.h>
// The common-dialog header needs the window system header first.
#include <commdlg.h>

namespace n = cvx::gui::native;

// The WS_ bits fill the upper half of the 32-bit style word and apply to windows of every class.
// The lower half belongs to the window's own class, which is why the control styles further down
// can reuse each other's numbers.
static_assert(n::wsPopup == WS_POPUP && n::wsChild == WS_CHILD && n::wsMinimize == WS_MINIMIZE);
static_assert(n::wsVisible == WS_VISIBLE && n::wsDisabled == WS_DISABLED &&
              n::wsClipSiblings == WS_CLIPSIBLINGS);
static_assert(n::wsClipChildren == WS_CLIPCHILDREN && n::wsMaximize == WS_MAXIMIZE &&
              n::wsCaption == WS_CAPTION);
// WS_CAPTION is these first two together: 0x00800000 | 0x00400000 = 0x00C00000. A test for a
// caption must compare both bits, since a window with a plain border already has one of them.
static_assert(n::wsBorder == WS_BORDER && n::wsDlgFrame == WS_DLGFRAME && n::wsVScroll == WS_VSCROLL);
static_assert(n::wsHScroll == WS_HSCROLL && n::wsSysMenu == WS_SYSMENU && n::wsThickFrame == WS_THICKFRAME);
// WS_GROUP and WS_MINIMIZEBOX are the same bit, 0x00020000, and WS_TABSTOP shares 0x00010000 with
// WS_MAXIMIZEBOX. Which one is meant depends on whether the window is a control or a frame, so
// both names of each bit are checked.
static_assert(n::wsGroup == WS_GROUP && n::wsTabStop == WS_TABSTOP && n::wsMinimizeBox == WS_MINIMIZEBOX);
static_assert(n::wsMaximizeBox == WS_MAXIMIZEBOX);

// Extended styles live in a word of their own, so their numbers may repeat ordinary ones:
// WS_EX_CONTROLPARENT is 0x00010000, as WS_TABSTOP is. The two words must not be mixed.
static_assert(n::wsExDlgModalFrame == WS_EX_DLGMODALFRAME && n::wsExNoParentNotify == WS_EX_NOPARENTNOTIFY);
static_assert(n::wsExTopmost == WS_EX_TOPMOST && n::wsExAcceptFiles == WS_EX_ACCEPTFILES);
static_assert(n::wsExTransparent == WS_EX_TRANSPARENT && n::wsExMdiChild == WS_EX_MDICHILD);
static_assert(n::wsExToolWindow == WS_EX_TOOLWINDOW && n::wsExWindowEdge == WS_EX_WINDOWEDGE);
static_assert(n::wsExClientEdge == WS_EX_CLIENTEDGE && n::wsExContextHelp == WS_EX_CONTEXTHELP);
static_assert(n::wsExRight == WS_EX_RIGHT && n::wsExLeftScrollBar == WS_EX_LEFTSCROLLBAR);
static_assert(n::wsExControlParent == WS_EX_CONTROLPARENT && n::wsExStaticEdge == WS_EX_STATICEDGE);

// DS_SETFONT also changes the layout of a dialog template: with it, the font's size and face name
// follow the title. A wrong bit would make a reader take those bytes for the first control.
static_assert(n::dsSetFont == DS_SETFONT && n::dsModalFrame == DS_MODALFRAME);

// The button kinds are numbers in the low four bits and not flags. BS_AUTOCHECKBOX is 3, which is
// not BS_DEFPUSHBUTTON (1) joined with BS_CHECKBOX (2), so a kind has to be masked out and
// compared whole.
static_assert(n::bsPushButton == BS_PUSHBUTTON && n::bsDefPushButton == BS_DEFPUSHBUTTON);
static_assert(n::bsCheckBox == BS_CHECKBOX && n::bsAutoCheckBox == BS_AUTOCHECKBOX);
static_assert(n::bsRadioButton == BS_RADIOBUTTON && n::bs3State == BS_3STATE &&
              n::bsAuto3State == BS_AUTO3STATE);
static_assert(n::bsGroupBox == BS_GROUPBOX && n::bsAutoRadioButton == BS_AUTORADIOBUTTON);
// BS_OWNERDRAW is one more kind, while BS_LEFTTEXT is a true flag that is added to a kind.
static_assert(n::bsOwnerDraw == BS_OWNERDRAW && n::bsLeftText == BS_LEFTTEXT);
// The low bits start afresh for each control class: ES_MULTILINE is 4, as BS_RADIOBUTTON is, so a
// style can be read only when the class is known.
static_assert(n::esCenter == ES_CENTER && n::esRight == ES_RIGHT && n::esMultiLine == ES_MULTILINE);
static_assert(n::esUpperCase == ES_UPPERCASE && n::esLowerCase == ES_LOWERCASE &&
              n::esPassword == ES_PASSWORD);
static_assert(n::esAutoVScroll == ES_AUTOVSCROLL && n::esAutoHScroll == ES_AUTOHSCROLL);
static_assert(n::esNoHideSel == ES_NOHIDESEL && n::esOemConvert == ES_OEMCONVERT);
static_assert(n::esReadOnly == ES_READONLY && n::esWantReturn == ES_WANTRETURN);
// Static controls number their kinds too. SS_LEFT is 0 and cannot be found with a bit test, and
// SS_ICON is 3 without being centred and right-aligned.
static_assert(n::ssLeft == SS_LEFT && n::ssCenter == SS_CENTER && n::ssRight == SS_RIGHT &&
              n::ssIcon == SS_ICON);
static_assert(n::ssBlackRect == SS_BLACKRECT && n::ssSimple == SS_SIMPLE);
static_assert(n::ssLeftNoWordWrap == SS_LEFTNOWORDWRAP && n::ssNoPrefix == SS_NOPREFIX);
// Unlike the button kinds, the list box styles are separate bits and can be combined freely in the
// word.
static_assert(n::lbsNotify == LBS_NOTIFY && n::lbsSort == LBS_SORT && n::lbsNoRedraw == LBS_NOREDRAW);
static_assert(n::lbsMultipleSel == LBS_MULTIPLESEL && n::lbsOwnerDrawFixed == LBS_OWNERDRAWFIXED);
static_assert(n::lbsOwnerDrawVariable == LBS_OWNERDRAWVARIABLE && n::lbsHasStrings == LBS_HASSTRINGS);
static_assert(n::lbsUseTabStops == LBS_USETABSTOPS && n::lbsNoIntegralHeight == LBS_NOINTEGRALHEIGHT);
static_assert(n::lbsMultiColumn == LBS_MULTICOLUMN && n::lbsWantKeyboardInput == LBS_WANTKEYBOARDINPUT);
static_assert(n::lbsExtendedSel == LBS_EXTENDEDSEL && n::lbsDisableNoScroll == LBS_DISABLENOSCROLL);
// CBS_DROPDOWNLIST is 3 and contains the bit of CBS_DROPDOWN, which is 2. Testing that bit alone
// would take a drop-down list for an editable drop-down box.
static_assert(n::cbsDropDown == CBS_DROPDOWN && n::cbsDropDownList == CBS_DROPDOWNLIST);
static_assert(n::cbsOwnerDrawFixed == CBS_OWNERDRAWFIXED && n::cbsOwnerDrawVariable == CBS_OWNERDRAWVARIABLE);
// Combo boxes keep the options they share with list boxes at other positions: CBS_SORT is 0x0100
// where LBS_SORT is 0x0002. One cannot stand in for the other.
static_assert(n::cbsAutoHScroll == CBS_AUTOHSCROLL && n::cbsOemConvert == CBS_OEMCONVERT &&
              n::cbsSort == CBS_SORT);
static_assert(n::cbsHasStrings == CBS_HASSTRINGS && n::cbsNoIntegralHeight == CBS_NOINTEGRALHEIGHT);
// SBS_HORZ is 0, so a horizontal bar shows only by the absence of SBS_VERT.
static_assert(n::cbsDisableNoScroll == CBS_DISABLENOSCROLL && n::sbsHorz == SBS_HORZ &&
              n::sbsVert == SBS_VERT);

// This number belongs to the platform layer and not to the library's table. The script's `pump`
// compares each message with it to know when to stop.
static_assert(cvx::platform::quitMessage == WM_QUIT);
// A message is known by its number alone. A wrong entry would still compile in the library and
// would then either match nothing or pick out a different message.
static_assert(n::wmCreate == WM_CREATE && n::wmDestroy == WM_DESTROY && n::wmMove == WM_MOVE);
static_assert(n::wmSize == WM_SIZE && n::wmSetFocus == WM_SETFOCUS && n::wmKillFocus == WM_KILLFOCUS);
static_assert(n::wmSetText == WM_SETTEXT && n::wmGetText == WM_GETTEXT &&
              n::wmGetTextLength == WM_GETTEXTLENGTH);
static_assert(n::wmPaint == WM_PAINT && n::wmClose == WM_CLOSE && n::wmQueryEndSession == WM_QUERYENDSESSION);
static_assert(n::wmEraseBkgnd == WM_ERASEBKGND && n::wmEndSession == WM_ENDSESSION);
static_assert(n::wmActivateApp == WM_ACTIVATEAPP && n::wmSetFont == WM_SETFONT && n::wmGetFont == WM_GETFONT);
static_assert(n::wmDrawItem == WM_DRAWITEM && n::wmMeasureItem == WM_MEASUREITEM);
static_assert(n::wmKeyDown == WM_KEYDOWN && n::wmKeyUp == WM_KEYUP && n::wmChar == WM_CHAR);
// Keys pressed with Alt held arrive under these separate numbers, so code that looks only for the
// plain key messages misses them.
static_assert(n::wmSysKeyDown == WM_SYSKEYDOWN && n::wmSysKeyUp == WM_SYSKEYUP);
static_assert(n::wmInitDialog == WM_INITDIALOG && n::wmCommand == WM_COMMAND && n::wmTimer == WM_TIMER);
static_assert(n::wmHScroll == WM_HSCROLL && n::wmVScroll == WM_VSCROLL && n::wmInitMenu == WM_INITMENU);
static_assert(n::wmMouseMove == WM_MOUSEMOVE && n::wmLButtonDown == WM_LBUTTONDOWN &&
              n::wmLButtonUp == WM_LBUTTONUP);
static_assert(n::wmLButtonDblClk == WM_LBUTTONDBLCLK && n::wmRButtonDown == WM_RBUTTONDOWN);
static_assert(n::wmRButtonUp == WM_RBUTTONUP && n::wmRButtonDblClk == WM_RBUTTONDBLCLK);
static_assert(n::wmMButtonDown == WM_MBUTTONDOWN && n::wmMButtonUp == WM_MBUTTONUP);
static_assert(n::wmMButtonDblClk == WM_MBUTTONDBLCLK && n::wmMouseWheel == WM_MOUSEWHEEL);
static_assert(n::wmXButtonDown == WM_XBUTTONDOWN && n::wmXButtonUp == WM_XBUTTONUP);
static_assert(n::wmXButtonDblClk == WM_XBUTTONDBLCLK && n::wmParentNotify == WM_PARENTNOTIFY);
static_assert(n::wmQueryNewPalette == WM_QUERYNEWPALETTE && n::wmPaletteChanged == WM_PALETTECHANGED);
static_assert(n::wmMdiActivate == WM_MDIACTIVATE && n::wmMdiGetActive == WM_MDIGETACTIVE &&
              n::wmMdiRefreshMenu == WM_MDIREFRESHMENU);

// These are the bits that mouse messages carry in wParam. They form a set, so Shift with the left
// button is 4 + 1 = 5.
static_assert(n::mkLButton == MK_LBUTTON && n::mkRButton == MK_RBUTTON && n::mkShift == MK_SHIFT);
static_assert(n::mkControl == MK_CONTROL && n::mkMButton == MK_MBUTTON);
// The script's `click` command sends bmClick to a control, so it relies on this number.
static_assert(n::bmGetCheck == BM_GETCHECK && n::bmSetCheck == BM_SETCHECK && n::bmClick == BM_CLICK);
// DM_SETDEFID lies in the range from WM_USER on, where a number has meaning only for one window
// class. It may be sent to dialogs only.
static_assert(n::bmSetStyle == BM_SETSTYLE && n::dmSetDefId == DM_SETDEFID);
static_assert(n::wmActivate == WM_ACTIVATE && n::wmHelp == WM_HELP);
static_assert(n::wmSetCursor == WM_SETCURSOR && n::wmRenderAllFormats == WM_RENDERALLFORMATS);
// Notification codes arrive in the high word of WM_COMMAND's wParam, above the control's ID.
// BN_CLICKED is 0, the same as for a menu choice, so the two are told apart by the control handle
// in lParam.
static_assert(n::bnClicked == BN_CLICKED && n::enSetFocus == EN_SETFOCUS && n::enKillFocus == EN_KILLFOCUS);
static_assert(n::enChange == EN_CHANGE);

static_assert(n::vkBack == VK_BACK && n::vkTab == VK_TAB && n::vkClear == VK_CLEAR &&
              n::vkReturn == VK_RETURN);
static_assert(n::vkCancel == VK_CANCEL && n::vkPrior == VK_PRIOR && n::vkNext == VK_NEXT &&
              n::vkEnd == VK_END);
static_assert(n::vkHome == VK_HOME && n::vkLeft == VK_LEFT && n::vkUp == VK_UP && n::vkRight == VK_RIGHT);
static_assert(n::vkDown == VK_DOWN && n::vkInsert == VK_INSERT && n::vkDelete == VK_DELETE &&
              n::vkHelp == VK_HELP);
// Checking the two ends is enough for the function keys: they run without a gap from 0x70 to 0x87,
// which makes 24 numbers.
static_assert(n::vkF1 == VK_F1 && n::vkF24 == VK_F24);
// These bits go into the flag byte of an accelerator entry. Without FVIRTKEY the entry's key is
// taken as a character code and not as one of the key numbers above.
static_assert(n::fVirtKey == FVIRTKEY && n::fShift == FSHIFT && n::fControl == FCONTROL && n::fAlt == FALT);

// The records the library shares with programs have the platform's sizes.
static_assert(sizeof(CVX_XGI::rect_struct) == sizeof(RECT) && sizeof(CVX_XGI::pnt_struct) == sizeof(POINT));
// One flag byte, one byte of padding and two 16-bit words make 6, the step from one entry of an
// accelerator table to the next.
static_assert(sizeof(ACCEL) == 6);
// Both records are packed to two bytes: two 32-bit words and five 16-bit ones give 8 + 10 = 18.
// Ordinary alignment would round this up to 20 and misplace the data that follows the record.
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

// The records and numbers of drawing, printing, the common dialogs, metafiles and the clipboard.
static_assert(sizeof(LOGFONTW) == cvx::gui::logicalFontSize);
static_assert(sizeof(PRINTDLGW) == cvx::gui::printDialogRecordSize);
// These sizes hold only where handles and pointers take four bytes: METAFILEPICT is three numbers
// and a handle, 4 * 4 = 16. The check therefore fails for a 64-bit target.
static_assert(sizeof(CHOOSEFONTW) == 60 && sizeof(OPENFILENAMEW) == 88 && sizeof(METAFILEPICT) == 16);
// The common dialogs expect the record's size in its first field and refuse a wrong one.
// CHOOSECOLORW, for example, has nine fields of four bytes, 36 in all.
static_assert(sizeof(CHOOSECOLORW) == 36 && sizeof(PAGESETUPDLGW) == 84);
// These are brush styles, which share only the prefix BS_ with the button styles above.
static_assert(cvx::gui::bsSolid == BS_SOLID && cvx::gui::bsNull == BS_NULL &&
              cvx::gui::bsHatched == BS_HATCHED);
static_assert(static_cast<int>(cvx::gui::metafileCall::rectangle) == META_RECTANGLE &&
              static_cast<int>(cvx::gui::metafileCall::ellipse) == META_ELLIPSE);
// The high byte of such a number gives the count of 16-bit parameters: META_LINETO is 0x0213, two
// coordinates, and META_RECTANGLE is 0x041B, four sides.
static_assert(static_cast<int>(cvx::gui::metafileCall::moveTo) == META_MOVETO &&
              static_cast<int>(cvx::gui::metafileCall::lineTo) == META_LINETO &&
              static_cast<int>(cvx::gui::metafileCall::textOut) == META_TEXTOUT);
namespace clip = cvx::platform::clipboardFormat;
// The format number is all that tells a reader what kind of handle it gets from the clipboard, so
// the old and the enhanced metafile must not be confused.
static_assert(clip::text == CF_TEXT && clip::metafilePicture == CF_METAFILEPICT && clip::dib == CF_DIB);
static_assert(clip::unicodeText == CF_UNICODETEXT && clip::enhancedMetafile == CF_ENHMETAFILE);

namespace a = cvx::gui::attributeIndexes;
// Arrays compare position by position, so the order is checked as well as the values. It is not
// the system's own order: COLOR_SCROLLBAR is 0 there and stands at index 16 here. COLOR_BTNTEXT
// appears twice, at 6 and 22, so a search by value finds only the first.
static_assert(a::colours == std::array<std::int32_t, 26>{COLOR_ACTIVEBORDER,
                                                         COLOR_ACTIVECAPTION,
                                                         COLOR_APPWORKSPACE,
                                                         COLOR_BACKGROUND,
                                                         COLOR_BTNFACE,
                                                         COLOR_BTNSHADOW,
                                                         COLOR_BTNTEXT,
                                                         COLOR_CAPTIONTEXT,
                                                         COLOR_GRAYTEXT,
                                                         COLOR_HIGHLIGHT,
                                                         COLOR_HIGHLIGHTTEXT,
                                                         COLOR_INACTIVEBORDER,
                                                         COLOR_INACTIVECAPTION,
                                                         COLOR_INACTIVECAPTIONTEXT,
                                                         COLOR_MENU,
                                                         COLOR_MENUTEXT,
                                                         COLOR_SCROLLBAR,
                                                         COLOR_WINDOW,
                                                         COLOR_WINDOWFRAME,
                                                         COLOR_WINDOWTEXT,
                                                         COLOR_INFOTEXT,
                                                         COLOR_INFOBK,
                                                         COLOR_BTNTEXT,
                                                         COLOR_BTNHIGHLIGHT,
                                                         COLOR_3DDKSHADOW,
                                                         COLOR_3DLIGHT});
// The first six are pairs of width and height for three kinds of frame, followed by the heights of
// the menu bar and the caption. Swapping a pair would go unnoticed wherever both measures are
// equal.
static_assert(a::frameMetrics == std::array<std::int32_t, 8>{SM_CXFRAME, SM_CYFRAME, SM_CXBORDER, SM_CYBORDER,
                                                             SM_CXDLGFRAME, SM_CYDLGFRAME, SM_CYMENU,
                                                             SM_CYCAPTION});
static_assert(a::mousePresent == SM_MOUSEPRESENT && a::horizontalScrollHeight == SM_CYHSCROLL &&
              a::verticalScrollWidth == SM_CXVSCROLL && a::iconWidth == SM_CXICON &&
              a::iconHeight == SM_CYICON);
// These index a device's capabilities and not the system metrics above, and the two numberings
// overlap: HORZRES and SM_CYDLGFRAME are both 8. Colour depth is bits per pixel times planes, so 1
// bit on 4 planes gives 16 colours.
static_assert(a::horizontalResolution == HORZRES && a::verticalResolution == VERTRES &&
              a::bitsPerPixel == BITSPIXEL && a::planes == PLANES && a::pixelsPerInchX == LOGPIXELSX &&
              a::pixelsPerInchY == LOGPIXELSY);
static_assert(n::wmMdiDestroy == WM_MDIDESTROY && n::wmMdiRestore == WM_MDIRESTORE &&
              n::wmMdiNext == WM_MDINEXT && n::wmMdiTile == WM_MDITILE && n::wmMdiCascade == WM_MDICASCADE &&
              n::wmMdiIconArrange == WM_MDIICONARRANGE && n::wmMdiSetMenu == WM_MDISETMENU &&
              n::wmNcActivate == WM_NCACTIVATE && n::wmEndSession == WM_ENDSESSION &&
              n::wmParentNotify == WM_PARENTNOTIFY);
// The draw-item and measure-item records the owner-draw messages point at.
static_assert(sizeof(cvx::gui::drawItemRecord) == sizeof(DRAWITEMSTRUCT) &&
              offsetof(cvx::gui::drawItemRecord, dc) == offsetof(DRAWITEMSTRUCT, hDC) &&
              offsetof(cvx::gui::drawItemRecord, left) == offsetof(DRAWITEMSTRUCT, rcItem) &&
              offsetof(cvx::gui::drawItemRecord, itemData) == offsetof(DRAWITEMSTRUCT, itemData));
// Equal sizes alone would not reveal two swapped fields of the same width, so the offset is
// compared too. The answer to WM_MEASUREITEM is written into itemHeight, and at another offset the
// system would read a different field as the height.
static_assert(sizeof(cvx::gui::measureItemRecord) == sizeof(MEASUREITEMSTRUCT) &&
              offsetof(cvx::gui::measureItemRecord, itemHeight) == offsetof(MEASUREITEMSTRUCT, itemHeight));
