// Flag lists to native styles and back, and class names to wintypes: rows worked out by hand from
// the flag tables.
#include "cvxgui/core/styleFlags.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

using flagList = std::vector<std::uint32_t>;

// Flags are applied in list order on a start value of 0x10000000, the style an empty list gives.
// In {1, 9, 4} the bits add up: 0x800000, 0xC00000 and 0x80000 make 0x10C80000. In {11, 12, 13}
// flag 11 takes the visible bit away and 13 undoes 12, so nothing is left.
TEST(WindowFlags, ConvertToStyles) {
  struct row {
    flagList flags;
    std::uint32_t style, extendedStyle;
  };
  const row rows[] = {
      {{}, 0x10000000, 0},
      {{0, 256}, 0x10000000, 0}, // neither is a window flag
      {{1, 9, 4}, 0x10C80000, 0},
      {{11, 12, 13}, 0, 0},
      {{14, 15, 16}, 0x10000000, 0},
      {{18, 70, 17}, 0x12000000, 0},
      {{0x80000000u}, 0x90000000, 0},
      {{19, 20, 72, 76, 81, 84}, 0x10000000, 0x328},
      {{85, 69, 10}, 0x10000000, 0},
  };
  for (const auto& r : rows) {
    windowStyles s = convertWindowFlags(r.flags);
    EXPECT_EQ(s.style, r.style) << ::testing::PrintToString(r.flags);
    EXPECT_EQ(s.extendedStyle, r.extendedStyle) << ::testing::PrintToString(r.flags);
  }
}

// The start style depends on the wintype, and a later flag can undo an earlier one. For wintype 12
// the list {11, 12, 70} turns 0x54000001 into 0x48000001: 11 drops 0x10000000, 12 adds 0x08000000
// and 70 drops 0x04000000.
TEST(ControlFlags, ConvertToStyles) {
  struct row {
    std::int32_t wintype;
    flagList flags;
    std::uint32_t style, extendedStyle;
    // These two come back beside the style. Read-only is reported both ways: its row has 0x800 in
    // the style and readOnly set.
    bool checked, readOnly;
  };
  const row rows[] = {
      {8, {}, 0x54000000, 0, false, false},
      {18, {}, 0x50000007, 0, false, false}, // group boxes do not clip siblings
      {13, {}, 0x54800000, 0, false, false},
      {15, {}, 0x54800001, 0, false, false},
      {13, {0, 256}, 0x54800100, 0, false, false}, // raw mode
      {14, {41, 32}, 0x54000001, 0, false, false}, // setting the kind drops SS_NOPREFIX
      {14, {32, 41}, 0x54000081, 0, false, false},
      {8, {35, 23}, 0x5400000B, 0, false, false}, // owner draw applies after all flags
      {10, {34, 51, 22}, 0x54000023, 0, true, false},
      {13, {27, 28, 38}, 0x54000804, 0, false, true},
      {14, {25, 26}, 0x54000000, 0, false, false}, // statics take neither group nor tab stop
      {18, {25, 26}, 0x50010007, 0, false, false},
      {15, {52, 53, 35}, 0x54800012, 0, false, false},
      {17, {48, 46, 8}, 0x542000C2, 0, false, false},
      {16, {48}, 0x54000003, 0, false, false},
      {20, {1, 72, 17, 71}, 0x56800000, 0x210, false, false},
      {13, {72}, 0x54800000, 0, false, false}, // extended flags only for program classes
      {14, {62, 67}, 0x54000009, 0, false, false},
      {12, {11, 12, 70}, 0x48000001, 0, false, false},
      {21, {12}, 0x54000000, 0, false, false}, // no control: base style, list unread
  };
  for (const auto& r : rows) {
    controlStyles s = convertControlFlags(r.wintype, r.flags);
    EXPECT_EQ(s.style, r.style) << r.wintype << " " << ::testing::PrintToString(r.flags);
    EXPECT_EQ(s.extendedStyle, r.extendedStyle) << r.wintype;
    EXPECT_EQ(s.checked, r.checked) << r.wintype;
    EXPECT_EQ(s.readOnly, r.readOnly) << r.wintype;
  }
}

