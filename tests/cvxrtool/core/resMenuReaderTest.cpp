// The menu template reader: templates by hand, what our writer and an outside resource compiler
// write, the help item, and the refusals.
#include "cvxrtool/core/resMenuReader.h"

#include "cvxrtool/core/resListing.h"
#include "resTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace cvx::rtool {
namespace {

using namespace testSupport;

using Bytes = std::vector<std::uint8_t>;

TEST(ResMenuReader, ReadsTemplatesByHandAndOurOwn) {
  // A pop-up holding a grey, checked item in a new column and a separator; then the help item.
  const Bytes bytes = {0, 0, 0,    0, 0x10, 0, 'F', 0, 0,    0,    0x29, 0, 100, 0, 'O', 0,
                       0, 0, 0x80, 0, 0,    0, 0,   0, 0x80, 0x40, 200,  0, 'H', 0, 0,   0};
  // Flags 0x29 combine grey (0x01), checked (0x08) and column break (0x20). The break comes back
  // as a leading bar in the text, "|O". The 0x80 bit marks the last item of a level, here the
  // separator and, at the top, the help item.
  std::optional<std::vector<ResMenuItem>> items = readMenuTemplate(bytes);
  ASSERT_TRUE(items);
  EXPECT_TRUE(
      sameItems(*items, {popupItem(u"F", {textItem(100, u"|O", false, menuItemChecked), separatorItem()}),
                         textItem(200, u"H", true, menuItemHelp)}));

  const std::vector<ResMenuItem> written = {
      popupItem(u"&File",
                {textItem(1, u"&Open"), separatorItem(), popupItem(u"More", {textItem(2, u"x", false)})}),
      textItem(3, u"Go"), textItem(4, u"Help", true, menuItemHelp)};
  Bytes ours;
  // A true result stands for a refusal, so ASSERT_FALSE means the template was written.
  ASSERT_FALSE(menuTemplate(written, ours));
  items = readMenuTemplate(ours);
  ASSERT_TRUE(items);
  EXPECT_TRUE(sameItems(*items, written));
}

TEST(ResMenuReader, OnlyTheFirstTopLevelHelpItemKeepsTheHelpFlag) {
  // Three items besides the first also ask for something that is lost: item 3 its check mark, item
  // 4 a second help mark, and item 5 a help mark inside a pop-up.
  std::vector<ResMenuItem> items = {
      textItem(1, u"a"), textItem(2, u"b"), textItem(3, u"c", true, menuItemHelp | menuItemChecked),
      textItem(4, u"d", true, menuItemHelp), popupItem(u"e", {textItem(5, u"f", true, menuItemHelp)})};
  Bytes bytes;
  ASSERT_FALSE(menuTemplate(items, bytes));
  std::optional<std::vector<ResMenuItem>> back = readMenuTemplate(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[2].flags, menuItemHelp); // the check bit is not kept
  EXPECT_EQ((*back)[3].flags, 0u);
  EXPECT_EQ((*back)[4].subItems[0].flags, 0u);
}

#ifdef CVX_MIXED_RES
TEST(ResMenuReader, ReadsWhatAnOutsideCompilerWrites) {
  std::ifstream in(CVX_MIXED_RES, std::ios::binary);
  Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The menu is named by a string, so it is found by its listing number 1.
  std::optional<ResLocation> at = locateResEntry(file, 4, 1);
  ASSERT_TRUE(at);
  std::optional<std::vector<ResMenuItem>> items =
      readMenuTemplate(std::span<const std::uint8_t>(file).subspan(at->dataOffset, at->dataSize));
  ASSERT_TRUE(items);
  EXPECT_TRUE(sameItems(*items, {popupItem(u"File", {textItem(10, u"Open")})}));
}
#endif

TEST(ResMenuReader, RefusesTemplatesItCannotRead) {
  Bytes good;
  ASSERT_FALSE(menuTemplate({popupItem(u"F", {textItem(1, u"a")})}, good));
  std::vector<ResMenuItem> deep = {textItem(1, u"leaf")};
  // The leaf is a level itself, so deepestMenu - 1 pop-ups around it reach the limit exactly, and
  // both writer and reader accept that.
  for (std::size_t depth = 0; depth + 1 < deepestMenu; ++depth) deep = {popupItem(u"p", deep)};
  Bytes deepest;
  ASSERT_FALSE(menuTemplate(deep, deepest));
  ASSERT_TRUE(readMenuTemplate(deepest));
  Bytes tooDeep = {0, 0, 0, 0};
  // Each four bytes are a pop-up that is the last of its level (0x90) with an empty text. As many
  // of them as deepestMenu open one level too many.
  for (std::size_t depth = 0; depth < deepestMenu; ++depth) tooDeep.insert(tooDeep.end(), {0x90, 0, 0, 0});
  // Every proper prefix must be refused, from no bytes at all to one byte short of the full
  // template.
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(readMenuTemplate(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))))
        << cut;
  Bytes extended = good;
  // The first word is the template version; 1 marks the extended menu format, which this reader
  // does not take.
  extended[0] = 1;
  EXPECT_FALSE(readMenuTemplate(extended));
  EXPECT_FALSE(readMenuTemplate(tooDeep));
  Bytes hugeHeader = good;
  // The second word is the size of further header data, so 0xFFFF puts the first item far beyond
  // the end.
  hugeHeader[2] = 0xFF, hugeHeader[3] = 0xFF;
  EXPECT_FALSE(readMenuTemplate(hugeHeader));
}

