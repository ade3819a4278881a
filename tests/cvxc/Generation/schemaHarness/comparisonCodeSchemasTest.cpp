// Comparisons and unifications: integers with constant operands on either side, strings and
// symbols by their texts, enumerations by functor number (at compile time where both are known),
// 64-bit integers through the run time's signed and unsigned routines, a relation inside an or
// coded with inline backtracking, and the errors of must-unify and of named constants used as
// function pointers. The runs are made under the emulator by the i386 tree (schemaRun_comparison).
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "operationSchemasFixture.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {
namespace {

using R = runtime::TypeKind;

// Builds the operand terms by hand and hands them to the inherited writeCase, which codes a clause
// and runs it on the given command lines. The tests then look in the listing or count
// instructions, so those checks belong right after the writeCase they are about.
class comparisonSchemas : public operationSchemaHarness {
protected:
  // Whole names are compared, so counting "comp" leaves out longer names that begin with it. An
  // instruction that does not occur gives 0, which several tests rely on to show that nothing was
  // coded.
  std::size_t count(const std::string& name) const {
    std::vector<std::string> names = instructions();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
  }
  const eTypeExpression* stringType() {
    // The comma operator puts the declaration and its mark under one if: the domain is declared on
    // the first call and only named afterwards. The mark outlives a new startRun, so a test that
    // starts several runs has to clear domains itself.
    if (!domains.count(u"string")) f.builtinDomain(u"string", 4, R::stringType), domains[u"string"] = true;
    return f.typeName(u"string");
  }
  const eTypeExpression* symbolType() {
    if (!domains.count(u"symbol")) f.builtinDomain(u"symbol", 4, R::symbolType), domains[u"symbol"] = true;
    return f.typeName(u"symbol");
  }
  const eTerm* text(std::u16string_view value, const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    // The characters are copied into the file region, so the literal does not depend on how long
    // the caller's view stays valid.
    return mkTerm::constant(eTermInfo::_new(f.at(9), type, type),
                            mkLiteral::string(eTree::fileRegion().copyText(value)));
  }
  // The named term of a functor of an enumeration.
  const eTerm* functorName(const eMemberDeclaration* functor, const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(18));
    // No name lookup takes place here: the selector is tied to its functor directly, and the name
    // in the term is only the functor's own text repeated.
    selector->setMemberDeclaration(functor);
    return mkTerm::namedterm(eTermInfo::_new(f.at(18), type, type), mkScopeExprOpt::noscope(),
                             mk_eSelector(selector, mkName(functor->name->name.text)));
  }
  // The value of a variable, typed.
  const eTerm* typedUse(variableInfo* v, const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    // Each call makes a new occurrence linked to the same variable, so a variable used twice has
    // two occurrence records. The type is put on the term here because the caller needs an operand
    // whose type is known, as sizeof does.
    eVariableInfo* occurrence = eVariableInfo::_new(f.at(7));
    occurrence->setVariableInfo(v);
    return mkTerm::location(eTermInfo::_new(f.at(7), type, type),
                            mkLocation::variablename(occurrence, mkName(v->name())));
  }
  // left == right, must-unify, with the type library the error shows the values with.
  const eTerm* mustUnify(const eTerm* left, const eTerm* right, const eTypeExpression* type) {
    // The third argument makes this a must-unify; the tests of plain unification leave it out.
    const eTerm* unification = f.unify(left, right, true);
    regionGuard guard(eTree::fileRegion());
    // The type has to be a plain type name, because the name is read out of that alternative. For
    // boxed operands the caller therefore passes the type inside the box, not the box type.
    const eTypeName* name = as<eTypeExpression::typename_>(type).name;
    as<eTerm::unify>(unification).info->typeLibraryOpt(mkTerm::typelib(eTermInfo::_new(f.at(11)), name, {}));
    return unification;
  }
  // name :- <left> <relation> <right>: one solution when it holds, none otherwise.
  void relationCase(const std::string& name, const eMemberDeclaration* relation, const eTerm* left,
                    const eTerm* right, bool holds) {
    // The clause has no arguments, so the operands must be complete terms such as constants. An
    // expected {"", "fail"} reads as one solution that prints nothing and then no more; {"fail"}
    // alone is no solution at all.
    f.beginClauseOf(tested(widen(name), {}), 20);
    // A failed ASSERT in a helper leaves only the helper, so the calling test goes on to its next
    // case or to its checks of the listing.
    ASSERT_TRUE(writeCase(name, {f.clauseOf({}, apply(relation, {left, right}))},
                          {{name + ":ravave", holds ? std::vector<std::string>{"", "fail"}
                                                    : std::vector<std::string>{"fail"}}}))
        << recordedMessageTexts() << lastException;
  }
};