TEST(DialogFlags, ApplyToHeaderStyle) {
  // With no flags the header style passes through unchanged, so the 0x80 already in it survives.
  EXPECT_EQ(applyDialogFlags(0x90000080, flagList{}), 0x90000080u);
  EXPECT_EQ(applyDialogFlags(0x90000080, flagList{9, 4, 11}), 0x80C80080u);
  // Flag 69 swaps the pop-up bit 0x80000000 for the child bit 0x40000000 and leaves the border
  // 0x800000 alone.
  EXPECT_EQ(applyDialogFlags(0x90800000, flagList{69}), 0x50800000u);
  // After the 0 the numbers are ORed in as plain bits: 0x80 | 0x45 | 0x03 is 0xC7, so 69 no longer
  // means child.
  EXPECT_EQ(applyDialogFlags(0x90000080, flagList{0, 69, 3}), 0x900000C7u); // raw after 0
  EXPECT_EQ(applyDialogFlags(0x90000080, flagList{1, 3, 70, 100}), 0x90000080u);
}

// Class codes 0x80 to 0x85 are the predefined dialog template classes; with code 0 the low bits
// have no known meaning and follow a 0 as a raw number, here 0x123.
TEST(StyleToFlags, ListsFlagsInReverseProductionOrder) {
  struct row {
    std::uint8_t classCode;
    std::uint32_t style, extendedStyle;
    flagList flags;
  };
  const row rows[] = {
      {0x80, 0x50010023, 0, {26, 10, 13, 51, 34}},
      {0x80, 0x5000000B, 0, {10, 13, 35}},
      {0x81, 0x50800804, 0, {10, 13, 27, 28, 31}},
      {0x81, 0x58000002, 0, {10, 12, 38, 33}},
      {0x82, 0x50000081, 0, {10, 13, 32, 41}},
      {0x82, 0x50000003, 0, {10, 13}}, // icons carry no kind flag
      {0x83, 0x50A00000, 0, {10, 13, 8, 52}},
      {0x85, 0x50000082, 0, {10, 13, 48, 38}},
      {0x85, 0x50000083, 0, {10, 13, 38}}, // OEM conversion only for drop-downs
      {0x84, 0x50000001, 0x200, {10, 13, 72}},
      {0x00, 0x50800123, 0x8, {10, 13, 19, 1, 0, 0x123}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(flagsFromStyle(r.classCode, r.style, r.extendedStyle), r.flags) << std::hex << r.style;
}

TEST(StyleToFlags, DialogHeaderReadsInDocumentedOrder) {
  EXPECT_EQ(dialogFlagsFromStyle(0x50FB0080, false), (flagList{69, 8, 7, 6, 5, 9, 4, 13, 10}));
  // The pop-up bit and 0x80 yield no flag; the remaining bit 0x1 is kept raw behind a 0.
  EXPECT_EQ(dialogFlagsFromStyle(0x88000081, false), (flagList{12, 11, 0, 0x1}));
  // The same style read twice: with true the 0x40 bit is left out, with false it comes back as a
  // raw value.
  EXPECT_EQ(dialogFlagsFromStyle(0x900000C0, true), (flagList{13, 10}));
  EXPECT_EQ(dialogFlagsFromStyle(0x900000C0, false), (flagList{13, 10, 0, 0x40}));
}

// Names match whole and without regard to case, and the low style bits pick among the kinds of one
// class. The programClass argument decides only for a name that is not built in: 20 if set, else
// 0.
TEST(ClassToWintype, ByNameAndStyle) {
  struct row {
    std::u16string_view name;
    std::uint32_t style;
    bool programClass;
    std::int32_t wintype;
  };
  const row rows[] = {
      {u"button", 7, false, 18},    {u"BUTTON", 11, false, 8},    {u"Button", 9, false, 9},
      {u"BUTTON", 6, false, 10},    {u"ScrollBar", 1, false, 12}, {u"SCROLLBAR", 0, false, 11},
      {u"ComboBox", 1, false, 16},  {u"COMBOBOX", 2, false, 17},  {u"static", 3, false, 19},
      {u"static", 0x80, false, 14}, {u"edit", 0, false, 13},      {u"LISTBOX", 0, false, 15},
      {u"myClass", 0, true, 20},    {u"myClass", 0, false, 0},    {u"BUTTONS", 0, false, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(classToWintype(r.name, r.style, r.programClass), r.wintype) << r.style;
}

} // namespace
} // namespace cvx::gui
