// Dialog templates: exact bytes worked out by hand, item sizes, reading back, and every refusal
// (bad items, unregistered classes, no room, truncated, lying and extended templates).
#include "cvxgui/core/dialogTemplate.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

using bytes = std::vector<std::uint8_t>;

// Units 2 mark the rectangle as dialog units, so the writer stores the numbers as given and the
// expected bytes can be worked out by hand. The kind argument is the wintype: 6 for a modal
// dialog, 7 for a modeless one.
windowDefinition dialogItem(std::int32_t kind, rectangle r, std::u16string title,
                            std::vector<std::uint32_t> flags) {
  windowDefinition d;
  d.kind = windefKind::dlg;
  d.shape = {kind, r, std::move(title), 2};
  d.flags = std::move(flags);
  return d;
}

// Makes a plain control item. Tests for icons and custom controls start from it and then change
// the kind and add the icon number or class name.
windowDefinition control(std::int32_t type, rectangle r, std::u16string title, std::int32_t id,
                         std::vector<std::uint32_t> flags = {}) {
  windowDefinition d;
  d.kind = windefKind::ctl;
  d.shape = {type, r, std::move(title), 2};
  d.controlId = id;
  d.flags = std::move(flags);
  return d;
}

TEST(DialogTemplate, KnownBytesOfAModelessDialogWithAnEdit) {
  // Rectangles are given by their corners but stored as position and size: from x -4 to 96 is a
  // width of 100, and from y 2 to 42 a height of 40.
  windowDefinitionList list{dialogItem(7, {-4, 2, 96, 42}, u"Ab", {9}),
                            control(13, {5, 5, 45, 17}, u"x", 100, {26})};
  writtenTemplate t = writeDialogTemplate(list, {});
  ASSERT_EQ(t.error.code, 0);
  const bytes expected{
      0x00, 0x00, 0xC0, 0x90, 0x00, 0x00, 0x00, 0x00, // popup, visible, border, caption; no extended
      0x01, 0x00, 0xFC, 0xFF, 0x02, 0x00, 0x64, 0x00, 0x28, 0x00, // one item, x -4, y 2, 100 x 40
      0x00, 0x00, 0x00, 0x00,                                     // no menu, dialog class
      0x41, 0x00, 0x62, 0x00, 0x00, 0x00,                         // "Ab"
      0x00, 0x00, 0x81, 0x54, 0x00, 0x00, 0x00, 0x00, // edit: child, visible, clip, border, tab stop
      0x05, 0x00, 0x05, 0x00, 0x28, 0x00, 0x0C, 0x00, 0x64, 0x00, // 5,5 40 x 12, id 100
      0xFF, 0xFF, 0x81, 0x00,                                     // EDIT atom
      0x78, 0x00, 0x00, 0x00,                                     // "x"
      0x00, 0x00,                                                 // no creation data
  };
  // The header takes 18 bytes, 2 each for menu and class and 6 for the title, 28 in all. That is
  // already a multiple of 4, where an item must start, so there is no padding before the edit. The
  // edit takes 28 more.
  EXPECT_EQ(t.bytes, expected);

  readTemplate back = readDialogTemplate(t.bytes);
  ASSERT_EQ(back.error.code, 0);
  ASSERT_EQ(back.list.size(), 2u);
  EXPECT_EQ(back.list[0].kind, windefKind::dlg);
  EXPECT_EQ(back.list[0].shape, (windowShape{7, {-4, 2, 96, 42}, u"Ab", 2}));
  // Only 9 was asked for. The reader derives flags from the style bits, so those for bits that the
  // writer adds itself, 13 and 10, come back as well.
  EXPECT_EQ(back.list[0].flags, (std::vector<std::uint32_t>{9, 13, 10}));
  EXPECT_EQ(back.list[1].kind, windefKind::ctl);
  EXPECT_EQ(back.list[1].controlId, 100);
  EXPECT_EQ(back.list[1].shape, (windowShape{13, {5, 5, 45, 17}, u"x", 2}));
  // The written flag 26 comes first, followed by those for the default style bits. The comparison
  // includes the order.
  EXPECT_EQ(back.list[1].flags, (std::vector<std::uint32_t>{26, 10, 13, 31}));
}

