// The external names of predicates: the choice among the forms, C-style decorations with the
// A/W suffix, link names, the fallback with its unique number, the ANSI form and the name for
// loading from a library, with c311 where a name cannot be used. The names are also written
// through the back end into an object file, whose symbol table binutils' nm lists.
#include "cvxc/eTree/externalName/externalLinkName.h"

#include "../../cvxcgen/backend/backendTestSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/messageSink_interface.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "manglingFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace cvx::compiler::eTree::externalName {
namespace {

using namespace eTree::testing;
using CC = eCallingConvention;

// One predicate as the external name sees it; every argument takes 4 bytes.
class fakePredicate final : public predicateNameSource {
public:
  std::u16string written = u"p";
  const eTerm* link = nullptr;
  const eTypeExpression* type = nullptr;
  bool function = false;
  // Borrowed from the fixture, which points it at a scope in SetUp. It must be set before a name
  // is made, because the base name and the kind image read through it.
  namedScope* scope = nullptr;
  // Keyed by the symbol of the type name. The pointer in the pair serves as the functor's identity
  // and is never read through; the list holds the functor's argument types.
  std::map<eSymbol, std::pair<const void*, eList<eTypeExpression>>> structures;
  std::map<eSymbol, std::u16string> constants;
  std::vector<bool> members{true}; // the original predicate's scope, in name-table order
  fixtureQueries queries;