TEST_F(comparisonSchemas, integersCompareWithConstantsOnEitherSide) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* less = relation(u"<", shp::ltpredicate, integer());
  const eMemberDeclaration* notEqual = relation(u"<>", shp::nepredicate, integer());
  struct row {
    const char* name;
    const eMemberDeclaration* relation;
    int constantSide; // 0: none, 1: left constant 5, 2: right constant 5
    // Each run is a command line with its expected output. Every predicate takes two integers, so
    // rows with a constant still pass a second one, 0, which the body does not use.
    std::vector<expectedRun> runs;
  } rows[] = {
      {"lessInputs",
       less,
       0,
       {{"lessInputs:ravave 1 2", {"", "fail"}},
        {"lessInputs:ravave 2 2", {"fail"}},
        {"lessInputs:ravave -1 1", {"", "fail"}}}},
      {"fiveLess", less, 1, {{"fiveLess:ravave 6 0", {"", "fail"}}, {"fiveLess:ravave 5 0", {"fail"}}}},
      {"lessFive", less, 2, {{"lessFive:ravave 4 0", {"", "fail"}}, {"lessFive:ravave 5 0", {"fail"}}}},
      {"notFive", notEqual, 2, {{"notFive:ravave 4 0", {"", "fail"}}, {"notFive:ravave 5 0", {"fail"}}}},
  };
  for (const row& r : rows) {
    // The clause is begun before its arguments are fetched, and again for each row, since
    // f.argument refers to the clause begun last.
    f.beginClauseOf(tested(widen(r.name), {{integer()}, {integer()}}), 20);
    const eTerm* a = f.argument(0);
    const eTerm* b = f.argument(1);
    const eTerm* five = number(5, integer());
    // With the constant on the left the goal is 5 < A, so 6 succeeds and 5 fails; on the right it
    // is A < 5, so 4 succeeds and 5 fails. The boundary value 5 tells < from <= in both.
    const eTerm* body = r.constantSide == 0   ? apply(r.relation, {a, b})
                        : r.constantSide == 1 ? apply(r.relation, {five, a})
                                              : apply(r.relation, {a, five});
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({a, b}, body)}, r.runs))
        << recordedMessageTexts() << lastException;
    // A constant operand is tested against: no second operand on the stack.
    EXPECT_EQ(count("test_then"), r.constantSide ? 1u : 0u) << narrow(listing);
    // Testing A against the constant turns 5 < A round into A > 5. The relation is mirrored, not
    // negated: a negation would give >=, and the search for '>' with its quotes would not find
    // that.
    if (r.constantSide == 1) {
      EXPECT_NE(narrow(listing).find("'>'"), std::string::npos) << narrow(listing);
    }
  }
}

