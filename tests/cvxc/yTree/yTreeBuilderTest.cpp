// The builder's normalisations and checks: list literals, list types, list comprehensions,
// `finally`, scope expressions with type arguments, scope expressions in type position, numeric
// base types, expression lists and cursors. Shapes are compared as tree dumps.
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeDump.h"
#include "treeMaker.h"

#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace cvx::compiler::yTree::testing {
namespace {

using Lines = std::vector<std::string>;

// Feeds the builder the pieces a parser would hand it and checks the nodes that come back, as tree
// dumps, as message texts or by pointer identity where sharing matters. Input the builder refuses
// shows up as recorded diagnostics or as an exception. Constructing the treeMaker clears the
// recorded messages, so each test starts with none. Within a test they accumulate, and every
// recordedLines() comparison covers all messages since the start of that test.
class Builder : public ::testing::Test {
protected:
  treeMaker t;
  // An alias for the builder owned by t; t must stay declared before it.
  yTreeBuilder& b = t.b();

  // Dumps are compared as narrow strings, in which any character outside ASCII would appear as a
  // question mark.
  static std::string dump(const yTerm* term) { return narrow(yTreeDump::_dumpTerm(term)); }
  static std::string dump(const yTypeExpression* type) {
    return narrow(yTreeDump::_dumpTypeExpression(type));
  }
};

TEST_F(Builder, ListLiterals) {
  // [] is the application of "[]" to nothing.
  EXPECT_EQ(dump(b.mk_List(t.at(1, 1, 2), {})), "termapplication @1:1-1:2\n"
                                                "  namedterm\n"
                                                "    name @1:1-1:2 \"[]\"\n");
  // [a, b | T]: nested "|" cells sharing the list's cursor, ending in the tail.
  EXPECT_EQ(dump(b.mk_ListTail(t.at(1, 1, 9), t.list({t.named(1, 2, u"a"), t.named(1, 5, u"b")}),
                               t.var(1, 8, u"T"))),
            "termapplication @1:1-1:9\n"
            "  namedterm\n"
            "    name @1:1-1:9 \"|\"\n"
            "  arguments:\n"
            "    namedterm\n"
            "      name @1:2-1:2 \"a\"\n"
            "    termapplication @1:1-1:9\n"
            "      namedterm\n"
            "        name @1:1-1:9 \"|\"\n"
            "      arguments:\n"
            "        namedterm\n"
            "          name @1:5-1:5 \"b\"\n"
            "        variablename\n"
            "          name @1:8-1:8 \"T\"\n");
  // [a] ends in the application of "[]".
  EXPECT_EQ(dump(b.mk_List(t.at(1, 1, 3), t.list({t.named(1, 2, u"a")}))), "termapplication @1:1-1:3\n"
                                                                           "  namedterm\n"
                                                                           "    name @1:1-1:3 \"|\"\n"
                                                                           "  arguments:\n"
                                                                           "    namedterm\n"
                                                                           "      name @1:2-1:2 \"a\"\n"
                                                                           "    termapplication @1:1-1:3\n"
                                                                           "      namedterm\n"
                                                                           "        name @1:1-1:3 \"[]\"\n");
}

// Pointer equality shows that no node is made: the tail itself comes back, and the list's cursor
// is dropped.
TEST_F(Builder, ListTailWithoutElementsIsTheTail) {
  const yTerm* tail = t.var(1, 5, u"T");
  EXPECT_EQ(b.mk_ListTail(t.at(1, 1), {}, tail), tail);
}

// The functor term is one object for all cells of a list, so the comparison is by address and not
// by text. The inner cell is the last argument of the outer one.
TEST_F(Builder, CellsOfOneListShareTheBarName) {
  const yTerm* list = b.mk_List(t.at(1, 1), t.list({t.named(1, 2, u"a"), t.named(1, 4, u"b")}));
  const auto& outer = as<yTerm::termapplication>(list);
  const auto& inner = as<yTerm::termapplication>(outer.arguments.back());
  EXPECT_EQ(outer.functor, inner.functor);
  // The builder's own names carry the symbols the lexer makes for the same texts.
  EXPECT_EQ(as<yTerm::namedterm>(outer.functor).name->symbol, runtime::InsertSymbol(u"|"));
}

// The element type becomes the single argument of a type named "*". That name takes the cursor of
// the whole list type, columns 3 to 11, while the element keeps its own, 3 to 9.
TEST_F(Builder, ListType) {
  EXPECT_EQ(dump(b.mk_ListTypeExpression(t.at(2, 3, 9), t.type(2, 3, u"integer"))),
            "typeapplication @2:3-2:11\n"
            "  typename\n"
            "    simpletypename\n"
            "      name @2:3-2:11 \"*\"\n"
            "  arguments:\n"
            "    argument\n"
            "      typename\n"
            "        simpletypename\n"
            "          name @2:3-2:9 \"integer\"\n");
}

TEST_F(Builder, ListComprehensionTakesTheFirstIteratorAndRefusesTheSecond) {
  // The iterator becomes the first argument and the collected term the second, although the term
  // stands before the iterator in the source: column 2 against column 8.
  const yTerm* one = b.mk_findall(t.at(1, 1, 20), t.list({t.named(1, 8, u"p")}), t.var(1, 2, u"X"));
  EXPECT_EQ(dump(one), "termapplication @1:1-1:20\n"
                       "  namedterm\n"
                       "    name @1:1-1:20 \"findall$2\"\n"
                       "  arguments:\n"
                       "    namedterm\n"
                       "      name @1:8-1:8 \"p\"\n"
                       "    variablename\n"
                       "      name @1:2-1:2 \"X\"\n");
  EXPECT_EQ(recordedLines(), Lines{});
  b.mk_findall(t.at(1, 1, 20), t.list({t.named(1, 8, u"p"), t.named(1, 11, u"q"), t.named(1, 14, u"r")}),
               t.var(1, 2, u"X"));
  // Just the second iterator, at column 11, is reported; the third, at column 14, adds no further
  // message.
  EXPECT_EQ(recordedLines(), Lines{"1,11 c150 Syntax error"});
}

TEST_F(Builder, ListComprehensionWithoutIteratorIsAnInternalError) {
  // The message is recorded before the exception leaves the builder, so it can still be read
  // afterwards. It carries the cursor given for the comprehension, because there is no iterator to
  // point at.
  EXPECT_THROW(b.mk_findall(t.at(3, 4), {}, t.var(3, 5, u"X")), messageMgr::fatalException);
  EXPECT_EQ(recordedLines(), Lines{"3,4 c098 Internal error: Unexcpted missing list comprehension iterator"});
}

TEST_F(Builder, FinallyWithTwoArgumentsOnly) {
  // Builds a list of n integers from the back, so the cells end up in ascending columns: n = 2
  // gives columns 11 and 12. With n = 0 the loop does not run and the null first cell is the empty
  // list.
  auto args = [&](int n) {
    yListCell* first = nullptr;
    for (int i = n; i > 0; --i) {
      yListCell* cell = b.newListCell(t.integer(1, static_cast<unsigned>(10 + i), u"1"));
      cell->next = first;
      first = cell;
    }
    return yList<yTerm>(first);
  };
  EXPECT_TRUE(is<yTerm::finallyterm>(b.mk_FinallyOrApplyTerm(t.at(1, 1), args(2))));
  // Any other count tried here keeps all its arguments and becomes an ordinary application of the
  // name "finally", without a diagnostic being needed to tell the two apart.
  for (int n : {0, 1, 3}) {
    const yTerm* term = b.mk_FinallyOrApplyTerm(t.at(1, 1), args(n));
    ASSERT_TRUE(is<yTerm::termapplication>(term)) << n;
    const auto& application = as<yTerm::termapplication>(term);
    EXPECT_EQ(narrow(as<yTerm::namedterm>(application.functor).name->text), "finally");
    EXPECT_EQ(application.arguments.size(), static_cast<std::size_t>(n));
  }
}

TEST_F(Builder, ScopeExpressions) {
  // The name of the scope itself comes first and its namespace follows in source order, so c, a, b
  // reads as a\b\c. An empty list has no name to take and makes the builder throw.
  auto names = t.list({t.name(1, 5, u"c"), t.name(1, 1, u"a"), t.name(1, 3, u"b")});
  const yScopeExpr* e = b.mk_ScopeExpr(names);
  EXPECT_EQ(narrow(e->name->text), "c");
  EXPECT_EQ(e->nameSpace.size(), 2u);
  EXPECT_THROW(b.mk_ScopeExpr({}), yTreeBuilderError);

  // Application appends after the arguments already there and leaves the original alone.
  const yScopeExpr* once = b.mk_ScopeExprApplication(e, t.list({t.type(1, 7, u"integer")}));
  const yScopeExpr* twice = b.mk_ScopeExprApplication(once, t.list({t.type(1, 15, u"string")}));
  EXPECT_EQ(narrow(yTools::_yScopeExpr2Message(twice)), "a\\b\\c{integer,string}");
  // Checked after the second application was made: had that one extended the list of once in
  // place, string would appear here too.
  EXPECT_EQ(narrow(yTools::_yScopeExpr2Message(once)), "a\\b\\c{integer}");
  EXPECT_EQ(narrow(yTools::_yScopeExpr2Message(e)), "a\\b\\c");

  // Formal arguments give their types; an ellipsis is refused and becomes no type.
  auto named = b.mk_FormalArgument(t.type(2, 3, u"integer"), {}, b.mk_ParameterName(t.at(2, 11), u"X"));
  const yScopeExpr* converted = b.mk_ScopeExprApplication2(
      t.scope(2, 1, u"s"), t.list({named, b.mk_EllipsisFormalArgument(t.at(2, 14, 3))}));
  // The parameter name X is dropped. The ellipsis leaves an empty place in the list, so the comma
  // stays and the number of type arguments still equals the number of formal arguments.
  EXPECT_EQ(narrow(yTools::_yScopeExpr2Message(converted)), "s{integer,}");
  EXPECT_TRUE(is<yTypeExpression::nonetypeexpression>(converted->arguments.back()));
  EXPECT_EQ(recordedLines(), Lines{"2,14 c150 Syntax error"});
}

TEST_F(Builder, ScopeExpressionInTypePosition) {
  auto spaced = b.mk_ScopeExpr2(t.name(1, 5, u"c"), t.list({t.name(1, 1, u"a")}));
  // Without type arguments the namespace survives the conversion and nothing is reported.
  EXPECT_EQ(
      narrow(yTools::_yTypeName2Message(b.scopeExpr2maybeNamespacedSimpleTypeName_checkNoParameters(spaced))),
      "a\\c");
  EXPECT_EQ(recordedLines(), Lines{});
  auto applied =
      b.mk_ScopeExprApplication(spaced, t.list({t.type(1, 8, u"integer"), t.type(1, 17, u"real")}));
  // With type arguments the result is the simple name alone, without namespace or arguments. One
  // message is recorded, at the first argument, however many there are: the second at column 17 is
  // not reported.
  EXPECT_EQ(narrow(yTools::_yTypeName2Message(
                b.scopeExpr2maybeNamespacedSimpleTypeName_checkNoParameters(applied))),
            "c");
  EXPECT_EQ(recordedLines(), Lines{"1,8 c150 Syntax error"});
}

TEST_F(Builder, NumericBaseTypes) {
  auto property = b.mk_NumericProperty(b.mk_DummyRange(), t.none());
  // Makes an integral type over the given base expression and hands back the name the builder
  // extracted from it, null when there is none.
  auto base = [&](const yTypeExpression* type) {
    return as<yTypeExpression::integraltype>(b.mk_IntegralTypeExpression(t.at(1, 1), type, property)).base;
  };
  // An absent base is legal: it gives null silently, unlike the refused expressions further down,
  // which give null and a message.
  EXPECT_EQ(base(b.mk_NoneTypeExpression()), nullptr);
  const yTypeExpression* named = t.type(1, 5, u"unsigned");
  // The name node of the type expression is reused and not copied, so the pointers are equal.
  EXPECT_EQ(base(named), as<yTypeExpression::typename_>(named).name);
  EXPECT_EQ(recordedLines(), Lines{});
  // An application is refused even with an empty argument list; the message points at the
  // expression, 2,9, not at the numeric type around it.
  auto application = b.mk_TypeApplicationExpression(t.at(2, 9, 6), t.type(2, 9, u"list"), {});
  EXPECT_EQ(base(application), nullptr);
  // Float types follow the same rule as integral ones: a type variable gives no base and is
  // reported at its name.
  auto floatType =
      b.mk_FloatTypeExpression(t.at(3, 1), b.mk_TypeVariableExpression(t.name(3, 7, u"T")), property);
  EXPECT_EQ(as<yTypeExpression::floattype>(floatType).base, nullptr);
  EXPECT_EQ(recordedLines(), (Lines{"2,9 c150 Syntax error", "3,7 c150 Syntax error"}));
}

TEST_F(Builder, ExpressionLists) {
  auto andTerm = b.mk_AndTerm(t.at(1, 3), t.named(1, 1, u"a"), t.named(1, 5, u"b"));
  auto orTerm = b.mk_OrTerm(t.at(1, 10), t.named(1, 8, u"a"), t.named(1, 12, u"b"));
  auto cut = b.mk_CutTerm(t.at(1, 15));
  auto ifThen = b.mk_IfThenElseTerm(t.at(1, 17), t.named(1, 20, u"c"), t.named(1, 25, u"d"), t.none());
  auto foreach = b.mk_ForeachTerm(t.at(1, 30), t.named(1, 38, u"e"), t.named(1, 43, u"f"));
  auto anonymous = b.mk_AnonymousPredicateTerm_withoutArguments(t.at(1, 50), t.none(), t.named(1, 55, u"g"));
  auto tryCatch = b.mk_TryCatchTerm(t.at(1, 60), t.named(1, 64, u"h"), {});
  auto finallyTerm =
      b.mk_FinallyOrApplyTerm(t.at(1, 70), t.list({t.named(1, 78, u"i"), t.named(1, 80, u"j")}));
  // Terms without a value stand among terms that pass, so the messages show both which kinds are
  // refused and that checking goes on after the first one. They come in list order.
  b.check_mustBeExpressionList(t.list({t.integer(1, 1, u"1"), andTerm, orTerm, cut, ifThen, t.none(), foreach,
                                       anonymous, tryCatch, finallyTerm}));
  // The positions are those of the refused terms themselves, for "a and b" the operator at column
  // 3. The absent term has no position and prints as "-". The foreach, anonymous predicate, try
  // and finally terms are accepted.
  EXPECT_EQ(recordedLines(), (Lines{"1,3 c502 The expression does not produce a value",
                                    "1,10 c502 The expression does not produce a value",
                                    "1,15 c502 The expression does not produce a value",
                                    "1,17 c502 The expression does not produce a value",
                                    "- c502 The expression does not produce a value"}));
}

TEST_F(Builder, Cursors) {
  basicTypes::cursor first = t.at(3, 10, 5);
  basicTypes::cursor last = t.at(2, 1, 2);
  // The start comes from the first cursor and the end from the last, unchanged: here 3,10 to 2,2,
  // an end that lies before its start.
  const basicTypes::cursor* joined = b.mk_CursorStartEnd(first, last);
  EXPECT_EQ(joined->file, first.file);
  EXPECT_EQ(joined->start, first.start);
  EXPECT_EQ(joined->end, last.end); // no ordering is imposed
  const basicTypes::cursor* point = b.mk_Cursor2(t.source(), runtime::packCursor(7, 4095));
  EXPECT_EQ(point->start, point->end);
  // The cursor stores the file as a pointer to the base class, so the expected address is
  // converted to that type before comparing.
  EXPECT_EQ(point->file, static_cast<const basicTypes::sourceFile*>(t.source()));
}

TEST_F(Builder, NamesKeepSymbolAndText) {
  // Both texts fold to the symbol "myname", so the symbol cannot tell them apart; only the text
  // keeps the spelling.
  const yName* a = t.name(1, 1, u"MyName");
  const yName* b2 = t.name(2, 1, u"myname");
  EXPECT_EQ(a->symbol, b2->symbol);
  EXPECT_EQ(narrow(a->text), "MyName");
  EXPECT_EQ(narrow(b2->text), "myname");
  // A lower-case name reads its symbol's units; any other refers to units of its own, which the
  // nodes made next must not overwrite. Named terms and variables hold their name inside their
  // node: names of each kind in a row.
  EXPECT_EQ(b2->text.data(), b2->symbol);
  EXPECT_NE(a->text.data(), a->symbol);
  // The lengths run from one unit to twelve, with and without upper case. The last text begins
  // with a letter outside A to Z, which lowerSymbol leaves as it is, so its symbol equals the text
  // despite the capital.
  const std::u16string_view texts[] = {u"X",    u"x",     u"Ab",           u"ABC",
                                       u"q7_Z", u"abcde", u"Longer_Name9", u"\u00C4rger"};
  std::vector<const yName*> made;
  // Six rounds over eight texts make 48 names; the round modulo 3 selects plain names, named terms
  // or variables, so each kind gets two full rounds. The column is the running number of the name,
  // which makes every cursor distinct.
  for (int round = 0; round < 6; ++round)
    for (std::u16string_view text : texts) {
      const unsigned column = unsigned(made.size() + 1);
      if (round % 3 == 0) {
        made.push_back(t.name(3, column, text));
        continue;
      }
      const yTerm* term = round % 3 == 1 ? t.named(3, column, text) : t.var(3, column, text);
      EXPECT_EQ(yTools::_getCursor_yTerm(term), t.at(3, column, unsigned(text.size())));
      made.push_back(round % 3 == 1 ? as<yTerm::namedterm>(term).name
                                    : as<yVariable::variablename>(as<yTerm::variable>(term).value()).name);
    }
  // Reading back waits until all nodes exist, since a later node overwriting an earlier one would
  // go unnoticed if each were checked at once. Index 10, for example, is the named term "Ab" from
  // round 1, at columns 11 to 12.
  for (std::size_t i = 0; i < made.size(); ++i) {
    const std::u16string_view written = texts[i % std::size(texts)];
    EXPECT_EQ(std::u16string_view(made[i]->text), written) << i;
    EXPECT_EQ(made[i]->text.size(), written.size());
    EXPECT_EQ(basicTypes::cursor(made[i]->cursor), t.at(3, unsigned(i + 1), unsigned(written.size()))) << i;
  }
}

// Nodes keep their cursors packed (the file's run-wide number and the two positions): each reads
// back as the cursor it was made with, its file included, for files of their own and for none.
TEST_F(Builder, NodesGiveBackTheCursorsTheyWereMadeWith) {
  // Both files report the same name, so a cursor that came back with the wrong one can be detected
  // only through the file's address.
  struct namedFile : basicTypes::sourceFile {
    std::u16string _getFileName() const override { return u"other.cvx"; }
    std::u16string _getFileNameForErrorMessage() const override { return u"other.cvx"; }
  } first, second;
  // The first file returns after the second has been used, one range spans several lines, one
  // cursor has no file, and the last has a file together with the predefined position.
  const basicTypes::cursor cursors[] = {
      {&first, runtime::packCursor(3, 4), runtime::packCursor(3, 9)},
      {&second, runtime::packCursor(1048574, 4095), runtime::packCursor(1048574, 4095)},
      {&first, runtime::packCursor(7, 1), runtime::packCursor(12, 80)},
      {nullptr, runtime::packCursor(2, 2), runtime::packCursor(2, 5)},
      {t.source(), basicTypes::predefinedPosition, basicTypes::predefinedPosition},
  };
  for (const basicTypes::cursor& c : cursors) {
    // Each cursor takes two routes, through a term that holds its own position and through a name,
    // because both store it packed.
    EXPECT_EQ(yTools::_getCursor_yTerm(b.mk_ErroneousTerm(c)), c);
    EXPECT_EQ(basicTypes::cursor(b.mk_Name(c, runtime::InsertSymbol(u"n"), u"n")->cursor), c);
  }
}

TEST_F(Builder, AnonymousPredicateParameterLists) {
  // A predicate written without a parameter list and one written with an empty list both have no
  // parameters to show; hasParameters is what keeps them apart.
  auto without = b.mk_AnonymousPredicateTerm_withoutArguments(t.at(1, 1), t.none(), t.none());
  auto empty = b.mk_AnonymousPredicateTerm(t.at(1, 1), {}, t.none(), t.none());
  EXPECT_FALSE(as<yTerm::anonymouspredicateterm>(without).hasParameters);
  EXPECT_TRUE(as<yTerm::anonymouspredicateterm>(empty).hasParameters);
  EXPECT_TRUE(as<yTerm::anonymouspredicateterm>(empty).parameters.empty());
}

} // namespace
} // namespace cvx::compiler::yTree::testing
