// Named terms: a class predicate of the compiled convention as a read-only value {entry, 0}, foreign
// predicates as their entry addresses (compared by address), enumeration functors as their
// numbers and constants as their values (laid once in read-only data where they can lie there).
// The runs are made under the emulator by the i386 tree (schemaRun_namedTerms); here the read-only
// data is checked with objdump.
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "operationSchemasFixture.h"

#include <fstream>
#include <iterator>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;

constexpr char16_t printWordsName[] = u"?PrintWords@Probe@CVX@@YGXPBXI@Z";

class namedTermSchemas : public operationSchemaHarness {
protected:
  const eTerm* named(const eMemberDeclaration* member, const eTypeExpression* type, std::uint32_t line = 18) {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(line));
    selector->setMemberDeclaration(member);
    return mkTerm::namedterm(eTermInfo::_new(f.at(line), type, type), mkScopeExprOpt::noscope(),
                             mk_eSelector(selector, mkName(member->name->name.text)));
  }
  // An anonymous predicate that became `declaration`, capturing the terms, typed as `type`.
  const eTerm* anonymous(const eMemberDeclaration* declaration, std::initializer_list<const eTerm*> captured,
                         const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    eAnonymousPredicateTermInfo* info = eAnonymousPredicateTermInfo::_new(f.at(19), u"anonymous");
    info->setTypeAndContextType(type);
    info->predicateDeclaration(declaration);
    info->capturedTerms(mkList<eTerm>(captured));
    return mkTerm::anonymouspredicateterm(info, nullptr, mkTerm::noterm(), f.succeed());
  }
  // A call of the value the term gives, through a variable of the value's type.
  const eTerm* callValue(const eTerm* value, const eTypeExpression* type) {
    variableInfo* v = f.variable(u"V", type);
    const eTerm* call = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      call = mkTerm::termapplication(eApplicationInfo::_new(f.at(21)), f.use(v), mkList<eTerm>({}));
    }
    return conjunction(bind(f.use(v), value), call);
  }
  const eTerm* conjunction(const eTerm* left, const eTerm* right) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::andterm(eFormulaInfo::_new(f.at(22)), left, right);
  }
  const eTypeExpression* count() { return numeric(u"count", 32, false); }
};

TEST_F(namedTermSchemas, aClassPredicateValueIsTwoReadOnlyWords) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* valueType = f.arrow({}, cc::cc_ravave);
  const eMemberDeclaration* target = f.predicateOf(u"targetPredicate", valueType, u"targetPredicate");
  f.beginClauseOf(tested(u"takeValue", {{valueType, true}}), 20);
  const eTerm* out = f.argument(0);
  ASSERT_TRUE(writeCase("takeValue", {f.clauseOf({out}, bind(out, named(target, valueType)))}))
      << recordedMessageTexts() << lastException;
  std::string relocations = objdump("takeValue", "-r -j .rdata");
  EXPECT_NE(relocations.find("targetPredicate"), std::string::npos) << relocations;
  std::string data = objdump("takeValue", "-s -j .rdata");
  EXPECT_NE(data.find("00000000 00000000"), std::string::npos) << data;
}

TEST_F(namedTermSchemas, foreignPredicatesCompareByTheirAddresses) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* callback = f.arrow({{integer()}}, cc::cc_stdcall);
  // Two routines the runner resolves.
  const eMemberDeclaration* first =
      f.predicateOf(u"firstCallback", callback, u"?PrintWords@Probe@CVX@@YGXPBXI@Z");
  const eMemberDeclaration* second =
      f.predicateOf(u"secondCallback", callback, u"?PrintText@Probe@CVX@@YGXPBG@Z");
  const eMemberDeclaration* differs = relation(u"<>", shp::nepredicate, callback);
  sharedMembers = {first, second};
  struct row {
    const char* name;
    const eMemberDeclaration* right;
    std::vector<std::string> out;
  } rows[] = {{"differentCallbacks", second, {"", "fail"}}, {"sameCallback", first, {"fail"}}};
  for (const row& r : rows) {
    f.beginClauseOf(tested(widen(r.name), {}), 20);
    std::string name = r.name;
    ASSERT_TRUE(
        writeCase(name, {f.clauseOf({}, apply(differs, {named(first, callback), named(r.right, callback)}))},
                  {{name + ":ravave", r.out}}))
        << recordedMessageTexts() << lastException;
  }
}

