// The C++-style names of predicates as golden strings: the worked declarations of the scheme and
// its edge cases (empty signature, later text inputs as digits, also after a text result, short codes never
// back-referenced, two-digit indices, a generic scope's "/2", a structure of another class in a
// namespace, names that end or begin other names and are back-referenced only as wholes (and a
// name holding an '@', which a shorter stored name begins), built-in
// names that begin with other built-in names). Every name is also
// read by llvm's undecorator: it gives the C++ signature where our scheme agrees with the platform's, and
// refuses the names whose back-references are our own.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "manglingFixture.h"
#include "undecorate.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace cvx::compiler::eTree::externalName {
namespace {

using namespace eTree::testing;
using CC = eCallingConvention;

// Holds a table of predicates, each with the decorated name expected for it and the undecorator's
// reading of that name. The parameterised test builds one row, mangles it and compares the result
// with the golden name. A second test sends only the golden strings to the undecorator, so it does
// not depend on the mangler. Rows keep builder functions instead of finished predicates, because
// types and scopes have to be made after SetUp has released the regions. The builder fills the
// queries that the mangler then reads, and the caller's vector keeps the scopes alive meanwhile.
struct manglingCase {
  // Also becomes the name of the test instance, so it has to be unique and made of letters, digits
  // and underscores.
  const char* name;
  // Builds the predicate in the fixture's region.
  std::function<predicateToMangle(fixtureQueries&, std::vector<std::unique_ptr<namedScope>>&)> build;
  const char* decorated;
  // "Invalid mangled name" marks the rows that the undecorator refuses.
  const char* undecorated; // llvm-undname's reading
};

// The vector owns the scope and the caller gets its handle. Holding scopes by unique_ptr keeps
// them in place when the vector grows, so a builder can make several. The default path adds no
// namespace.
eScope* scope(std::vector<std::unique_ptr<namedScope>>& scopes, std::u16string_view name,
              std::vector<std::u16string_view> path = {u"\\"}, bool isInterface = false,
              std::uint32_t parameters = 0) {
  scopes.push_back(std::make_unique<namedScope>(name, std::move(path), isInterface, parameters));
  return scopes.back()->handle();
}

// After the qualified name, "SA" or "SG" stands for a class predicate and "QAA" or "QAG" for one
// of an interface; the last letter is A for cc_ravave and G for cc_stdcall. The result type
// follows, X if there is none, and then the arguments.
const manglingCase cases[] = {
    {"functionWithTextArguments",
     [](fixtureQueries& q, auto& s) {
       // The true puts the underscore before "join". The second text input is the digit 0, while
       // the output has another code, "PAPB_W", and is written out.
       return predicateToMangle{
           u"join", true, scope(s, u"text"),
           arrow(q, CC::cc_ravave,
                 {{named(u"string"), in()}, {named(u"string"), in()}, {named(u"string"), out()}})};
     },
     "?_join@text@@SAXPB_W0PAPB_W@Z",
     "public: static void __cdecl text::_join(wchar_t const *, wchar_t const *, wchar_t const **)"},
    {"textThenSymbolIsNotBackReferenced",
     [](fixtureQueries& q, auto& s) {
       // A symbol has the same code as a text, "PB_W", yet it is written out here after a text in
       // first position. In the next row the text stands second and the symbol becomes a digit.
       return predicateToMangle{
           u"lookup", false, scope(s, u"table"),
           arrow(q, CC::cc_ravave, {{named(u"string"), in()}, {named(u"symbol"), in()}})};
     },
     "?lookup@table@@SAXPB_WPB_W@Z",
     "public: static void __cdecl table::lookup(wchar_t const *, wchar_t const *)"},
    {"symbolAfterALaterTextIsBackReferenced",
     [](fixtureQueries& q, auto& s) {
       // The text is at position 2, which gives the digit 1. The platform does not count
       // one-letter codes such as H, so for the undecorator there is no entry 1.
       return predicateToMangle{
           u"lookup", false, scope(s, u"table"),
           arrow(q, CC::cc_ravave,
                 {{named(u"integer"), in()}, {named(u"string"), in()}, {named(u"symbol"), in()}})};
     },
     "?lookup@table@@SAXHPB_W1@Z", "Invalid mangled name"},
    // A function's result counts as the first parameter: a text argument after a text result is
    // the digit of the result's position.
    {"textArgumentAfterATextResultIsBackReferenced",
     [](fixtureQueries& q, auto& s) {
       // The platform does not count the result, so the undecorator finds nothing behind the 0.
       return predicateToMangle{u"copy", false, scope(s, u"text"),
                                arrow(q, CC::cc_ravave, {{named(u"string"), in()}}, named(u"string"))};
     },
     "?copy@text@@SAPB_W0@Z", "Invalid mangled name"},
    // Back references replace whole name fragments only: a stored name that ends a longer one
    // (or that a longer one ends) stays written out.
    {"objectOfAnInterfaceWhoseNameEndsAnother",
     [](fixtureQueries& q, auto& s) {
       // "dScope" ends "addScope" but is written out in full. The object type is closed with one
       // '@' more than the undecorator expects, so it refuses the name.
       eScope* dScope = scope(s, u"dScope", {u"\\"}, true);
       return predicateToMangle{u"addScope", false, scope(s, u"world"),
                                arrow(q, CC::cc_ravave, {{mkTypeExpression::objecttype(dScope, {}), in()}})};
     },
     "?addScope@world@@SAXQAVdScope@@@@Z", "Invalid mangled name"},
    {"predicateNameEndsTheClassName",
     [](fixtureQueries& q, auto& s) {
       return predicateToMangle{u"s", false, scope(s, u"kinds"),
                                arrow(q, CC::cc_ravave, {{named(u"integer"), in()}})};
     },
     "?s@kinds@@SAXH@Z", "public: static void __cdecl kinds::s(int)"},
    {"wholeFragmentBackReferencedBesideOneItEnds",
     [](fixtureQueries& q, auto& s) {
       // The type has exactly the predicate's name, fragment 0, and so becomes "U0@". An output of
       // a user domain is a reference, "AAU"; an input is a pointer to const, "PBU".
       return predicateToMangle{u"s", false, scope(s, u"kinds"),
                                arrow(q, CC::cc_ravave, {{named(u"s"), out()}})};
     },
     "?s@kinds@@SAXAAU0@@Z", "public: static void __cdecl kinds::s(struct s &)"},
    {"predicateNameEndsATypeName",
     [](fixtureQueries& q, auto& s) {
       return predicateToMangle{u"a", false, scope(s, u"c"), arrow(q, CC::cc_ravave, {{named(u"ba"), in()}})};
     },
     "?a@c@@SAXPBUba@@@Z", "public: static void __cdecl c::a(struct ba const *)"},
    {"namespaceEndsTheClassName",
     [](fixtureQueries& q, auto& s) {
       return predicateToMangle{u"a", false, scope(s, u"aab", {u"b"}), arrow(q, CC::cc_ravave, {})};
     },
     "?a@aab@b@@SAXXZ", "public: static void __cdecl b::aab::a(void)"},
    {"longerNamespaceEndsTheClassName",
     [](fixtureQueries& q, auto& s) {
       return predicateToMangle{u"a", false, scope(s, u"aab", {u"ab"}), arrow(q, CC::cc_ravave, {})};
     },
     "?a@aab@ab@@SAXXZ", "public: static void __cdecl ab::aab::a(void)"},
    {"classNameHoldingAnAtBeginsWithThePredicateName",
     [](fixtureQueries& q, auto& s) {
       // The class name "a@s" begins with the stored fragment "a@", which is replaced by 0 and
       // leaves "s". The undecorator therefore reads two names, s::a.
       return predicateToMangle{u"a", false, scope(s, u"a@s"), arrow(q, CC::cc_ravave, {})};
     },
     "?a@0s@@SAXXZ", "public: static void __cdecl s::a::a(void)"},
    {"predicateNameIsAPrefixOfTheClassName",
     [](fixtureQueries& q, auto& s) {
       // Fragment 0 is "kind" and fragment 1 is "kinds". Each argument has to find its own whole
       // name, though one begins the other. A digit needs no '@' of its own, so a single one
       // closes the type.
       return predicateToMangle{u"kind", false, scope(s, u"kinds"),
                                arrow(q, CC::cc_ravave, {{named(u"kinds"), in()}, {named(u"kind"), out()}})};
     },
     "?kind@kinds@@SAXPBU1@AAU0@@Z",
     "public: static void __cdecl kinds::kind(struct kinds const *, struct kind &)"},
    {"structuresInANamespace",
     [](fixtureQueries& q, auto& s) {
       eScope* parser = scope(s, u"parser_native", {u"lib", u"lang"});
       eScope* lang = scope(s, u"lang", {u"lib", u"lang"});
       const eTypeExpression* descriptor = named(u"descriptor");
       const eTypeExpression* kind = named(u"kind");
       // A domain entered in structures is mangled as a structure of the class given there:
       // "_struct" is added, an input is "PAU" and an output "PAPAU".
       q.structures[as<eTypeExpression::typename_>(descriptor).name->name.symbol] = parser;
       q.structures[as<eTypeExpression::typename_>(kind).name->name.symbol] = lang;
       // Namespaces are written innermost first but numbered outermost first: parser_native is 1,
       // lib 2 and lang 3. So "132" is parser_native, lang, lib, and "332" is the class lang in
       // the same namespace. The undecorator numbers them as written, which is why it reads lib
       // and lang the other way round.
       return predicateToMangle{u"getKind", true, parser,
                                arrow(q, CC::cc_ravave, {{descriptor, in()}, {kind, out()}})};
     },
     "?_getKind@parser_native@lang@lib@@SAXPAUdescriptor_struct@132@PAPAUkind_struct@332@@Z",
     "public: static void __cdecl lib::lang::parser_native::_getKind(struct "
     "lang::lib::parser_native::descriptor_struct *, struct lang::lib::lib::kind_struct **)"},
    {"objectPredicateWithListAndResult",
     [](fixtureQueries& q, auto& s) {
       // A string inside a list is written "Ustring@@" and not "PB_W". The result H stands where
       // predicates without a result have X.
       return predicateToMangle{u"count", false, scope(s, u"shape", {u"\\"}, true),
                                arrow(q, CC::cc_ravave,
                                      {{listOf(named(u"string")), in()}, {named(u"integer"), out()}},
                                      named(u"integer"))};
     },
     "?count@shape@@QAAHPAU?$__list_struct@Ustring@@@@PAH@Z",
     "public: int __cdecl shape::count(struct __list_struct<struct string> *, int *)"},
    {"stdcallObjectPredicateWithoutArguments",
     [](fixtureQueries& q, auto& s) {
       return predicateToMangle{u"draw", false, scope(s, u"canvas", {u"\\"}, true),
                                arrow(q, CC::cc_stdcall, {})};
     },
     "?draw@canvas@@QAGXXZ", "public: void __stdcall canvas::draw(void)"},
    {"stdcallClassFunction",
     [](fixtureQueries& q, auto& s) {
       // The three N are the result and both arguments; one-letter codes are repeated, not
       // replaced by digits.
       return predicateToMangle{
           u"area", false, scope(s, u"shape"),
           arrow(q, CC::cc_stdcall, {{named(u"real"), in()}, {named(u"real"), in()}}, named(u"real"))};
     },
     "?area@shape@@SGNNN@Z", "public: static double __stdcall shape::area(double, double)"},
    {"emptySignature",
     [](fixtureQueries& q, auto& s) {
       // An empty argument list is a single X and takes no closing '@', so the name ends in "XXZ".
       return predicateToMangle{u"p", false, scope(s, u"c"), arrow(q, CC::cc_ravave, {})};
     },
     "?p@c@@SAXXZ", "public: static void __cdecl c::p(void)"},
    {"laterTextsAreTheFirstPositionMinusOne",
     [](fixtureQueries& q, auto& s) {
       // The second and the third text both point to the first, at position 1, hence "00".
       return predicateToMangle{u"f", false, scope(s, u"c"),
                                arrow(q, CC::cc_ravave,
                                      {{named(u"string"), in()},
                                       {named(u"string"), in()},
                                       {named(u"string"), in()},
                                       {named(u"string"), out()}})};
     },
     "?f@c@@SAXPB_W00PAPB_W@Z",
     "public: static void __cdecl c::f(wchar_t const *, wchar_t const *, wchar_t const *, wchar_t const **)"},
    {"shortCodesAreNeverBackReferenced",
     [](fixtureQueries& q, auto& s) {
       // Both "PAH" stay written out, but the second "PAPAX" becomes 4, because the first one is
       // argument 5 with every argument counted. The undecorator leaves out the two H and has no
       // entry 4.
       return predicateToMangle{u"f", false, scope(s, u"c"),
                                arrow(q, CC::cc_ravave,
                                      {{named(u"integer"), in()},
                                       {named(u"integer"), in()},
                                       {named(u"integer"), out()},
                                       {named(u"integer"), out()},
                                       {named(u"pointer"), out()},
                                       {named(u"pointer"), out()}})};
     },
     "?f@c@@SAXHHPAHPAHPAPAX4@Z", "Invalid mangled name"},
    {"twoDigitNameIndex",
     [](fixtureQueries& q, auto& s) {
       std::vector<std::pair<const eTypeExpression*, const eFlow*>> arguments;
       // With p as 0 and c as 1, these eight types take the numbers 2 to 9, so that tj becomes
       // number 10.
       for (std::u16string_view t : {u"ta", u"tb", u"td", u"te", u"tf", u"tg", u"th", u"ti"})
         arguments.push_back({named(t), in()});
       arguments.push_back({named(u"tj"), in()});
       // The second use of tj is written as "10". The platform has only one-digit references, so
       // the undecorator reads 1 and then 0, that is c inside p.
       arguments.push_back({named(u"tj"), out()});
       return predicateToMangle{u"p", false, scope(s, u"c"), arrow(q, CC::cc_ravave, arguments)};
     },
     "?p@c@@SAXPBUta@@PBUtb@@PBUtd@@PBUte@@PBUtf@@PBUtg@@PBUth@@PBUti@@PBUtj@@AAU10@@Z",
     "public: static void __cdecl c::p(struct ta const *, struct tb const *, struct td const *, struct te "
     "const *, "
     "struct tf const *, struct tg const *, struct th const *, struct ti const *, struct tj const *, struct "
     "p::c &)"},
    {"namesAfterANamespaceCountItsNamesStoredTwice",
     [](fixtureQueries& q, auto& s) {
       // The type t gets number 5, although only p, c, a and b come before it in the name. The
       // undecorator counts t as 4 and finds no entry 5.
       return predicateToMangle{u"p", false, scope(s, u"c", {u"a", u"b"}),
                                arrow(q, CC::cc_ravave, {{named(u"t"), in()}, {named(u"t"), out()}})};
     },
     "?p@c@b@a@@SAXPBUt@@AAU5@@Z", "Invalid mangled name"},
    {"genericScopeOfATypeName",
     [](fixtureQueries& q, auto& s) {
       // The scope's two type arguments appear only as their number, "/2"; which types they are
       // does not show in the name.
       return predicateToMangle{
           u"f", false, scope(s, u"c"),
           arrow(q, CC::cc_ravave, {{namedIn(u"key", u"map", {named(u"integer"), named(u"real")}), in()}})};
     },
     "?f@c@@SAXPBUkey@map@/2@@Z", "Invalid mangled name"},
    {"builtInNamesThatBeginWithOtherBuiltInNames",
     [](fixtureQueries& q, auto& s) {
       // A look-up that stopped at a matching beginning would turn integer64 into H and real32
       // into N.
       return predicateToMangle{u"f", false, scope(s, u"c"),
                                arrow(q, CC::cc_ravave,
                                      {{named(u"integer64"), in()},
                                       {named(u"unsigned64"), in()},
                                       {named(u"real32"), in()},
                                       {named(u"string8"), in()}})};
     },
     "?f@c@@SAX_J_KMPAD@Z", "public: static void __cdecl c::f(__int64, unsigned __int64, float, char *)"},
    {"typeLibraryAndTypeVariable",
     [](fixtureQueries& q, auto& s) {
       const eTypeExpression* variable =
           mkTypeExpression::typevariable(mkTypeVariable::name(nullptr, mkName(u"A"), false));
       // The type library becomes a fixed class name in which its variable does not appear. A bare
       // type variable is X as input and "PAX" as output.
       return predicateToMangle{
           u"f", false, scope(s, u"c"),
           arrow(q, CC::cc_stdcall,
                 {{mkTypeExpression::typelibtype(variable), in()}, {variable, in()}, {variable, out()}})};
     },
     "?f@c@@SGXQAVrTypeLibrary@TypeLibraries@RunTime@CVX@@XPAX@Z",
     "public: static void __stdcall c::f(class CVX::RunTime::TypeLibraries::rTypeLibrary *const, void, void "
     "*)"},
};

// Fresh regions and messages around each case.
class manglingTest : public ::testing::Test {
protected:
  void SetUp() override {
    messageMgr::reset();
    resetRunContext();
    fileRegion().release();
    runRegion().release();
  }
  // Scopes and queries are locals of the test body, so they are gone before the regions are
  // released here.
  void TearDown() override {
    resetRunContext();
    fileRegion().release();
    runRegion().release();
  }
};

// Takes the clean start from manglingTest and its row of the table from WithParamInterface.
class CppMangling : public manglingTest, public ::testing::WithParamInterface<manglingCase> {};

TEST_P(CppMangling, GivesTheGoldenName) {
  const manglingCase& c = GetParam();
  fixtureQueries queries;
  std::vector<std::unique_ptr<namedScope>> scopes;
  // The builder has finished, with the queries filled, before the mangler starts. The scopes
  // outlive the call because the vector belongs to the test body.
  const std::optional<std::u16string> name = _tryGetCPPMangling(c.build(queries, scopes), queries);
  // Has to stop the test, since the next line dereferences the optional.
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(narrowAscii(*name), c.decorated);
}

INSTANTIATE_TEST_SUITE_P(Table, CppMangling, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<manglingCase>& info) {
                           // Gives instances readable names, such as
                           // Table/CppMangling.GivesTheGoldenName/emptySignature.
                           return std::string(info.param.name);
                         });

// One run of the undecorator for all golden names.
TEST(CppManglingOutsideReader, UndecoratesEveryGoldenName) {
  std::vector<std::string> names;
  for (const manglingCase& c : cases) names.push_back(c.decorated);
  const std::vector<std::string> readings = cvx::testing::undecorate(names);
  // Readings are matched to rows by index, so a different count ends the test before the loop
  // could read past the end.
  ASSERT_EQ(readings.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(readings[i], cases[i].undecorated) << names[i];
}

} // namespace
} // namespace cvx::compiler::eTree::externalName
