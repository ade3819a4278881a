// Literal and predicate-value matches of every kind: reals (also against an integral literal),
// wide integers, strings, symbols, binaries and predicate values of both kinds of convention, each
// matched against the value it holds and against another; a failed must-unify ends in error 333
// naming the value found first; a trapped division by zero reaches its catch. The runs are made
// under the emulator (schemaRun_matches).
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "operationSchemasFixture.h"

namespace cvx::compiler::Generation::testing {
namespace {

using R = runtime::TypeKind;
using cc = eCallingConvention;
using pm = basicTypes::predicateMode;

// Builds the two sides of a match for the tests below: terms that give a variable its value, and
// the literals it is then matched against. A test joins them as a clause body, first a bind and
// then a literal match or a case over the same variable, and writeCase codes and runs that clause.
// The helpers that make tree nodes hold a guard on the file region while they do so.
class matchSchemas : public operationSchemaHarness {
protected:
  // The domain is declared on the first request for its name and noted in `domains`; later
  // requests only refer to it. Rows that share a type, as the string rows do, can therefore each
  // ask for it.
  const eTypeExpression* builtin(std::u16string_view name, R kind) {
    if (!domains.count(std::u16string(name)))
      f.builtinDomain(name, 4, kind), domains[std::u16string(name)] = true;
    return f.typeName(name);
  }
  // Serves both strings and symbols: the literal is a string literal either way, and only the type
  // passed in tells the two apart.
  const eTerm* text(std::u16string_view value, const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::constant(eTermInfo::_new(f.at(9), type, type),
                            mkLiteral::string(eTree::fileRegion().copyText(value)));
  }
  // Gives a bare literal, so one helper makes both the value held (wrapped by binaryValue) and the
  // literal it is matched against. Each element is an integer constant term.
  const eLiteral* bytes(std::initializer_list<std::int64_t> values) {
    std::vector<const eTerm*> elements;
    for (std::int64_t value : values) elements.push_back(number(value, integer()));
    regionGuard guard(eTree::fileRegion());
    return mkLiteral::binary(mkList<eTerm>(elements));
  }
  const eTerm* binaryValue(const eLiteral* literal) {
    const eTypeExpression* type = builtin(u"binary", R::binaryType);
    regionGuard guard(eTree::fileRegion());
    return mkTerm::constant(eTermInfo::_new(f.at(9), type, type), literal);
  }
  // The literal carries no type of its own here, so the same helper serves rows whose variable is
  // a 64-bit integer and rows whose variable is a real.
  const eLiteral* integralLiteral(std::int64_t value) {
    regionGuard guard(eTree::fileRegion());
    return mkLiteral::integral(basicTypes::compileTimeInt_ex{value, true});
  }
  const eLiteral* textLiteral(std::u16string_view value) {
    regionGuard guard(eTree::fileRegion());
    return mkLiteral::string(eTree::fileRegion().copyText(value));
  }
  const eLiteral* realLiteral(double value) {
    regionGuard guard(eTree::fileRegion());
    return mkLiteral::float_(value);
  }
  // Ties the name to its declaration directly, which is what lets a test name a predicate without
  // any lookup by name. The literal and the value of a predicate both go through here, so they
  // refer to it in the same way.
  eNamedTermInfo* selectorInfo(const eMemberDeclaration* member) {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(18));
    selector->setMemberDeclaration(member);
    return selector;
  }
  // The selector is made first, under a guard of its own that ends when selectorInfo returns; only
  // then is the guard for the literal taken. predicateValue keeps the same order.
  const eLiteral* predicateLiteral(const eMemberDeclaration* member) {
    eNamedTermInfo* selector = selectorInfo(member);
    regionGuard guard(eTree::fileRegion());
    return mkLiteral::predicate(mkTerm::noterm(), mk_eSelector(selector, mkName(member->name->name.text)));
  }
  // The predicate as a value of the type.
  const eTerm* predicateValue(const eMemberDeclaration* member, const eTypeExpression* type) {
    eNamedTermInfo* selector = selectorInfo(member);
    regionGuard guard(eTree::fileRegion());
    return mkTerm::namedterm(eTermInfo::_new(f.at(18), type, type), mkScopeExprOpt::noscope(),
                             mk_eSelector(selector, mkName(member->name->name.text)));
  }
  // The location term must be a variable occurrence such as variableOf or f.argument gives,
  // because its `where` is taken out of it. With mustUnify false a mismatch makes the clause fail;
  // with true it raises an error. A libraryType, when given, must be a plain type name, since only
  // its name is used.
  const eTerm* literalMatch(const eTerm* locationTerm, const eLiteral* literal, bool mustUnify,
                            const eTypeExpression* libraryType = nullptr) {
    regionGuard guard(eTree::fileRegion());
    eUnifyTermInfo* info = eUnifyTermInfo::_new(f.at(45), mustUnify);
    if (libraryType)
      info->typeLibraryOpt(mkTerm::typelib(
          eTermInfo::_new(f.at(45)), as<eTypeExpression::typename_>(libraryType).name, mkList<eTerm>({})));
    return mkTerm::literalmatch(info, as<eTerm::location>(locationTerm).where, literal);
  }
  // Asks the clause for the variable and returns one occurrence of it. The tests call this once
  // per variable, after the clause has begun, and use the returned term both to bind and to match.
  const eTerm* variableOf(const std::u16string& name, const eTypeExpression* type) {
    variableInfo* v = f.variable(name, type);
    regionGuard guard(eTree::fileRegion());
    eVariableInfo* occurrence = eVariableInfo::_new(f.at(7));
    occurrence->setVariableInfo(v);
    return mkTerm::location(eTermInfo::_new(f.at(7), type, type),
                            mkLocation::variablename(occurrence, mkName(name)));
  }
};

// V = value, V matched against a literal: one solution when they are equal, none otherwise.
TEST_F(matchSchemas, literalsOfEveryKindMatchTheirValueOnly) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // The type, value and literal are closures so that they are built only when the loop reaches the
  // row, after its clause has begun. The type is made once per row and handed to `value`, so the
  // variable and the value it is bound to share one type expression.
  struct row {
    const char* name;
    std::function<const eTypeExpression*()> type;
    std::function<const eTerm*(const eTypeExpression*)> value;
    std::function<const eLiteral*()> literal;
    bool matches;
  };
  // The wide rows turn on the upper half of the number: 5000000007 is 1 * 2^32 + 705032711, so the
  // literal 705032711 has the same low word and differs only in the high one. A comparison of low
  // words alone would wrongly report a match.
  std::vector<row> rows = {
      {"realEqual", [&] { return real(); }, [&](auto t) { return realNumber(1.5, t); },
       [&] { return realLiteral(1.5); }, true},
      {"realDiffers", [&] { return real(); }, [&](auto t) { return realNumber(1.5, t); },
       [&] { return realLiteral(2.5); }, false},
      {"integralAgainstReal", [&] { return real(); }, [&](auto t) { return realNumber(2.0, t); },
       [&] { return integralLiteral(2); }, true},
      {"wideEqual", [&] { return integer64(); }, [&](auto t) { return number(5000000007, t); },
       [&] { return integralLiteral(5000000007); }, true},
      {"wideDiffersInHighWord", [&] { return integer64(); }, [&](auto t) { return number(5000000007, t); },
       [&] { return integralLiteral(705032711); }, false},
      {"stringEqual", [&] { return builtin(u"string", R::stringType); },
       [&](auto t) { return text(u"abc", t); }, [&] { return textLiteral(u"abc"); }, true},
      {"stringDiffers", [&] { return builtin(u"string", R::stringType); },
       [&](auto t) { return text(u"abc", t); }, [&] { return textLiteral(u"abd"); }, false},
      {"emptyString", [&] { return builtin(u"string", R::stringType); }, [&](auto t) { return text(u"", t); },
       [&] { return textLiteral(u""); }, true},
      {"symbolEqual", [&] { return builtin(u"symbol", R::symbolType); },
       [&](auto t) { return text(u"abc", t); }, [&] { return textLiteral(u"abc"); }, true},
      {"symbolDiffers", [&] { return builtin(u"symbol", R::symbolType); },
       [&](auto t) { return text(u"abc", t); }, [&] { return textLiteral(u"xyz"); }, false},
      {"binaryEqual", [&] { return builtin(u"binary", R::binaryType); },
       [&](auto) {
         return binaryValue(bytes({1, 2, 3}));
       },
       [&] {
         return bytes({1, 2, 3});
       },
       true},
      {"binaryShorter", [&] { return builtin(u"binary", R::binaryType); },
       [&](auto) {
         return binaryValue(bytes({1, 2, 3}));
       },
       [&] {
         // A proper prefix of the value {1, 2, 3}: comparing only as many bytes as the literal has
         // would find no difference, so the length has to count as well.
         return bytes({1, 2});
       },
       false},
      {"binaryDiffers", [&] { return builtin(u"binary", R::binaryType); },
       [&](auto) {
         return binaryValue(bytes({1, 2, 3}));
       },
       [&] {
         // Same length as the value, with the difference in the last byte, so the comparison has
         // to reach the end of the data.
         return bytes({1, 2, 4});
       },
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The row's name is at once the predicate's name, the name of the case and the start of the
    // entry that is run, so names must be unique within a test.
    f.beginClauseOf(tested(widen(r.name), {}), 20);
    const eTypeExpression* type = r.type();
    const eTerm* v = variableOf(u"V", type);
    const eTerm* body = f.conj(bind(v, r.value(type)), literalMatch(v, r.literal(), false));
    // A solution shows as a line of its output arguments, which is empty here as the predicate has
    // none; "fail" follows when no further solution exists. A mismatch gives "fail" alone.
    std::vector<std::string> out =
        r.matches ? std::vector<std::string>{"", "fail"} : std::vector<std::string>{"fail"};
    // The assertion leaves the test at the first row that goes wrong, so later rows are not run;
    // the trace names the row.
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({}, body)}, {{std::string(r.name) + ":ravave", out}}))
        << recordedMessageTexts() << lastException;
  }
}