TEST_F(namedTermSchemas, functorsOfEnumerationsAndConstantsAreTheirValues) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  compoundDomain colours = domainOf(
      f, u"colour", {functorOf(f, u"red", {}), functorOf(f, u"green", {}), functorOf(f, u"blue", {})});
  f.beginClauseOf(tested(u"blueValue", {{colours.type, true}}), 20);
  const eTerm* out = f.argument(0);
  ASSERT_TRUE(writeCase("blueValue", {f.clauseOf({out}, bind(out, named(colours.functors[2], colours.type)))},
                        {{"blueValue:ravave out", {"3", "fail"}}}))
      << recordedMessageTexts() << lastException;
  const eMemberDeclaration* answer = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    answer = mkMemberDeclaration::constant(
        eConstantInfo::_new(f.at(30), u"answer", &f.scope(), integer(), number(42, integer())),
        mk_eMemberName(mkName(u"answer")));
  }
  f.beginClauseOf(tested(u"answerValue", {{integer(), true}}), 20);
  out = f.argument(0);
  ASSERT_TRUE(writeCase("answerValue", {f.clauseOf({out}, bind(out, named(answer, integer())))},
                        {{"answerValue:ravave out", {"42", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

// both(X, Y) :- X = answer, Y = answer.  A named constant that can lie in read-only data is laid
// there once per unit, at the constant's own symbol, and each use loads it from there; with
// read-only terms refused it is coded as its literal at each use. A constant of an implementation
// lies in the unit's .rdata; one of a class declaration or an interface, which every unit that uses
// it lays again, in a COMDAT section of its own that the linker keeps once.
TEST_F(namedTermSchemas, aNamedConstantLiesOnceInReadOnlyData) {
  eTree::testing::fixtureScope classDeclaration(u"shapes", false, false, true);
  eTree::testing::fixtureScope interfaceDefinition(u"sizes", false, true, true);
  struct row {
    const char* name;
    const char16_t* options;
    eScope* scope;
    const char* section; // where the word lies; none when read-only terms are refused
  } rows[] = {{"constantLoaded", u"/DEBUG:OFF t.cvx", &f.scope(), ".rdata"},
              {"constantAsLiteral", u"/DEBUG:OFF /READONLYTERM t.cvx", &f.scope(), nullptr},
              {"classConstant", u"/DEBUG:OFF t.cvx", &classDeclaration, "CVXConst"},
              {"interfaceConstant", u"/DEBUG:OFF t.cvx", &interfaceDefinition, "CVXConst"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(r.options);
    const eMemberDeclaration* answer = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      answer = mkMemberDeclaration::constant(
          eConstantInfo::_new(f.at(30), u"answer", r.scope, integer(), number(42, integer())),
          mk_eMemberName(mkName(u"answer")));
    }
    f.beginClauseOf(tested(widen(r.name), {{integer(), true}, {integer(), true}}), 20);
    const eTerm* x = f.argument(0);
    const eTerm* y = f.argument(1);
    std::string name = r.name;
    ASSERT_TRUE(writeCase(name,
                          {f.clauseOf({x, y}, conjunction(bind(x, named(answer, integer())),
                                                          bind(y, named(answer, integer()))))},
                          {{name + ":ravave out out", {"42 42", "fail"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_EQ(countOf("indexcontent"), r.section ? 2u : 0u) << narrow(listing);
    std::string symbols = objdump(name, "-t");
    EXPECT_EQ(symbols.find("$answer$") != std::string::npos, r.section != nullptr) << symbols;
    if (!r.section) {
      EXPECT_EQ(objdump(name, "-s -j .rdata").find("2a000000"), std::string::npos);
      continue;
    }
    // The section holds the one word 42; a COMDAT section is the constant's alone, of its size.
    std::string data = objdump(name, std::string("-s -j ") + r.section);
    std::size_t words = 0;
    for (std::size_t at = data.find("2a000000"); at != std::string::npos; at = data.find("2a000000", at + 1))
      ++words;
    EXPECT_EQ(words, 1u) << data;
    if (std::string(r.section) != "CVXConst") continue;
    std::string headers = objdump(name, "-h");
    std::size_t header = headers.find("CVXConst");
    ASSERT_NE(header, std::string::npos) << headers;
    std::string line = headers.substr(header, headers.find('\n', headers.find('\n', header) + 1) - header);
    EXPECT_EQ(line.rfind("CVXConst      00000004", 0), 0u) << line;
    EXPECT_NE(line.find("LINK_ONCE_DISCARD (COMDAT $answer$"), std::string::npos) << line;
    // The section's characteristics: initialized data 0x40, COMDAT 0x1000, readable 0x40000000;
    // its symbol's auxiliary record selects any one copy (2).
    std::ifstream object(pathOf(name, ".obj"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(object)), std::istreambuf_iterator<char>());
    std::size_t entry = bytes.find(std::string("CVXConst", 8));
    ASSERT_NE(entry, std::string::npos);
    ASSERT_LT(entry + 40, bytes.size());
    EXPECT_EQ(bytes.substr(entry + 36, 4), std::string("\x40\x10\x00\x40", 4));
    std::size_t symbol = symbols.find(" CVXConst\n");
    ASSERT_NE(symbol, std::string::npos) << symbols;
    std::string aux = symbols.substr(symbol, symbols.find('\n', symbols.find('\n', symbol) + 1) - symbol);
    EXPECT_NE(aux.find("scnlen 0x4 "), std::string::npos) << aux;
    EXPECT_NE(aux.find("comdat 2"), std::string::npos) << aux;
  }
}

// makeAndCall(A) :- V = {A, 7 captured}, V().  The anonymous predicate receives the captured record
// as its first argument and prints its two words: the block's second word is the record's address.
TEST_F(namedTermSchemas, aClosureCarriesItsCapturedValuesToTheAnonymousPredicate) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  compoundDomain record = domainOf(f, u"captured", {functorOf(f, u"captured", {integer(), integer()})});
  const eMemberDeclaration* printWords =
      f.predicateOf(u"printWords", f.arrow({{record.type}, {count()}}, cc::cc_stdcall), printWordsName);
  const eMemberDeclaration* body = f.predicateOf(u"anonymous$1", f.arrow({{record.type}}, cc::cc_ravave));
  f.beginClauseOf(body, 30);
  const eTerm* captured = f.argument(0);
  const eClause* anonymousClause =
      f.clauseOf({captured}, f.callOf(printWords, {captured, number(2, count())}));
  const eTypeExpression* valueType = f.arrow({}, cc::cc_ravave);
  f.beginClauseOf(tested(u"makeAndCall", {{integer()}}), 20);
  const eTerm* a = f.argument(0);
  const eClause* caller =
      f.clauseOf({a}, callValue(anonymous(body, {a, number(7, integer())}, valueType), valueType));
  ASSERT_TRUE(writeCase("closure", {anonymousClause, caller},
                        {{"makeAndCall:ravave 5", {"00000005 00000007", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  // A block of 8 + 8 bytes whose second word is its own address + 8; the values at 8 and 12.
  EXPECT_NE(text.find("constant(intg(16))"), std::string::npos) << text;
  EXPECT_NE(text.find("effaddr(8)"), std::string::npos) << text;
  for (const char* store :
       {"indexassign(uint32,0)", "indexassign(uint32,4)", "indexassign(int32,8)", "indexassign(int32,12)"})
    EXPECT_NE(text.find(store), std::string::npos) << store << "\n" << text;
}

// An anonymous predicate that captures nothing is a read-only class predicate value: nothing is
// allocated, and the call through it reaches the predicate with no object.
TEST_F(namedTermSchemas, anAnonymousPredicateWithoutCapturesIsAReadOnlyValue) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* printWords =
      f.predicateOf(u"printWords", f.arrow({{integer()}, {count()}}, cc::cc_stdcall), printWordsName);
  const eMemberDeclaration* body = f.predicateOf(u"anonymous$2", f.arrow({}, cc::cc_ravave));
  f.beginClauseOf(body, 30);
  const eClause* anonymousClause =
      f.clauseOf({}, f.callOf(printWords, {number(0, integer()), number(0, count())}));
  const eTypeExpression* valueType = f.arrow({}, cc::cc_ravave);
  f.beginClauseOf(tested(u"callPlain", {}), 20);
  const eClause* caller = f.clauseOf({}, callValue(anonymous(body, {}, valueType), valueType));
  ASSERT_TRUE(
      writeCase("plainAnonymous", {anonymousClause, caller}, {{"callPlain:ravave", {"", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  EXPECT_EQ(text.find("AllocHeap"), std::string::npos) << text;
  std::string data = objdump("plainAnonymous", "-s -j .rdata");
  EXPECT_NE(data.find("00000000 00000000"), std::string::npos) << data;
}

// A nullary functor of a domain with arguments named as a term is the address of a read-only word
// holding its number; a run prints that word.
TEST_F(namedTermSchemas, aFunctorOfADomainWithArgumentsIsAReadOnlyTerm) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  compoundDomain shapes =
      domainOf(f, u"shape", {functorOf(f, u"dot", {}), functorOf(f, u"box", {integer()})});
  const eMemberDeclaration* printWords =
      f.predicateOf(u"printWords", f.arrow({{shapes.type}, {count()}}, cc::cc_stdcall), printWordsName);
  f.beginClauseOf(tested(u"showDot", {}), 20);
  ASSERT_TRUE(writeCase(
      "functorTerm",
      {f.clauseOf({}, f.callOf(printWords, {named(shapes.functors[0], shapes.type), number(1, count())}))},
      {{"showDot:ravave", {"00000001", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_TRUE(recordedMessageTexts().empty()) << recordedMessageTexts();
}

// Object predicates and constructors named as values: a heap block {code, This}; a convention
// other than the own one is refused before anything is emitted for it.
TEST_F(namedTermSchemas, objectPredicateValuesAreBuiltAroundThis) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* valueType = f.arrow({}, cc::cc_ravave);
  auto objectPredicate = [&](std::u16string_view name, cc convention) {
    regionGuard guard(eTree::fileRegion());
    const eTypeExpression* type = f.arrow({}, convention);
    ePredicateInfo* info =
        ePredicateInfo::_new(f.at(5), 0, eTree::fileRegion().copyText(name), &f.scope(), type);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::objectmember,
                                          mkTerm::noterm());
  };
  const eMemberDeclaration* draw = objectPredicate(u"draw", cc::cc_ravave);
  f.beginClauseOf(tested(u"drawValue", {{valueType, true}}), 20);
  {
    regionGuard guard(eTree::fileRegion());
    f.clauseInfo()->thisVariableInfoOpt(f.variable(u"This", integer()));
  }
  const eTerm* out = f.argument(0);
  ASSERT_TRUE(writeCase("objectValue", {f.clauseOf({out}, bind(out, named(draw, valueType)))}))
      << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  EXPECT_NE(text.find("AllocHeap"), std::string::npos) << text;
  std::size_t code = text.find("indexassign(uint32,0)"), object = text.find("indexassign(uint32,4)");
  EXPECT_TRUE(code < object && object != std::string::npos) << text;

  const eMemberDeclaration* foreign = objectPredicate(u"foreignDraw", cc::cc_stdcall);
  f.beginClauseOf(tested(u"foreignValue", {{valueType, true}}), 20);
  out = f.argument(0);
  EXPECT_FALSE(writeCase("foreignObjectValue", {f.clauseOf({out}, bind(out, named(foreign, valueType)))}));
  EXPECT_NE(lastException.find("Not Ravave calling convention for object predicate value 's::foreignDraw/0'"),
            std::string::npos)
      << lastException;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