  eText name() const override { return written; }
  // The predicate sits at 1 and its link term at 2 (cursorOf), so the "@1" or "@2" in a diagnostic
  // tells which of the two positions the message was given.
  cursor position() const override { return cursor{nullptr, 1, 1}; }
  const eTerm* linkName() const override { return link; }
  cursor cursorOf(const eTerm*) const override { return cursor{nullptr, 2, 2}; }
  std::u16string termText(const eTerm*) const override { return u"term"; }
  // A name without an entry gives no value, which is how both the decorated link names and an
  // unusable name such as "somewhere" look to the code under test. The term must be a named term.
  std::optional<std::u16string> constantStringOf(const eTerm* namedTerm) const override {
    const auto found = constants.find(as<eTerm::namedterm>(namedTerm).selector->name.symbol);
    if (found == constants.end()) return std::nullopt;
    return found->second;
  }
  const eTypeExpression* normalizedType() const override { return type; }
  const eTypeExpression* currentType() const override { return type; }
  bool isFunctionToPredicate() const override { return function; }
  eScope* ownScope() const override { return scope->handle(); }
  // Only these four names have a kind. The two 16-bit text types lead to W, string8 leads to A and
  // integer leads to no suffix; other names, such as "real" or a structure, give no kind at all.
  std::optional<runtime::TypeKind> typeAttributesKind(const eTypeExpression* t) const override {
    using K = runtime::TypeKind;
    if (!is<eTypeExpression::typename_>(t)) return std::nullopt;
    const std::u16string_view n = as<eTypeExpression::typename_>(t).name->name.text;
    if (n == u"string") return K::stringType;
    if (n == u"string8") return K::string8Type;
    if (n == u"char") return K::characterType;
    if (n == u"integer") return K::signedIntegralType;
    return std::nullopt;
  }
  const eTypeExpression* inlineElementType(const eTypeExpression*) const override { return nullptr; }
  // Hands out the functor's identity with its arguments, so that a walk through nested structures
  // can recognise a functor it has already entered.
  std::optional<structureFunctor> singleStructureFunctor(const eTypeExpression* t) const override {
    if (!is<eTypeExpression::typename_>(t)) return std::nullopt;
    const auto found = structures.find(as<eTypeExpression::typename_>(t).name->name.symbol);
    if (found == structures.end()) return std::nullopt;
    return structureFunctor{found->second.first, found->second.second};
  }
  // Counts the listed arguments and ignores flows and the flag. The 4 bytes that an ellipsis adds
  // to a name therefore have to come from addressSize.
  std::uint32_t parametersSize(eList<eTypeExpression> arguments, const std::vector<const eFlow*>&,
                               bool) const override {
    return 4 * arguments.size();
  }
  std::uint32_t addressSize() const override { return 4; }
  // The front part of a fallback name: predicate "p" in scope "winApi" gives "$p$winApi", to which
  // the flow text, the kind image and the number are then added.
  std::u16string baseExternalName() const override {
    return u"$" + written + u"$" + std::u16string(scope->naming.name);
  }
  std::u16string scopeKindImage() const override { return scope->naming.isInterface ? u"$i$" : u"$c$"; }
  // Yields one flag per member in order and stops as soon as the receiver declines more. The place
  // of the true flag is what the fallback number is made from.
  void originalScopeMembers_nd(eYield<bool> yield) const override {
    for (bool isOriginal : members)
      if (!yield(isOriginal)) return;
  }
  // The mangling part.
  const eTypeExpression* effectiveType(const eTypeExpression* t) const override {
    // From here on the questions go to the fixture's tables. An arrow type must have been
    // registered there, since its convention and arguments are looked up by the address of the
    // node, with at().
    return queries.effectiveType(t);
  }
  eCallingConvention callingConvention(const eTypeExpression::arrowtype& a) const override {
    return queries.callingConvention(a);
  }
  eList<eTypeExpression> argumentTypes(const eTypeExpression::arrowtype& a) const override {
    return queries.argumentTypes(a);
  }
  bool hasCompoundBaseDomain(const eTypeName& n) const override { return queries.hasCompoundBaseDomain(n); }
  eScope* declaringScope(const eTypeName& n) const override { return queries.declaringScope(n); }
  std::u16string typeText(const eTypeExpression*) const override { return u"type"; }
  scopeNaming namingOf(eScope* s) const override { return queries.namingOf(s); }
};

// Each test sets the fields of the fake predicate p and asks for its name again. Messages add up
// within a test, because they are reset only in SetUp and TearDown.
class ExternalName : public ::testing::Test {
protected:
  void SetUp() override {
    messageMgr::reset();
    resetRunContext();
    fileRegion().release();
    runRegion().release();
    // Made after the regions are released, since the scope's name and namespace path are
    // themselves built through the tree's factories.
    classScope = std::make_unique<namedScope>(u"winApi", std::vector<std::u16string_view>{u"\\"}, false);
    interfaceScope = std::make_unique<namedScope>(u"shape", std::vector<std::u16string_view>{u"\\"}, true);
    p.scope = classScope.get();
  }
  void TearDown() override {
    messageMgr::reset();
    resetRunContext();
    fileRegion().release();
    runRegion().release();
  }
  // Makes an arrow whose arguments are all input. With an ellipsis a second node is built from the
  // first, because the shared helper makes only arrows without one.
  const eTypeExpression* arrowOf(CC convention, std::vector<const eTypeExpression*> arguments,
                                 bool ellipsis = false) {
    std::vector<std::pair<const eTypeExpression*, const eFlow*>> withFlows;
    for (const eTypeExpression* a : arguments) withFlows.push_back({a, in()});
    const eTypeExpression* t = arrow(p.queries, convention, withFlows);
    if (!ellipsis) return t;
    const auto& a = as<eTypeExpression::arrowtype>(t);
    std::vector<const eFlow*> flows(arguments.size(), in());
    const eTypeExpression* e = mkTypeExpression::arrowtype(
        nullptr, nullptr, mkEllipsisType::ellipsis(nullptr), a.returnType,
        mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>(std::span<const eFlow* const>(flows))));
    // The tables are keyed by node address, so the new arrow needs entries of its own; those of
    // the first arrow do not cover it, and at() would throw.
    p.queries.conventions[&as<eTypeExpression::arrowtype>(e)] = convention;
    p.queries.arguments[&as<eTypeExpression::arrowtype>(e)] = p.queries.arguments[&a];
    return e;
  }
  static const eTerm* stringLink(std::u16string_view text) {
    return mkTerm::constant(nullptr, mkLiteral::string(mkName(text).text));
  }
  static const eTerm* namedLink(std::u16string_view name) {
    return mkTerm::namedterm(nullptr, mkScopeExprOpt::noscope(), mk_eSelector(nullptr, mkName(name)));
  }
  std::u16string name() { return _gen_GetExternalName_internal(p); }
  // Formats each message as code, start position and text. Characters outside ASCII become '?', so
  // an expected text shows one '?' for each such UTF-16 unit.
  std::vector<std::string> diagnostics() {
    std::vector<std::string> lines;
    for (const message::msg& m : messageMgr::recordedMessages())
      lines.push_back("c" + std::to_string(m.code) + " @" + std::to_string(m.position.start) + " " +
                      narrowAscii(m.text));
    return lines;
  }

