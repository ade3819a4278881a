// The file dialogs' filters: the pattern match, the initial filter, the default extension and
// the split of a multiple selection.
#include "cvxgui/core/fileFilter.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui {
namespace {

// The match is case-sensitive and '*' needs at least one character, so "*.txt" refuses ".txt".
// Only the pattern has to be used up, not the name: "*.txt" accepts "a.txt.bak", and an empty
// pattern accepts "x".
TEST(FileFilter, PatternMatch) {
  const struct {
    const char16_t *pattern, *name;
    bool match;
  } rows[] = {
      {u"*.txt", u"a.txt", true},  {u"*.txt", u"a.txt.bak", true},
      {u"?.txt", u".txt", false},  {u"?.txt", u"a.txt", true},
      {u"*.txt", u"a.TXT", false}, {u"*.*", u"b.txt", true},
      {u"*.*", u"readme", false},  {u"*.cvx", u"a.cvx", true},
      {u"*.cvx", u"b.txt", false}, {u"*", u"", false},
      {u"", u"x", true},           {u"a*", u"abc", true},
      {u"*.txt", u".txt", false},  {u"ab", u"a", false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(fileFilterMatch(r.pattern, r.name), r.match) << std::string(r.pattern, r.pattern + 5);
}

TEST(FileFilter, BufferAndInitialFilter) {
  const std::vector<std::u16string> types = {u"source files", u"*.cvx", u"all files", u"*.*"};
  const fileFilter filter = buildFileFilter(types, u"a.cvx", true);
  // The length must be given because the text holds zeros: 13 + 6 + 10 + 4 units for the
  // terminated strings and one closing zero make 34.
  EXPECT_EQ(filter.buffer, std::u16string(u"source files\0*.cvx\0all files\0*.*\0\0", 34));
  EXPECT_EQ(filter.initialIndex, 1u);
  EXPECT_EQ(buildFileFilter(types, u"b.txt", true).initialIndex, 2u);
  // The index counts pairs from 1. "readme" has no dot and so matches neither pattern, which
  // leaves the first filter selected.
  EXPECT_EQ(buildFileFilter(types, u"readme", true).initialIndex, 1u);
  // An odd count leaves a description without its pattern; this is an error only when the last
  // argument is true.
  const std::vector<std::u16string> odd = {u"source files", u"*.cvx", u"no pattern"};
  EXPECT_EQ(buildFileFilter(odd, u"", true).error.code, 6200);
  EXPECT_EQ(buildFileFilter(odd, u"", true).error.text, u"Types list should not be empty");
  EXPECT_FALSE(buildFileFilter(odd, u"", false).error);
}

// The extension comes from the first pattern of the chosen pair, and "*.*" adds just a dot. A dot
// in a directory name does not count as an extension. An index past the last pair leaves the name
// alone.
TEST(FileFilter, DefaultExtension) {
  const std::vector<std::u16string> types = {u"text", u"*.txt;*.doc", u"all", u"*.*", u"none", u"readme"};
  const std::u16string buffer = buildFileFilter(types, u"", true).buffer;
  const struct {
    const char16_t* name;
    std::uint32_t index;
    const char16_t* result;
  } rows[] = {
      {u"notes", 1, u"notes.txt"},
      {u"readme", 2, u"readme."},
      {u"a.b", 1, u"a.b"},
      {u"c:\\x.d\\name", 1, u"c:\\x.d\\name.txt"},
      {u"x", 3, u"x"},
      {u"x", 9, u"x"},
  };
  for (const auto& r : rows) EXPECT_EQ(addDefaultExtension(r.name, r.index, buffer), r.result);
}

// The first part is the directory, joined to each later name without doubling a final backslash. A
// lone part, even an empty one, is returned as it is.
TEST(FileFilter, SelectionSplit) {
  EXPECT_EQ(splitFileSelection(u"C:\\d\"x.txt\"y.txt", u'"'),
            (std::vector<std::u16string>{u"C:\\d\\x.txt", u"C:\\d\\y.txt"}));
  EXPECT_EQ(splitFileSelection(u"C:\\ x.txt", u' '), (std::vector<std::u16string>{u"C:\\x.txt"}));
  EXPECT_EQ(splitFileSelection(u"C:\\d\\x.txt", u' '), (std::vector<std::u16string>{u"C:\\d\\x.txt"}));
  EXPECT_EQ(splitFileSelection(u"", u' '), (std::vector<std::u16string>{u""}));
}

} // namespace
} // namespace cvx::gui
