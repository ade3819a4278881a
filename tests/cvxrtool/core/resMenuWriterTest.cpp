// Menu templates worked out by hand, refusals, and what an outside resource compiler reads back.
#include "cvxrtool/core/resMenuWriter.h"

#include "cvxrtool/core/resFileWriter.h"
#include "resTestSupport.h"

#include <gtest/gtest.h>

namespace cvx::rtool {
namespace {

using namespace testSupport;

using Bytes = std::vector<std::uint8_t>;

TEST(ResMenuWriter, WritesEachLevelAfterItsPopup) {
  struct MenuCase {
    const char* what;
    std::vector<ResMenuItem> items;
    Bytes bytes;
  };
  // The last item of each level gets 0x80, so a lone pop-up is 0x90, and pop-ups carry no id. In
  // the third case 0x40AB is help (0x4000), last (0x80), column break (0x20), checked (0x08) and
  // disabled (0x03); the leading bar becomes the break and leaves the text.
  const MenuCase cases[] = {
      {"pop-up holding a text item and a separator",
       {popupItem(u"F", {textItem(100, u"O"), separatorItem()})},
       {0, 0, 0, 0, 0x90, 0, 'F', 0, 0, 0, 0, 0, 100, 0, 'O', 0, 0, 0, 0x80, 0, 0, 0, 0, 0}},
      {"top-level text items carry only their own options",
       {textItem(1, u"A"), textItem(2, u"B")},
       {0, 0, 0, 0, 0x00, 0x00, 1, 0, 'A', 0, 0, 0, 0x80, 0x00, 2, 0, 'B', 0, 0, 0}},
      {"disabled, checked and help item with a leading bar",
       {popupItem(u"P", {textItem(7, u"|C", false, menuItemChecked | menuItemHelp)})},
       {0, 0, 0, 0, 0x90, 0, 'P', 0, 0, 0, 0xAB, 0x40, 7, 0, 'C', 0, 0, 0}},
  };
  for (const MenuCase& c : cases) {
    Bytes bytes;
    ASSERT_FALSE(menuTemplate(c.items, bytes)) << c.what;
    EXPECT_EQ(bytes, c.bytes) << c.what;
  }
}

TEST(ResMenuWriter, EntryIsPaddedOutsideItsDataSize) {
  ResFileWriter out;
  ASSERT_FALSE(gen_menu(out, 3, u"", {textItem(1, u"AB")}));
  Bytes file = out.finish();
  EXPECT_EQ(file[32], 14); // DataSize: header 4, flags 2, id 2, text 6
  // The entry starts at 32, behind the lead entry. Its name ordinal follows the two sizes (8
  // bytes), the type (4) and the name's own FFFF mark (2).
  EXPECT_EQ(file[32 + 14], 3);
  EXPECT_EQ(file[32 + 20], 0x30);
  EXPECT_EQ(file[32 + 21], 0x10);
  // Lead entry, header, and 14 data bytes padded to 16.
  EXPECT_EQ(file.size(), 32u + 32u + 16u);
}

TEST(ResMenuWriter, RefusesMenusItCannotWrite) {
  std::vector<ResMenuItem> deep = {textItem(1, u"leaf")};
  // One pop-up more than the deepest menu allows, since the leaf counts as a level too.
  for (std::size_t d = 0; d < deepestMenu; ++d) deep = {popupItem(u"p", deep)};
  struct Refusal {
    std::int64_t id;
    std::u16string name;
    std::vector<ResMenuItem> items;
    const char* text;
  };
  const Refusal cases[] = {
      {1, u"", {}, "gen_menu: Menu has no items"},
      {70000, u"", {textItem(1, u"A")}, "gen_menu: Resource id 70000 is out of range"},
      {1, u"", {popupItem(u"P", {textItem(-2, u"A")})}, "gen_menu: Resource id -2 is out of range"},
      {1, u"M", deep, "gen_menu: Menu is nested too deeply"},
  };
  for (const Refusal& c : cases) {
    ResFileWriter out;
    std::optional<ResGenError> error = gen_menu(out, c.id, c.name, c.items);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->text, c.text);
    // A refused menu must leave nothing behind: the file still holds just its 32-byte lead entry.
    EXPECT_EQ(out.finish().size(), 32u);
  }
  ResFileWriter named;
  // 70000 does not fit a 16-bit ordinal, but with a name given the id is not used, so the menu is
  // written.
  EXPECT_FALSE(gen_menu(named, 70000, u"M", {textItem(1, u"A")}));
}

} // namespace
} // namespace cvx::rtool
