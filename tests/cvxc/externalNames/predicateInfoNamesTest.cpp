// External names of real predicate declarations: built in the built-in scope and in small class
// declarations and implementations over the built-in types, named through the predicate
// information itself. Covers each form of name (string link names, apicall decorations with
// their width suffix, named constants, decorated link names, C names, C++-style names, fallback
// names with their numbering) and the names for export directives and run-time loading.
#include "../eTree/eTreeTestSupport.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/externalName/predicateInfoNameSource.h"
#include "runtimeCore/builtinLinkNames.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::externalName {
namespace {

using namespace eTree::testing;
using builtIn::embeddedScopesBuilder;
using CC = eCallingConvention;

// Narrows unit by unit, which keeps the text only for ASCII; the names expected in these tests are
// all ASCII.
std::string narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

class PredicateInfoNames : public entityTest {
protected:
  // The order matters: the region guard is in place before the built-in class declaration is
  // built, and the facts are initialised before the builder fills them. Later tests take their
  // types from builtin_.
  void SetUp() override {
    entityTest::SetUp();
    compilerState::reset();
    guard_.emplace(runRegion());
    embeddedScopesBuilder::_class_facts_initializer();
    builtin_ = embeddedScopesBuilder::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  }
  void TearDown() override {
    // Undoes SetUp from the inside out: the facts, which refer to declarations built for this
    // test, are initialised again before the guard goes and the base class tears down.
    embeddedScopesBuilder::_class_facts_initializer();
    guard_.reset();
    entityTest::TearDown();
  }

  // A type name resolved to the built-in domain of that key.
  const eTypeExpression* builtInType(std::u16string_view key) {
    const eTypeName* name =
        mk_eTypeName(eTypeNameInfo::_new(at(2, 2)), mkScopeExprOpt::noscope(), mkName(key));
    // Looks only in the built-in scope itself, for a domain without parameters, and reports
    // nothing on failure; the expectation below is what shows a misspelt key.
    const declarationList found = builtin_->support()._lookUp_inScopeOnly(eScope::lookUpIdent{
        name->name.symbol, 0, eScope::lookUpKind::domain(), eScope::reportError::silent()});
    EXPECT_EQ(found.size(), 1u) << narrow(key);
    // Without exactly one match the name stays unresolved and the test runs on, so a later failure
    // on a name may just follow from the one reported here.
    if (found.size() == 1) name->info->setDeclaration(found[0]);
    return mkTypeExpression::typename_(name);
  }
  // The namespace path is empty, so names made from such a scope carry the class name alone, as in
  // "?area@shape@@".
  eClassDeclarationScope* classDeclaration(std::u16string_view name) {
    return eClassDeclarationScope::_new(mk_eScopeExpr(eScopeInfo::_new(at(1, 1)), {}, mkName(name), {}),
                                        mkScopeExprOpt::noscope(), at(1, 9));
  }
  // A predicate of the scope with input arguments of the built-in types, its normalised type set.
  const eMemberDeclaration* predicate(eScope* scope, std::u16string_view name,
                                      std::vector<std::u16string_view> arguments, std::u16string_view result,
                                      CC convention, const eTerm* link = nullptr, bool ellipsis = false,
                                      bool normalise = true) {
    std::vector<const eTypeExpression*> types;
    std::vector<const eFlow*> flows;
    for (std::u16string_view a : arguments) {
      types.push_back(builtInType(a));
      flows.push_back(mkFlow::input(eBaseInfo::_new(at(3, 3))));
    }
    // The calling convention is stored in the arrow's information, and from there it decides which
    // form of name the predicate gets.
    eArrowTypeInfo* arrowInfo =
        eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure, convention);
    arrowInfo->originalArity(static_cast<std::uint32_t>(types.size()));
    const auto flowList = mkList<eFlow>(std::span<const eFlow* const>(flows));
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrowInfo,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(at(3, 3))) : mkEllipsisType::noellipsis(),
        result.empty() ? mkTypeExpression::notypeexpression() : builtInType(result),
        ellipsis ? mkFlowPattern::flowpatternwithellipsis(flowList) : mkFlowPattern::flowpattern(flowList));
    ePredicateInfo* info = ePredicateInfo::_new(at(4, 4), static_cast<std::int32_t>(types.size()),
                                                currentRegion().copyText(name), scope, type);
    // The built-in types need no further work, so the type stands as its own normalised form.
    // Leaving it unset is how a test gets the fallback name instead of the C++ form.
    if (normalise) info->setNormalizedType(type);
    if (link) info->setLinkName(link);
    const eMemberDeclaration* d = mkMemberDeclaration::predicate(
        info, mk_eMemberName(mkName(name)), eMemberKind::classmember, link ? link : mkTerm::noterm());
    // The order in which members are added matters to fallback names, whose number is the
    // predicate's place in the scope.
    scope->_scopeSupport()->addMember(d);
    return d;
  }
  static const eTerm* stringLink(std::u16string_view text) {
    return mkTerm::constant(eTermInfo::_new(at(5, 5)), mkLiteral::string(currentRegion().copyText(text)));
  }
  static std::string nameOf(const eMemberDeclaration* d) { return narrow(d->info->_gen_GetExternalName()); }

  eClassDeclarationScope* builtin_ = nullptr;
  // Optional so that the guard can start after the base class's SetUp and end before its TearDown,
  // instead of living as long as the fixture object.
  std::optional<regionGuard> guard_;
};

