// Tests of the message table: the invariants every row keeps (as many placeholders as arguments,
// numbers in range, 206 numbers for 247 alternatives), the finished texts of chosen alternatives,
// the listing templates, severity texts, the usage screen and the system text of file errors.
#include "cvxc/Support/message/messageTable.h"

#include "cvxc/Support/message/message.h"
#include "platform/textFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace cvx::compiler::message {
namespace {

// Narrows each UTF-16 unit to one char, which is right for ASCII only. Texts compared through it
// should therefore stay ASCII.
std::string utf8(std::u16string_view s) {
  return std::string(s.begin(), s.end());
}

// Counts the percent signs that stand for an argument. A doubled sign is a literal percent and is
// skipped as a pair: "%% %" gives 1.
std::size_t placeholderCount(std::u16string_view t) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != u'%') continue;
    if (i + 1 < t.size() && t[i + 1] == u'%') {
      ++i;
      continue;
    }
    ++count;
  }
  return count;
}

TEST(MessageTable, EveryRowFitsItsArguments) {
  const auto table = messageTable();
  // An assertion that stops the test, since the loop relies on the table having its full length.
  ASSERT_EQ(table.size(), messageKindCount);
  // A set, so a number shared by several alternatives counts once in the final total.
  std::set<messageCode> numbers;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const messageTableRow& row = table[i];
    SCOPED_TRACE(utf8(row.name));
    // Kinds are numbered from 1 in table order, so the row of a kind is at index kind - 1. A new
    // kind must take the same place in both.
    EXPECT_EQ(static_cast<std::size_t>(row.kind), i + 1);
    EXPECT_GE(row.code, 25u);
    EXPECT_LE(row.code, 998u);
    numbers.insert(row.code);
    EXPECT_EQ(placeholderCount(row.textTemplate), row.fillCount);
    // The listing form has one more placeholder than the plain one, for the name of the source.
    if (row.koyListingTemplate != nullptr) {
      EXPECT_EQ(placeholderCount(row.koyListingTemplate), row.fillCount + 1u);
    }

    // Each row formats its own arguments, and each argument lands where the fill order says.
    std::size_t arity = 0;
    // Each fill entry is the 1-based number of the argument for that placeholder, so the largest
    // entry is the number of arguments needed. A fill of 2, 1, 2 has three placeholders but needs
    // two arguments.
    for (std::size_t k = 0; k < row.fillCount; ++k) arity = std::max<std::size_t>(arity, row.fill[k]);
    message m{row.kind, {}};
    for (std::size_t k = 0; k < arity; ++k) {
      // This alternative takes a character code instead of a text.
      if (row.kind == messageKind::notexpectedcharacter) {
        m.arguments.emplace_back(std::uint32_t{0x41});
      } else {
        // The arguments are <a>, <b> and so on, so that each can be recognized in the finished
        // text.
        m.arguments.emplace_back(u"<" + std::u16string(1, char16_t(u'a' + k)) + u">");
      }
    }
    const description d = getMessageDescription(m);
    EXPECT_EQ(d.code, row.code);
    // The character code is printed as a hexadecimal number, so there is no marker to search for.
    if (row.kind != messageKind::notexpectedcharacter) {
      std::size_t at = 0;
      for (std::size_t k = 0; k < row.fillCount; ++k) {
        const std::u16string expected = u"<" + std::u16string(1, char16_t(u'a' + row.fill[k] - 1)) + u">";
        // Each search starts behind the previous hit, which checks the order as well as the
        // presence: a fill of 2, 1 must show <b> before <a>.
        const std::size_t found = d.text.find(expected, at);
        ASSERT_NE(found, std::u16string::npos) << utf8(d.text);
        at = found + expected.size();
      }
    }
  }
  EXPECT_EQ(numbers.size(), 206u);
}

// A number does not identify an alternative: 71 and 998 each stand for several, so code that must
// tell them apart needs the kind.
TEST(MessageTable, SharedNumbers) {
  EXPECT_EQ(getMessageDescription(invalidoption(u"x")).code, 71u);
  EXPECT_EQ(getMessageDescription(invalidoptionunexpectedvalue(u"x", u"y")).code, 71u);
  EXPECT_EQ(getMessageDescription(invalidoptionwrongvalue(u"x", u"y")).code, 71u);
  EXPECT_EQ(getMessageDescription(invalidoptionrecursiveredirection(u"x")).code, 71u);
  EXPECT_EQ(getMessageDescription(variablewithmixedbinding(u"x")).code, 998u);
  EXPECT_EQ(getMessageDescription(notimplemented(u"x")).code, 998u);
}

// A message with the number and the finished text expected for it, used without a source name.
struct textCase {
  message m;
  messageCode code;
  const char16_t* text;
};

class MessageTexts : public ::testing::TestWithParam<textCase> {};

TEST_P(MessageTexts, AreFinished) {
  const textCase& c = GetParam();
  const description d = getMessageDescription(c.m);
  EXPECT_EQ(d.code, c.code);
  EXPECT_EQ(utf8(d.text), utf8(c.text));
}

