// The index of a folder's entry names: look-ups ignoring letter case, the alphabetically first of
// several spellings, names past the short list of recent entries, and its size per entry for a
// folder of many files.
#include "platform/folderNameIndex.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::platform {
namespace {

TEST(folderNameIndex, findsANameIgnoringLetterCase) {
  struct row {
    const char* what;
    std::vector<std::string> entries;
    std::u16string asked;
    std::string expected;
  };
  const std::vector<row> rows = {
      {"same spelling", {"a.cvx"}, u"a.cvx", "a.cvx"},
      {"other case", {"Main.CVX"}, u"main.cvx", "Main.CVX"},
      {"none", {"main.cvx"}, u"main.obj", ""},
      {"a longer name is another name", {"main.cvx"}, u"main.cvxx", ""},
      {"the alphabetically first of several spellings",
       {"new.CVX", "New.cvx", "nEW.cvx"},
       u"NEW.CVX",
       "New.cvx"},
      {"the first spelling also when it comes last", {"b.TXT", "B.txt"}, u"b.txt", "B.txt"},
      {"a spelling added twice", {"x.obj", "x.obj"}, u"X.OBJ", "x.obj"},
      {"letters beyond ASCII", {"\xc3\x84rger.txt"}, u"\u00e4RGER.TXT", "\xc3\x84rger.txt"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    folderNameIndex index;
    for (const std::string& entry : r.entries) index.add(entry);
    EXPECT_EQ(index.find(r.asked), r.expected);
  }
}

// Many entries go through the short list of recent ones into the sorted ones, several times over:
// each is found afterwards in another case, and a name never added is not.
TEST(folderNameIndex, findsEveryEntryOfAManyFileFolderAndHoldsFewBytesEach) {
  constexpr int count = 10000;
  folderNameIndex index;
  std::size_t spellingBytes = 0;
  for (int k = 0; k < count; ++k) {
    const std::string name = "Module" + std::to_string(k) + ".obj";
    index.add(name);
    spellingBytes += name.size();
  }
  for (int k = 0; k < count; k += 7) {
    const std::string asked = "MODULE" + std::to_string(k) + ".OBJ";
    EXPECT_EQ(index.find(std::u16string(asked.begin(), asked.end())), "Module" + std::to_string(k) + ".obj");
  }
  EXPECT_EQ(index.find(u"module10000.obj"), "");
  // The spellings themselves, and a hash with the spelling's place per entry, with room to grow.
  EXPECT_LT(index.bytesHeld(), 2 * spellingBytes + 2 * 16 * count);
}

} // namespace
} // namespace cvx::platform