TEST(DialogTemplate, FontDialogHeaderIsSixtyBytes) {
  // The font fields go into the template only for the kind dlgfont, so the kind set by the helper
  // is replaced.
  windowDefinition d = dialogItem(6, {0, 0, 100, 40}, u"Find", {});
  d.kind = windefKind::dlgfont;
  d.faceName = u"Face12Letter";
  d.pointSize = 8;
  writtenTemplate t = writeDialogTemplate({d}, {});
  ASSERT_EQ(t.error.code, 0);
  // 18 bytes of fixed fields, 2 each for menu and class and 10 for "Find" make 32. The point size
  // adds 2, and the face name of 12 letters with its terminator 26.
  ASSERT_EQ(t.bytes.size(), 60u);
  EXPECT_EQ(t.bytes[0], 0xC0); // DS_SETFONT | DS_MODALFRAME
  EXPECT_EQ(t.bytes[3], 0x90);
  EXPECT_EQ(t.bytes[32], 8); // point size after the title

  readTemplate back = readDialogTemplate(t.bytes);
  ASSERT_EQ(back.error.code, 0);
  ASSERT_EQ(back.list.size(), 1u);
  EXPECT_EQ(back.list[0].kind, windefKind::dlgfont);
  EXPECT_EQ(back.list[0].shape.wintype, 6);
  EXPECT_EQ(back.list[0].faceName, u"Face12Letter");
  EXPECT_EQ(back.list[0].pointSize, 8u);
  EXPECT_EQ(back.list[0].flags, (std::vector<std::uint32_t>{13, 10}));
}

TEST(DialogTemplate, ControlItemSizesGrowWithTheTitle) {
  struct row {
    std::u16string title;
    std::size_t itemSize;
  };
  // An item is 18 fixed bytes, 4 for the class, 2 per title character and its terminator, and 2
  // for the creation data size, rounded up to a multiple of 4. For "ab" that is 18 + 4 + 6 + 2 =
  // 30, so 32; "abc" needs exactly 32.
  const row rows[] = {{u"", 28}, {u"a", 28}, {u"ab", 32}, {u"abc", 32}, {u"abcd", 36}, {u"abcde", 36}};
  for (const auto& r : rows) {
    windowDefinitionList list{dialogItem(7, {0, 0, 10, 10}, u"", {}), control(8, {0, 0, 5, 5}, r.title, 1)};
    writtenTemplate t = writeDialogTemplate(list, {});
    ASSERT_EQ(t.error.code, 0);
    // 24 is the header of a dialog with an empty title: 18 + 2 + 2 + 2. What remains is the single
    // item with its padding.
    EXPECT_EQ(t.bytes.size() - 24, r.itemSize) << r.title.size();
  }
}

TEST(DialogTemplate, IconsAndCustomControlsReadBack) {
  windowDefinition icon = control(19, {1, 2, 21, 22}, u"", 7);
  icon.kind = windefKind::icon;
  // The resource number is separate from the control id 7, and both must survive the trip through
  // the template.
  icon.iconId = 9012;
  windowDefinition custom = control(20, {0, -3, 30, 10}, u"go", 8, {1, 72});
  custom.kind = windefKind::customctl;
  custom.className = u"myPanel";
  writtenTemplate t = writeDialogTemplate({dialogItem(6, {0, 0, 50, 50}, u"", {}), icon, custom}, {});
  ASSERT_EQ(t.error.code, 0);
  readTemplate back = readDialogTemplate(t.bytes);
  ASSERT_EQ(back.error.code, 0);
  ASSERT_EQ(back.list.size(), 3u);
  EXPECT_EQ(back.list[1].kind, windefKind::icon);
  EXPECT_EQ(back.list[1].iconId, 9012u);
  EXPECT_EQ(back.list[1].shape, (windowShape{19, {1, 2, 21, 22}, u"", 2}));
  EXPECT_EQ(back.list[2].kind, windefKind::customctl);
  EXPECT_EQ(back.list[2].className, u"myPanel");
  EXPECT_EQ(back.list[2].shape, (windowShape{20, {0, -3, 30, 10}, u"go", 2}));
  // The flags went in as 1, 72 and come back in the reader's own order, together with the defaults
  // 10 and 13.
  EXPECT_EQ(back.list[2].flags, (std::vector<std::uint32_t>{10, 13, 72, 1}));
}