// A predicate value of a foreign convention is its code address; one of the own convention is a
// record {code, object} compared word by word; values of the two kinds never match.
TEST_F(matchSchemas, predicateLiteralsMatchTheSamePredicateOnly) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // The two types differ only in calling convention, and that alone decides whether a value is a
  // bare address or a two-word record.
  const eTypeExpression* foreign = f.arrow({{integer()}}, cc::cc_stdcall);
  const eTypeExpression* own = f.arrow({{integer()}}, cc::cc_ravave);
  const eMemberDeclaration* print = f.predicateOf(u"print", foreign, u"?PrintInteger@Probe@CVX@@YGXH@Z");
  // Values only compared, never called: any symbol the run resolves serves as their code.
  const eMemberDeclaration* other = f.predicateOf(u"other", foreign, u"?PrintText@Probe@CVX@@YGXPBG@Z");
  const eMemberDeclaration* first = f.predicateOf(u"first", own, u"?PrintList@Probe@CVX@@YGXPBI@Z");
  const eMemberDeclaration* second = f.predicateOf(u"second", own, u"?PrintProfile@Probe@CVX@@YGXXZ");
  struct row {
    const char* name;
    const eTypeExpression* type;
    const eMemberDeclaration* held;
    const eMemberDeclaration* literal;
    bool matches;
    // The number of `comp` instructions in the listing: one for an address, two for the words of a
    // record, none when the kinds differ and the failure is settled without comparing. It counts
    // instructions coded, not executed, which is why ownOther expects two although its code words
    // already differ.
    std::size_t comparisons;
  } rows[] = {
      {"foreignSame", foreign, print, print, true, 1},
      {"foreignOther", foreign, print, other, false, 1},
      {"ownSame", own, first, first, true, 2},
      {"ownOther", own, first, second, false, 2},
      {"ownAgainstForeign", own, first, print, false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    f.beginClauseOf(tested(widen(r.name), {}), 20);
    const eTerm* v = variableOf(u"V", r.type);
    // In ownAgainstForeign the variable and its value have the own convention and only the literal
    // is foreign, so the mismatch lies between the literal's kind and the variable's type.
    const eTerm* body =
        f.conj(bind(v, predicateValue(r.held, r.type)), literalMatch(v, predicateLiteral(r.literal), false));
    std::vector<std::string> out =
        r.matches ? std::vector<std::string>{"", "fail"} : std::vector<std::string>{"fail"};
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({}, body)}, {{std::string(r.name) + ":ravave", out}}))
        << recordedMessageTexts() << lastException;
    // Taken from the listing of the case just written, so it has to follow writeCase and be read
    // before the next row.
    std::vector<std::string> names = instructions();
    EXPECT_EQ(static_cast<std::size_t>(std::count(names.begin(), names.end(), "comp")), r.comparisons)
        << narrow(listing);
  }
}