TEST_F(comparisonSchemas, unificationOfTwoKnownValuesIsAnEqualityTest) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // The argument already has a value on entry, so there is nothing to bind: 5 passes the test and
  // 4 fails it.
  f.beginClauseOf(tested(u"isFive", {{integer()}}), 20);
  const eTerm* a = f.argument(0);
  ASSERT_TRUE(writeCase("isFive", {f.clauseOf({a}, f.unify(a, number(5, integer())))},
                        {{"isFive:ravave 5", {"", "fail"}}, {"isFive:ravave 4", {"fail"}}}))
      << recordedMessageTexts() << lastException;
  // A unification the fact schemas already coded is not coded again.
  f.beginClauseOf(tested(u"marked", {{integer()}}), 21);
  // The second clause has its own argument, so the term fetched for the first one must not be used
  // again.
  a = f.argument(0);
  const eTerm* unification = f.unify(a, number(5, integer()));
  // The mark has to be set before writeCase codes the clause. The run then passes 4, which does
  // not equal 5, and still expects a solution: it can succeed only if the unification was left
  // out.
  as<eTerm::unify>(unification).info->isGeneratedMark(true);
  ASSERT_TRUE(writeCase("marked", {f.clauseOf({a}, unification)}, {{"marked:ravave 4", {"", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(count("test_then") + count("comp"), 0u) << narrow(listing);
}

TEST_F(comparisonSchemas, stringsAndSymbolsCompareByTheirTexts) {
  struct options {
    const char* line;
    const char* suffix;
  } runs[] = {{"/DEBUG:OFF /READONLYTERM:OFF t.cvx", "Constants"},
              {"/DEBUG:OFF /READONLYTERM:ON t.cvx", "Heap"}};
  // The same five cases run under both settings of /READONLYTERM, and the suffix keeps their names
  // apart, as in abBeforeAbcConstants and abBeforeAbcHeap.
  for (const options& o : runs) {
    generationFixture::startRun(widen(o.line));
    // startRun begins afresh, but domains still holds the marks of the previous pass. Without the
    // clear, stringType and symbolType would name domains that were not declared in this run.
    domains.clear();
    const eMemberDeclaration* lessString = relation(u"<", shp::ltpredicate, stringType());
    const eMemberDeclaration* lessSymbol = relation(u"<", shp::ltpredicate, symbolType());
    std::string suffix = o.suffix;
    // A text that is a prefix of another comes first: "ab" and "abc" agree for two characters,
    // then the shorter one ends.
    relationCase("abBeforeAbc" + suffix, lessString, text(u"ab", stringType()), text(u"abc", stringType()),
                 true);
    // The order is that of the character codes, not of a dictionary: "B" is 66 and "a" is 97, so
    // the capital comes first although b follows a in the alphabet.
    relationCase("upperBBeforeA" + suffix, lessString, text(u"B", stringType()), text(u"a", stringType()),
                 true);
    relationCase("abcNotBeforeAb" + suffix, lessString, text(u"abc", stringType()), text(u"ab", stringType()),
                 false);
    // Symbols: "b" is made first, so its interned address comes first; the order is the texts'.
    relationCase("symbolBNotBeforeA" + suffix, lessSymbol, text(u"b", symbolType()), text(u"a", symbolType()),
                 false);
    // The reverse of the case above, so that a comparison which always fails cannot pass both.
    relationCase("symbolABeforeB" + suffix, lessSymbol, text(u"a", symbolType()), text(u"b", symbolType()),
                 true);
  }
}

TEST_F(comparisonSchemas, enumerationsCompareByFunctorNumber) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  compoundDomain colours = domainOf(
      f, u"colour", {functorOf(f, u"red", {}), functorOf(f, u"green", {}), functorOf(f, u"blue", {})});
  compoundDomain single = domainOf(f, u"single", {functorOf(f, u"only", {})});
  const eMemberDeclaration* less = relation(u"<", shp::ltpredicate, colours.type);
  const eMemberDeclaration* notEqual = relation(u"<>", shp::nepredicate, colours.type);
  const eMemberDeclaration* notEqualSingle = relation(u"<>", shp::nepredicate, single.type);
  // The vector counts from 0 but functor numbers count from 1, so functors[2] is number 3. The
  // command lines below use the numbers: 1 stands for red, and 3 for blue.
  const eTerm* blue = functorName(colours.functors[2], colours.type);
  // X < blue: X's number tested against 3.
  f.beginClauseOf(tested(u"beforeBlue", {{colours.type}}), 20);
  const eTerm* x = f.argument(0);
  ASSERT_TRUE(writeCase("beforeBlue", {f.clauseOf({x}, apply(less, {x, blue}))},
                        {{"beforeBlue:ravave 1", {"", "fail"}}, {"beforeBlue:ravave 3", {"fail"}}}))
      << recordedMessageTexts() << lastException;
  // The constant has to appear as the operand of test_then itself, which shows that the number of
  // blue was put in at compile time.
  EXPECT_NE(narrow(listing).find("test_then(L1,intg(3)"), std::string::npos) << narrow(listing);
  // red < blue and red <> red: decided at compile time.
  relationCase("redBeforeBlue", less, functorName(colours.functors[0], colours.type), blue, true);
  // 1 < 3 is known to hold, so the goal leaves nothing behind: no test, no comparison and no fail.
  EXPECT_EQ(count("test_then") + count("comp") + count("fail"), 0u) << narrow(listing);
  relationCase("redNotRed", notEqual, functorName(colours.functors[0], colours.type),
               functorName(colours.functors[0], colours.type), false);
  // A domain of one functor: <> never holds, whatever the operands.
  f.beginClauseOf(tested(u"singleDiffers", {{single.type}}), 20);
  // The same argument stands on both sides, and 1 is the one number a value of this domain can
  // have.
  x = f.argument(0);
  ASSERT_TRUE(writeCase("singleDiffers", {f.clauseOf({x}, apply(notEqualSingle, {x, x}))},
                        {{"singleDiffers:ravave 1", {"fail"}}}))
      << recordedMessageTexts() << lastException;
}

TEST_F(comparisonSchemas, sixtyFourBitIntegersCompareHighWordsFirst) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    bool isSigned;
    // Both operands are held as signed values even in the unsigned row, where -1 stands for the
    // bit pattern of 2^64 - 1.
    std::int64_t left, right;
    bool holds;
    const char* routine;
  } rows[] = {
      {"below2p32", true, 4294967295, 4294967296, true, "?Comparison_I64@RunTime@CVX@@"},
      {"negativeBelow", true, -1, 1, true, "?Comparison_I64@RunTime@CVX@@"},
      {"unsignedLarge", false, -1, 1, false, "?Comparison_U64@RunTime@CVX@@"},
  };
  for (const row& r : rows) {
    const eTypeExpression* type = r.isSigned ? integer64() : unsigned64();
    const eMemberDeclaration* less = relation(u"<", shp::ltpredicate, type);
    relationCase(r.name, less, number(r.left, type), number(r.right, type), r.holds);
    // Both operands are constants, yet the routine must appear: unlike enumerations, these
    // comparisons are left to run time.
    EXPECT_NE(narrow(listing).find(r.routine), std::string::npos) << narrow(listing);
  }
}

// classify(A, K) :- (A > 5, !, K = 1 ; K = 2), with an or that leaves no backtrack point: the
// comparison jumps to the right operand.
TEST_F(comparisonSchemas, aRelationInsideAnOrJumpsToItsRightOperand) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* greater = relation(u">", shp::gtpredicate, integer());
  // The true marks K as an output argument; the command lines give out in its place and the
  // expected output is the value K receives.
  f.beginClauseOf(tested(u"classify", {{integer()}, {integer(), true}}), 20);
  const eTerm* a = f.argument(0);
  const eTerm* k = f.argument(1);
  const eTerm* test = apply(greater, {a, number(5, integer())});
  const eTerm* left = f.conj(test, f.conj(cut(), bind(k, number(1, integer()))));
  const eTerm* disjunction = orOf(left, bind(k, number(2, integer())));
  basicTypes::cursor at = f.at(14);
  // The tree is built by hand, so the cut modes are set by hand too, before the clause is coded.
  // The test, the left operand and the whole or each get a different pattern, all with the same
  // position.
  eTools::_tryGetTermInfo(test)->setCutMode({at, std::nullopt, at, std::nullopt, std::nullopt});
  eTools::_tryGetTermInfo(left)->setCutMode({at, std::nullopt, std::nullopt, at, std::nullopt});
  eTools::_tryGetTermInfo(disjunction)->setCutMode({std::nullopt, std::nullopt, at, at, std::nullopt});
  ASSERT_TRUE(writeCase("classify", {f.clauseOf({a, k}, disjunction)},
                        {{"classify:ravave 9 out", {"1", "fail"}}, {"classify:ravave 3 out", {"2", "fail"}}}))
      << recordedMessageTexts() << lastException;
  // For 3 the test 3 > 5 fails and K = 2 must follow, without a stored backtrack point and, by the
  // next check, without Run_Fail. For 9 the cut is passed, so K = 1 is the only solution.
  EXPECT_EQ(count("stackback2"), 0u) << narrow(listing);
  EXPECT_EQ(narrow(listing).find("Run_Fail"), std::string::npos) << narrow(listing);
}