// The rows pick out formatting edge cases. Code 31 is padded to four digits as 0x001F, while
// 0x1F600 keeps its five. The arguments X, Y of invalidoptionwrongvalue appear in reverse order.
// The percent sign in '50%.cvx' comes from an argument and must not be taken for a placeholder.
// Empty texts leave their quotes standing, and -1 keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    Alternatives, MessageTexts,
    ::testing::Values(
        textCase{syntaxerror(), 150, u"Syntax error"},
        textCase{internalerror(u"boom"), 98, u"Internal error: boom"},
        textCase{notexpectedcharacter(31), 117, u"Unexpected character with code 0x001F"},
        textCase{notexpectedcharacter(0x1F600), 117, u"Unexpected character with code 0x1F600"},
        textCase{invalidoptionwrongvalue(u"X", u"Y"), 71, u"Y cannot use the value X"},
        textCase{invalidoption(u"bogus"), 71, u"The invalid option 'bogus'"},
        textCase{scopeparameterexpected(u"T"), 176,
                 u"A local parameter 'T' cannot be used here; use a scope parameter instead (e.g. '@T')"},
        textCase{scopeparameternotexpected(u"T"), 177,
                 u"A scope parameter '@T' cannot be used here; use a local parameter instead (e.g. 'T')"},
        textCase{outofbaserange(u"5", u"0", u"3"), 208,
                 u"The boundary (5) is not in the parent domain range [0..3]"},
        textCase{outofrangebysize(u"1", u"8", u"2"), 210,
                 u"A domain with range [1..8] cannot be represented with BITSIZE=2"},
        textCase{undeclaredidentifierex(u"a", u"b"), 229,
                 u"Undeclared identifier 'a', the identifier is known as b"},
        textCase{filenotfound(u"50%.cvx"), 100, u"The file '50%.cvx' is not found"},
        textCase{filenotfound(u""), 100, u"The file '' is not found"},
        textCase{expectscopearity(u"class", u"list", 2), 219, u"The class 'list' takes 2 argument(s)"},
        textCase{expectscopearity(u"class", u"list", -1), 219, u"The class 'list' takes -1 argument(s)"},
        textCase{messageinformation(u"hi"), 62, u"#message \"hi\""},
        textCase{fileerror(u"a.cvx", u"Open", u""), 25,
                 u"Error during the file operation. File name: 'a.cvx'. Operation: 'Open'. System message: "},
        textCase{numberofentitiesexceedsthelimit(u"classes", 5, 4), 750,
                 u"The total number of classes (5) exceeds the limit 4"},
        textCase{compilingfile(u"a.cvx"), 995, u"Compiling file 'a.cvx'"},
        textCase{unionshouldbealigned(u"u"), 231, u"Functorless union 'u' should be aligned explicitly"}));

// Passing a source name selects the listing template where the row has one; the number stays the
// same.
TEST(MessageTexts, ListingTemplatesNameTheSource) {
  const std::u16string source = u"main.cvx";
  const description arity = getMessageDescription(expectscopearity(u"class", u"list", 2), &source);
  EXPECT_EQ(arity.code, 219u);
  EXPECT_EQ(utf8(arity.text), "The class 'list' takes 2 argument(s) in pack 'main.cvx'");
  const description domain = getMessageDescription(domainnotfound(u"d"), &source);
  EXPECT_EQ(domain.code, 205u);
  EXPECT_EQ(utf8(domain.text), "Unknown domain/interface 'd' in pack 'main.cvx'");
  const description scope = getMessageDescription(scopenotfound(u"class", u"c"), &source);
  EXPECT_EQ(scope.code, 218u);
  EXPECT_EQ(utf8(scope.text), "Unknown class 'c' in pack 'main.cvx'");
  // Without a source name the same alternative falls back to its plain text.
  EXPECT_EQ(utf8(getMessageDescription(domainnotfound(u"d")).text), "Unknown domain/interface 'd'");
  // Alternatives without a listing template ignore the source name.
  EXPECT_EQ(utf8(getMessageDescription(syntaxerror(), &source).text), "Syntax error");
  EXPECT_EQ(utf8(getMessageDescription(filenotfound(u"x"), &source).text), "The file 'x' is not found");
}

TEST(MessageTexts, SeverityTexts) {
  EXPECT_EQ(utf8(_severity2Text(severity::information)), "information");
  EXPECT_EQ(utf8(_severity2Text(severity::warning)), "warning");
  EXPECT_EQ(utf8(_severity2Text(severity::error)), "error");
  EXPECT_EQ(utf8(_severity2Text(severity::fatalerror)), "fatal");
}

TEST(MessageTexts, UsageScreen) {
  const std::string help = utf8(_getMiniHelp());
  // 47 is the length of the expected opening, with its leading line feed and the two that end it.
  EXPECT_EQ(help.substr(0, 47), "\nUsage: cvxc [options] [files] [@commandfile]\n\n");
  EXPECT_EQ(help.back(), '\n');
  // The searched texts begin and end with a line feed, so an option has to fill its line exactly,
  // column spaces included.
  EXPECT_NE(help.find("\n    /MAXErrors: <N>                   default 20\n"), std::string::npos);
  EXPECT_NE(help.find("\n    /MAXWarnigs: <N>                default 100\n"), std::string::npos);
  EXPECT_NE(help.find("\n    /WEAKTypecheck: {ON|OFF}  make type checks weaker (default OFF)\n"),
            std::string::npos);
  EXPECT_NE(help.find("\n    /PROFILE:{OFF|MIN|ON}\n"), std::string::npos);
  // The screen ends with a line feed, so this is its number of lines, blank ones included. Adding
  // or removing an option line changes it.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 24);
}

TEST(MessageTexts, SystemMessageOfFileErrors) {
  const auto fileFailure =
      std::make_exception_ptr(cvx::platform::fileError(u"a.cvx", u"Read", u"No such file or directory"));
  EXPECT_EQ(utf8(_getSystemMessage(fileFailure)), "No such file or directory");
  // Other exceptions, and a null pointer, give an empty text instead of failing, so a caller need
  // not find out first what it holds.
  EXPECT_EQ(utf8(_getSystemMessage(std::make_exception_ptr(std::runtime_error("x")))), "");
  EXPECT_EQ(utf8(_getSystemMessage(nullptr)), "");
  EXPECT_EQ(utf8(alternativeName(messageKind::syntaxerror)), "syntaxerror");
}

} // namespace
} // namespace cvx::compiler::message