// case V of L1 -> print(1); L2 -> print(2); L3 -> print(3) else print(0), with V holding the
// value each row gives: the alternative whose literal equals it runs, whatever its kind (a text,
// a symbol, a binary, a predicate value of either convention, a real, a wide integer).
TEST_F(matchSchemas, caseAlternativesOfEveryLiteralKindSelectTheirValue) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* foreign = f.arrow({{integer()}}, cc::cc_stdcall);
  const eTypeExpression* own = f.arrow({{integer()}}, cc::cc_ravave);
  const eMemberDeclaration* print = f.predicateOf(u"print", foreign, u"?PrintInteger@Probe@CVX@@YGXH@Z");
  const eMemberDeclaration* other = f.predicateOf(u"other", foreign, u"?PrintText@Probe@CVX@@YGXPBG@Z");
  const eMemberDeclaration* first = f.predicateOf(u"first", own, u"?PrintList@Probe@CVX@@YGXPBI@Z");
  const eMemberDeclaration* second = f.predicateOf(u"second", own, u"?PrintProfile@Probe@CVX@@YGXXZ");
  auto string = [&] { return builtin(u"string", R::stringType); };
  auto symbol = [&] { return builtin(u"symbol", R::symbolType); };
  auto binaryType = [&] { return builtin(u"binary", R::binaryType); };
  // `printed` is the position of the alternative expected to run, counted from 1, or "0" for the
  // else part.
  struct row {
    const char* name;
    std::function<const eTypeExpression*()> type;
    std::function<const eTerm*(const eTypeExpression*)> value;
    std::function<std::vector<const eLiteral*>()> literals;
    const char* printed;
  };
  std::vector<row> rows = {
      {"caseText", string, [&](auto t) { return text(u"bc", t); },
       [&] {
         // Each literal is a prefix of the next, so the value "bc" must pass over "b" and must not
         // stop at "bcd". A comparison that ignored length would choose the wrong alternative.
         return std::vector{textLiteral(u"b"), textLiteral(u"bc"), textLiteral(u"bcd")};
       },
       "2"},
      {"caseTextNone", string, [&](auto t) { return text(u"x", t); },
       [&] {
         return std::vector{textLiteral(u"b"), textLiteral(u"bc"), textLiteral(u"bcd")};
       },
       "0"},
      {"caseSymbol", symbol, [&](auto t) { return text(u"bcd", t); },
       [&] {
         // The value is "bcd", so both of its prefixes have to be rejected before the third
         // alternative is taken.
         return std::vector{textLiteral(u"b"), textLiteral(u"bc"), textLiteral(u"bcd")};
       },
       "3"},
      {"caseBinary", binaryType,
       [&](auto) {
         return binaryValue(bytes({1, 2}));
       },
       [&] {
         // {1} is a prefix of the value {1, 2}, and {1, 3} has its length but another last byte;
         // only the second alternative is equal in both respects.
         return std::vector{bytes({1}), bytes({1, 2}), bytes({1, 3})};
       },
       "2"},
      {"caseForeignPredicate", [&] { return foreign; }, [&](auto t) { return predicateValue(print, t); },
       [&] {
         // Three ways to differ or agree: another predicate of the same convention, one of the
         // other convention, and the predicate held. The middle one can never match, yet it must
         // not disturb the choice of the third.
         return std::vector{predicateLiteral(other), predicateLiteral(first), predicateLiteral(print)};
       },
       "3"},
      {"caseOwnPredicate", [&] { return own; }, [&](auto t) { return predicateValue(second, t); },
       [&] {
         // The mirror of the row above: the literal of the other convention comes first, then an
         // own predicate with different code, then the one held.
         return std::vector{predicateLiteral(print), predicateLiteral(first), predicateLiteral(second)};
       },
       "3"},
      {"caseReal", [&] { return real(); }, [&](auto t) { return realNumber(2.5, t); },
       [&] {
         // An integral literal stands among the real ones, so the alternatives of one case mix
         // literal kinds; 2.5 equals the second and not the integral 3.
         return std::vector{realLiteral(1.5), realLiteral(2.5), integralLiteral(3)};
       },
       "2"},
      {"caseWide", [&] { return integer64(); }, [&](auto t) { return number(5000000007, t); },
       [&] {
         // The number with the same low word as the value is placed first: if the high word were
         // left out, this row would print 1 instead of 2.
         return std::vector{integralLiteral(705032711), integralLiteral(5000000007), integralLiteral(7)};
       },
       "2"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    f.beginClauseOf(tested(widen(r.name), {}), 20);
    const eTypeExpression* type = r.type();
    const eTerm* v = variableOf(u"V", type);
    std::vector<const eCaseMatch*> alternatives;
    // Incremented before use, so the first literal gets print(1), the second print(2) and so on,
    // leaving 0 for the else part alone.
    std::int64_t k = 0;
    for (const eLiteral* literal : r.literals()) {
      const eTerm* action = f.callOf(print, {number(++k, integer())});
      // Lives until the end of this pass of the loop, so it covers the alternative but not the
      // next call of f.callOf.
      regionGuard guard(eTree::fileRegion());
      alternatives.push_back(mk_eCaseMatch(mkMatch::matchliteral(literal), action));
    }
    const eTerm* elsePart = f.callOf(print, {number(0, integer())});
    const eTerm* construct = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      construct =
          mkTerm::commoncase(eBaseInfo::_new(f.at(48)), as<eTerm::location>(v).where,
                             mkList<eCaseMatch>(std::span<const eCaseMatch* const>(alternatives)), elsePart);
    }
    // The case examines the same location that the bind fills, so the bind has to come first in
    // the conjunction.
    const eTerm* body = f.conj(bind(v, r.value(type)), construct);
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({}, body)},
                          {{std::string(r.name) + ":ravave", {r.printed, "", "fail"}}}))
        << recordedMessageTexts() << lastException;
  }
}

