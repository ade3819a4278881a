// The dialog template builder: styles of dialogs and of every control kind written by hand from
// the flag tables, item sizes and layouts, the refusals, and templates read back by the GUI
// library's template reader and by an outside resource compiler.
#include "cvxrtool/core/resDialogTemplate.h"

#include "cvxgui/core/dialogTemplate.h"
#include "cvxrtool/core/resListing.h"
#include "resTestSupport.h"

#include <gtest/gtest.h>

namespace cvx::rtool {
namespace {

using namespace testSupport;

using Bytes = std::vector<std::uint8_t>;
using gui::windefKind;
using gui::windowDefinition;
using gui::windowDefinitionList;

// With units 2 the rectangle is already in dialog units and reaches the template unscaled; units 0
// means pixels. The rectangle holds left, top, right and bottom, not a width and height.
windowDefinition dialog(std::int32_t wintype, std::vector<std::uint32_t> flags = {},
                        std::u16string title = u"", gui::rectangle rect = {0, 0, 100, 50},
                        std::int32_t units = 2) {
  windowDefinition d;
  d.kind = windefKind::dlg;
  d.shape = {wintype, rect, std::move(title), units};
  d.flags = std::move(flags);
  return d;
}

windowDefinition control(std::int32_t wintype, std::vector<std::uint32_t> flags = {},
                         std::u16string title = u"", std::int32_t id = 1) {
  windowDefinition c;
  c.kind = windefKind::ctl;
  // The template stores this as position 4, 6 and size 50 by 14, that is 54 - 4 and 20 - 6, which
  // the byte tables below rely on.
  c.shape = {wintype, {4, 6, 54, 20}, std::move(title), 2};
  c.controlId = id;
  c.flags = std::move(flags);
  return c;
}

TEST(ResDialogTemplate, DialogStylesFollowTheirFlags) {
  struct StyleCase {
    const char* what;
    windowDefinition dialog;
    std::uint32_t style;
  };
  // The font must be announced by the kind as well as by the face name and size; it adds the bit
  // 0x40 to the style.
  windowDefinition withFont = dialog(6);
  withFont.kind = windefKind::dlgfont;
  withFont.faceName = u"Arial";
  withFont.pointSize = 8;
  // Window type 6 starts from popup, visible and modal frame, and type 7 has a border in place of
  // the frame. Flag 69 swaps popup for child, turning 0x90800000 into 0x50800000. After flag 0 the
  // remaining values are bits and no longer flag numbers: 0x1234 | 11 gives 0x123F, and the 11
  // does not hide the window as it does in the row above.
  const StyleCase cases[] = {
      {"modal", dialog(6), 0x90000080},
      {"modal with a font", withFont, 0x900000C0},
      {"modeless", dialog(7), 0x90800000},
      {"modeless child", dialog(7, {69}), 0x50800000},
      {"caption and system menu", dialog(6, {9, 4}), 0x90C80080},
      {"sizing, boxes, scroll bars", dialog(7, {2, 5, 6, 7, 8}), 0x90B70000},
      {"hidden, disabled, clipping", dialog(7, {11, 12, 17, 18}), 0x8E800000},
      {"raw bits after flag 0", dialog(7, {0, 0x1234, 11}), 0x9080123F},
      {"unknown flags have no effect", dialog(6, {1, 3, 99}), 0x90000080},
  };
  for (const StyleCase& c : cases) {
    ResDialogTemplate t = res_make_dlg_template({c.dialog});
    ASSERT_EQ(t.error.code, 0) << c.what;
    // The style is the first four bytes of the template.
    EXPECT_EQ(u32At(t.bytes, 0), c.style) << c.what;
  }
}

TEST(ResDialogTemplate, ControlStylesFollowTheirKindAndFlags) {
  struct StyleCase {
    std::int32_t wintype;
    std::vector<std::uint32_t> flags;
    std::uint32_t style;
    // Rows that leave this out expect no extended style bits.
    std::uint32_t extendedStyle = 0;
  };
  // Most rows share 0x54000000, which is child, visible and clip siblings; type 18 lacks the last
  // unless flag 18 adds it. The meaning of a flag depends on the type: 48 adds 0x80 for type 17
  // but not for type 16. Keep the order inside a row, since the low byte is 0x09 where 41 comes
  // before 67 and 0x89 where it comes after. In the last row 19 follows flag 0, so it is the raw
  // value 0x13 and sets no extended bit.
  const StyleCase cases[] = {
      {8, {26, 23}, 0x54010001},
      {8, {35, 23}, 0x5400000B},
      {9, {}, 0x54000004},
      {9, {51, 25}, 0x54020009},
      {9, {34, 35}, 0x5400002B},
      {10, {51, 34}, 0x54000023},
      {10, {50}, 0x54000005},
      {10, {68}, 0x54000006},
      {11, {26}, 0x54010000},
      {12, {}, 0x54000001},
      {13, {}, 0x54800000},
      {13, {0, 0x1234}, 0x54801234},
      {13, {38, 28, 44, 49, 7, 8}, 0x54301024},
      {14, {26, 25, 32}, 0x54000001},
      {14, {11, 12, 70, 41, 67}, 0x48000009},
      {14, {67, 41}, 0x54000089},
      {15, {38, 53}, 0x54000003},
      {15, {52, 61, 30}, 0x54801200},
      {16, {53, 56, 46}, 0x54000343},
      {17, {48, 8}, 0x54200082},
      {16, {48}, 0x54000003},
      {18, {26}, 0x50000007},
      {18, {18}, 0x54000007},
      {19, {}, 0x54000003},
      {20, {1, 19, 20}, 0x54800000, 0x28},
      {20, {0, 19}, 0x54000013},
  };
  for (const StyleCase& c : cases) {
    // Starting from 99 makes the test fail if the function leaves its output untouched where 0 is
    // expected.
    std::uint32_t extended = 99;
    EXPECT_EQ(res_control_style(c.wintype, c.flags, extended), c.style) << c.wintype;
    EXPECT_EQ(extended, c.extendedStyle) << c.wintype;
  }
}

TEST(ResDialogTemplate, LaysOutHeaderAndItems) {
  // A modal dialog in pixels (0, 0, 200, 100) with base units 8 x 16: 100 x 50 dialog units.
  ResDialogTemplate empty = res_make_dlg_template({dialog(6, {}, u"Hi", {0, 0, 200, 100}, 0)});
  ASSERT_EQ(empty.error.code, 0);
  // The width is 200 * 4 / 8 = 100 and the height 100 * 8 / 16 = 50. The 18 fixed bytes are
  // followed by an empty menu, an empty class and the title with its terminator, 28 bytes in all,
  // so no padding is needed.
  const Bytes expected = {0x80, 0, 0,  0x90, 0, 0, 0, 0, 0,   0, 0,   0, 0, 0,
                          100,  0, 50, 0,    0, 0, 0, 0, 'H', 0, 'i', 0, 0, 0};
  EXPECT_EQ(empty.bytes, expected);

  windowDefinition icon = control(19, {}, u"", 7);
  icon.kind = windefKind::icon;
  icon.iconId = 5;
  windowDefinition custom = control(20, {}, u"abc", 8);
  custom.kind = windefKind::customctl;
  custom.className = u"Spinny";
  ResDialogTemplate t = res_make_dlg_template({dialog(7), icon, custom});
  ASSERT_EQ(t.error.code, 0);
  // The header is 18 fixed bytes and three empty texts, 24 in all. The icon takes 18 + 4 + 4 + 2 =
  // 28, and the custom control 18 + 14 + 8 + 2 = 42, rounded up to 44 so that a following item
  // would start on a multiple of 4.
  ASSERT_EQ(t.bytes.size(), 24u + 28u + 44u);
  EXPECT_EQ(u16At(t.bytes, 8), 2); // item count
  // The icon control: placement, id, class 0xFFFF 0x82, title 0xFFFF 5, no creation data.
  const Bytes iconItem = {3,  0, 0, 0x54, 0,    0,    0,    0, 4,    0,    6, 0, 50, 0,
                          14, 0, 7, 0,    0xFF, 0xFF, 0x82, 0, 0xFF, 0xFF, 5, 0, 0,  0};
  EXPECT_EQ(Bytes(t.bytes.begin() + 24, t.bytes.begin() + 52), iconItem);
  // The custom control: class "Spinny" and title "abc" as texts, 42 bytes and 2 of padding.
  EXPECT_EQ(u16At(t.bytes, 52 + 18), u'S');
  // The class name takes 14 bytes, six characters and a terminator of two bytes each, so the title
  // starts right behind it.
  EXPECT_EQ(u16At(t.bytes, 52 + 18 + 14), u'a');
  // Offset 40 is the creation data size, which comes after the title and stays 0.
  EXPECT_EQ(u16At(t.bytes, 52 + 40), 0);
}

TEST(ResDialogTemplate, RefusesListsItCannotBuild) {
  windowDefinition child = control(8);
  child.kind = windefKind::childwin;
  // The title alone takes 402 bytes with its terminator, so 199 such controls pass the 65,536
  // bytes of the limit whatever else an item holds.
  windowDefinition many = control(13, {}, std::u16string(200, u'x'));
  struct RefusalCase {
    const char* what;
    windowDefinitionList list;
    std::int32_t code;
  };
  // Code 6004 refuses a list of the wrong shape, where one dialog must come first and nothing but
  // controls may follow. Code 6001 refuses a window that cannot be expressed, and 6002 a template
  // that grows too large. Flag 69 is refused here on type 6, while type 7 accepts it in the style
  // test.
  const RefusalCase cases[] = {
      {"empty list", {}, 6004},
      {"starts with a control", {control(8)}, 6004},
      {"window among the controls", {dialog(6), child}, 6004},
      {"dialog among the controls", {dialog(6), dialog(7)}, 6004},
      {"modal child dialog", {dialog(6, {69})}, 6001},
      {"control of window type 21", {dialog(6), control(21)}, 6001},
      {"control of window type 7", {dialog(6), control(7)}, 6001},
      {"longer than 64 KB", windowDefinitionList(200, many), 6002},
  };
  const_cast<windowDefinitionList&>(cases[7].list)[0] = dialog(6);
  for (const RefusalCase& c : cases) {
    ResDialogTemplate t = res_make_dlg_template(c.list);
    EXPECT_EQ(t.error.code, c.code) << c.what;
    // A refusal must not hand back a half-built template, even when the fault is found late in the
    // list.
    EXPECT_TRUE(t.bytes.empty()) << c.what;
  }
}

TEST(ResDialogTemplate, ReadsBackThroughTheGuiTemplateReader) {
  windowDefinition top = dialog(6, {9, 4}, u"Settings", {10, 20, 210, 120});
  top.kind = windefKind::dlgfont;
  top.faceName = u"Tahoma";
  top.pointSize = 9;
  windowDefinition icon = control(19, {}, u"", 7);
  icon.kind = windefKind::icon;
  icon.iconId = 3;
  windowDefinition custom = control(20, {}, u"abc", 8);
  custom.kind = windefKind::customctl;
  custom.className = u"Spinny";
  // The list mixes standard controls with an icon and a custom class, so the reader has to tell
  // numeric classes and titles from written ones.
  const windowDefinitionList list = {top,
                                     control(8, {}, u"OK", 1),
                                     control(13, {}, u"", 2),
                                     control(14, {}, u"Name:", 3),
                                     control(15, {}, u"", 4),
                                     icon,
                                     custom};
  ResDialogTemplate t = res_make_dlg_template(list);
  ASSERT_EQ(t.error.code, 0);
  gui::readTemplate back = gui::readDialogTemplate(t.bytes);
  ASSERT_EQ(back.error.code, 0);
  // The sizes must agree before the loop indexes both lists.
  ASSERT_EQ(back.list.size(), list.size());
  // Flags are left out of this comparison; the rebuild at the end checks them through the bytes
  // they produce.
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(back.list[i].kind, list[i].kind) << i;
    EXPECT_EQ(back.list[i].shape.wintype, list[i].shape.wintype) << i;
    EXPECT_EQ(back.list[i].shape.rect, list[i].shape.rect) << i;
    EXPECT_EQ(back.list[i].shape.title, list[i].shape.title) << i;
    EXPECT_EQ(back.list[i].controlId, list[i].controlId) << i;
    EXPECT_EQ(back.list[i].iconId, list[i].iconId) << i;
    EXPECT_EQ(back.list[i].className, list[i].className) << i;
  }
  EXPECT_EQ(back.list[0].faceName, u"Tahoma");
  EXPECT_EQ(back.list[0].pointSize, 9u);
  // A template holds styles, not flags: the reader gives the flags of each style, which build the
  // same template again.
  ResDialogTemplate again = res_make_dlg_template(back.list);
  ASSERT_EQ(again.error.code, 0);
  EXPECT_EQ(again.bytes, t.bytes);
}

TEST(ResDialogTemplate, GenDialogWritesTheEntryOrReportsTheRefusal) {
  ResFileWriter out;
  // An empty optional means success, so the assertion is that no error came back.
  ASSERT_FALSE(gen_dialog(out, {dialog(6), control(8, {}, u"OK")}, 0, u"DLG"));
  Bytes file = out.finish();
  // Offset 32 skips the empty entry that opens a .res file. A text name of three characters and a
  // terminator takes 8 bytes where a number takes 4, which makes the header 36 instead of 32.
  EXPECT_EQ(u32At(file, 32 + 4), 36u);     // HeaderSize with the name "DLG"
  EXPECT_EQ(u16At(file, 32 + 24), 0x1030); // MemoryFlags
  // The untitled dialog gives 24 bytes. The button needs 18 + 4 + 6 + 2 = 30, rounded up to 32.
  EXPECT_EQ(u32At(file, 32), 24u + 32u);   // DataSize: the template, a multiple of 4
  EXPECT_EQ(listResFile(file).values, (std::vector<std::int32_t>{5, 101}));

  std::optional<ResGenError> refused = gen_dialog(out, {dialog(6, {69})}, 3, u"");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, 6005);
  // The entry's own code is 6005, and the builder's code 6001 survives in the text alone.
  EXPECT_EQ(refused->text, "gen_dialog: A modal dialog cannot be a child dialog (6001)");
  // Finishing the writer again must give the same bytes, which proves that the refused dialog left
  // nothing behind.
  EXPECT_EQ(out.finish(), file);
}

} // namespace
} // namespace cvx::rtool
