// The number tables of drawing, text formats, message boxes, drive types and DDE errors, each
// row written by hand from the native values.
#include "cvxgui/core/drawingTables.h"

#include "cvxgui/core/ddeStringTable.h"
#include "cvxgui/core/messageBoxMaps.h"
#include "cvxgui/core/textFormatFlags.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui {
namespace {

// Styles 3 to 8 are the hatched brushes and their hatch is style - 3, so 5 gives hatch 2. A style
// outside 1 to 8 becomes solid, which is why the way back is not always the identity: 0, 9 and -1
// all return as 2.
TEST(DrawingTables, BrushStylesBothWays) {
  struct row {
    std::int32_t style;
    std::uint32_t nativeStyle;
    std::int32_t hatch, back;
  };
  const row rows[] = {{1, bsNull, 0, 1},    {2, bsSolid, 0, 2},   {3, bsHatched, 0, 3}, {4, bsHatched, 1, 4},
                      {5, bsHatched, 2, 5}, {6, bsHatched, 3, 6}, {7, bsHatched, 4, 7}, {8, bsHatched, 5, 8},
                      {0, bsSolid, 0, 2},   {9, bsSolid, 0, 2},   {-1, bsSolid, 0, 2}};
  for (const row& r : rows) {
    const nativeBrush brush = brushToNative(r.style, 0x123456);
    EXPECT_EQ(brush.style, r.nativeStyle) << r.style;
    EXPECT_EQ(brush.hatch, r.hatch) << r.style;
    EXPECT_EQ(brush.colour, 0x123456u);
    EXPECT_EQ(brushFromNative(brush), r.back) << r.style;
  }
  // A hatch outside 0 to 5 reads back as style 7, the same as hatch 4, and both ends of the range
  // are tried. The aggregate's order is style, colour, hatch.
  EXPECT_EQ(brushFromNative({bsHatched, 0, 6}), 7); // unknown hatch
  EXPECT_EQ(brushFromNative({bsHatched, 0, -1}), 7);
}

// The offset of one is applied without a range check, so a mode beyond R2_WHITE is shifted like
// the others: 40 gives 41.
TEST(DrawingTables, DrawModesAreBinaryRasterOperationsMinusOne) {
  EXPECT_EQ(drawModeToNative(0), 1);   // R2_BLACK
  EXPECT_EQ(drawModeToNative(12), 13); // R2_COPYPEN
  EXPECT_EQ(drawModeToNative(15), 16); // R2_WHITE
  EXPECT_EQ(drawModeFromNative(13), defaultDrawMode);
  EXPECT_EQ(drawModeToNative(40), 41); // passed on unchanged
}

// Native modes 2 and 3, and 4 and 5, trade places between the two numberings, and 0 stands for
// native 8. Native 7 (MM_ISOTROPIC) has no counterpart, so it falls back to 1 like an unknown mode
// such as 99, and unknown modes going out also become MM_TEXT.
TEST(DrawingTables, MapModesBothWays) {
  const std::int32_t toNative[][2] = {{0, 8}, {1, 1}, {2, 3}, {3, 2}, {4, 5},
                                      {5, 4}, {6, 6}, {7, 1}, {-1, 1}};
  for (const auto& r : toNative) EXPECT_EQ(mapModeToNative(r[0]), r[1]) << r[0];
  const std::int32_t fromNative[][2] = {{8, 0}, {1, 1}, {3, 2}, {2, 3}, {5, 4},
                                        {4, 5}, {6, 6}, {7, 1}, {99, 1}};
  for (const auto& r : fromNative) EXPECT_EQ(mapModeFromNative(r[0]), r[1]) << r[0];
  // Only 1 (TRANSPARENT) is kept among these values; 0 and 2 both become OPAQUE.
  EXPECT_EQ(backModeToNative(1), 1);
  EXPECT_EQ(backModeToNative(0), 2);
  EXPECT_EQ(backModeToNative(2), 2);
}

// The results are the ternary codes that BitBlt takes, such as 0x00CC0020 (SRCCOPY) for mode 12.
// Modes 0 and 16, just outside the table's ends, give 0. Mode 0 therefore has no ternary code
// here, although drawModeToNative accepts it.
TEST(DrawingTables, RasterOperations) {
  EXPECT_EQ(ropFromMode(1), 0x00000042u);
  EXPECT_EQ(ropFromMode(6), 0x00330008u);
  EXPECT_EQ(ropFromMode(12), 0x00CC0020u);
  EXPECT_EQ(ropFromMode(15), 0x00EE0086u);
  EXPECT_EQ(ropFromMode(0), 0u);
  EXPECT_EQ(ropFromMode(16), 0u);
}

// 10 * 96 / 72 is 13.33 and gives 13, while 10 * 120 / 72 is 16.67 and gives 17. A half moves away
// from zero on either side: -7 / 2 gives -4. A zero divisor and a quotient beyond 32 bits
// (0x40000000 * 4) give -1, which a caller cannot tell from a true -1 such as the rounded -1 / 2.
TEST(DrawingTables, MulDivRoundsHalfAwayFromZero) {
  const std::int32_t rows[][4] = {{12, 96, 72, 16},   {10, 96, 72, 13},      {10, 120, 72, 17}, {1, 1, 2, 1},
                                  {-1, 1, 2, -1},     {-7, 1, 2, -4},        {7, -1, 2, -4},    {5, 3, 0, -1},
                                  {-16, 72, 96, -12}, {0x40000000, 4, 1, -1}};
  for (const auto& r : rows) EXPECT_EQ(mulDiv(r[0], r[1], r[2]), r[3]) << r[0] << " " << r[1] << " " << r[2];
}

// The low byte of a code selects the flag and the flags are combined. In 10 + 8 * 256 the low byte
// is 10 and the second byte 8, which lands in the flags as 0x800. Codes 5 and 11 are accepted but
// add no bits, so a result of 0 is not an error.
TEST(TextFormatFlags, CodesAddUp) {
  struct row {
    std::vector<std::int32_t> codes;
    std::uint32_t flags;
  };
  const row rows[] = {
      {{9, 2, 12}, 0x20 | 0x1 | 0x4},
      {{10 + 8 * 256, 3}, 0x80 | 0x800 | 0x40}, // tab stops every 8: DT_TABSTOP with 8 in the second byte
      {{}, 0},
      {{5, 11}, 0},
      {{0, 4, 6, 7, 8, 13}, 0x8 | 0x200 | 0x100 | 0x800 | 0x2 | 0x10},
      {{3 + 256}, 0x40}, // only code 10 reads the second byte
  };
  for (const row& r : rows) {
    const textFormatFlags result = buildTextFormatFlags(r.codes);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.flags, r.flags);
  }
  // The refused code follows a valid one, so the error must be found beyond the first element of
  // the list.
  for (const std::int32_t refused : {1, 14, 255}) {
    const std::vector<std::int32_t> codes = {9, refused};
    const textFormatFlags result = buildTextFormatFlags(codes);
    EXPECT_EQ(result.error.code, 6010) << refused;
    EXPECT_EQ(result.error.text, u"draw_TextInRect: unsupported format type");
  }
}