// An object predicate named without an object is the value {code, This}: a literal of it matches
// the value built for the same name in the same clause, and selects its case alternative.
TEST_F(matchSchemas, objectPredicateLiteralsAreTheValuesAroundThis) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* own = f.arrow({}, cc::cc_ravave);
  // Values only compared, never called: any symbol the run resolves serves as their code.
  auto objectPredicate = [&](std::u16string_view name, std::u16string_view link) {
    regionGuard guard(eTree::fileRegion());
    ePredicateInfo* info =
        ePredicateInfo::_new(f.at(5), 0, eTree::fileRegion().copyText(name), &f.scope(), own);
    info->setLinkName(f.string(link));
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::objectmember,
                                          mkTerm::noterm());
  };
  const eMemberDeclaration* draw = objectPredicate(u"draw", u"?PrintProfile@Probe@CVX@@YGXXZ");
  const eMemberDeclaration* erase = objectPredicate(u"erase", u"?PrintList@Probe@CVX@@YGXPBI@Z");
  const eMemberDeclaration* print =
      f.predicateOf(u"print", f.arrow({{integer()}}, cc::cc_stdcall), u"?PrintInteger@Probe@CVX@@YGXH@Z");
  // The value held is `draw` in every row; a row changes only the literal and whether it is tested
  // by a plain match or by a case.
  struct row {
    const char* name;
    const eMemberDeclaration* literal;
    bool asCase;
    std::vector<std::string> out;
  } rows[] = {
      {"objectSame", draw, false, {"", "fail"}},
      {"objectOther", erase, false, {"fail"}},
      {"objectCase", draw, true, {"1", "", "fail"}},
      {"objectCaseNone", erase, true, {"0", "", "fail"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    f.beginClauseOf(tested(widen(r.name), {}), 20);
    // An integer stands in as the object: the value only copies and compares This as a word and
    // nothing is called through it.
    variableInfo* self = f.variable(u"This", integer());
    {
      regionGuard guard(eTree::fileRegion());
      // Recorded in the current clause's information, so it must be done after beginClauseOf for
      // each row; this is how the clause learns which variable is This.
      f.clauseInfo()->thisVariableInfoOpt(self);
    }
    const eTerm* v = variableOf(u"V", own);
    const eTerm* test = nullptr;
    if (r.asCase) {
      // case V of <literal> -> print(1) else print(0).
      std::vector<const eCaseMatch*> alternatives;
      {
        // The block ends the guard before the else part is built below, where a new one is taken
        // for the case itself.
        const eTerm* action = f.callOf(print, {number(1, integer())});
        const eLiteral* literal = predicateLiteral(r.literal);
        regionGuard guard(eTree::fileRegion());
        alternatives.push_back(mk_eCaseMatch(mkMatch::matchliteral(literal), action));
      }
      const eTerm* elsePart = f.callOf(print, {number(0, integer())});
      regionGuard guard(eTree::fileRegion());
      test =
          mkTerm::commoncase(eBaseInfo::_new(f.at(48)), as<eTerm::location>(v).where,
                             mkList<eCaseMatch>(std::span<const eCaseMatch* const>(alternatives)), elsePart);
    } else {
      test = literalMatch(v, predicateLiteral(r.literal), false);
    }
    // This is given 5 before any value is built around it. The held value is then {draw, 5}; the
    // literal `draw` gives the same two words, while `erase` gives {erase, 5}, which shares the
    // object word and differs in the code word only.
    const eTerm* body =
        f.conj(bind(f.use(self), number(5, integer())), f.conj(bind(v, predicateValue(draw, own)), test));
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({}, body)}, {{std::string(r.name) + ":ravave", r.out}}))
        << recordedMessageTexts() << lastException;
  }
}

