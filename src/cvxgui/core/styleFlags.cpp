// The flag tables of window, dialog and control styles and their inverse. Each table lists a
// flag's effect as data; the converters walk the list and look every flag up.
#include "styleFlags.h"

#include "nativeConstants.h"
#include "platform/textCase.h"
#include "windowTypes.h"

#include <algorithm>
#include <array>

namespace cvx::gui {
namespace {

using namespace native;

// Translates lists of flag numbers into native style words for windows, dialogs and controls, and
// turns style words back into such lists. The forward converters read flags from left to right,
// look each up in a constant table and apply its effect, so a later flag can undo an earlier one.
// For controls and dialogs, a 0 ends the lookup and the values after it are merged in as raw style
// bits. The inverse functions collect flags and reverse the list before returning it, which puts a
// raw part behind its 0. Further functions map between class names, class atoms and control types.
enum class effect { add, remove, setKind, checked, readOnly, leftTextLater, ownerDrawLater };

struct flagRow {
  std::uint32_t flag;
  effect action;
  std::uint32_t value;
};

// The extended-style flags of windows and of program-class controls (76 and 81 add nothing).
constexpr std::array<flagRow, 14> extendedFlags{{
    {19, effect::add, wsExTopmost},
    {20, effect::add, wsExTransparent},
    {71, effect::add, wsExAcceptFiles},
    {72, effect::add, wsExClientEdge},
    {73, effect::add, wsExContextHelp},
    {74, effect::add, wsExControlParent},
    {75, effect::add, wsExDlgModalFrame},
    {77, effect::add, wsExLeftScrollBar},
    {78, effect::add, wsExMdiChild},
    {79, effect::add, wsExNoParentNotify},
    {80, effect::add, wsExRight},
    {82, effect::add, wsExStaticEdge},
    {83, effect::add, wsExToolWindow},
    {84, effect::add, wsExWindowEdge},
}};

// Flag 10 needs no row, since convertWindowFlags starts from a visible style and only flag 11
// changes that. A flag not found here is tried in extendedFlags next.
constexpr std::array<flagRow, 20> windowFlagRows{{
    {1, effect::add, wsBorder},
    {2, effect::add, wsThickFrame},
    {3, effect::add, wsDlgFrame},
    {4, effect::add, wsSysMenu},
    {5, effect::add, wsMaximizeBox},
    {6, effect::add, wsMinimizeBox},
    {7, effect::add, wsHScroll},
    {8, effect::add, wsVScroll},
    {9, effect::add, wsCaption},
    {11, effect::remove, wsVisible},
    {12, effect::add, wsDisabled},
    {13, effect::remove, wsDisabled},
    {14, effect::add, wsMaximize},
    {15, effect::add, wsMinimize},
    {16, effect::remove, wsMaximize | wsMinimize},
    {17, effect::add, wsClipChildren},
    {18, effect::add, wsClipSiblings},
    {70, effect::remove, wsClipSiblings},
    {0x80000000u, effect::add, wsPopup},
    {0, effect::add, 0}, // flag 0 is no window flag
}};

// Here flag 10 does need a row, because applyDialogFlags starts from the caller's style, which may
// lack wsVisible. Flags 0 and 69 are handled there before this table is searched.
constexpr std::array<flagRow, 12> dialogFlagRows{{
    {2, effect::add, wsThickFrame},
    {4, effect::add, wsSysMenu},
    {5, effect::add, wsMaximizeBox},
    {6, effect::add, wsMinimizeBox},
    {7, effect::add, wsHScroll},
    {8, effect::add, wsVScroll},
    {9, effect::add, wsCaption},
    {10, effect::add, wsVisible},
    {11, effect::remove, wsVisible},
    {12, effect::add, wsDisabled},
    {17, effect::add, wsClipChildren},
    {18, effect::add, wsClipSiblings},
}};

// Turns a control type into a mask bit, for example 13 into 0x2000, so one table row can serve
// several types. The type must be from 0 to 31 for the shift to be defined; convertControlFlags
// tests isControl before it calls this.
constexpr std::uint32_t bit(std::int32_t t) {
  return 1u << t;
}
constexpr std::uint32_t allControls = 0x1FFF00; // wintypes 8-20
constexpr std::uint32_t buttons = bit(8) | bit(9) | bit(10);
constexpr std::uint32_t checkable = bit(9) | bit(10);
constexpr std::uint32_t combos = bit(16) | bit(17);

// A flag may have several rows with different meanings, as 32 does for types 13 and 14. The lookup
// stops at the first row that matches both flag and type, so rows of one flag must not share a
// type.
struct controlFlagRow {
  std::uint32_t flag;
  std::uint32_t wintypes;
  effect action;
  std::uint32_t value;
};

// Flags 62 to 67 set the kinds 4 to 9, that is, the flag minus 58; flagsFromStyle computes the
// same step backwards, so the two must change together.
constexpr controlFlagRow controlFlagRows[] = {
    {11, allControls, effect::remove, wsVisible},
    {12, allControls, effect::add, wsDisabled},
    {18, allControls, effect::add, wsClipSiblings},
    {70, allControls, effect::remove, wsClipSiblings},
    {25, allControls & ~(bit(14) | bit(18)), effect::add, wsGroup},
    {26, allControls & ~bit(14), effect::add, wsTabStop},
    {1, bit(20), effect::add, wsBorder},
    {7, bit(13) | bit(15) | bit(20), effect::add, wsHScroll},
    {8, bit(13) | bit(15) | combos | bit(20), effect::add, wsVScroll},
    {17, bit(20), effect::add, wsClipChildren},
    {22, checkable, effect::checked, 0},
    {23, bit(8), effect::setKind, bsDefPushButton},
    {27, bit(13), effect::readOnly, esReadOnly},
    {28, bit(13), effect::add, esMultiLine},
    {29, bit(15), effect::add, lbsMultipleSel},
    {30, bit(15), effect::add, lbsMultiColumn},
    {31, bit(14), effect::setKind, ssLeft},
    {32, bit(13), effect::add, esCenter},
    {32, bit(14), effect::setKind, ssCenter},
    {33, bit(13), effect::add, esRight},
    {33, bit(14), effect::setKind, ssRight},
    {34, checkable, effect::leftTextLater, bsLeftText},
    {35, buttons, effect::ownerDrawLater, bsOwnerDraw},
    {35, bit(15), effect::add, lbsOwnerDrawFixed},
    {35, combos, effect::add, cbsOwnerDrawFixed},
    {38, bit(13) | bit(15) | combos, effect::remove, wsBorder},
    {39, bit(14), effect::setKind, ssSimple},
    {40, bit(14), effect::setKind, ssLeftNoWordWrap},
    {41, bit(14), effect::add, ssNoPrefix},
    {42, bit(13), effect::add, esUpperCase},
    {43, bit(13), effect::add, esLowerCase},
    {44, bit(13), effect::add, esPassword},
    {45, bit(13), effect::add, esAutoVScroll},
    {46, bit(13), effect::add, esAutoHScroll},
    {46, combos, effect::add, cbsAutoHScroll},
    {47, bit(13), effect::add, esNoHideSel},
    {48, bit(13), effect::add, esOemConvert},
    {48, bit(17), effect::add, cbsOemConvert},
    {49, bit(13), effect::add, esWantReturn},
    {50, bit(10), effect::setKind, bs3State},
    {51, bit(9), effect::setKind, bsAutoRadioButton},
    {51, bit(10), effect::setKind, bsAutoCheckBox},
    {52, bit(15), effect::remove, lbsNotify},
    {53, bit(15), effect::add, lbsSort},
    {53, combos, effect::add, cbsSort},
    {54, bit(15), effect::add, lbsNoRedraw},
    {55, bit(15), effect::add, lbsOwnerDrawVariable},
    {55, combos, effect::add, cbsOwnerDrawVariable},
    {56, bit(15), effect::add, lbsHasStrings},
    {56, combos, effect::add, cbsHasStrings},
    {57, bit(15), effect::add, lbsUseTabStops},
    {58, bit(15), effect::add, lbsNoIntegralHeight},
    {58, combos, effect::add, cbsNoIntegralHeight},
    {59, bit(15), effect::add, lbsWantKeyboardInput},
    {60, bit(15), effect::add, lbsExtendedSel},
    {61, bit(15), effect::add, lbsDisableNoScroll},
    {61, combos, effect::add, cbsDisableNoScroll},
    {62, bit(14), effect::setKind, 4},
    {63, bit(14), effect::setKind, 5},
    {64, bit(14), effect::setKind, 6},
    {65, bit(14), effect::setKind, 7},
    {66, bit(14), effect::setKind, 8},
    {67, bit(14), effect::setKind, 9},
    {68, bit(10), effect::setKind, bsAuto3State},
};

// Returns a pointer into the constant table, valid for the whole run, or null when the flag has no
// row. The first match wins.
template <typename Rows> const flagRow* findRow(const Rows& rows, std::uint32_t flag) {
  auto it = std::find_if(rows.begin(), rows.end(), [flag](const flagRow& r) { return r.flag == flag; });
  return it == rows.end() ? nullptr : &*it;
}

// Handles just the two effects that the window, dialog and extended tables use. A row with another
// effect would leave the word unchanged, so such rows belong in controlFlagRows.
void applyPlain(std::uint32_t& word, const flagRow& row) {
  if (row.action == effect::add)
    word |= row.value;
  else if (row.action == effect::remove)
    word &= ~row.value;
}

// The base style of a control: child, visible, clip siblings (not for group boxes) and its kind.
std::uint32_t baseControlStyle(std::int32_t type) {
  std::uint32_t style = wsChild | wsVisible | (type == wintype::groupBox ? 0 : wsClipSiblings);
  switch (type) {
  case wintype::radioButton:
    return style | bsRadioButton;
  case wintype::checkBox:
    return style | bsCheckBox;
  case wintype::verticalScrollBar:
    return style | sbsVert;
  // Edit fields and list boxes start with a border, which is why flag 38 works by removing it. In
  // the same way, flag 52 removes the lbsNotify that a list box starts with.
  case wintype::edit:
    return style | wsBorder;
  case wintype::listBox:
    return style | wsBorder | lbsNotify;
  case wintype::listButton:
    return style | cbsDropDownList;
  case wintype::listEdit:
    return style | cbsDropDown;
  case wintype::groupBox:
    return style | bsGroupBox;
  case wintype::icon:
    return style | ssIcon;
  // The remaining types keep a low word of 0, which for a button is the plain push button. Types
  // that are no control also end here, because convertControlFlags asks for the base style before
  // it checks the type.
  default:
    return style;
  }
}

struct styleBit {
  std::uint32_t bit;
  std::uint32_t flag;
};

// Tests for any common bit, so each entry should hold a single bit; a value made of several, such
// as wsCaption, needs a full comparison instead. Flags are appended in table order, which decides
// their place in the result.
void produceWhenSet(std::vector<std::uint32_t>& produced, std::uint32_t word,
                    std::span<const styleBit> bits) {
  for (const auto& b : bits)
    if (word & b.bit) produced.push_back(b.flag);
}

} // namespace

// Order matters: {12, 13} leaves the window enabled, while {13, 12} leaves it disabled. Flag 0 has
// no effect here, unlike in the control and dialog converters, where it starts the raw part.
windowStyles convertWindowFlags(std::span<const std::uint32_t> flags) {
  windowStyles out{wsVisible, 0};
  for (std::uint32_t flag : flags) {
    if (const flagRow* row = findRow(windowFlagRows, flag))
      applyPlain(out.style, *row);
    else if (const flagRow* ext = findRow(extendedFlags, flag))
      applyPlain(out.extendedStyle, *ext);
  }
  return out;
}

controlStyles convertControlFlags(std::int32_t type, std::span<const std::uint32_t> flags) {
  controlStyles out;
  out.style = baseControlStyle(type);
  // Must come before the loop, where bit(type) shifts by the type. Other types get the base style
  // and their flags are ignored.
  if (!wintype::isControl(type)) return out;
  bool raw = false, leftTextLater = false, ownerDrawLater = false;
  for (std::uint32_t flag : flags) {
    // Once a 0 has been seen, values are no longer looked up. In {26, 0, 0x100} the 26 adds
    // wsTabStop and 0x100 goes straight into the style; a second 0 merges nothing.
    if (raw) {
      out.style |= flag;
      continue;
    }
    if (flag == 0) {
      raw = true;
      continue;
    }
    // For other control types these numbers match no row in controlFlagRows and so have no effect.
    if (type == wintype::programClass) {
      if (const flagRow* ext = findRow(extendedFlags, flag)) {
        applyPlain(out.extendedStyle, *ext);
        continue;
      }
    }
    for (const auto& row : controlFlagRows) {
      if (row.flag != flag || !(row.wintypes & bit(type))) continue;
      switch (row.action) {
      case effect::add:
        out.style |= row.value;
        break;
      case effect::remove:
        out.style &= ~row.value;
        break;
      case effect::setKind:
        // The kind is a number, not a set of bits, so the old one has to be cleared first. This
        // empties the whole low word, including low bits added by earlier flags, so the order of
        // the flags counts.
        out.style = (out.style & 0xFFFF0000u) | row.value;
        break;
      case effect::checked:
        // No style bit expresses the checked state; it is handed to the caller separately.
        out.checked = true;
        break;
      case effect::readOnly:
        out.style |= row.value;
        out.readOnly = true;
        break;
      case effect::leftTextLater:
        leftTextLater = true;
        break;
      case effect::ownerDrawLater:
        ownerDrawLater = true;
        break;
      }
      break;
    }
  }
  // Both effects wait until the loop is over, because a kind flag later in the list would clear
  // them from the low word. Owner draw goes first, as it replaces the low word itself and would
  // otherwise wipe out bsLeftText.
  if (ownerDrawLater) out.style = (out.style & 0xFFFF0000u) | bsOwnerDraw;
  if (leftTextLater) out.style |= bsLeftText;
  return out;
}

// Changes the style it is given instead of building one, so bits that no flag touches survive.
std::uint32_t applyDialogFlags(std::uint32_t style, std::span<const std::uint32_t> flags) {
  bool raw = false;
  for (std::uint32_t flag : flags) {
    // Raw mode is tested first, so that 69 or a number from the table counts as plain bits after a
    // 0. Flag 69 swaps wsPopup for wsChild in one step, so the dialog does not end up with both.
    if (raw)
      style |= flag;
    else if (flag == 0)
      raw = true;
    else if (flag == 69)
      style = (style & ~wsPopup) | wsChild;
    else if (const flagRow* row = findRow(dialogFlagRows, flag))
      applyPlain(style, *row);
  }
  return style;
}

// Flags come out in reverse order of the pushes below. A visible, enabled default push button with
// a tab stop pushes 23, 13, 10, 26 and returns {26, 10, 13, 23}.
std::vector<std::uint32_t> flagsFromStyle(std::uint8_t classCode, std::uint32_t style,
                                          std::uint32_t extendedStyle) {
  std::vector<std::uint32_t> produced;
  switch (classCode) {
  case atomButton: {
    // bsLeftText sits in the low word beside the kind. Unless it is removed first, an automatic
    // check box with left text would match no case of the switch.
    if (style & bsLeftText) {
      produced.push_back(34);
      style &= ~bsLeftText;
    }
    switch (style & 0xFFFF) {
    case bsDefPushButton:
      produced.push_back(23);
      break;
    case bsAutoCheckBox:
    case bsAutoRadioButton:
      // Both automatic kinds share flag 51; convertControlFlags tells them apart again by the
      // control type.
      produced.push_back(51);
      break;
    case bs3State:
      produced.push_back(50);
      break;
    case bsAuto3State:
      produced.push_back(68);
      break;
    case bsOwnerDraw:
      produced.push_back(35);
      break;
    // Plain check boxes, radio buttons and group boxes need no flag, since baseControlStyle gives
    // them their kind from the type.
    default:
      break;
    }
    break;
  }
  case atomEdit: {
    // Exactly one alignment flag is produced, and right wins if both bits are set. Flag 31 has no
    // row for edit fields, so it changes nothing when converted back: left is their default.
    produced.push_back((style & esRight) ? 33 : (style & esCenter) ? 32 : 31);
    static constexpr styleBit editBits[] = {{esMultiLine, 28}, {esAutoVScroll, 45}, {esAutoHScroll, 46},
                                            {wsVScroll, 8},    {wsHScroll, 7},      {esPassword, 44},
                                            {esNoHideSel, 47}, {esOemConvert, 48},  {esWantReturn, 49}};
    produceWhenSet(produced, style, editBits);
    if (!(style & wsBorder)) produced.push_back(38);
    // Kept apart from editBits so that 38 falls between the two groups in the result.
    static constexpr styleBit caseBits[] = {{esUpperCase, 42}, {esLowerCase, 43}, {esReadOnly, 27}};
    produceWhenSet(produced, style, caseBits);
    break;
  }
  case atomStatic: {
    if (style & ssNoPrefix) {
      produced.push_back(41);
      style &= ~ssNoPrefix;
    }
    // Kinds 0 to 2 become 31 to 33 and kinds 4 to 9 become 62 to 67, so kind 6 gives 64. Kind 3
    // gives no flag, because classToWintype reports it as the icon type.
    std::uint32_t kind = style & 0xFFFF;
    if (kind <= 2)
      produced.push_back(31 + kind);
    else if (kind >= 4 && kind <= 9)
      produced.push_back(62 + (kind - 4));
    else if (kind == ssSimple)
      produced.push_back(39);
    else if (kind == ssLeftNoWordWrap)
      produced.push_back(40);
    break;
  }
  case atomListBox: {
    static constexpr styleBit first[] = {{lbsMultipleSel, 29},
                                         {lbsExtendedSel, 60},
                                         {lbsOwnerDrawFixed, 35},
                                         {lbsOwnerDrawVariable, 55},
                                         {lbsHasStrings, 56}};
    produceWhenSet(produced, style, first);
    if (!(style & wsBorder)) produced.push_back(38);
    if (style & lbsSort) produced.push_back(53);
    // Reports an absence, because lbsNotify is part of a list box's base style.
    if (!(style & lbsNotify)) produced.push_back(52);
    static constexpr styleBit rest[] = {{lbsMultiColumn, 30},     {wsHScroll, 7},
                                        {wsVScroll, 8},           {lbsNoRedraw, 54},
                                        {lbsUseTabStops, 57},     {lbsWantKeyboardInput, 59},
                                        {lbsDisableNoScroll, 61}, {lbsNoIntegralHeight, 58}};
    produceWhenSet(produced, style, rest);
    break;
  }
  // The direction is not a flag: classToWintype reads it from the style and returns a different
  // type. The common flags below are still added.
  case atomScrollBar:
    break;
  case atomComboBox: {
    static constexpr styleBit first[] = {{cbsOwnerDrawFixed, 35},
                                         {cbsOwnerDrawVariable, 55},
                                         {cbsHasStrings, 56},
                                         {cbsSort, 53},
                                         {wsVScroll, 8}};
    produceWhenSet(produced, style, first);
    if (!(style & wsBorder)) produced.push_back(38);
    static constexpr styleBit rest[] = {
        {cbsNoIntegralHeight, 58}, {cbsAutoHScroll, 46}, {cbsDisableNoScroll, 61}};
    produceWhenSet(produced, style, rest);
    // The low two bits hold the combo box kind, and flag 48 is limited to the one with an edit
    // part, as its row in controlFlagRows is limited to one type.
    if ((style & cbsOemConvert) && (style & 3) == cbsDropDown) produced.push_back(48);
    break;
  }
  default: {
    std::uint32_t rawPart = style & 0xA37CFFFFu;
    // The raw value is pushed before its 0, and both before anything else, so that after the
    // reversal the list ends in 0 and then the raw value. A flag pushed earlier would land behind
    // the 0 and be read as style bits.
    if (rawPart != 0) {
      produced.push_back(rawPart);
      produced.push_back(0);
    }
    if (style & wsBorder) produced.push_back(1);
    break;
  }
  }
  static constexpr styleBit extendedBits[] = {
      {wsExTopmost, 19},     {wsExTransparent, 20},    {wsExAcceptFiles, 71},   {wsExClientEdge, 72},
      {wsExContextHelp, 73}, {wsExControlParent, 74},  {wsExDlgModalFrame, 75}, {wsExLeftScrollBar, 77},
      {wsExMdiChild, 78},    {wsExNoParentNotify, 79}, {wsExRight, 80},         {wsExStaticEdge, 82},
      {wsExToolWindow, 83},  {wsExWindowEdge, 84}};
  produceWhenSet(produced, extendedStyle, extendedBits);
  // One flag of each pair is produced every time, so the result has at least two entries. For
  // controls, 13 and 10 match no row when converted back, which is harmless because the base style
  // is already enabled and visible.
  produced.push_back((style & wsDisabled) ? 12 : 13);
  produced.push_back((style & wsVisible) ? 10 : 11);
  if (style & wsTabStop) produced.push_back(26);
  if (style & wsGroup) produced.push_back(25);
  // Each flag was put in front of the list built so far.
  std::reverse(produced.begin(), produced.end());
  return produced;
}

std::vector<std::uint32_t> dialogFlagsFromStyle(std::uint32_t style, bool hasFont) {
  std::vector<std::uint32_t> produced;
  // The two masks differ only in bit 0x40, which is left out of the raw part when the dialog has a
  // font.
  std::uint32_t rawPart = style & (hasFont ? 0x2704FF3Fu : 0x2704FF7Fu);
  if (rawPart != 0) {
    produced.push_back(rawPart);
    produced.push_back(0);
  }
  produced.push_back((style & wsVisible) ? 10 : 11);
  produced.push_back((style & wsDisabled) ? 12 : 13);
  if (style & wsSysMenu) produced.push_back(4);
  // wsCaption consists of more than one bit, so the full comparison keeps a dialog with only a
  // border from being reported as having a caption.
  if ((style & wsCaption) == wsCaption) produced.push_back(9);
  static constexpr styleBit rest[] = {
      {wsMaximizeBox, 5}, {wsMinimizeBox, 6}, {wsHScroll, 7}, {wsVScroll, 8}, {wsChild, 69}};
  produceWhenSet(produced, style, rest);
  std::reverse(produced.begin(), produced.end());
  return produced;
}

// The built-in names are tried first, so isProgramClass matters only for a name that matches none
// of them. Only the low four bits of the style choose the type, so bits such as bsLeftText do not
// disturb the choice.
std::int32_t classToWintype(std::u16string_view className, std::uint32_t style, bool isProgramClass) {
  const std::uint32_t kind = style & 15;
  if (platform::equalIgnoringCase(className, u"BUTTON")) {
    if (kind == 4 || kind == 9) return wintype::radioButton;
    if (kind == 7) return wintype::groupBox;
    if (kind == 2 || kind == 3 || kind == 5 || kind == 6) return wintype::checkBox;
    // Every other kind, including default and owner-drawn buttons, counts as a push button.
    return wintype::pushButton;
  }
  if (platform::equalIgnoringCase(className, u"EDIT")) return wintype::edit;
  if (platform::equalIgnoringCase(className, u"STATIC"))
    return kind == 3 ? wintype::icon : wintype::staticText;
  if (platform::equalIgnoringCase(className, u"LISTBOX")) return wintype::listBox;
  if (platform::equalIgnoringCase(className, u"COMBOBOX"))
    return kind == 2 ? wintype::listEdit : wintype::listButton;
  if (platform::equalIgnoringCase(className, u"SCROLLBAR"))
    return (style & 1) ? wintype::verticalScrollBar : wintype::horizontalScrollBar;
  return isProgramClass ? wintype::programClass : wintype::none;
}

// Several types share one atom, so the way back needs the style as well, as in classToWintype. The
// result 0 means that no built-in class fits, which includes program classes.
std::uint16_t classAtomOf(std::int32_t type) {
  switch (type) {
  case wintype::pushButton:
  case wintype::radioButton:
  case wintype::checkBox:
  case wintype::groupBox:
    return atomButton;
  case wintype::horizontalScrollBar:
  case wintype::verticalScrollBar:
    return atomScrollBar;
  case wintype::edit:
    return atomEdit;
  case wintype::staticText:
  case wintype::icon:
    return atomStatic;
  case wintype::listBox:
    return atomListBox;
  case wintype::listButton:
  case wintype::listEdit:
    return atomComboBox;
  default:
    return 0;
  }
}

// The atom is used as an index, so the names must stay in the order of the consecutive atom values
// from atomButton to atomComboBox. Any other atom, including the 0 from classAtomOf, gives an
// empty view.
std::u16string_view classNameOfAtom(std::uint16_t atom) {
  static constexpr std::u16string_view names[] = {u"BUTTON",  u"EDIT",      u"STATIC",
                                                  u"LISTBOX", u"SCROLLBAR", u"COMBOBOX"};
  if (atom >= atomButton && atom <= atomComboBox) return names[atom - atomButton];
  return u"";
}

} // namespace cvx::gui
