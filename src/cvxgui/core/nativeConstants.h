// The numbers of the native window system that the library's formats carry: window and control
// style bits, extended styles, class atoms and message numbers. Our own table of the values; the
// cross build of the Win32 window service checks them against the system's headers.
#pragma once

#include <cstdint>

namespace cvx::gui::native {

// Window styles.
inline constexpr std::uint32_t wsPopup = 0x80000000u;
// Child and pop-up exclude each other; a window with neither bit is an overlapped one.
inline constexpr std::uint32_t wsChild = 0x40000000u;
inline constexpr std::uint32_t wsMinimize = 0x20000000u;
inline constexpr std::uint32_t wsVisible = 0x10000000u;
// A disabled window gets no mouse or keyboard input.
inline constexpr std::uint32_t wsDisabled = 0x08000000u;
// Keeps a child from painting over siblings that overlap it.
inline constexpr std::uint32_t wsClipSiblings = 0x04000000u;
// Leaves the areas of child windows out when the parent paints itself.
inline constexpr std::uint32_t wsClipChildren = 0x02000000u;
inline constexpr std::uint32_t wsMaximize = 0x01000000u;
// This is wsBorder and wsDlgFrame together (0x00800000 | 0x00400000), so a test for a caption must
// compare the whole mask; a plain nonzero test would also accept a window with just a border.
inline constexpr std::uint32_t wsCaption = 0x00C00000u;
inline constexpr std::uint32_t wsBorder = 0x00800000u;
inline constexpr std::uint32_t wsDlgFrame = 0x00400000u;
inline constexpr std::uint32_t wsVScroll = 0x00200000u;
inline constexpr std::uint32_t wsHScroll = 0x00100000u;
// The system menu sits in the title bar, so this bit needs wsCaption as well.
inline constexpr std::uint32_t wsSysMenu = 0x00080000u;
// The sizing border, by which the user can resize the window.
inline constexpr std::uint32_t wsThickFrame = 0x00040000u;
// Same bit as wsMinimizeBox. On a control it marks the first of a group that the arrow keys move
// through.
inline constexpr std::uint32_t wsGroup = 0x00020000u;
// Same bit as wsMaximizeBox. On a control it lets the Tab key stop there.
inline constexpr std::uint32_t wsTabStop = 0x00010000u;
// Read as a minimize box on a window with a title bar and system menu; on a dialog's controls the
// same value means wsGroup.
inline constexpr std::uint32_t wsMinimizeBox = 0x00020000u;
inline constexpr std::uint32_t wsMaximizeBox = 0x00010000u;

// Extended window styles.
inline constexpr std::uint32_t wsExDlgModalFrame = 0x1;
// Stops the child from sending wmParentNotify to its parent when it is created or destroyed.
inline constexpr std::uint32_t wsExNoParentNotify = 0x4;
// On an existing window this state is changed through SetWindowPos, not by writing the style bit.
inline constexpr std::uint32_t wsExTopmost = 0x8;
// The window takes files dropped on it, which arrive as WM_DROPFILES.
inline constexpr std::uint32_t wsExAcceptFiles = 0x10;
// The window is painted after the siblings beneath it, so their pixels are already there.
inline constexpr std::uint32_t wsExTransparent = 0x20;
inline constexpr std::uint32_t wsExMdiChild = 0x40;
// A tool window has a small title bar and appears neither in the taskbar nor in the Alt+Tab list.
inline constexpr std::uint32_t wsExToolWindow = 0x80;
inline constexpr std::uint32_t wsExWindowEdge = 0x100;
// The sunken edge; combined with wsExWindowEdge it gives 0x300, the usual edge of an overlapped
// window.
inline constexpr std::uint32_t wsExClientEdge = 0x200;
// The question-mark button in the title bar; it can't be combined with the minimize or maximize
// box.
inline constexpr std::uint32_t wsExContextHelp = 0x400;
inline constexpr std::uint32_t wsExRight = 0x1000;
inline constexpr std::uint32_t wsExLeftScrollBar = 0x4000;
// Tab and arrow navigation in a dialog goes into the children of a window with this bit.
inline constexpr std::uint32_t wsExControlParent = 0x10000;
inline constexpr std::uint32_t wsExStaticEdge = 0x20000;

// Dialog styles.
inline constexpr std::uint32_t dsSetFont = 0x40;
// Low-word bits are reused by each kind of window: 0x80 is also esAutoHScroll, ssNoPrefix and
// lbsUseTabStops, so the window's class must be known before the bit is read.
inline constexpr std::uint32_t dsModalFrame = 0x80;

// Control styles (low word, by control kind).
inline constexpr std::uint32_t bsPushButton = 0, bsDefPushButton = 1, bsCheckBox = 2, bsAutoCheckBox = 3,
                               bsRadioButton = 4, bs3State = 5, bsAuto3State = 6, bsGroupBox = 7,
                               bsAutoRadioButton = 9, bsOwnerDraw = 11, bsLeftText = 0x20;
// Left alignment is the value 0 and can't be tested with a mask; it holds when neither esCenter
// nor esRight is set.
inline constexpr std::uint32_t esLeft = 0, esCenter = 0x1, esRight = 0x2, esMultiLine = 0x4,
                               esUpperCase = 0x8, esLowerCase = 0x10, esPassword = 0x20, esAutoVScroll = 0x40,
                               esAutoHScroll = 0x80, esNoHideSel = 0x100, esOemConvert = 0x400,
                               esReadOnly = 0x800, esWantReturn = 0x1000;
// The kinds up to ssLeftNoWordWrap are numbers in the low five bits, not flags: ssSimple (11)
// contains the bits of ssIcon (3). Mask with 0x1F and compare; ssNoPrefix is a separate flag.
inline constexpr std::uint32_t ssLeft = 0, ssCenter = 1, ssRight = 2, ssIcon = 3, ssBlackRect = 4,
                               ssSimple = 11, ssLeftNoWordWrap = 12, ssNoPrefix = 0x80;
// An owner-drawn list holds plain item data instead of texts unless lbsHasStrings is set too.
inline constexpr std::uint32_t lbsNotify = 0x1, lbsSort = 0x2, lbsNoRedraw = 0x4, lbsMultipleSel = 0x8,
                               lbsOwnerDrawFixed = 0x10, lbsOwnerDrawVariable = 0x20, lbsHasStrings = 0x40,
                               lbsUseTabStops = 0x80, lbsNoIntegralHeight = 0x100, lbsMultiColumn = 0x200,
                               lbsWantKeyboardInput = 0x400, lbsExtendedSel = 0x800,
                               lbsDisableNoScroll = 0x1000;
// The drop-down kinds are values of a two-bit field: 3 & 2 is nonzero, so a plain test for
// cbsDropDown also accepts cbsDropDownList. Mask with 3 and compare.
inline constexpr std::uint32_t cbsDropDown = 2, cbsDropDownList = 3, cbsOwnerDrawFixed = 0x10,
                               cbsOwnerDrawVariable = 0x20, cbsAutoHScroll = 0x40, cbsOemConvert = 0x80,
                               cbsSort = 0x100, cbsHasStrings = 0x200, cbsNoIntegralHeight = 0x400,
                               cbsDisableNoScroll = 0x800;
// Horizontal is the absence of sbsVert, so the vertical bit is the one to test.
inline constexpr std::uint32_t sbsHorz = 0, sbsVert = 1;

// Atoms of the predefined control classes in a dialog template.
inline constexpr std::uint16_t atomButton = 0x80, atomEdit = 0x81, atomStatic = 0x82, atomListBox = 0x83,
                               atomScrollBar = 0x84, atomComboBox = 0x85;

// Window messages.
inline constexpr std::uint32_t wmCreate = 1, wmDestroy = 2, wmMove = 3, wmSize = 5, wmSetFocus = 7,
                               wmKillFocus = 8, wmSetText = 12, wmGetText = 13, wmGetTextLength = 14,
                               wmPaint = 15, wmClose = 16, wmQueryEndSession = 17, wmEraseBkgnd = 20,
                               wmEndSession = 22, wmActivateApp = 28, wmSetFont = 48, wmGetFont = 49,
                               wmDrawItem = 43, wmMeasureItem = 44, wmKeyDown = 256, wmKeyUp = 257,
                               wmChar = 258, wmSysKeyDown = 260, wmSysKeyUp = 261, wmInitDialog = 272,
                               wmCommand = 273, wmTimer = 275, wmHScroll = 276, wmVScroll = 277,
                               wmInitMenu = 278, wmMouseMove = 512, wmLButtonDown = 513, wmLButtonUp = 514,
                               wmLButtonDblClk = 515, wmRButtonDown = 516, wmRButtonUp = 517,
                               wmRButtonDblClk = 518, wmMButtonDown = 519, wmMButtonUp = 520,
                               wmMButtonDblClk = 521, wmMouseWheel = 522, wmXButtonDown = 523,
                               wmXButtonUp = 524, wmXButtonDblClk = 525, wmParentNotify = 528,
                               wmMdiActivate = 546, wmMdiGetActive = 553, wmMdiRefreshMenu = 564,
                               wmActivate = 6, wmHelp = 83, wmSetCursor = 32, wmRenderAllFormats = 774,
                               wmQueryNewPalette = 783, wmPaletteChanged = 785;
// Messages to an MDI client, and the non-client activation message.
inline constexpr std::uint32_t wmMdiDestroy = 545, wmMdiRestore = 547, wmMdiNext = 548, wmMdiTile = 550,
                               wmMdiCascade = 551, wmMdiIconArrange = 552, wmMdiSetMenu = 560,
                               wmNcActivate = 0x86;
// The library's private messages.
inline constexpr std::uint32_t wmEndApplication = 0xC000, wmDialogRecord = 0xC00D, wmUserEvent = 0xC00F,
                               wmFirstNative = 0xC010;

// Mouse key state bits of mouse messages.
inline constexpr std::uint32_t mkLButton = 0x1, mkRButton = 0x2, mkShift = 0x4, mkControl = 0x8,
                               mkMButton = 0x10;

// Button and check-box messages and states.
inline constexpr std::uint32_t bmGetCheck = 0xF0, bmSetCheck = 0xF1, bmSetStyle = 0xF4, bmClick = 0xF5;
// Dialog messages.
inline constexpr std::uint32_t dmSetDefId = 0x401;
// The code stands in the high word of wParam in wmCommand. A menu choice has 0 there too, so the
// control handle in lParam is what tells a button click from a menu command.
inline constexpr std::uint32_t bnClicked = 0;
// Edit notifications.
inline constexpr std::uint32_t enSetFocus = 0x100, enKillFocus = 0x200, enChange = 0x300;

// Virtual keys.
inline constexpr std::uint32_t vkBack = 0x08, vkTab = 0x09, vkClear = 0x0C, vkReturn = 0x0D, vkCancel = 0x03,
                               vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23, vkHome = 0x24, vkLeft = 0x25,
                               vkUp = 0x26, vkRight = 0x27, vkDown = 0x28, vkInsert = 0x2D, vkDelete = 0x2E,
                               vkHelp = 0x2F, vkF1 = 0x70, vkF24 = 0x87;

// Accelerator entry flags.
inline constexpr std::uint8_t fVirtKey = 1, fShift = 4, fControl = 8, fAlt = 16;

} // namespace cvx::gui::native
