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

bool sameItems(const std::vector<ResMenuItem>& a, const std::vector<ResMenuItem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].separator != b[i].separator || a[i].id != b[i].id || a[i].text != b[i].text ||
        a[i].enabled != b[i].enabled || a[i].flags != b[i].flags || !sameItems(a[i].subItems, b[i].subItems))
      return false;
  return true;
}

TEST(ResMenuReader, ReadsTemplatesByHandAndOurOwn) {
  // A pop-up holding a grey, checked item in a new column and a separator; then the help item.
  const Bytes bytes = {0, 0, 0,    0, 0x10, 0, 'F', 0, 0,    0,    0x29, 0, 100, 0, 'O', 0,
                       0, 0, 0x80, 0, 0,    0, 0,   0, 0x80, 0x40, 200,  0, 'H', 0, 0,   0};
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
  ASSERT_FALSE(menuTemplate(written, ours));
  items = readMenuTemplate(ours);
  ASSERT_TRUE(items);
  EXPECT_TRUE(sameItems(*items, written));
}

TEST(ResMenuReader, OnlyTheFirstTopLevelHelpItemKeepsTheHelpFlag) {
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
  for (std::size_t depth = 0; depth + 1 < deepestMenu; ++depth) deep = {popupItem(u"p", deep)};
  Bytes deepest;
  ASSERT_FALSE(menuTemplate(deep, deepest));
  ASSERT_TRUE(readMenuTemplate(deepest));
  Bytes tooDeep = {0, 0, 0, 0};
  for (std::size_t depth = 0; depth < deepestMenu; ++depth) tooDeep.insert(tooDeep.end(), {0x90, 0, 0, 0});
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(readMenuTemplate(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))))
        << cut;
  Bytes extended = good;
  extended[0] = 1;
  EXPECT_FALSE(readMenuTemplate(extended));
  EXPECT_FALSE(readMenuTemplate(tooDeep));
  Bytes hugeHeader = good;
  hugeHeader[2] = 0xFF, hugeHeader[3] = 0xFF;
  EXPECT_FALSE(readMenuTemplate(hugeHeader));
}

} // namespace
} // namespace cvx::rtool
