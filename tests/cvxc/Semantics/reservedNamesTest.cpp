// Which applications are reserved: by name, arity and position (goal or expression); every row of the
// reserved table is found, and names, arities and positions next to them are not.
#include "cvxc/RewriteReservedTerms/reservedTermsRewriter.h"
#include "runtimeCore/symbolTable.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler::reservedTermsRewriter {
namespace {

// Asks whether a name, an arity and a position together form a reserved application, first for a
// table of chosen cases and then for thousands of generated names. Each name is turned into a
// symbol before the question is put, except for one direct question with a null symbol. The two
// constants name the values of the boolean position argument, so the rows read as goal or
// expression.
constexpr bool goal = false;
constexpr bool expression = true;

TEST(reservedNames, EachRowIsFoundByNameArityAndPositionOnly) {
  struct row {
    const char16_t* name;
    std::uint32_t arity;
    bool isExpression;
    bool reserved;
  } rows[] = {
      {u"assert", 1, goal, true},
      {u"assert", 1, expression, false},
      {u"assert", 2, goal, false},
      {u"asserta", 1, goal, true},
      {u"assertz", 1, goal, true},
      {u"retract", 1, goal, true},
      {u"retract", 1, expression, true},
      {u"retractall", 1, goal, true},
      {u"retractall", 2, goal, true},
      {u"retractall", 3, goal, false},
      {u"iserroneous", 1, goal, true},
      {u"fail", 0, goal, true},
      {u"fail", 0, expression, false},
      {u"succeed", 0, goal, true},
      {u"not", 1, goal, true},
      {u"bound", 1, goal, true},
      {u"free", 1, goal, true},
      {u"findall", 3, goal, true},
      {u"findall", 2, goal, false},
      {u"findall$2", 2, expression, true},
      {u"toboolean", 1, expression, true},
      {u"trap", 3, goal, true},
      {u"finally", 2, goal, true},
      {u"hasdomain", 2, goal, true},
      {u"convert", 2, expression, true},
      {u"convert", 2, goal, false},
      {u"tryconvert", 2, expression, true},
      {u"uncheckedconvert", 2, expression, true},
      {u"toterm", 2, expression, true},
      {u"trytoterm", 2, expression, true},
      {u"-", 1, expression, true},
      {u"-", 2, expression, false},
      {u"predicate_name", 0, expression, true},
      {u"predicate_fullname", 0, expression, true},
      {u"class_name", 0, expression, true},
      {u"sourcefile_name", 0, expression, true},
      {u"sourcefile_timestamp", 0, expression, true},
      {u"sourcefile_lineno", 0, expression, true},
      {u"Assert", 1, goal, false},
      {u"nots", 1, goal, false},
      {u"", 0, goal, false},
  };
  // A wrong row does not stop the loop, and its message names the case, for example "fail/0 as a
  // goal".
  for (const row& r : rows)
    EXPECT_EQ(isReservedPredicate(runtime::InsertSymbol(r.name), r.arity, r.isExpression), r.reserved)
        << std::string(r.name, r.name + std::char_traits<char16_t>::length(r.name)) << "/" << r.arity
        << (r.isExpression ? " in an expression" : " as a goal");
}

TEST(reservedNames, ManyOrdinaryNamesAreNotReserved) {
  for (int i = 0; i < 5000; ++i) {
    // The three varying characters make every name different: 26 letters times 10 digits gives 260
    // names for each capital. Index 0 gives pa0A and index 4999 gives ph2T, so the capitals stay
    // within A to T.
    const std::u16string name = u"p" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                std::u16string(1, char16_t(u'0' + i / 26 % 10)) +
                                std::u16string(1, char16_t(u'A' + i / 260));
    // Both positions are asked with arity 1, which many reserved names share, so only the name can
    // make the answer false. The first wrong answer ends the test.
    for (const bool position : {goal, expression})
      ASSERT_FALSE(isReservedPredicate(runtime::InsertSymbol(name.c_str()), 1, position)) << i;
  }
  // A null symbol is accepted as input and counts as not reserved.
  EXPECT_FALSE(isReservedPredicate(nullptr, 0, goal));
}

} // namespace
} // namespace cvx::compiler::reservedTermsRewriter