TEST(DialogTemplate, PixelRectanglesAreConvertedWithTheBaseUnits) {
  windowDefinition d = dialogItem(7, {-9, 15, 80, 33}, u"", {});
  // Units 0 mean pixels, the case in which the writer needs the base units from the options.
  d.shape.units = 0;
  templateOptions options;
  options.units = {7, 16};
  writtenTemplate t = writeDialogTemplate({d}, options);
  ASSERT_EQ(t.error.code, 0);
  // The negative edge tells the rounding apart: -36 / 7 is about -5.14, which gives -5 toward zero
  // but would give -6 if rounded down.
  readTemplate back = readDialogTemplate(t.bytes);
  // -9*4/7 = -5 (toward zero), 15*8/16 = 7, 80*4/7 = 45, 33*8/16 = 16
  EXPECT_EQ(back.list[0].shape.rect, (rectangle{-5, 7, -5 + 50, 7 + 9}));
}

TEST(DialogTemplate, WriterRefusals) {
  windowDefinitionList good{dialogItem(7, {0, 0, 10, 10}, u"", {})};
  // Appends one item to a copy of a valid dialog, so that the item is the sole cause of the
  // refusal.
  auto with = [&](windowDefinition item) {
    windowDefinitionList l = good;
    l.push_back(std::move(item));
    return l;
  };
  windowDefinition top = control(1, {}, u"", 0);
  top.kind = windefKind::topwin;
  windowDefinition custom = control(20, {}, u"", 0);
  custom.kind = windefKind::customctl;
  custom.className = u"unknown";
  // 40000 characters take 80000 bytes, more than the whole template may have.
  windowDefinition longTitle = control(8, {}, std::u16string(40000, u'a'), 0);
  windowDefinitionList modalChild{dialogItem(6, {0, 0, 10, 10}, u"", {69})};
  // The class check is an option with a callback that answers for a name. Here the name "known"
  // alone counts as registered.
  templateOptions checked;
  checked.classCheck = true;
  checked.isClassRegistered = [](std::u16string_view name) { return name == u"known"; };

  struct row {
    const char* what;
    windowDefinitionList list;
    templateOptions options;
    std::int32_t code;
    // Whether the error carries a text as well as a code. Among these rows that holds just for the
    // child flag on a modal dialog.
    bool raised;
  };
  const row rows[] = {
      {"empty list", {}, {}, 6004, false},
      {"first item a control", {control(8, {}, u"", 1)}, {}, 6004, false},
      {"later item a window", with(top), {}, 6004, false},
      {"wintype outside 8-20", with(control(21, {}, u"", 1)), {}, 6004, false},
      {"wintype 7 as a control", with(control(7, {}, u"", 1)), {}, 6004, false},
      {"ctl of wintype 20 has no class", with(control(20, {}, u"", 1)), {}, 6004, false},
      {"unregistered class", with(custom), checked, 6309, false},
      {"title larger than the buffer", with(longTitle), {}, 6002, false},
      {"child flag on a modal dialog", modalChild, {}, 6001, true},
  };
  for (const auto& r : rows) {
    writtenTemplate t = writeDialogTemplate(r.list, r.options);
    EXPECT_EQ(t.error.code, r.code) << r.what;
    EXPECT_EQ(!t.error.text.empty(), r.raised) << r.what;
    // A refused list gives no bytes at all, not even those of the items before the bad one.
    EXPECT_TRUE(t.bytes.empty()) << r.what;
  }
  // The same item passes once its class is registered, so the 6309 above came from the name and
  // nothing else in the item.
  custom.className = u"known";
  EXPECT_EQ(writeDialogTemplate(with(custom), checked).error.code, 0);
  templateOptions noValidation;
  noValidation.validation = false;
  // The rule about modal dialogs and the child flag is part of validation, so the list is written
  // when validation is off.
  EXPECT_EQ(writeDialogTemplate(modalChild, noValidation).error.code, 0);
}