// The flags are the sum of four independent choices. All zeros still give 0x2040: 0x40 for the
// icon and 0x2000 (MB_TASKMODAL) for suspend 0. Button sets are renumbered rather than passed on,
// for example 2 becomes 4 (MB_YESNO) and 5 becomes 2 (MB_ABORTRETRYIGNORE).
TEST(MessageBoxMaps, StylesAndTheirRefusals) {
  EXPECT_EQ(messageBoxStyle(0, 0, 0, 0).flags, 0x2040u);
  EXPECT_EQ(messageBoxStyle(1, 1, 1, 1).flags, 0x20u | 1 | 0x100 | 0x1000);
  EXPECT_EQ(messageBoxStyle(2, 2, 2, 0).flags, 0x10u | 4 | 0x200 | 0x2000);
  EXPECT_EQ(messageBoxStyle(3, 3, 0, 0).flags, 0x30u | 3 | 0x2000);
  EXPECT_EQ(messageBoxStyle(0, 4, 0, 0).flags, 0x40u | 5 | 0x2000);
  EXPECT_EQ(messageBoxStyle(0, 5, 0, 0).flags, 0x40u | 2 | 0x2000);
  const struct {
    std::int32_t icon, buttons, defaultButton, suspend;
    const char16_t* text;
  } refusals[] = {
      {4, 0, 0, 0, u"dlg_MessageBox: unsupported icon type"},
      {-1, 9, 0, 0, u"dlg_MessageBox: unsupported icon type"},
      {0, 6, 0, 0, u"dlg_MessageBox: unsupported button type"},
      {0, 0, 3, 0, u"dlg_MessageBox: unsupported default button type"},
      {0, 0, 0, 2, u"dlg_MessageBox: unsupported suspending type"},
  };
  // The error code is the same for each refusal, so only the text tells which argument was bad. In
  // the row with icon -1 and buttons 9 both are bad, and the icon is the one reported.
  for (const auto& r : refusals) {
    const messageBoxFlags result = messageBoxStyle(r.icon, r.buttons, r.defaultButton, r.suspend);
    EXPECT_EQ(result.error.code, 6010);
    EXPECT_EQ(result.error.text, r.text);
  }
}

// The result is the 1-based place of the pressed button within its set, so the same native answer
// can differ: Retry (4) is 2 in set 5 and 1 in set 4. Answers with no place in the set, 0 and 42,
// come back unchanged.
TEST(MessageBoxMaps, AnswersArePositions) {
  const std::int32_t rows[][3] = {
      // answer, buttons, result
      {3, 5, 1},   {4, 5, 2}, {5, 5, 3},            // Abort, Retry, Ignore
      {4, 4, 1},   {2, 4, 2},                       // Retry, Cancel
      {6, 3, 1},   {7, 3, 2}, {2, 3, 3},            // Yes, No, Cancel
      {1, 1, 1},   {2, 1, 2}, {1, 0, 1}, {0, 0, 0}, // OK, Cancel; no box
      {42, 0, 42},
  };
  for (const auto& r : rows)
    EXPECT_EQ(messageBoxResult(r[0], r[1]), r[2]) << r[0] << " with buttons " << r[1];
}

// Fixed disks (3), CD-ROMs (5) and RAM disks (6) are folded into 2, the removable type; remote
// drives keep 4.
TEST(MessageBoxMaps, DriveTypes) {
  const std::uint32_t rows[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 2}, {6, 2}};
  for (const auto& r : rows) EXPECT_EQ(driveTypeFromNative(r[0]), static_cast<std::int32_t>(r[1]));
}

// The code is 6600 plus the distance from 0x4000, so 0x4011 gives 6600 + 17.
TEST(DdeErrors, ManagementErrorsBecome6600To6617) {
  EXPECT_EQ(ddeErrorCode(0x4000), 6600); // DMLERR_ADVACKTIMEOUT
  EXPECT_EQ(ddeErrorCode(0x400A), 6610); // DMLERR_NO_CONV_ESTABLISHED
  EXPECT_EQ(ddeErrorCode(0x4011), 6617); // DMLERR_UNFOUND_QUEUE_ID
}

} // namespace
} // namespace cvx::gui
