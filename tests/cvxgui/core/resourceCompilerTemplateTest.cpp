// A dialog that an outside resource compiler wrote (fixtures/findDialog.rc) read back by the
// template reader; the expected list is worked out by hand from the script.
#include "cvxgui/core/dialogTemplate.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace cvx::gui {
namespace {

#ifdef CVX_FIND_DIALOG_RES
std::uint32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// The data of the first dialog resource (type 5) of a compiled resource file.
std::vector<std::uint8_t> dialogResource(const std::vector<std::uint8_t>& file) {
  std::size_t at = 0;
  while (at + 12 <= file.size()) {
    std::uint32_t dataSize = wordAt(file, at), headerSize = wordAt(file, at + 4);
    if (wordAt(file, at + 8) == 0x0005FFFF)
      return {file.begin() + at + headerSize, file.begin() + at + headerSize + dataSize};
    at += (headerSize + dataSize + 3) & ~3u;
  }
  return {};
}

TEST(ResourceCompilerTemplate, ReadsTheCompiledDialog) {
  std::ifstream in(CVX_FIND_DIALOG_RES, std::ios::binary);
  std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::uint8_t> data = dialogResource(file);
  ASSERT_FALSE(data.empty());
  readTemplate back = readDialogTemplate(data);
  ASSERT_EQ(back.error.code, 0);
  ASSERT_EQ(back.list.size(), 6u);
  using flags = std::vector<std::uint32_t>;

  const windowDefinition& dialog = back.list[0];
  EXPECT_EQ(dialog.kind, windefKind::dlgfont);
  EXPECT_EQ(dialog.shape, (windowShape{6, {10, -20, 190, 40}, u"Find", 2}));
  EXPECT_EQ(dialog.pointSize, 8u);
  EXPECT_EQ(dialog.faceName, u"Face12Letter");
  EXPECT_EQ(dialog.flags, (flags{9, 4, 13, 11}));

  struct item {
    windefKind kind;
    std::int32_t id;
    windowShape shape;
    flags flagList;
  };
  const item items[] = {
      {windefKind::ctl, 101, {13, {5, 5, 105, 17}, u"", 2}, {26, 10, 13, 46, 31}},
      {windefKind::ctl, 1, {8, {110, 5, 160, 19}, u"OK", 2}, {26, 10, 13, 23}},
      {windefKind::customctl, 102, {20, {-5, 25, 35, 45}, u"go", 2}, {10, 13, 1}},
      {windefKind::icon, 103, {19, {60, 25, 60, 25}, u"", 2}, {10, 13}},
      {windefKind::ctl, 104, {14, {5, 40, 35, 48}, u"Name", 2}, {25, 10, 13, 31}},
  };
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const windowDefinition& got = back.list[i + 1];
    EXPECT_EQ(got.kind, items[i].kind) << i;
    EXPECT_EQ(got.controlId, items[i].id) << i;
    EXPECT_EQ(got.shape, items[i].shape) << i;
    EXPECT_EQ(got.flags, items[i].flagList) << i;
  }
  EXPECT_EQ(back.list[3].className, u"MYPANEL"); // the compiler writes class names in capitals
  EXPECT_EQ(back.list[4].iconId, 9012u);
}
#endif

} // namespace
} // namespace cvx::gui