TEST_F(comparisonSchemas, aMustUnifyCallsTheErrorOnlyWhenTheValuesDiffer) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(tested(u"mustBeTwo", {{integer()}}), 20);
  const eTerm* a = f.argument(0);
  ASSERT_TRUE(writeCase(
      "mustBeTwo", {f.clauseOf({a}, mustUnify(a, number(2, integer()), integer()))},
      {{"mustBeTwo:ravave 2", {"", "fail"}},
       {"mustBeTwo:ravave 1", {}, 77, "error r333: The term '1' cannot be matched with the term '2'"}}))
      << recordedMessageTexts() << lastException;
  // One comparison with '!=' guards the call of the error routine, so equal values go past it.
  EXPECT_EQ(count("comp"), 1u) << narrow(listing);
  EXPECT_NE(narrow(listing).find("'!='"), std::string::npos) << narrow(listing);
  EXPECT_NE(narrow(listing).find("?Error_TermsCannotBeMatched@RunTime@CVX@@"), std::string::npos)
      << narrow(listing);
  // A must-unify has no failing outcome, so no fail may be coded for it.
  EXPECT_EQ(count("fail"), 0u) << narrow(listing);
}

// Values wider than a word are compared from copies, and reach the error by the copies' addresses
// (the run time reads a wide term through its address): the message shows both values.
TEST_F(comparisonSchemas, aMustUnifyOfWideValuesShowsBothValues) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    const eTerm* left;
    const eTerm* right;
    const eTypeExpression* type;
    std::vector<std::string> out;
    int exit;
    // The expected text may be a part of the message: the realDiffer row gives only its end,
    // "-3.5'".
    const char* err;
  } rows[] = {
      {"wideDiffer",
       number(4294967296, integer64()),
       number(4294967297, integer64()),
       integer64(),
       {},
       77,
       "error r333: The term '4294967296' cannot be matched with the term '4294967297'"},
      {"wideSame",
       number(-4294967296, integer64()),
       number(-4294967296, integer64()),
       integer64(),
       {"", "fail"},
       0,
       ""},
      {"realDiffer", realNumber(2.5, real()), realNumber(-3.5, real()), real(), {}, 77, "-3.5'"},
      {"realSame", realNumber(2.5, real()), realNumber(2.5, real()), real(), {"", "fail"}, 0, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    f.beginClauseOf(tested(widen(r.name), {}), 20);
    std::string name = r.name;
    ASSERT_TRUE(writeCase(name, {f.clauseOf({}, mustUnify(r.left, r.right, r.type))},
                          {{name + ":ravave", r.out, r.exit, r.err}}))
        << recordedMessageTexts() << lastException;
    // One address for each of the two copies. The count is the same in the rows whose values
    // agree, because the error call is coded whatever the values turn out to be.
    EXPECT_EQ(count("varaddr"), 2u) << narrow(listing);
  }
}

