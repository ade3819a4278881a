// Control styles from state flags: the base style, the kind's initial bits, then each flag in
// list order (flag 0 switches the rest of the list to raw style bits); push buttons, radio
// buttons and check boxes apply owner-drawn (35) and text-left (34) after the whole list.
#include "cvxgui/core/windowTypes.h"
#include "cvxrtool/core/resDialogTemplate.h"

#include <span>

namespace cvx::rtool {

namespace {

namespace wt = gui::wintype;

// These three bits are child (0x40000000), visible (0x10000000) and clip siblings (0x04000000).
// Group boxes start from the next constant, which lacks the last one.
constexpr std::uint32_t childVisibleClipSiblings = 0x54000000;
constexpr std::uint32_t childVisible = 0x50000000;
constexpr std::uint32_t rawModeFlag = 0;

// `setLowWord` replaces all 16 low bits, because button and static text types are numbers there
// and not independent bits. The later of two such flags wins, and low bits set earlier are lost:
// static text with flags 41, 32 ends in 0x0001, but with 32, 41 in 0x0081.
enum class Change { orBits, clearBits, setLowWord, orExtended };
struct FlagEffect {
  std::uint32_t flag;
  Change change;
  std::uint32_t bits;
};

// Gives back the new style and leaves storing it to the caller. The extended style is written
// through the reference, and only by `orExtended`, which returns the style unchanged.
std::uint32_t apply(const FlagEffect& effect, std::uint32_t style, std::uint32_t& extendedStyle) {
  switch (effect.change) {
  case Change::orBits:
    return style | effect.bits;
  case Change::clearBits:
    return style & ~effect.bits;
  case Change::setLowWord:
    return (style & 0xFFFF0000u) | effect.bits;
  case Change::orExtended:
    extendedStyle |= effect.bits;
    return style;
  }
  return style;
}

constexpr FlagEffect pushButtonFlags[] = {{23, Change::setLowWord, 1}};
constexpr FlagEffect radioButtonFlags[] = {{51, Change::setLowWord, 9}};
// Flag numbers have a meaning only within one table: 51 gives type 3 here but 9 for radio buttons,
// and 33 ORs 2 for edit controls but sets type 2 for static text.
constexpr FlagEffect checkBoxFlags[] = {
    {50, Change::setLowWord, 5}, {51, Change::setLowWord, 3}, {68, Change::setLowWord, 6}};
// Flag 38 removes the border bit 0x800000 that an edit control starts with in `controlKinds`.
constexpr FlagEffect editFlags[] = {
    {7, Change::orBits, 0x100000},     {8, Change::orBits, 0x200000}, {27, Change::orBits, 0x800},
    {28, Change::orBits, 4},           {32, Change::orBits, 1},       {33, Change::orBits, 2},
    {38, Change::clearBits, 0x800000}, {42, Change::orBits, 8},       {43, Change::orBits, 0x10},
    {44, Change::orBits, 0x20},        {45, Change::orBits, 0x40},    {46, Change::orBits, 0x80},
    {47, Change::orBits, 0x100},       {48, Change::orBits, 0x400},   {49, Change::orBits, 0x1000}};
constexpr FlagEffect staticTextFlags[] = {
    {31, Change::setLowWord, 0},   {32, Change::setLowWord, 1},   {33, Change::setLowWord, 2},
    {39, Change::setLowWord, 0xB}, {40, Change::setLowWord, 0xC}, {41, Change::orBits, 0x80},
    {62, Change::setLowWord, 4},   {63, Change::setLowWord, 5},   {64, Change::setLowWord, 6},
    {65, Change::setLowWord, 7},   {66, Change::setLowWord, 8},   {67, Change::setLowWord, 9}};
// List boxes start with 0x800001, so flags 38 and 52 each take away one of those initial bits.
constexpr FlagEffect listBoxFlags[] = {
    {7, Change::orBits, 0x100000}, {8, Change::orBits, 0x200000}, {29, Change::orBits, 8},
    {30, Change::orBits, 0x200},   {35, Change::orBits, 0x10},    {38, Change::clearBits, 0x800000},
    {52, Change::clearBits, 1},    {53, Change::orBits, 2},       {54, Change::orBits, 4},
    {55, Change::orBits, 0x20},    {56, Change::orBits, 0x40},    {57, Change::orBits, 0x80},
    {58, Change::orBits, 0x100},   {59, Change::orBits, 0x400},   {60, Change::orBits, 0x800},
    {61, Change::orBits, 0x1000}};
constexpr FlagEffect dropDownListFlags[] = {{8, Change::orBits, 0x200000}, {35, Change::orBits, 0x10},
                                            {46, Change::orBits, 0x40},    {53, Change::orBits, 0x100},
                                            {55, Change::orBits, 0x20},    {56, Change::orBits, 0x200},
                                            {58, Change::orBits, 0x400},   {61, Change::orBits, 0x800}};
// The entries of `dropDownListFlags` plus flag 48. A change to a shared flag has to be made in
// both tables.
constexpr FlagEffect editableComboFlags[] = {
    {8, Change::orBits, 0x200000}, {35, Change::orBits, 0x10},  {46, Change::orBits, 0x40},
    {53, Change::orBits, 0x100},   {55, Change::orBits, 0x20},  {56, Change::orBits, 0x200},
    {58, Change::orBits, 0x400},   {61, Change::orBits, 0x800}, {48, Change::orBits, 0x80}};
// The only table with `orExtended`, so the extended style stays 0 for the other kinds.
constexpr FlagEffect customFlags[] = {{1, Change::orBits, 0x800000},
                                      {7, Change::orBits, 0x100000},
                                      {8, Change::orBits, 0x200000},
                                      {19, Change::orExtended, 8},
                                      {20, Change::orExtended, 0x20}};

// One row per window type: how its style starts, then which flags change it. `flags` only points
// at the constant tables above, which live as long as the program.
struct ControlKind {
  std::int32_t wintype;
  Change initialChange;
  std::uint32_t initialBits;
  std::span<const FlagEffect> flags;
};

// The initial bits hold what tells apart kinds that share a window class, such as 0 and 1 for the
// two scroll bars. A row with an empty flag list reacts to the common flags alone.
const ControlKind controlKinds[] = {
    {wt::pushButton, Change::orBits, 0, pushButtonFlags},
    {wt::radioButton, Change::setLowWord, 4, radioButtonFlags},
    {wt::checkBox, Change::setLowWord, 2, checkBoxFlags},
    {wt::horizontalScrollBar, Change::orBits, 0, {}},
    {wt::verticalScrollBar, Change::orBits, 1, {}},
    {wt::edit, Change::orBits, 0x800000, editFlags},
    {wt::staticText, Change::orBits, 0, staticTextFlags},
    {wt::listBox, Change::orBits, 0x800001, listBoxFlags},
    {wt::listButton, Change::orBits, 3, dropDownListFlags},
    {wt::listEdit, Change::orBits, 2, editableComboFlags},
    {wt::groupBox, Change::orBits, 7, {}},
    {wt::icon, Change::orBits, 3, {}},
    {wt::programClass, Change::orBits, 0, customFlags},
};

// Gives null for a window type without a row, which the caller must check. A found pointer stays
// valid, since the table is static.
const ControlKind* controlKind(std::int32_t wintype) {
  for (const ControlKind& kind : controlKinds)
    if (kind.wintype == wintype) return &kind;
  return nullptr;
}

// Static text and group boxes take only the visible, disabled and clip-siblings flags.
bool takesFlag(std::int32_t wintype, std::uint32_t flag) {
  // Of the flags that `res_apply_common_flag` knows, this holds back 25 and 26. It does not filter
  // the kind's own table, so the static text flags still work.
  if (wintype != wt::staticText && wintype != wt::groupBox) return true;
  return flag == 11 || flag == 12 || flag == 18 || flag == 70;
}

constexpr std::uint32_t ownerDrawnFlag = 35;
constexpr std::uint32_t textLeftFlag = 34;

} // namespace

// Flags 18 and 70 set and clear the same bit, so the later one in the list decides. The dialog's
// own flags do not pass through here; `dialogStyle` has its own switch.
std::uint32_t res_apply_common_flag(std::uint32_t flag, std::uint32_t style) {
  switch (flag) {
  case 11:
    return style & ~0x10000000u;
  case 12:
    return style | 0x8000000u;
  case 18:
    return style | 0x4000000u;
  case 25:
    return style | 0x20000u;
  case 26:
    return style | 0x10000u;
  case 70:
    return style & ~0x4000000u;
  default:
    return style;
  }
}

// Example: a check box with flags 26, 51, 34 starts at 0x54000002, becomes 0x54010002, then
// 0x54010003, and ends as 0x54010023 once text-left is applied after the loop.
std::uint32_t res_control_style(std::int32_t wintype, const std::vector<std::uint32_t>& flags,
                                std::uint32_t& extendedStyle) {
  extendedStyle = 0;
  std::uint32_t style = wintype == wt::groupBox ? childVisible : childVisibleClipSiblings;
  const ControlKind* kind = controlKind(wintype);
  // The kind's start value goes through `apply` like a flag effect; the 0 only fills the flag
  // field, which `apply` does not read.
  if (kind) style = apply({0, kind->initialChange, kind->initialBits}, style, extendedStyle);
  bool raw = false, ownerDrawn = false, textLeft = false;
  for (std::uint32_t flag : flags) {
    // After flag 0 a number is a bit mask, so 35 here ORs 0x23 and does not mean owner-drawn. Raw
    // values can only add bits, and nothing in the list ends this mode.
    if (raw) {
      style |= flag;
      continue;
    }
    if (flag == rawModeFlag) {
      raw = true;
      continue;
    }
    if (takesFlag(wintype, flag)) style = res_apply_common_flag(flag, style);
    // A window type without a row still gets the common flags.
    if (!kind) continue;
    for (const FlagEffect& effect : kind->flags)
      if (effect.flag == flag) style = apply(effect, style, extendedStyle);
    // Only noted here: a later `setLowWord` flag would wipe the bits if they were set at once.
    ownerDrawn |= flag == ownerDrawnFlag;
    textLeft |= flag == textLeftFlag;
  }
  bool button = wintype == wt::pushButton || wintype == wt::radioButton || wintype == wt::checkBox;
  // Replaces the whole low word, including the button type and any raw low bits. A push button
  // with flags 35, 23 goes from 0x54000001 to 0x5400000B.
  if (button && ownerDrawn) style = (style & 0xFFFF0000u) | 0xB;
  // Must follow the owner-drawn step, which would erase 0x20; with both flags the low word is
  // 0x2B. Flag 34 has no effect on a push button.
  if ((wintype == wt::radioButton || wintype == wt::checkBox) && textLeft) style |= 0x20;
  return style;
}

} // namespace cvx::rtool