// Template items as a native menu shows them. Each row is one top-level level of items written
// by hand: {flags, id, text} (pop-ups take the next rows up to a closing item).
struct TemplateItem {
  std::uint16_t flags;
  std::uint16_t id;
  std::u16string text;
};

// Writes the flags just as given: the caller must set 0x80 on the last item of each level, or the
// reader will expect more items.
Bytes handTemplate(const std::vector<TemplateItem>& items) {
  Bytes bytes = {0, 0, 0, 0};
  for (const TemplateItem& item : items) {
    bytes.insert(bytes.end(), {std::uint8_t(item.flags), std::uint8_t(item.flags >> 8)});
    // Pop-ups have no id word in a template, so their id field is ignored here.
    if (!(item.flags & 0x10)) bytes.insert(bytes.end(), {std::uint8_t(item.id), std::uint8_t(item.id >> 8)});
    for (char16_t c : item.text) bytes.insert(bytes.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
    bytes.insert(bytes.end(), {0, 0});
  }
  return bytes;
}

TEST(ResMenuReader, ShowsItemsAsTheNativeMenuDoes) {
  const std::u16string longText(300, u'x');
  // An empty text makes a separator only when the id is 0 and no other option is set, so {0, 5}
  // and the grey {0x1, 0} are both dropped. In the position case the help item is at template
  // index 2, but dropping the first item leaves two shown items, so none gets the mark.
  struct Case {
    const char* what;
    std::vector<TemplateItem> items;
    std::vector<ResMenuItem> shown;
  } cases[] = {
      {"an item without text is left out", {{0, 5, u""}, {0x80, 6, u"b"}}, {textItem(6, u"b")}},
      {"a grey item without text is no separator", {{0x1, 0, u""}, {0x80, 6, u"b"}}, {textItem(6, u"b")}},
      {"a break is a new column too",
       {{0x40, 1, u"a"}, {0x80, 2, u"b"}},
       {textItem(1, u"|a"), textItem(2, u"b")}},
      {"a blank text reads as empty, then is left out", {{0, 1, u" "}, {0x80, 2, u"b"}}, {textItem(2, u"b")}},
      {"texts are cut to 249 units", {{0x80, 1, longText}}, {textItem(1, std::u16string(249, u'x'))}},
      {"a pop-up keeps no check bit",
       {{0x18, 0, u"P"}, {0x80, 1, u"a"}, {0x80, 2, u"b"}},
       {popupItem(u"P", {textItem(1, u"a")}), textItem(2, u"b")}},
      {"the help mark goes by template position",
       {{0, 5, u""}, {0, 6, u"b"}, {0x4080, 7, u"c"}},
       {textItem(6, u"b"), textItem(7, u"c")}},
      {"the help mark of the first help item only",
       {{0x4000, 1, u"a"}, {0x4080, 2, u"b"}},
       {textItem(1, u"a", true, menuItemHelp), textItem(2, u"b")}},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<ResMenuItem>> items = readMenuTemplate(handTemplate(c.items));
    ASSERT_TRUE(items) << c.what;
    EXPECT_TRUE(sameItems(*items, c.shown)) << c.what;
  }
}

TEST(ResMenuReader, FindsTheHelpItemPositionWithinTheShownTopLevel) {
  // Positions count from 0 and only along the top level. In the nested case "a" ends pop-up Q, and
  // since Q was the last item of P, it ends P too, which makes "b" top-level item 1.
  struct Case {
    const char* what;
    std::vector<TemplateItem> items;
    // Upper bound for the position: with a count of 1, a help item at position 1 is not reported.
    std::size_t topLevelItems;
    std::optional<std::size_t> position;
  } cases[] = {
      {"third item", {{0, 1, u"a"}, {0, 2, u"b"}, {0x4080, 3, u"c"}}, 3, 2},
      {"after a pop-up whose items pass", {{0x10, 0, u"P"}, {0x4080, 1, u"a"}, {0x4080, 2, u"b"}}, 2, 1},
      {"nested pop-ups closing together",
       {{0x10, 0, u"P"}, {0x90, 0, u"Q"}, {0x80, 1, u"a"}, {0x4080, 2, u"b"}},
       2,
       1},
      {"beyond the counted items", {{0, 1, u"a"}, {0x4080, 2, u"b"}}, 1, std::nullopt},
      {"none", {{0, 1, u"a"}, {0x80, 2, u"b"}}, 2, std::nullopt},
      {"a last pop-up ends the top level", {{0x90, 0, u"P"}, {0x4080, 1, u"a"}}, 5, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(helpItemPosition(handTemplate(c.items), c.topLevelItems), c.position) << c.what;
  // Two bytes are less than the 4-byte template header, which gives no position instead of a read
  // past the end.
  EXPECT_EQ(helpItemPosition(Bytes{0, 0}, 3), std::nullopt);
}

} // namespace
} // namespace cvx::rtool
