// The version resource: its bytes worked out by hand for one empty block and for one String,
// written and read back, patched in place, refused where the layout is not ours, and decompiled
// by an outside resource compiler.
#include "cvxrtool/core/resVersionInfo.h"

#include "cvxrtool/core/resDialogTemplate.h"
#include "resTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace cvx::rtool {
namespace {

using namespace testSupport;

using Bytes = std::vector<std::uint8_t>;

std::u16string textAt(const Bytes& b, std::size_t at) {
  std::u16string text;
  for (; u16At(b, at) != 0; at += 2) text += static_cast<char16_t>(u16At(b, at));
  return text;
}

const ResVersionHead head{0x10002, 0x30004, 0x50006, 0x70008, 1, 4, 2, 0};

TEST(ResVersionInfo, OneEmptyBlockHasTheLayoutByHand) {
  std::optional<Bytes> data = versionInfoData(head, {{0x0409, 1200, {}}});
  ASSERT_TRUE(data);
  ASSERT_EQ(data->size(), 220u); // 92 + 36 + 24 + 68
  EXPECT_EQ(u16At(*data, 0), 220);
  EXPECT_EQ(u16At(*data, 2), 52);
  EXPECT_EQ(textAt(*data, 6), u"VS_VERSION_INFO");
  const std::uint32_t fixed[] = {0xFEEF04BD, 0x10000, 0x10002, 0x30004, 0x50006, 0x70008, 0x3F,
                                 1,          4,       2,       0,       0,       0};
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(u32At(*data, 40 + 4 * i), fixed[i]) << i;
  EXPECT_EQ(u16At(*data, 92), 60); // StringFileInfo: 36 + the 24-byte table
  EXPECT_EQ(u16At(*data, 96), 1);
  EXPECT_EQ(textAt(*data, 98), u"StringFileInfo");
  EXPECT_EQ(u16At(*data, 128), 24);
  EXPECT_EQ(textAt(*data, 134), u"040904b0");
  EXPECT_EQ(u16At(*data, 152), 68);
  EXPECT_EQ(textAt(*data, 158), u"VarFileInfo");
  EXPECT_EQ(u16At(*data, 184), 36);
  EXPECT_EQ(u16At(*data, 186), 4);
  EXPECT_EQ(textAt(*data, 190), u"Translation");
  EXPECT_EQ(u32At(*data, 216), 0x04B00409u);

  ResFileWriter out;
  ASSERT_FALSE(gen_versioninfo(out, head, {{0x0409, 1200, {}}}));
  Bytes file = out.finish();
  EXPECT_EQ(u32At(file, 32), 220u);      // DataSize
  EXPECT_EQ(u16At(file, 42), 16);        // type
  EXPECT_EQ(u16At(file, 46), 1);         // name
  EXPECT_EQ(u16At(file, 32 + 20), 0x30); // MemoryFlags
  ResFileWriter none;
  ASSERT_FALSE(gen_versioninfo(none, head, {}));
  EXPECT_EQ(none.finish().size(), 32u);
}

TEST(ResVersionInfo, StringsArePaddedBetweenButNotAfter) {
  std::optional<Bytes> data = versionInfoData(head, {{0x0409, 1200, {{u"K", u"V"}}}});
  ASSERT_TRUE(data);
  // The String: 6 header bytes, "K" and NUL, 2 padding bytes, "V" and NUL.
  const Bytes string = {16, 0, 2, 0, 1, 0, 'K', 0, 0, 0, 0, 0, 'V', 0, 0, 0};
  EXPECT_EQ(Bytes(data->begin() + 152, data->begin() + 168), string);
  EXPECT_EQ(u16At(*data, 128), 24 + 16);
  EXPECT_EQ(u16At(*data, 92), 36 + 24 + 16);
  // "A" and "xy": the String ends at 6 + 6 + 6 = 18, followed by a zero word that the String,
  // the table and the string-file block leave out and the root counts.
  std::optional<Bytes> odd = versionInfoData(head, {{0x0409, 1200, {{u"A", u"xy"}}}});
  ASSERT_TRUE(odd);
  EXPECT_EQ(u16At(*odd, 152), 18);
  EXPECT_EQ(u16At(*odd, 128), 24 + 18);
  EXPECT_EQ(u16At(*odd, 92), 36 + 24 + 18);
  EXPECT_EQ(u16At(*odd, 0), 92 + 36 + 24 + 20 + 68);
  EXPECT_EQ(odd->size(), 92u + 36 + 24 + 20 + 68);
  EXPECT_EQ(u16At(*odd, 172), 68); // the var-file block after the zero word
  // The zero word after a String that is not the last counts in the table and the block.
  std::optional<Bytes> two = versionInfoData(head, {{0x0409, 1200, {{u"A", u"xy"}, {u"B", u"1"}}}});
  ASSERT_TRUE(two);
  EXPECT_EQ(u16At(*two, 128), 24 + 20 + 16);
  EXPECT_EQ(u16At(*two, 92), 36 + 24 + 20 + 16);
  EXPECT_EQ(u16At(*two, 172), 16); // the second String at a multiple of 4
}

TEST(ResVersionInfo, ReadsBackWhatWasWritten) {
  const ResVersionBlock block{0x0407,
                              1252,
                              {{u"CompanyName", u"Ab"},
                               {u"FileVersion", u"1.2.3"},
                               {u"Empty", u""},
                               {u"ProductName", u"Corvex tools"}}};
  std::optional<Bytes> data = versionInfoData(head, {block, {0x0409, 1200, {{u"X", u"Y"}}}});
  ASSERT_TRUE(data);
  std::optional<ResVersionInfo> back = res_get_versioninfo(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->head, head);
  ASSERT_EQ(back->blocks.size(), 1u); // only the first table is read
  EXPECT_EQ(back->blocks[0], block);

  // Upper-case digits in the table's key read the same.
  Bytes upper = *data;
  for (std::size_t at = 134; at < 150; at += 2)
    if (upper[at] >= 'a' && upper[at] <= 'f') upper[at] = static_cast<std::uint8_t>(upper[at] - 'a' + 'A');
  ASSERT_TRUE(res_get_versioninfo(upper));
  EXPECT_EQ(res_get_versioninfo(upper)->blocks[0].codePage, 1252u);
}

TEST(ResVersionInfo, MalformedDataEndsThePairsOrIsRefused) {
  std::optional<Bytes> data = versionInfoData(head, {{0x0409, 1200, {{u"A", u"1"}, {u"B", u"2"}}}});
  ASSERT_TRUE(data);
  Bytes lying = *data;
  lying[168] = 0xFF, lying[169] = 0x7F; // the second String claims 32,767 bytes
  ASSERT_TRUE(res_get_versioninfo(lying));
  EXPECT_EQ(res_get_versioninfo(lying)->blocks[0].pairs.size(), 1u);
  Bytes shortKey = *data;
  shortKey[152] = 6; // a String no longer than its header
  EXPECT_TRUE(res_get_versioninfo(shortKey)->blocks[0].pairs.empty());
  Bytes notHex = *data;
  notHex[134] = 'g';
  EXPECT_FALSE(res_get_versioninfo(notHex));
  EXPECT_FALSE(res_get_versioninfo(Bytes(data->begin(), data->begin() + 151)));
}

TEST(ResVersionInfo, UpdateTimeInfoPatchesTheFirstValueInPlace) {
  ResFileWriter out;
  ASSERT_FALSE(gen_versioninfo(out, head, {{0x0409, 1200, {{u"Built", u"12:00"}, {u"Other", u"x"}}}}));
  const Bytes file = out.finish();
  Bytes patched = file;
  EXPECT_TRUE(update_timeinfo(patched, u"Built", u"13:45:59"));
  ASSERT_EQ(patched.size(), file.size());
  std::optional<ResVersionInfo> back = res_get_versioninfo(Bytes(patched.begin() + 64, patched.end()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->blocks[0].pairs[0].value, u"13:45");
  EXPECT_EQ(back->blocks[0].pairs[1].value, u"x");
  Bytes shorter = file;
  EXPECT_TRUE(update_timeinfo(shorter, u"Built", u"9"));
  EXPECT_EQ(res_get_versioninfo(Bytes(shorter.begin() + 64, shorter.end()))->blocks[0].pairs[0].value, u"9");

  Bytes unchanged = file;
  EXPECT_FALSE(update_timeinfo(unchanged, u"built", u"1"));
  EXPECT_FALSE(update_timeinfo(unchanged, u"Other", u"1"));
  EXPECT_EQ(unchanged, file);

  ResFileWriter dialogFirst;
  gui::windowDefinition dialog;
  dialog.shape.wintype = 6;
  ASSERT_FALSE(gen_dialog(dialogFirst, {dialog}, 1, u""));
  ASSERT_FALSE(gen_versioninfo(dialogFirst, head, {{0x0409, 1200, {{u"Built", u"12:00"}}}}));
  Bytes other = dialogFirst.finish();
  EXPECT_FALSE(update_timeinfo(other, u"Built", u"1"));
  ResFileWriter empty;
  ASSERT_FALSE(gen_versioninfo(empty, head, {{0x0409, 1200, {}}}));
  Bytes noStrings = empty.finish();
  EXPECT_FALSE(update_timeinfo(noStrings, u"VarFileInfo", u"1"));
  Bytes cut = Bytes(file.begin(), file.begin() + 180);
  EXPECT_FALSE(update_timeinfo(cut, u"Built", u"1"));
}

#ifdef CVX_WINDRES
TEST(ResVersionInfo, OutsideCompilerDecompilesIt) {
  ResFileWriter out;
  ASSERT_FALSE(gen_versioninfo(out, head, {{0x0409, 1200, {{u"CompanyName", u"Corvex"}, {u"Odd", u"abc"}}}}));
  Bytes file = out.finish();
  std::string resPath = std::string(CVX_TEST_DIR) + "/version.res";
  std::string rcPath = std::string(CVX_TEST_DIR) + "/version.rc";
  {
    std::ofstream res(resPath, std::ios::binary | std::ios::trunc);
    res.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  ASSERT_EQ(std::system((std::string(CVX_WINDRES) + " -J res -O rc " + resPath + " " + rcPath).c_str()), 0);
  std::ifstream rcFile(rcPath);
  std::stringstream text;
  text << rcFile.rdbuf();
  std::string rc = text.str();
  for (const char* expected :
       {"VERSIONINFO", "FILEVERSION 1, 2, 3, 4", "PRODUCTVERSION 5, 6, 7, 8", "FILEFLAGSMASK 0x3f",
        "FILEFLAGS 0x1", "FILEOS 0x4", "FILETYPE 0x2", "BLOCK \"040904b0\"",
        "VALUE \"CompanyName\", \"Corvex\"", "VALUE \"Odd\", \"abc\"", "VALUE \"Translation\", 0x409, 1200"})
    EXPECT_NE(rc.find(expected), std::string::npos) << expected << "\n" << rc;
}
#endif

} // namespace
} // namespace cvx::rtool