// Boxed numbers compare, unify and must-unify by the values in their boxes, never by the boxes'
// addresses: two boxes of one value are equal, and the error shows the values. Only numbers wider
// than 32 bits and reals are ever boxed (a 32-bit number travels as itself).
TEST_F(comparisonSchemas, boxedNumbersCompareByTheirValues) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  auto boxOf = [&](const eTerm* value, const eTypeExpression* inner) {
    regionGuard guard(eTree::fileRegion());
    // Only the outer term gets the box type; the value inside keeps its own type.
    const eTypeExpression* boxed = mkTypeExpression::boxtype(inner);
    return mkTerm::box(eTermInfo::_new(f.at(18), boxed, boxed), value);
  };
  enum class goal { mustUnify, unify, less };
  struct row {
    const char* name;
    goal kind;
    // The type decides about the boxing, not the size of the number: 7 and 8 would fit in 32 bits
    // but are boxed as unsigned 64-bit values.
    const eTypeExpression* inner;
    const eTerm* left;
    const eTerm* right;
    std::vector<std::string> out;
    int exit;
    const char* err;
  } rows[] = {
      {"boxWideSame",
       goal::mustUnify,
       integer64(),
       number(4294967296, integer64()),
       number(4294967296, integer64()),
       {"", "fail"},
       0,
       ""},
      {"boxWideDiffer",
       goal::mustUnify,
       integer64(),
       number(4294967296, integer64()),
       number(4294967297, integer64()),
       {},
       77,
       "error r333: The term '4294967296' cannot be matched with the term '4294967297'"},
      {"boxRealSame",
       goal::mustUnify,
       real(),
       realNumber(2.5, real()),
       realNumber(2.5, real()),
       {"", "fail"},
       0,
       ""},
      {"boxUnsignedWideSame",
       goal::mustUnify,
       unsigned64(),
       number(7, unsigned64()),
       number(7, unsigned64()),
       {"", "fail"},
       0,
       ""},
      {"boxUnsignedWideDiffer",
       goal::mustUnify,
       unsigned64(),
       number(7, unsigned64()),
       number(8, unsigned64()),
       {},
       77,
       "error r333: The term '7' cannot be matched with the term '8'"},
      {"boxWideEqual",
       goal::unify,
       integer64(),
       number(-4294967296, integer64()),
       number(-4294967296, integer64()),
       {"", "fail"},
       0,
       ""},
      {"boxRealLess",
       goal::less,
       real(),
       realNumber(2.5, real()),
       realNumber(3.5, real()),
       {"", "fail"},
       0,
       ""},
      {"boxRealNotLess",
       goal::less,
       real(),
       realNumber(3.5, real()),
       realNumber(2.5, real()),
       {"fail"},
       0,
       ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    f.beginClauseOf(tested(widen(r.name), {}), 20);
    // Two calls make two separate boxes even when the row gives equal values. That is what the
    // Same and Equal rows need: a comparison of addresses would find them different.
    const eTerm* left = boxOf(r.left, r.inner);
    const eTerm* right = boxOf(r.right, r.inner);
    const eTerm* body = nullptr;
    // The inner type goes to the type library, since mustUnify can take only a named type, while
    // the operands themselves are boxed.
    if (r.kind == goal::mustUnify) body = mustUnify(left, right, r.inner);
    if (r.kind == goal::unify) body = f.unify(left, right);
    // The relation is declared on the box type, to match its operands. The two rows of this kind
    // swap 2.5 and 3.5, so an answer that ignored the values could not satisfy both.
    if (r.kind == goal::less) {
      regionGuard guard(eTree::fileRegion());
      body = apply(relation(u"<", shp::ltpredicate, mkTypeExpression::boxtype(r.inner)), {left, right});
    }
    std::string name = r.name;
    ASSERT_TRUE(writeCase(name, {f.clauseOf({}, body)}, {{name + ":ravave", r.out, r.exit, r.err}}))
        << recordedMessageTexts() << lastException;
  }
}