  fakePredicate p;
  std::unique_ptr<namedScope> classScope, interfaceScope;
  const eTypeExpression* text = nullptr;
};

TEST_F(ExternalName, ApiCallSuffixFollowsTheTextArguments) {
  struct row {
    std::vector<std::u16string_view> arguments;
    const char* expected;
  };
  // The suffix needs all text arguments to agree: string and char give W, string8 gives A, a
  // mixture or no text at all gives none. The number is 4 bytes per argument, so four arguments
  // give @16 and an empty list @0.
  const row rows[] = {
      {{u"string", u"string", u"integer", u"integer"}, "_MessageBoxW@16"},
      {{u"string8", u"string8", u"integer", u"integer"}, "_MessageBoxA@16"},
      {{u"string", u"string8", u"integer", u"integer"}, "_MessageBox@16"},
      {{u"integer", u"integer"}, "_MessageBox@8"},
      {{u"char"}, "_MessageBoxW@4"},
      {{}, "_MessageBox@0"},
  };
  p.written = u"messageBox";
  for (const row& r : rows) {
    std::vector<const eTypeExpression*> arguments;
    for (std::u16string_view a : r.arguments) arguments.push_back(named(a));
    p.type = arrowOf(CC::cc_apicall, arguments);
    EXPECT_EQ(narrowAscii(name()), r.expected);
  }
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(ExternalName, LinkNames) {
  p.written = u"myBeep";
  p.type = arrowOf(CC::cc_apicall, {named(u"integer"), named(u"integer")});
  p.link = stringLink(u"beep");
  // Under apicall a string link replaces the predicate's own name but is still decorated: "beep"
  // gets the underscore, the capital and @8 for two integers. Under stdcall, below, the same link
  // is taken unchanged.
  EXPECT_EQ(name(), u"_Beep@8");
  p.type = arrowOf(CC::cc_stdcall, {named(u"integer"), named(u"integer")});
  EXPECT_EQ(name(), u"beep");
  p.link = namedLink(u"beepName");
  p.constants[mkName(u"beepName").symbol] = u"Beep";
  p.type = arrowOf(CC::cc_apicall, {named(u"integer"), named(u"integer")});
  EXPECT_EQ(name(), u"Beep") << "a string constant is used as it stands";
  p.written = u"foo";
  // No constant has this name, so the link name itself is the instruction: decorate the
  // predicate's own name "foo" and take the suffix from the ending. The W and A appear although
  // the only argument is an integer.
  p.link = namedLink(u"decoratedw");
  p.type = arrowOf(CC::cc_stdcall, {named(u"integer")});
  EXPECT_EQ(name(), u"_FooW@4");
  p.link = namedLink(u"decorateda");
  EXPECT_EQ(name(), u"_FooA@4");
  p.link = namedLink(u"decorated");
  EXPECT_EQ(name(), u"_Foo@4");
  // The type is still stdcall here, so the string must come back unchanged; the length checks that
  // nothing cuts it short.
  const std::u16string longName(4096, u'x');
  p.link = stringLink(longName);
  EXPECT_EQ(name(), longName);
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(ExternalName, EllipsisAddsAnAddress) {
  p.written = u"printf";
  p.type = arrowOf(CC::cc_apicall, {named(u"string8")}, true);
  // One string8 argument takes 4 bytes and the ellipsis another 4 for an address, which gives @8.
  // The suffix A comes from the listed argument.
  EXPECT_EQ(name(), u"_PrintfA@8");
}

TEST_F(ExternalName, StructuresCountByTheirFunctorsArgumentsAndSelfContainingOnesEnd) {
  // Only the two addresses matter, as functor identities; the equal values play no part.
  static const int pointFunctor = 0, nodeFunctor = 0;
  const eTypeExpression* label = named(u"label");
  const eTypeExpression* node = named(u"node");
  p.structures[mkName(u"label").symbol] = {&pointFunctor,
                                           mkList<eTypeExpression>({named(u"integer"), named(u"string")})};
  // The node contains itself, so a search for text that did not stop at a functor already entered
  // would never end.
  p.structures[mkName(u"node").symbol] = {&nodeFunctor, mkList<eTypeExpression>({node, named(u"integer")})};
  p.written = u"draw";
  p.type = arrowOf(CC::cc_apicall, {label});
  // The W is found inside the structure, in its string argument, while the size stays at 4 because
  // the structure counts as one argument.
  EXPECT_EQ(name(), u"_DrawW@4");
  p.type = arrowOf(CC::cc_apicall, {node});
  EXPECT_EQ(name(), u"_Draw@4");
  p.type = arrowOf(CC::cc_apicall, {node, named(u"string8")});
  // Stopping at the repeated functor ends only that branch: the string8 after the node is still
  // seen and gives A, and two arguments give @8.
  EXPECT_EQ(name(), u"_DrawA@8");
}

TEST_F(ExternalName, CAndCppForms) {
  p.written = u"compute";
  p.type = arrowOf(CC::cc_c, {named(u"integer")});
  // The C form adds just the underscore: the first letter keeps its case and there is no size.
  EXPECT_EQ(name(), u"_compute");
  p.type = arrowOf(CC::cc_stdcall, {named(u"real")});
  // stdcall without a link name gives the C++ form: after the scope, SG is a static stdcall
  // member, X the missing result and N the real argument, a double.
  EXPECT_EQ(name(), u"?compute@winApi@@SGXN@Z");
}

TEST_F(ExternalName, FallbackNamesCarryTheirPositionInTheScope) {
  p.written = u"p";
  // Built by hand because the shared helper always lists flows. It has to be registered in both
  // tables below like any other arrow.
  const eTypeExpression* anyflow = mkTypeExpression::arrowtype(nullptr, nullptr, mkEllipsisType::noellipsis(),
                                                               mkTypeExpression::notypeexpression(),
                                                               mkFlowPattern::anyflowpattern(nullptr));
  p.queries.conventions[&as<eTypeExpression::arrowtype>(anyflow)] = CC::cc_ravave;
  p.queries.arguments[&as<eTypeExpression::arrowtype>(anyflow)] =
      mkList<eTypeExpression>({named(u"integer")});
  p.type = anyflow;
  p.members = {false, false, true};
  // The true flag is in third place, hence 3. The letter goes with the kind of scope: "_m" in a
  // class and "_f" in the interface below, where fourth place gives "_f4".
  EXPECT_EQ(name(), u"$p$winApi$predicate$anyflow$c$_m3");
  p.members = {true};
  EXPECT_EQ(name(), u"$p$winApi$predicate$anyflow$c$") << "the first member gets no number";
  p.scope = interfaceScope.get();
  p.members = {false, false, false, true, false};
  EXPECT_EQ(name(), u"$p$shape$predicate$anyflow$i$_f4");
  p.members = {false, false};
  EXPECT_EQ(name(), u"$p$shape$predicate$anyflow$i$") << "not found: no number";
}

TEST_F(ExternalName, FlowPatternTexts) {
  EXPECT_EQ(flowPatternText(mkFlowPattern::allin(cursor{})), u"");
  EXPECT_EQ(flowPatternText(mkFlowPattern::flowpattern(mkList<eFlow>({in(), out()}))), u"(i,o)");
  // An empty flow list is still written as "()", unlike the all-input pattern, whose text is
  // empty. The space before the dots appears only when flows precede them.
  EXPECT_EQ(flowPatternText(mkFlowPattern::flowpattern({})), u"()");
  EXPECT_EQ(flowPatternText(mkFlowPattern::flowpatternwithellipsis({})), u"(...)");
  EXPECT_EQ(flowPatternText(mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>({in(), out()}))),
            u"(i,o, ...)");
}

TEST_F(ExternalName, IllegalLinkNamesAreReportedAndTheNameIsMadeWithoutThem) {
  p.written = u"beep";
  p.type = arrowOf(CC::cc_apicall, {named(u"integer")});
  p.link = namedLink(u"somewhere");
  // The unusable link is reported and then ignored, so the name is the one apicall gives to "beep"
  // itself. The empty string below goes the same way.
  EXPECT_EQ(name(), u"_Beep@4");
  p.link = stringLink(u"");
  EXPECT_EQ(name(), u"_Beep@4");
  EXPECT_EQ(diagnostics(),
            (std::vector<std::string>{"c311 @2 Illegal external name 'somewhere' for predicate 'beep'",
                                      "c311 @2 Illegal external name '' for predicate 'beep'"}));
}

TEST_F(ExternalName, AnsiFormAndLoadingFromALibrary) {
  p.written = u"beep";
  p.type = arrowOf(CC::cc_apicall, {named(u"integer"), named(u"integer")});
  // Both calls get the same text "_Beep@8". Without a link name the decoration is taken off for
  // loading; with one, the name is looked for exactly as it is.
  EXPECT_EQ(externalName_ForLoadingFromDLL(p, name()), "Beep");
  p.link = stringLink(u"beep");
  EXPECT_EQ(externalName_ForLoadingFromDLL(p, name()), "_Beep@8");
  EXPECT_EQ(externalName_ANSI(p, u"caf\u00e9"), "caf\xe9");
  EXPECT_TRUE(diagnostics().empty());
  // These characters have no ANSI form, so a fixed placeholder is returned and c311 is reported at
  // the predicate, @1, rather than at the link term.
  EXPECT_EQ(externalName_ANSI(p, u"\u4e2d\u6587"), "ILLEGAL_NAME");
  // The literal is split because two question marks followed by an apostrophe form a trigraph,
  // which a compiler that honours trigraphs would replace.
  EXPECT_EQ(diagnostics(), std::vector<std::string>{"c311 @1 Illegal external name '?"
                                                    "?' for predicate 'beep'"});
}

TEST_F(ExternalName, NamesReachTheObjectFileSymbolTable) {
  p.written = u"messageBox";
  p.type =
      arrowOf(CC::cc_apicall, {named(u"string"), named(u"string"), named(u"integer"), named(u"integer")});
  const std::u16string api = name();
  p.written = u"area";
  p.type = arrowOf(CC::cc_stdcall, {named(u"real"), named(u"real")});
  const std::u16string cpp = name();
  // The predicate keeps the name "area" but now has no flow list and another convention, which
  // turns its name into the numbered fallback form.
  p.type = mkTypeExpression::arrowtype(nullptr, nullptr, mkEllipsisType::noellipsis(),
                                       mkTypeExpression::notypeexpression(),
                                       mkFlowPattern::anyflowpattern(nullptr));
  p.queries.conventions[&as<eTypeExpression::arrowtype>(p.type)] = CC::cc_ravave;
  p.queries.arguments[&as<eTypeExpression::arrowtype>(p.type)] = mkList<eTypeExpression>({named(u"integer")});
  p.members = {false, false, true};
  const std::u16string fallback = name();

  cgen::testing::scratchDirectory scratch;
  const std::filesystem::path object = scratch / "names.obj";
  cgen::GEN_CreateObjectFile(nullptr);
  cgen::ISegment* code = cgen::GEN_CreateSegment(".text", 0x60000020, 0);
  cgen::GEN_SetCurrentSegment(code);
  cgen::TReferedEntity* defined = cgen::GEN_CreateNamedReferedEntity(fallback);
  // The fallback name is defined in the code segment, while the other two are merely referred to
  // by fix-ups. That gives one T symbol and two U symbols in the listing.
  cgen::GEN_DefineReferedEntity(defined);
  cgen::GEN_FixUpDirect(cgen::GEN_CreateNamedReferedEntity(api));
  cgen::GEN_FixUpDirect(cgen::GEN_CreateNamedReferedEntity(cpp));
  // Any message from the writer fails the test, even if the file is written.
  struct noMessages final : cgen::messageSink_interface {
    void fileError(std::u16string_view, std::u16string_view, std::u16string_view) override { ADD_FAILURE(); }
    void numberOfEntitiesExceedsTheLimit(std::u16string_view, std::uint32_t, std::uint32_t) override {
      ADD_FAILURE();
    }
  } messages;
  ASSERT_TRUE(cgen::writeObjectFile(cgen::testing::utf16(object.string()), messages));
  // Needs the i686 MinGW nm on the path; when it cannot run, the exit code check stops the test
  // with the command's error output.
  const cgen::testing::commandResult listed =
      cgen::testing::runCommand("i686-w64-mingw32-nm " + object.string());
  ASSERT_EQ(listed.exitCode, 0) << listed.errors;
  // The symbol letter in front and the line break behind pin the whole name, so a name with
  // anything added or cut off does not match.
  EXPECT_NE(listed.output.find("T $area$winApi$predicate$anyflow$c$_m3\n"), std::string::npos)
      << listed.output;
  EXPECT_NE(listed.output.find("U _MessageBoxW@16\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("U ?area@winApi@@SGXNN@Z\n"), std::string::npos) << listed.output;
}

} // namespace
} // namespace cvx::compiler::eTree::externalName