// A must-unify that fails raises 333 with the value found first and the literal second; a value
// that matches goes on.
TEST_F(matchSchemas, aFailedMustUnifyRaises333NamingTheValueFoundFirst) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(tested(u"mustBeThree", {{integer()}}), 20);
  const eTerm* a = f.argument(0);
  // The value found is the argument, so one compiled clause serves both runs. With 3 there is one
  // solution and then "fail", as for an ordinary match. With 4 nothing is printed and the expected
  // code is 333 % 256 = 77, the part of the error number that fits in eight bits; the message
  // names 4 before 3.
  ASSERT_TRUE(writeCase(
      "mustBeThree", {f.clauseOf({a}, literalMatch(a, integralLiteral(3), true, integer()))},
      {{"mustBeThree:ravave 3", {"", "fail"}},
       {"mustBeThree:ravave 4", {}, 333 % 256, "The term '4' cannot be matched with the term '3'"}}))
      << recordedMessageTexts() << lastException;
}

// try Z = A div B, print(Z) catch E do print(-1): the processor's division fault is an error the
// trap catches.
TEST_F(matchSchemas, aTrappedDivisionByZeroReachesItsCatch) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* div = binary(u"div", shp::intdivpredicate, integer());
  const eMemberDeclaration* print =
      f.predicateOf(u"print", f.arrow({{integer()}}, cc::cc_stdcall), u"?PrintInteger@Probe@CVX@@YGXH@Z");
  // Both operands are arguments, so the divisor is known only when the predicate runs and the same
  // code is used with and without the fault.
  f.beginClauseOf(tested(u"trapDiv", {{integer()}, {integer()}}), 20);
  const eTerm* a = f.argument(0);
  const eTerm* b = f.argument(1);
  const eTerm* z = variableOf(u"Z", integer());
  const eTerm* e = variableOf(u"E", integer());
  // The print is inside the trapped goal, after the division. For 7 and 2 it shows 3; for 7 and 0
  // the fault comes before it, so nothing but the handler's -1 appears.
  const eTerm* goal = f.conj(bind(z, apply(div, {a, b}, integer())), f.callOf(print, {z}));
  const eTerm* trap = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    // The handler is an ordinary goal that succeeds once, so after an error the predicate still
    // yields a solution: the run with 0 expects "-1", then the empty solution line, then "fail".
    trap = mkTerm::trapterm(eFormulaInfo::_new(f.at(43)), goal, as<eTerm::location>(e).where,
                            f.callOf(print, {number(-1, integer())}));
  }
  ASSERT_TRUE(
      writeCase("trapDiv", {f.clauseOf({a, b}, trap)},
                {{"trapDiv:ravave 7 2", {"3", "", "fail"}}, {"trapDiv:ravave 7 0", {"-1", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