// sizeof: literals and enumerations at compile time, a string variable at run time.
TEST_F(comparisonSchemas, sizesOfTextsBinariesAndEnumerations) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* binaryType = nullptr;
  if (!domains.count(u"binary")) f.builtinDomain(u"binary", 4, R::binaryType), domains[u"binary"] = true;
  binaryType = f.typeName(u"binary");
  compoundDomain colours = domainOf(f, u"colour", {functorOf(f, u"red", {}), functorOf(f, u"blue", {})});
  // All three predicates are called sizeof and differ only in the type of their parameter, so each
  // row carries the declaration that fits its operand.
  const eMemberDeclaration* sizeOfString = op(u"sizeof", shp::sizeofpredicate, {stringType()}, integer());
  const eMemberDeclaration* sizeOfBinary = op(u"sizeof", shp::sizeofpredicate, {binaryType}, integer());
  const eMemberDeclaration* sizeOfColour = op(u"sizeof", shp::sizeofpredicate, {colours.type}, integer());
  const eTerm* bytes = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    bytes = mkTerm::constant(
        eTermInfo::_new(f.at(9), binaryType, binaryType),
        mkLiteral::binary(mkList<eTerm>({number(1, integer()), number(2, integer()), number(3, integer())})));
  }
  struct row {
    const char* name;
    const eMemberDeclaration* sizeOf;
    const eTerm* measured;
    // The sizes are in bytes. A text counts two for each character and for the closing zero: "abc"
    // gives (3 + 1) * 2 = 8 and the empty text (0 + 1) * 2 = 2. The binary of three bytes gives 7,
    // four more than its contents, and the enumeration value gives 4.
    const char* size;
  } rows[] = {
      {"sizeAbc", sizeOfString, text(u"abc", stringType()), "8"},
      {"sizeEmpty", sizeOfString, text(u"", stringType()), "2"},
      {"sizeBinary", sizeOfBinary, bytes, "7"},
      {"sizeColour", sizeOfColour, functorName(colours.functors[1], colours.type), "4"},
  };
  for (const row& r : rows) {
    f.beginClauseOf(tested(widen(r.name), {{integer(), true}}), 20);
    const eTerm* out = f.argument(0);
    std::string name = r.name;
    ASSERT_TRUE(writeCase(name, {f.clauseOf({out}, bind(out, apply(r.sizeOf, {r.measured}, integer())))},
                          {{name + ":ravave out", {r.size, "fail"}}}))
        << recordedMessageTexts() << lastException;
    // No call to the run time may remain, which shows that the size was worked out during
    // compilation.
    EXPECT_EQ(count("callruntime"), 0u) << narrow(listing);
  }
  // A variable holding "abc": (3 + 1) * 2 at run time.
  f.beginClauseOf(tested(u"sizeVariable", {{integer(), true}}), 20);
  const eTerm* out = f.argument(0);
  variableInfo* s = f.variable(u"S", stringType());
  // S has to be bound before it is measured, so the order inside the conjunction matters. The size
  // is the same 8 as for the literal, but it is taken from the variable.
  ASSERT_TRUE(writeCase(
      "sizeVariable",
      {f.clauseOf({out}, f.conj(bind(f.use(s), text(u"abc", stringType())),
                                bind(out, apply(sizeOfString, {typedUse(s, stringType())}, integer()))))},
      {{"sizeVariable:ravave out", {"8", "fail"}}}))
      << recordedMessageTexts() << lastException;
  // The length is found by a call at run time, even though the text bound to S is a literal in the
  // same clause.
  EXPECT_NE(narrow(listing).find("?OSlstrlen@Kernel@CVX@@"), std::string::npos) << narrow(listing);
}