TEST_F(PredicateInfoNames, BuiltInPredicatesAreNamedByTheirLinkNames) {
  const builtIn::builtInDeclarations& facts = embeddedScopesBuilder::declarations();
  // Most expected names come from the runtime's own header, so the test ties the compiler's
  // spelling to the one the runtime uses.
  const std::pair<const eMemberDeclaration*, const char*> rows[] = {
      {facts.unifyDeclaration, runtime::linkNames::unify},
      {facts.comparePredicateDeclaration, runtime::linkNames::compareTermsRavave},
      {facts.toAnyPredicateDeclaration, runtime::linkNames::toAny},
      {facts.closeMonitorOrGuardPredicateDeclaration, "_CloseHandle@4"},
      {facts.setSignaledPredicateDeclaration, runtime::linkNames::setSignaled},
  };
  for (const auto& [declaration, expected] : rows) {
    EXPECT_EQ(nameOf(declaration), expected);
    // These names are plain ASCII, so the ANSI form used for export must equal the external name
    // character for character.
    EXPECT_EQ(externalName_ANSI(declaration), expected);
  }
}

TEST_F(PredicateInfoNames, EachFormOfName) {
  eClassDeclarationScope* api = classDeclaration(u"winApi");
  // A string constant named as link name.
  const eMemberDeclaration* constant = [&] {
    eConstantInfo* info =
        eConstantInfo::_new(at(6, 1), u"libraryName", api, builtInType(u"string"), stringLink(u"lib_entry"));
    const eMemberDeclaration* d = mkMemberDeclaration::constant(info, mk_eMemberName(mkName(u"libraryName")));
    api->_scopeSupport()->addMember(d);
    return d;
  }();
  eNamedTermInfo* selector = eNamedTermInfo::_new(at(6, 2));
  // The link to the constant's declaration is what makes the term resolve to "lib_entry". The
  // decorated link name below gets no declaration and is recognised by its own text.
  selector->setMemberDeclaration(constant);
  const eTerm* named = mkTerm::namedterm(eTermInfo::_new(at(6, 2)), mkScopeExprOpt::noscope(),
                                         mk_eSelector(selector, mkName(u"libraryName")));
  const eTerm* decoratedW =
      mkTerm::namedterm(eTermInfo::_new(at(6, 3)), mkScopeExprOpt::noscope(),
                        mk_eSelector(eNamedTermInfo::_new(at(6, 3)), mkName(u"decoratedw")));
  struct row {
    const eMemberDeclaration* predicate;
    const char* external;
    const char* forLoading;
  };
  // Sizes are those of the real built-in types: handle, two strings and unsigned take 4 bytes
  // each, so @16, while integer64 and real reach the same 16 with 8 each. The ellipsis row has 4
  // for the string and 4 for an address. For loading, only the apicall names made without a link
  // name lose their decoration; "_Beep@8", "_FooW@4" and the C name "_printIt" stay whole.
  const row rows[] = {
      {predicate(api, u"messageBox", {u"handle", u"string", u"string", u"unsigned"}, u"integer",
                 CC::cc_apicall),
       "_MessageBoxW@16", "MessageBoxW"},
      {predicate(api, u"messageBox", {u"handle", u"string8", u"string8", u"unsigned"}, u"integer",
                 CC::cc_apicall),
       "_MessageBoxA@16", "MessageBoxA"},
      {predicate(api, u"messageBox", {u"handle", u"string8", u"string", u"unsigned"}, u"integer",
                 CC::cc_apicall),
       "_MessageBox@16", "MessageBox"},
      {predicate(api, u"twoLongs", {u"integer64", u"real"}, u"", CC::cc_apicall), "_TwoLongs@16", "TwoLongs"},
      {predicate(api, u"sound", {u"unsigned", u"unsigned"}, u"", CC::cc_apicall, stringLink(u"beep")),
       "_Beep@8", "_Beep@8"},
      {predicate(api, u"sound", {u"unsigned", u"unsigned"}, u"", CC::cc_stdcall, stringLink(u"beep")), "beep",
       "beep"},
      {predicate(api, u"fromConstant", {}, u"", CC::cc_apicall, named), "lib_entry", "lib_entry"},
      {predicate(api, u"foo", {u"string"}, u"", CC::cc_stdcall, decoratedW), "_FooW@4", "_FooW@4"},
      {predicate(api, u"printIt", {u"string"}, u"", CC::cc_c), "_printIt", "_printIt"},
      {predicate(api, u"logAll", {u"string"}, u"", CC::cc_apicall, nullptr, true), "_LogAllW@8", "LogAllW"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(nameOf(r.predicate), r.external);
    EXPECT_EQ(externalName_ForLoadingFromDLL(r.predicate), r.forLoading) << r.external;
  }
}

TEST_F(PredicateInfoNames, CppStyleNameOfAClassPredicate) {
  eClassDeclarationScope* shape = classDeclaration(u"shape");
  const eMemberDeclaration* area = predicate(shape, u"area", {u"real", u"real"}, u"real", CC::cc_stdcall);
  // After SG the first N is the real result and the next two are the arguments; the result type is
  // part of this form, unlike in the apicall names.
  EXPECT_EQ(nameOf(area), "?area@shape@@SGNNN@Z");
  const eMemberDeclaration* lookup =
      predicate(shape, u"size", {u"string", u"integer"}, u"unsigned", CC::cc_stdcall);
  EXPECT_EQ(nameOf(lookup), "?size@shape@@SGIPB_WH@Z");
}

TEST_F(PredicateInfoNames, FallbackNamesAreNumberedByTheScopesMembers) {
  eClassImplementationScope* impl = eClassImplementationScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(at(1, 1)), {}, mkName(u"counter"), {}), at(1, 9));
  // Without a normalised type there is no C++-style name: the fallback names the flows.
  auto unnormalised = [&](std::u16string_view name) {
    eArrowTypeInfo* arrowInfo =
        eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure, CC::cc_ravave);
    // The type has one input and one output argument, which the fallback name shows as "(i,o)". No
    // normalised type is set on the information made from it.
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrowInfo,
        eTypeExpressionList::_fixed(
            mkList<eTypeExpression>({builtInType(u"integer"), builtInType(u"string")})),
        mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
        mkFlowPattern::flowpattern(mkList<eFlow>(
            {mkFlow::input(eBaseInfo::_new(at(3, 3))), mkFlow::output(eBaseInfo::_new(at(3, 3)))})));
    ePredicateInfo* info = ePredicateInfo::_new(at(4, 4), 2, currentRegion().copyText(name), impl, type);
    const eMemberDeclaration* d = mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)),
                                                                 eMemberKind::classmember, mkTerm::noterm());
    impl->_scopeSupport()->addMember(d);
    return d;
  };
  const eMemberDeclaration* first = unnormalised(u"p");
  // Its result is not needed: the predicate is here to take second place, so that "r" becomes the
  // third member.
  unnormalised(u"q");
  const eMemberDeclaration* third = unnormalised(u"r");
  // The first member gets no number, and the third ends in "_m3". The count is of the scope's
  // members, not of predicates with the same name, since all three names differ.
  EXPECT_EQ(nameOf(first), "$p$counter$predicate$(i,o)$c$");
  EXPECT_EQ(nameOf(third), "$r$counter$predicate$(i,o)$c$_m3");
  // In a class declaration the image is "$b$" and the prefix "_c".
  eClassDeclarationScope* declaration = classDeclaration(u"plain");
  // Takes first place in the scope, which makes "b" the second member and gives it "_c2". Both are
  // left without a normalised type to get the fallback form.
  predicate(declaration, u"a", {}, u"", CC::cc_ravave, nullptr, false, false);
  const eMemberDeclaration* second =
      predicate(declaration, u"b", {u"integer"}, u"", CC::cc_ravave, nullptr, false, false);
  EXPECT_EQ(nameOf(second), "$b$plain$predicate$(i)$b$_c2");
}

} // namespace
} // namespace cvx::compiler::eTree::externalName
