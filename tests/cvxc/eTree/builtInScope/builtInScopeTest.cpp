// The built-in scope as a whole: the golden listing of a fresh `_builtIn` (every member in
// name-table order, written from the tables), what depends on the target and on the clock, the
// declarations later phases reach directly, operator look-ups and rebuilds, the embedded-scope
// tests, the object interface, the empty type library and inline domains.
#include "../eTreeTestSupport.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "memberListing.h"

#include <fstream>
#include <sstream>

namespace cvx::compiler::eTree::testing {
namespace {

using builtIn::embeddedScopesBuilder;
using B = embeddedScopesBuilder;

// A tm counts years from 1900 and months from 0, so these fields mean 2026-03-07 09:05:03. The
// one-digit parts make the tests show that the stamps are padded with zeros.
std::tm fixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2; // March
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

class builtInScopeTest : public entityTest {
protected:
  // The order matters: the region guard has to be in place before a test builds entities, and the
  // clock and stamps are set after the class facts initializer so that nothing it does can replace
  // them. With both fixed, the listing does not depend on when or with which compiler build the
  // test runs.
  void SetUp() override {
    entityTest::SetUp();
    compilerState::reset();
    guard_.emplace(runRegion());
    B::_class_facts_initializer();
    B::setLocalClock(fixedTime);
    B::setCompilerStamps(u"2026-01-02", u"03:04:05", 710);
  }
  // The steps of SetUp are undone backwards. The class facts refer to entities built while the
  // region guard was active, so they are initialized again before the guard goes, and no later
  // test meets a declaration from this one.
  void TearDown() override {
    B::_class_facts_initializer();
    guard_.reset();
    compilerState::reset();
    entityTest::TearDown();
  }
  static void use64BitTarget() {
    // The option refuses x64 while only the i386 back end exists; the description is set directly.
    std::unique_ptr<compilerOptions> options = compilerOptions::_parseCommandLine(u"a.cvx");
    // The change has to be made before initiate takes over the options, since the pointer is moved
    // away there. The 64-bit target then stays in the shared compiler state until TearDown resets
    // it.
    options->mutableState().values.targetmachine = targetMachineType::machine_x64;
    compilerState::initiate(std::move(options));
    ASSERT_EQ(compilerState::target().platformBits(), 64u);
  }
  // getline drops the line ends and gives no empty last line for a text that ends in one, so a
  // final newline makes no difference to the comparison with the golden file.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Members are looked up by interned name and arity, and the name must be in its lowered form:
  // "toterm" finds what is declared as toTerm. The callback returns true to go on, so overloads
  // that share name and arity are all collected, such as the 20 for binary "+".
  static std::vector<const eMemberDeclaration*> members(eScope* scope, std::u16string_view name,
                                                        std::uint32_t arity) {
    std::vector<const eMemberDeclaration*> found;
    scope->_scopeSupport()->_getMemberDeclaration_nd(runtime::InsertSymbol(name), arity,
                                                     [&](const eMemberDeclaration* d) {
                                                       found.push_back(d);
                                                       return true;
                                                     });
    return found;
  }
  static std::string line(eScope* scope, std::u16string_view name, std::uint32_t arity) {
    const auto found = members(scope, name, arity);
    // With no member or several of them the text states the number instead, for example "(2
    // members)". A failing comparison then says what was found, and found[0] is never read from an
    // empty list.
    return found.size() == 1 ? memberLine(found[0]) : "(" + std::to_string(found.size()) + " members)";
  }
  // It is optional so that the guard can start after the base class's SetUp and end before its
  // TearDown. A plain member would live as long as the whole fixture object.
  std::optional<regionGuard> guard_;
};

TEST_F(builtInScopeTest, GoldenListingOfAFreshBuild) {
  eClassDeclarationScope* scope = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  const std::string listing = memberListing(scope);
  const std::string path = std::string(CVX_BUILTIN_GOLDEN) + "/builtInScope32.txt";
  // With the variable set, the fresh listing replaces the golden file and is then read back, so
  // such a run accepts the current output. The stream is a temporary that closes at the end of
  // this statement, which puts the text on disk before the file is opened for reading below.
  if (std::getenv("CVX_UPDATE_GOLDEN")) std::ofstream(path) << listing;
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  const std::vector<std::string> want = lines(expected.str()), got = lines(listing);
  // The loop runs to the longer of the two lists, and the two length checks come before the
  // elements are read. The first difference ends the test, because after one inserted or missing
  // member the remaining lines would differ as well. The number reported counts from 1, as editors
  // do.
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    ASSERT_LT(i, want.size()) << "extra line " << got[i];
    ASSERT_LT(i, got.size()) << "missing line " << want[i];
    ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

TEST_F(builtInScopeTest, TargetDependentMembers) {
  struct row {
    std::u16string_view name;
    std::uint32_t arity;
    std::string on32, on64;
  };
  // Sizes that depend on pointers double, such as string from 4 to 8 and factdb from 8 to 16,
  // while char stays at 2 and integer at 32 bits. The native integral types also gain explicit
  // limits at 64 bits: unsignedNative has no upper limit in its 32-bit listing and
  // 18446744073709551615 in the other.
  const row rows[] = {
      {u"platform_bits", 0, "constant platform_bits/0 : integer[$integerUnsignedLiteral] = 32u",
       "constant platform_bits/0 : integer[$integerUnsignedLiteral] = 64u"},
      {u"platform_name", 0, "constant platform_name/0 : string = \"Windows 32bits\"",
       "constant platform_name/0 : string = \"Windows 64bits\""},
      {u"string", 0, "domain string/0 : machine(string, size 4, align 4) | unify string",
       "domain string/0 : machine(string, size 8, align 8) | unify string"},
      {u"factdb", 0, "domain factdb/0 : machine(factdb, size 8, align 4) | unify unsigned",
       "domain factdb/0 : machine(factdb, size 16, align 8) | unify unsigned"},
      {u"any", 0, "domain any/0 : machine(any, size 8, align 4) | unify unsigned",
       "domain any/0 : machine(any, size 16, align 8) | unify unsigned"},
      {u"char", 0, "domain char/0 : machine(character, size 2, align 2) | unify unsigned",
       "domain char/0 : machine(character, size 2, align 2) | unify unsigned"},
      {u"integernative", 0,
       "domain integerNative [integernative]/0 : integral(bits 32u, by platform) | unify signed",
       "domain integerNative [integernative]/0 : integral(bits 64u, -9223372036854775808s .. "
       "9223372036854775807u, by platform) | unify signed"},
      {u"unsignednative", 0,
       "domain unsignedNative [unsignednative]/0 : integral(bits 32u, 0u .. none, by platform) | unify "
       "unsigned",
       "domain unsignedNative [unsignednative]/0 : integral(bits 64u, 0u .. 18446744073709551615u, by "
       "platform) | "
       "unify unsigned"},
      {u"integer", 0, "domain integer/0 : integral(bits 32u) | unify signed",
       "domain integer/0 : integral(bits 32u) | unify signed"},
  };
  eClassDeclarationScope* scope32 = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  for (const row& r : rows) EXPECT_EQ(line(scope32, r.name, r.arity), r.on32);
  // The target is read from the shared compiler state, so the 32-bit scope has to be built before
  // this switch and the 64-bit scope after it. Swapping the steps would give both scopes the same
  // layout.
  use64BitTarget();
  eClassDeclarationScope* scope64 = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  for (const row& r : rows) EXPECT_EQ(line(scope64, r.name, r.arity), r.on64);
}

TEST_F(builtInScopeTest, CompilationStampsComeFromTheInjectedClockOncePerBuild) {
  eClassDeclarationScope* first = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  EXPECT_EQ(line(first, u"compilation_date", 0), "constant compilation_date/0 : string = \"2026-03-07\"");
  EXPECT_EQ(line(first, u"compilation_time", 0), "constant compilation_time/0 : string = \"09:05:03\"");
  // This stamp is joined from the date and time handed to setCompilerStamps in SetUp, with a space
  // between them. It does not follow the local clock, which stands for the moment of compilation.
  EXPECT_EQ(line(first, u"compiler_builddate", 0),
            "constant compiler_buildDate [compiler_builddate]/0 : string = \"2026-01-02 03:04:05\"");
  // The new clock affects later builds. The build made before has already turned its time into
  // constants, so replacing the clock must leave that scope's members as they are.
  B::setLocalClock([] {
    std::tm t = fixedTime();
    t.tm_year = 1999 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    return t;
  });
  eClassDeclarationScope* second = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  EXPECT_EQ(line(second, u"compilation_date", 0), "constant compilation_date/0 : string = \"1999-12-31\"");
  EXPECT_EQ(line(second, u"compilation_time", 0), "constant compilation_time/0 : string = \"23:59:58\"");
  // The first build keeps the values of its own file.
  EXPECT_EQ(line(first, u"compilation_date", 0), "constant compilation_date/0 : string = \"2026-03-07\"");
}

TEST_F(builtInScopeTest, DeclarationsOfTheNewestBuild) {
  eClassDeclarationScope* first = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  // The facts are copied on purpose. The second build below replaces what the builder holds, and a
  // reference kept here could then show the new declarations under both names, leaving nothing to
  // compare.
  const builtIn::builtInDeclarations facts1 = B::declarations();
  EXPECT_EQ(memberLine(facts1.integerDeclaration), "domain integer/0 : integral(bits 32u) | unify signed");
  EXPECT_EQ(memberLine(facts1.listDeclaration), "domain */1 : | | [] | over A");
  EXPECT_EQ(memberLine(facts1.booleanDeclaration), "domain boolean/0 : false | true");
  EXPECT_EQ(memberLine(facts1.compareResultDeclaration),
            "domain compareResult [compareresult]/0 : less | equal | greater");
  EXPECT_EQ(memberLine(facts1.inline_1_Declaration), "domain $inline_1/1 : $inline_1 | over A | inline 1");
  EXPECT_EQ(typeText(facts1.unifyType), "(A, A)");
  EXPECT_EQ(typeText(facts1.mustUnifyType), "(A, A)");
  EXPECT_EQ(memberLine(facts1.closeMonitorOrGuardPredicateDeclaration),
            "predicate _close_monitor_or_guard/1 : (handle) -> integer | procedure stdcall | link "
            "\"_CloseHandle@4\"");
  EXPECT_EQ(memberLine(facts1.symbolDeclaration),
            "domain symbol/0 : machine(symbol, size 4, align 4, as string) | unify unsigned");
  // Every fact is set, and each is a member of the build.
  const eMemberDeclaration* const all[] = {facts1.unifyDeclaration,
                                           facts1.mustUnifyDeclaration,
                                           facts1.booleanDeclaration,
                                           facts1.stringDeclaration,
                                           facts1.symbolDeclaration,
                                           facts1.symbolStringDeclaration,
                                           facts1.string8Declaration,
                                           facts1.characterDeclaration,
                                           facts1.unsignedDeclaration,
                                           facts1.integerDeclaration,
                                           facts1.unsignedNativeDeclaration,
                                           facts1.integerNativeDeclaration,
                                           facts1.unsigned64Declaration,
                                           facts1.integer64Declaration,
                                           facts1.byteDeclaration,
                                           facts1.realDeclaration,
                                           facts1.real32Declaration,
                                           facts1.binaryDeclaration,
                                           facts1.binaryNonAtomicDeclaration,
                                           facts1.pointerDeclaration,
                                           facts1.handleDeclaration,
                                           facts1.listDeclaration,
                                           facts1.factDbDeclaration,
                                           facts1.ellipsisDeclaration,
                                           facts1.integerUnsignedLiteralDeclaration,
                                           facts1.integerUnsigned64LiteralDeclaration,
                                           facts1.compareResultDeclaration,
                                           facts1.comparePredicateDeclaration,
                                           facts1.toAnyPredicateDeclaration,
                                           facts1.createMonitorPredicateDeclaration,
                                           facts1.createEntryGuardPredicateDeclaration,
                                           facts1.enterMonitorPredicateDeclaration,
                                           facts1.enterGuardedMonitorPredicateDeclaration,
                                           facts1.leaveMonitorPredicateDeclaration,
                                           facts1.closeMonitorOrGuardPredicateDeclaration,
                                           facts1.setSignaledPredicateDeclaration,
                                           facts1.inline_1_Declaration};
  // The null check comes first because the next step reads the declaration. Finding a member with
  // the same name and arity would not be enough, as overloads share both, so the list is searched
  // for the very address that the fact holds.
  for (const eMemberDeclaration* d : all) {
    ASSERT_NE(d, nullptr);
    const auto found = members(first, d->name->name.symbol, static_cast<std::uint32_t>(d->info->getArity()));
    EXPECT_NE(std::find(found.begin(), found.end(), d), found.end()) << memberLine(d);
  }
  // A second build replaces every fact.
  B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  const builtIn::builtInDeclarations& facts2 = B::declarations();
  // The two builds describe the same members with the same texts, so the comparison is by address:
  // a fact that still named an entity of the first build would be equal here.
  EXPECT_NE(facts2.integerDeclaration, facts1.integerDeclaration);
  EXPECT_NE(facts2.unifyType, facts1.unifyType);
  EXPECT_NE(facts2.setSignaledPredicateDeclaration, facts1.setSignaledPredicateDeclaration);
}

TEST_F(builtInScopeTest, AlternativesInTheirOrder) {
  B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  const builtIn::builtInDeclarations& facts = B::declarations();
  // The order of the functors is tested as well as their presence: false comes before true, and
  // less, equal and greater follow each other in that order. The sizes are asserted before the
  // loop, since it indexes the functors by the expected count.
  struct row {
    const eMemberDeclaration* domain;
    std::vector<std::u16string_view> functors;
  };
  const row rows[] = {{facts.booleanDeclaration, {u"false", u"true"}},
                      {facts.compareResultDeclaration, {u"less", u"equal", u"greater"}},
                      {facts.listDeclaration, {u"|", u"[]"}}};
  for (const row& r : rows) {
    const auto& compound = as<eTypeExpression::compoundtype>(r.domain->info->_getType());
    ASSERT_EQ(compound.functors.size(), r.functors.size());
    for (std::size_t i = 0; i < r.functors.size(); ++i)
      EXPECT_EQ(compound.functors[i]->name->name.text, r.functors[i]) << "alternative " << i + 1;
  }
}

TEST_F(builtInScopeTest, OperatorLookUpsBindToTheCurrentBuild) {
  B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  const auto& records = B::operatorRecords();
  EXPECT_EQ(records.records().size(), 64u);
  // The type name is built with no scope and an info that is given just a position. The look-up
  // thus has to succeed on the name, without a type that was already bound to the declaration of
  // integer.
  auto typeName = [](std::u16string_view name) {
    return mkTypeExpression::typename_(
        mk_eTypeName(eTypeNameInfo::_new(at(1, 1)), mkScopeExprOpt::noscope(), mkName(name)));
  };
  const eSymbol plus = runtime::InsertSymbol(u"+"), minus = runtime::InsertSymbol(u"-"),
                less = runtime::InsertSymbol(u"<");
  const auto first = B::_tryGetValidArithmeticOperator(plus, 2, typeName(u"integer"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(memberLine(*first),
            "predicate +/2 : (integer, integer) -> integer | procedure nocall | special plus");
  EXPECT_EQ(typeText((*first)->info->_getType()), "(integer, integer) -> integer");
  // The comparisons come first in the operator table but have no result type and so leave no
  // record. The first record is therefore the first binary "+", on integer.
  EXPECT_EQ(records.records().front().declaration, *first);
  // Operators have no link name; the specially handled predicates bound to functions have one.
  EXPECT_EQ(static_cast<const ePredicateInfo*>((*first)->info)->_tryGetLinkName(), nullptr);
  EXPECT_TRUE(is<eTerm::noterm>(as<eMemberDeclaration::predicate>(*first).linkName));
  EXPECT_NE(static_cast<const ePredicateInfo*>(B::declarations().unifyDeclaration->info)->_tryGetLinkName(),
            nullptr);
  // These look-ups give no value instead of raising an error: unary minus on unsigned yields
  // integer, "<" yields no value of its operand type, and the last call passes no type at all.
  EXPECT_EQ(B::_tryGetValidArithmeticOperator(minus, 1, typeName(u"unsigned")), std::nullopt);
  EXPECT_EQ(B::_tryGetValidArithmeticOperator(less, 2, typeName(u"integer")), std::nullopt);
  EXPECT_EQ(B::_tryGetValidArithmeticOperator(plus, 2, mkTypeExpression::notypeexpression()), std::nullopt);
  // After a rebuild the records are the new build's only.
  eClassDeclarationScope* second = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  EXPECT_EQ(records.records().size(), 64u);
  const auto again = B::_tryGetValidArithmeticOperator(plus, 2, typeName(u"integer"));
  ASSERT_TRUE(again.has_value());
  // Equal texts would not reveal a stale record, so the test asks for another address and for the
  // new scope as owner. A record left from the first build would fail both checks.
  EXPECT_NE(*again, *first);
  EXPECT_EQ((*again)->info->getOwnScope(), second);
}

TEST_F(builtInScopeTest, MemberCountsOfSharedNames) {
  eClassDeclarationScope* scope = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  struct row {
    std::u16string_view name;
    std::uint32_t arity;
    std::size_t count;
  };
  // The arity is part of the key, which keeps the 20 binary and the 6 unary "+" apart. The unify
  // predicate is found with 3 arguments and not with 2. The functor false is a member in its own
  // right, next to the domain boolean.
  const row rows[] = {{u"toterm", 1, 2}, {u"trytoterm", 1, 2}, {u"unify$", 3, 1}, {u"must_unify$", 3, 1},
                      {u"+", 2, 20},     {u"+", 1, 6},         {u"-", 2, 22},     {u"<>", 2, 15},
                      {u"sizeof", 1, 1}, {u"div", 2, 18},      {u"/", 2, 2},      {u"unify$", 2, 0},
                      {u"false", 0, 1},  {u"retract", 1, 1},   {u"factdb$", 1, 1}};
  for (const row& r : rows)
    EXPECT_EQ(members(scope, r.name, r.arity).size(), r.count) << narrowText(r.name) << "/" << r.arity;
}

TEST_F(builtInScopeTest, EmbeddedScopeTests) {
  const cursor& c = basicTypes::_createPredefinedCursor();
  eClassDeclarationScope* builtinDecl = B::_mk_BuiltinClassDeclaration(c);
  eClassImplementationScope* builtinImpl = B::_mk_BuiltinClassImplementation(at(4, 1));
  eClassDeclarationScope* globalDecl = B::_mk_GlobalClassDeclaration(c);
  eClassImplementationScope* globalImpl = B::_mk_GlobalClassImplementation(at(4, 1), {});
  eInterfaceDefinitionScope* object = B::_mk_ObjectInterfaceDefinition(at(2, 1));
  // This is an ordinary interface, made without the builder and with a name close to that of the
  // predefined one. It must fail all four tests, so a comparison by the beginning of the name
  // would not do.
  eInterfaceDefinitionScope* objects = eInterfaceDefinitionScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(at(3, 1)), {}, mkName(u"objects"), {}), at(3, 9));
  struct row {
    eScope* scope;
    bool builtInDecl, globalDecl, embedded, embeddedOrObject;
  };
  // The two declaration tests exclude the implementations, although these are embedded scopes too.
  // The predefined object interface is the one row where the last two columns differ, which is the
  // whole distinction between those two tests.
  const row rows[] = {{builtinDecl, true, false, true, true}, {builtinImpl, false, false, true, true},
                      {globalDecl, false, true, true, true},  {globalImpl, false, false, true, true},
                      {object, false, false, false, true},    {objects, false, false, false, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(narrowText(r.scope->_message()));
    EXPECT_EQ(B::isBuiltInClassDeclaration(r.scope), r.builtInDecl);
    EXPECT_EQ(B::isGlobalClassDeclaration(r.scope), r.globalDecl);
    EXPECT_EQ(B::isEmbeddedScope(r.scope), r.embedded);
    EXPECT_EQ(B::isEmbeddedScopeOrPredefinedObjectInterface(r.scope), r.embeddedOrObject);
  }
  // A scope keeps two names: the original one with its capitals, for display, and the lowered one
  // by which names are compared.
  EXPECT_EQ(builtinDecl->originalName(), u"_builtIn");
  EXPECT_EQ(std::u16string_view(builtinDecl->name()), u"_builtin");
  // The implementation resolves 20 predicates externally, in order.
  std::vector<std::string> resolved;
  // Returning true continues through all resolutions, and the cast expects each to be an external
  // predicate resolution. The count is asserted before single entries are read, because the first,
  // ninth and last element need a list that is long enough.
  builtinImpl->_getResolution_nd([&](const eResolution* r) {
    resolved.push_back(narrowText(as<eResolution::externalpredicateresolution>(r).predicate->name.text));
    return true;
  });
  ASSERT_EQ(resolved.size(), 20u);
  EXPECT_EQ(resolved.front(), "fail");
  EXPECT_EQ(resolved[8], "toTerm");
  EXPECT_EQ(resolved.back(), "toEllipsis");
}

TEST_F(builtInScopeTest, BasicBuiltinsAreNonCompoundMembersOfBuiltIn) {
  eClassDeclarationScope* scope = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  const builtIn::builtInDeclarations& facts = B::declarations();
  EXPECT_TRUE(B::isBasicBuiltin(*facts.integerDeclaration->info));
  EXPECT_TRUE(B::isBasicBuiltin(*facts.comparePredicateDeclaration->info));
  EXPECT_TRUE(B::isBasicBuiltin(*members(scope, u"null", 0).at(0)->info));
  // Being a member of the built-in scope is not enough: boolean and the list domain have
  // alternatives of their own, that is, a compound type, and are therefore not basic.
  EXPECT_FALSE(B::isBasicBuiltin(*facts.booleanDeclaration->info));
  EXPECT_FALSE(B::isBasicBuiltin(*facts.listDeclaration->info));
  eClassDeclarationScope* user =
      eClassDeclarationScope::_new(mk_eScopeExpr(eScopeInfo::_new(at(5, 1)), {}, mkName(u"user"), {}),
                                   mkScopeExprOpt::noscope(), at(5, 9));
  // This domain has the name and the very type of the built-in integer, and just its scope
  // differs. The answer must therefore come from the owning scope and not from the name or the
  // type.
  eDomainInfo* integer =
      eDomainInfo::_new(at(6, 1), 0, u"integer", user, facts.integerDeclaration->info->_getType());
  EXPECT_FALSE(B::isBasicBuiltin(*integer));
}

TEST_F(builtInScopeTest, BuiltinDomainNames) {
  // Names are compared as interned symbols in lowered form, so "compareresult" is accepted and
  // "compareResult" is not. Being a domain of the built-in scope does not suffice either:
  // "unsignednative" is one and is still refused, and "byte" is refused where "$byte" is accepted.
  const std::pair<std::u16string_view, bool> rows[] = {{u"string", true},
                                                       {u"string8", true},
                                                       {u"symbol", true},
                                                       {u"char", true},
                                                       {u"integer", true},
                                                       {u"unsigned", true},
                                                       {u"integer64", true},
                                                       {u"unsigned64", true},
                                                       {u"$byte", true},
                                                       {u"real", true},
                                                       {u"real32", true},
                                                       {u"binary", true},
                                                       {u"binarynonatomic", true},
                                                       {u"pointer", true},
                                                       {u"handle", true},
                                                       {u"boolean", true},
                                                       {u"factdb", true},
                                                       {u"compareresult", true},
                                                       {u"any", true},
                                                       {u"byte", false},
                                                       {u"unsignednative", false},
                                                       {u"list", false},
                                                       {u"compareResult", false},
                                                       {u"object", false}};
  std::size_t accepted = 0;
  for (const auto& [name, expected] : rows) {
    EXPECT_EQ(B::isBuiltinDomainName(runtime::InsertSymbol(name)), expected) << narrowText(name);
    // A bool adds 1 or 0, so the sum is the number of rows marked true. The check after the loop
    // keeps the table itself at 19 accepted names when rows are edited.
    accepted += expected;
  }
  EXPECT_EQ(accepted, 19u);
}

// Each new compilation unit gets an object interface of its own (the one an earlier unit got holds
// that unit's interface domain); the last one made is the current one.
TEST_F(builtInScopeTest, ObjectInterfaceIsMadePerUnit) {
  // This has to come before the first interface is made. It relies on SetUp having initialized the
  // class facts, as an interface left from an earlier test would be returned here instead of the
  // error.
  EXPECT_EQ(caughtCoreError([] { B::_getObjectInterface(); }).first,
            runtime::ErrorCode::singleFactHasNoValue);
  eInterfaceDefinitionScope* first = B::_mk_ObjectInterfaceDefinition(at(2, 1));
  EXPECT_EQ(B::_getObjectInterface(), first);
  EXPECT_EQ(first->_getCursor(), at(2, 1));
  EXPECT_TRUE(first->eNamespace().empty());
  EXPECT_TRUE(B::isPredefinedObjectInterface(first));
  eInterfaceDefinitionScope* second = B::_mk_ObjectInterfaceDefinition(at(9, 9));
  EXPECT_NE(second, first);
  EXPECT_EQ(B::_getObjectInterface(), second);
  EXPECT_TRUE(B::isPredefinedObjectInterface(second));
}

TEST_F(builtInScopeTest, EmptyTypeLibraryValuesAreFreshAndReferToTheCurrentDomain) {
  B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  const eMemberDeclaration* domain = B::_getBuiltinDomain_emptyTypeLib();
  ASSERT_NE(domain, nullptr);
  EXPECT_EQ(memberLine(domain), "domain _someType [domEmptyTypeLib]/0 : functorEmptyTypeLib");
  const eTerm* a = B::_getBuiltinValue_emptyTypeLib(at(7, 1));
  // Two calls give two terms, even for the same library value, because each term belongs to the
  // position passed in. Sharing one would lose the second position.
  const eTerm* b = B::_getBuiltinValue_emptyTypeLib(at(7, 2));
  EXPECT_NE(a, b);
  EXPECT_EQ(as<eTerm::typelib>(a).name->info->domainInfo(), domain->info);
  B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  EXPECT_NE(B::_getBuiltinDomain_emptyTypeLib(), domain);
  // The domain is looked up when the value is made. After a rebuild a new value must lead to the
  // new domain, since one that still led to the old domain would not match the current
  // declarations.
  EXPECT_EQ(as<eTerm::typelib>(B::_getBuiltinValue_emptyTypeLib(at(7, 3))).name->info->domainInfo(),
            B::_getBuiltinDomain_emptyTypeLib()->info);
}

TEST_F(builtInScopeTest, InlineDomainsAreMadeOncePerScope) {
  eClassDeclarationScope* builtin = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  eClassDeclarationScope* user =
      eClassDeclarationScope::_new(mk_eScopeExpr(eScopeInfo::_new(at(5, 1)), {}, mkName(u"user"), {}),
                                   mkScopeExprOpt::noscope(), at(5, 9));
  // A missing size counts as 1, and for size 1 the domain that the built-in scope already holds is
  // returned. Nothing is created in the user scope for either call.
  EXPECT_EQ(B::_findOrCreate_inlineDomain(user, std::nullopt), B::declarations().inline_1_Declaration);
  EXPECT_EQ(B::_findOrCreate_inlineDomain(user, 1u), B::declarations().inline_1_Declaration);
  // Other sizes get a domain in the scope that is passed in, under a name made from the size, here
  // $inline_4. The second call finds that member by its name, so both calls yield one declaration
  // and the types compare as the same.
  const eMemberDeclaration* four = B::_findOrCreate_inlineDomain(user, 4u);
  EXPECT_EQ(B::_findOrCreate_inlineDomain(user, 4u), four);
  EXPECT_EQ(members(user, u"$inline_4", 1).size(), 2u); // the domain and its functor
  EXPECT_EQ(memberLine(four), "domain $inline_4/1 : $inline_4 | over A | inline 4");
  EXPECT_EQ(four->info->getOwnScope(), user);
  const auto& compound = as<eTypeExpression::compoundtype>(four->info->_getType());
  // The domain and its functor refer to each other: the type of the domain lists the functor, and
  // the info of the functor leads back to the domain. Both links have to be in place when the
  // declaration is returned.
  EXPECT_EQ(static_cast<const eFunctorInfo*>(compound.functors[0]->info)->_tryGetDomain(), four);
  EXPECT_TRUE(compound.functors[0]->info->browse_isOverloadedOrInternalName());
  EXPECT_EQ(B::_findOrCreate_inlineDomain(builtin, 16u)->name->name.text, u"$inline_16");
  EXPECT_EQ(std::u16string_view(B::_mk_InlineDomainOrFunctorName(2)), u"$inline_2");
}

TEST_F(builtInScopeTest, UnificationCallsNameTheUnifyPredicates) {
  B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  // The flag alone chooses the predicate. The name and the declaration behind it are checked
  // separately, because a term with the right name could still be bound to the other predicate or
  // to one of an earlier build. The term also keeps the position of the unification, so messages
  // point to the source.
  for (const bool must : {false, true}) {
    const eTerm* term = B::_mk_unifyPredicate(*eUnifyTermInfo::_new(at(8, 4), must));
    const auto& named = as<eTerm::namedterm>(term);
    EXPECT_EQ(named.selector->name.text, must ? u"must_unify$" : u"unify$");
    EXPECT_EQ(named.selector->info->_tryGetMemberDeclaration(),
              must ? B::declarations().mustUnifyDeclaration : B::declarations().unifyDeclaration);
    EXPECT_EQ(eTools::_getCursor_eTerm(term), at(8, 4));
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