TEST_F(comparisonSchemas, aNamedConstantUsedAsAFunctionPointerIsNotImplemented) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* callback = f.arrow({{integer()}}, eCallingConvention::cc_stdcall);
  const eMemberDeclaration* equal = relation(u"<>", shp::nepredicate, callback);
  const eMemberDeclaration* constant = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    // The constant is declared with the function type but has the integer 0 as its value, so its
    // name is what reaches the coding of a function pointer.
    constant = mkMemberDeclaration::constant(
        eConstantInfo::_new(f.at(30), u"noCallback", &f.scope(), callback, number(0, integer())),
        mk_eMemberName(mkName(u"noCallback")));
  }
  f.beginClauseOf(tested(u"callbackSet", {{callback}}), 20);
  const eTerm* a = f.argument(0);
  const eTerm* named = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(31));
    // The selector is tied to the constant directly, as functorName does for a functor, so the
    // term names a constant where a function would be expected.
    selector->setMemberDeclaration(constant);
    named = mkTerm::namedterm(eTermInfo::_new(f.at(31), callback, callback), mkScopeExprOpt::noscope(),
                              mk_eSelector(selector, mkName(u"noCallback")));
  }
  // Coding must stop with an error, so no command lines are given. The message is looked for among
  // the recorded ones and has to name the constant.
  EXPECT_FALSE(writeCase("callbackSet", {f.clauseOf({a}, apply(equal, {a, named}))}));
  EXPECT_NE(recordedMessageTexts().find(
                "Internal error: code_FunctionPointer : Illegal function pointer term 'noCallback'"),
            std::string::npos)
      << recordedMessageTexts() << lastException;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
