// Splitting of command-line text into parameters: kinds, blanks, quotes, line ends, comments,
// lone prefixes, and absolute host paths that start with "/".

#include "cvxc/Support/compilerOptions/parameterReader.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace cvx::compiler {
namespace {

using enum firstSymbolKind;

std::vector<parameter> split(std::u16string_view text) {
  std::vector<parameter> result;
  parameterReader reader(text);
  while (auto p = reader.next()) result.push_back(*p);
  return result;
}

struct splitCase {
  std::u16string_view text;
  std::vector<parameter> parameters;
};

TEST(parameterReader, splitsByKindBlanksQuotesAndLines) {
  const splitCase cases[] = {
      {u"a.cvx /check:range-,stack @x.txt",
       {{arg, u"a.cvx"}, {options, u"check:range-,stack"}, {redirection, u"x.txt"}}},
      {u"", {}},
      {u" \t\n ", {}},
      {u"\t-ver\tx", {{options, u"ver\tx"}}},
      {u"\"my file.cvx\" b", {{arg, u"\"my file.cvx\""}, {arg, u"b"}}},
      {u"\"\"", {{arg, u"\"\""}}},
      {u"\"/ver\"", {{arg, u"\"/ver\""}}},
      {u"/i:\"a b\";c d", {{options, u"i:\"a b\";c"}, {arg, u"d"}}},
      // An open quote closes with its line.
      {u"\"open quote\nnext", {{arg, u"\"open quote"}, {arg, u"next"}}},
      // Carriage returns belong to the text (command files arrive with CR LF already as LF).
      {u"a\r\nb", {{arg, u"a\r"}, {arg, u"b"}}},
      // "#" at the start of a parameter comments out the rest of its line; elsewhere it is text.
      {u"# comment /x\n/ver", {{options, u"ver"}}},
      {u"a #rest of line\nb", {{arg, u"a"}, {arg, u"b"}}},
      {u"a#b", {{arg, u"a#b"}}},
      {u"/ver #/bogus", {{options, u"ver"}}},
      {u"# only a comment", {}},
      // A lone prefix is skipped.
      {u"/ - @ a", {{arg, u"a"}}},
      {u"--x", {{options, u"-x"}}},
  };
  for (const splitCase& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(split(c.text), c.parameters);
  }
}

TEST(parameterReader, slashNamingAnExistingFileIsASourceFile) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("cvx-parameter-" + std::to_string(::getpid()) + ".cvx");
  std::ofstream(file) << "x";
  std::u16string name = file.generic_u16string();
  std::u16string upper = name;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  EXPECT_EQ(split(name + u" /bogus-option-name"),
            (std::vector<parameter>{{arg, name}, {options, u"bogus-option-name"}}));
  // The same test ignores letter case, as every file look-up does.
  EXPECT_EQ(split(upper), (std::vector<parameter>{{arg, upper}}));
  // A directory is never a source file: "/tmp" stays an option.
  EXPECT_EQ(split(u"/tmp"), (std::vector<parameter>{{options, u"tmp"}}));
  // A "-" never starts a path.
  EXPECT_EQ(split(u"-" + name.substr(1)), (std::vector<parameter>{{options, name.substr(1)}}));
  std::filesystem::remove(file);
}

} // namespace
} // namespace cvx::compiler