TEST(DialogTemplate, TheLargestTemplateThatFitsIsWritten) {
  // Header 24 bytes; each item with a 3-character title is 32 bytes: 2047 items fill 65,528.
  windowDefinitionList list{dialogItem(7, {0, 0, 10, 10}, u"", {})};
  // 24 + 2047 * 32 = 65528. One more item would need 65560 bytes, past 64 KB, and is refused with
  // 6002.
  for (int i = 0; i < 2047; ++i) list.push_back(control(8, {}, u"abc", i));
  writtenTemplate t = writeDialogTemplate(list, {});
  ASSERT_EQ(t.error.code, 0);
  EXPECT_EQ(t.bytes.size(), 65528u);
  list.push_back(control(8, {}, u"abc", 0));
  EXPECT_EQ(writeDialogTemplate(list, {}).error.code, 6002);
}

TEST(DialogTemplate, ReaderRefusesBadTemplates) {
  windowDefinitionList list{dialogItem(7, {0, 0, 10, 10}, u"T", {}), control(8, {}, u"ok", 1)};
  // The damaged copies rely on this layout: a header of 26 bytes padded to 28, then one item of 30
  // bytes padded to 32, 60 in all. Changing a title in the list moves the offsets used below.
  const bytes good = writeDialogTemplate(list, {}).bytes;
  bytes lying = good;
  lying[8] = 3; // claims three items
  bytes extended = good;
  // A version word of 1 followed by 0xFFFF is the mark of the extended dialog template format.
  extended[0] = 0x01, extended[1] = 0x00, extended[2] = 0xFF, extended[3] = 0xFF;
  bytes unterminated = good;
  // Leaves 54 bytes. The item's title starts at 28 + 18 + 4 = 50, so its two letters remain and
  // the data ends where the terminator was.
  unterminated.resize(good.size() - 6); // the item's title loses its terminator
  bytes creationData = good;
  // Byte 56 is the low byte of the creation data size, which now claims 8 bytes where just the 2
  // bytes of padding follow.
  creationData[creationData.size() - 4] = 8; // creation data that is not there

  struct row {
    const char* what;
    bytes data;
  };
  // The cuts fall inside the structures: 15 bytes are less than the 18 fixed ones of the header,
  // and 40 end within the item that begins at 28.
  const row rows[] = {
      {"empty", {}},
      {"header cut", bytes(good.begin(), good.begin() + 15)},
      {"item cut", bytes(good.begin(), good.begin() + 40)},
      {"more items claimed than held", lying},
      {"extended format", extended},
      {"string without terminator", unterminated},
      {"creation data past the end", creationData},
  };
  for (const auto& r : rows) {
    readTemplate back = readDialogTemplate(r.data);
    EXPECT_EQ(back.error.code, 6004) << r.what;
    // Reading errors come with a text, unlike the writer's 6004. The list is empty even when the
    // header could be read before the fault.
    EXPECT_FALSE(back.error.text.empty()) << r.what;
    EXPECT_TRUE(back.list.empty()) << r.what;
  }
  // The undamaged template reads without error, so the refusals come from the changes made to its
  // copies.
  EXPECT_EQ(readDialogTemplate(good).error.code, 0);
}

TEST(DialogTemplate, LongFaceNamesAreCutAndSkipped) {
  windowDefinition d = dialogItem(7, {0, 0, 10, 10}, u"", {});
  d.kind = windefKind::dlgfont;
  d.faceName = std::u16string(300, u'f');
  writtenTemplate t = writeDialogTemplate({d, control(8, {}, u"b", 4)}, {});
  readTemplate back = readDialogTemplate(t.bytes);
  ASSERT_EQ(back.error.code, 0);
  // Of the 300 characters 255 come back.
  EXPECT_EQ(back.list[0].faceName.size(), 255u);
  ASSERT_EQ(back.list.size(), 2u);
  // The control after the long name is still found with its title, so the reader resumes at the
  // right place behind the face name.
  EXPECT_EQ(back.list[1].shape.title, u"b");
}

} // namespace
} // namespace cvx::gui
