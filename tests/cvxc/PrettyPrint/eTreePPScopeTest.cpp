// Units, scopes and member declarations of the semantic-tree printer over real scopes: the
// opening lines, qualification lists, member headings one level deeper, the embedded scopes
// left out, the implementation printer that prints implementations only, and the unit of a
// class `main` with one class predicate in the exact form of the log.
#include "Scope/scopeFixture.h"
#include "cvxc/PrettyPrint/eTreePPVariants.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

using namespace PrettyPrint;

// ASCII code units pass through and any other UTF-16 unit becomes '?', so a character outside the
// basic plane gives two of them. Two different non-ASCII texts can therefore compare equal, and
// the expected texts have to stay ASCII for a comparison to mean anything.
std::string utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class scopePrintTest : public scopeTest {
protected:
  // The base set-up has to run first, because `classDecl` and `unit()` are used right after it.
  // The unit then starts each test with `_global` registered as its global class declaration, and
  // none of the expected texts contains a `class _global` block.
  void SetUp() override {
    scopeTest::SetUp();
    global_ = classDecl(u"_global");
    unit().addGlobalClassDeclaration(global_);
  }
  void TearDown() override { scopeTest::TearDown(); }

  // A new printer with its own output is made on each call and nothing is written back to the unit
  // here, so one test can print the same unit through several printer classes and compare the
  // results.
  template <class P = eTreePP> std::string printedUnit() {
    stringOutput out;
    P printer(out);
    printer.pp_eCompilationUnit(unit());
    return utf8(out.take());
  }

  // A type name as written, declared nowhere.
  static const eTypeExpression* named(std::u16string_view name) {
    // With no scope and no declaration behind it, the name prints bare: `named(u"t")` gives `t`,
    // without the qualification that a declared type would bring.
    return mkTypeExpression::typename_(
        mk_eTypeName(eTypeNameInfo::_new(at(3, 1)), mkScopeExprOpt::noscope(), mkName(name)));
  }
  // The mode is fixed to determ, which is why the members built from this helper read `determ` in
  // the expected texts. An empty list is still a fixed list and prints as `()`.
  static const eTypeExpression* arrow(std::initializer_list<const eTypeExpression*> arguments,
                                      const eTypeExpression* result = mkTypeExpression::notypeexpression()) {
    eArrowTypeInfo* info =
        eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_determ, eCallingConvention::cc_ravave);
    // The original arity equals the length of the list, so no argument counts as one added by the
    // compiler.
    info->originalArity(static_cast<std::uint32_t>(arguments.size()));
    return mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed(mkList<eTypeExpression>(arguments)),
                                       mkEllipsisType::noellipsis(), result, mkFlowPattern::allin(at(3, 3)));
  }
  // Builds the predicate's info, wraps it in a declaration and enters that into `scope`. The kind
  // selects the heading, `predicates` for an object member and `class predicates` for a class
  // member, and a `linkName` other than `noterm` is printed as ` as <name>` after the type.
  const eMemberDeclaration* predicateOf(eScope* scope, std::u16string_view name, const eTypeExpression* type,
                                        eMemberKind kind, const eTerm* linkName = mkTerm::noterm()) {
    // Advancing `line_` gives each predicate made here a source line of its own. `name` is only a
    // view, so its text goes through the run region, whereas the literals handed directly to
    // `_new` in the tests last for the whole program.
    ePredicateInfo* p = ePredicateInfo::_new(at(++line_, 5), 0, runRegion().copyText(name), scope, type);
    const eMemberDeclaration* d =
        mkMemberDeclaration::predicate(p, mk_eMemberName(mkName(name)), kind, linkName);
    scope->addMember_withCheck(d);
    return d;
  }
  static const eTerm* nameTerm(std::u16string_view text) {
    return mkTerm::namedterm(eTermInfo::_new(at(4, 1)), mkScopeExprOpt::noscope(),
                             mk_eSelector(eNamedTermInfo::_new(at(4, 1)), mkName(text)));
  }
  static const eTerm* integerTerm(std::int64_t value) {
    return mkTerm::constant(eTermInfo::_new(at(4, 2)), mkLiteral::integral({value, true}));
  }

  eClassDeclarationScope* global_ = nullptr;
};

// The nesting is exact: the heading is indented by four blanks, the member by eight, and `end
// class` returns to the margin with an empty line after it.
TEST_F(scopePrintTest, AClassWithOneClassPredicateAsTheLogShowsIt) {
  eClassDeclarationScope* main = classDecl(u"main");
  unit().addClassDeclaration(main);
  predicate(main, u"run", 0);
  EXPECT_EQ(printedUnit(), "class main\n    class predicates\n        run : () procedure ().\nend class\n\n");
}

// Of three class declarations only `shown` survives, and of three implementations only `_global`.
// The name `_global` is thus not among the embedded ones, while `_builtIn` and `io` are dropped
// both as declaration and as implementation.
TEST_F(scopePrintTest, EmbeddedScopesAreLeftOut) {
  eInterfaceDefinitionScope* object = interface(u"object");
  unit().addInterfaceDefinition(object);
  for (std::u16string_view name : {u"_builtIn", u"io", u"shown"}) unit().addClassDeclaration(classDecl(name));
  for (std::u16string_view name : {u"_builtIn", u"io", u"_global"})
    unit().addClassImplementation(implementation(name));
  // Each test that adds an implementation makes this call after the last one is added and before
  // the unit is printed; keep that order in new tests.
  unit().actualizeImplementationsTable();
  EXPECT_EQ(printedUnit(), "class shown\nend class\n\n"
                           "implement _global\nend implement\n\n");
}

TEST_F(scopePrintTest, OpeningsAndQualificationLists) {
  eInterfaceDefinitionScope* j = interface(u"j");
  eInterfaceDefinitionScope* k = interface(u"k");
  // The path becomes a prefix of the printed name, `app\i`, while `j` and `k` without a path print
  // bare.
  eInterfaceDefinitionScope* i = interface(u"i", path({u"app"}));
  i->_scopeSupport()->addSupportedInterface(ref(j));
  i->_scopeSupport()->addSupportedInterface(ref(k));
  // The opened scope is added after the supported interfaces but printed before them, so the
  // printer fixes the order of the sections. Within a section the order of adding holds: `supports
  // j, k`.
  i->_scopeSupport()->addOpenedScope(ref(k));
  // The scope expression is the type of the objects the class constructs and appears after the
  // colon in `monitor class c : j`.
  eClassDeclarationScope* c =
      eClassDeclarationScope::_new_monitor(expr(u"c"), mkScopeExprOpt::scope(ref(j)), at(9, 1));
  eClassImplementationScope* impl = implementation(u"c");
  impl->_scopeSupport()->addSupportedInterface(ref(k));
  impl->addInheritedClass(expr(u"base"));
  impl->addInheritedClass(expr(u"other"));
  // `k` is deliberately absent from this list: it is printed where others refer to it but gets no
  // `interface k` block of its own.
  for (eInterfaceDefinitionScope* s : {j, i}) unit().addInterfaceDefinition(s);
  unit().addClassDeclaration(c);
  unit().addClassImplementation(impl);
  unit().actualizeImplementationsTable();
  EXPECT_EQ(printedUnit(), "interface j\nend interface\n\n"
                           "interface app\\i\n    open k\n    supports j, k\nend interface\n\n"
                           "monitor class c : j\nend class\n\n"
                           "implement c\n    supports k\n    inherits base, other\nend implement\n\n");
  // The same unit is printed a second time, so the implementation block must come out exactly as
  // in the full text above.
  EXPECT_EQ(printedUnit<eTreePP_implementation>(),
            "implement c\n    supports k\n    inherits base, other\nend implement\n\n")
      << "the implementation printer leaves interfaces and class declarations out";
}

// The typed printer is an implementation printer: only the implementation, each clause followed
// by its block of typed terms one level deeper than the clause.
TEST_F(scopePrintTest, TheTypedPrinterPrintsImplementationsWithABlockAfterEachClause) {
  // The interface and the class declaration are there only to be left out of the expected text.
  unit().addInterfaceDefinition(interface(u"i"));
  unit().addClassDeclaration(classDecl(u"c"));
  eClassImplementationScope* impl = implementation(u"c");
  // The two types given to the term's info are what the block after the clause shows; the literal
  // 1 with type `t` becomes the line `1 : t`.
  const eTerm* one =
      mkTerm::constant(eTermInfo::_new(at(6, 3), named(u"t"), named(u"t")), mkLiteral::integral({1, true}));
  // Both trailing terms are `noterm`, so the clause ends right after its arguments, as `p(1).`
  impl->addClauseFamily(mkList<eClause>(
      {mk_eClause(eClauseInfo::_new(at(6, 1)), mk_eClauseName(eBaseInfo::_new(at(6, 1)), mkName(u"p")),
                  mkList<eTerm>({one}), mkTerm::noterm(), mkTerm::noterm())}));
  unit().addClassImplementation(impl);
  unit().actualizeImplementationsTable();
  EXPECT_EQ(printedUnit<eTreePP_type>(), "implement c\n    clauses\n        p(1).\n        {\n            1 "
                                         ": t\n        }\n\nend implement\n\n");
}

// The parts printed in generic notation are not spelled out in the expected text but computed from
// the same nodes, which is why `delegation`, `erase` and `fromScope` are kept in variables. Only
// the surrounding layout and the interface and external forms are literal.
TEST_F(scopePrintTest, DelegationsAndResolutions) {
  eClassImplementationScope* impl = implementation(u"c");
  const eDelegation* delegation =
      mkDelegation::interfacedelegation(at(5, 1), expr(u"p"), nameTerm(u"printer"));
  impl->addDelegation(delegation);
  const ePredicateResolution* erase =
      mk_ePredicateResolution(eBaseInfo::_new(at(6, 1)), mkName(u"erase"),
                              mkPredicateResolutionProperties::nopredicateresolutionproperties());
  // The node `erase` is shared: it is used inside this resolution and again in the external one.
  // The resolutions are added in another order than they are built, and the printed order is that
  // of adding.
  const eResolution* fromScope = mkResolution::fromscopepredicateresolution(erase, expr(u"g"));
  impl->addResolution(mkResolution::interfaceresolution(expr(u"d"), expr(u"e")));
  impl->addResolution(mkResolution::externalpredicateresolution(erase));
  impl->addResolution(fromScope);
  unit().addClassImplementation(impl);
  unit().actualizeImplementationsTable();
  auto generic = [](const eNode* node) { return utf8(genericNotation(node)); };
  EXPECT_EQ(printedUnit(), "implement c\n    delegates [" + generic(delegation) +
                               "]\n    resolve\n        interface d from e,\n        erase externally /* " +
                               generic(erase->properties) + " */,\n        " + generic(fromScope) +
                               "\nend implement\n\n");
}

// Members of the same sort are not gathered under one heading: the two constants, like the two
// properties, each get their own.
TEST_F(scopePrintTest, MemberDeclarations) {
  eClassDeclarationScope* c = classDecl(u"c");
  eInterfaceDefinitionScope* source = interface(u"drawable");
  unit().addClassDeclaration(c);
  predicateOf(c, u"q", arrow({named(u"t")}, named(u"r")), eMemberKind::objectmember, nameTerm(u"qLink"));
  ePredicateInfo* original = ePredicateInfo::_new(at(7, 1), 0, u"draw", source, arrow({}));
  ePredicateInfo* copy = ePredicateInfo::_new(at(7, 2), 0, u"draw", c, arrow({}));
  copy->setPredicatesFromOriginalInfo(original);
  c->addMember_withCheck(mkMemberDeclaration::predicate(copy, mk_eMemberName(mkName(u"draw")),
                                                        eMemberKind::classmember, mkTerm::noterm()));
  // The link name passed for the constructor must not reach the output, unlike the one of `q`; the
  // expected line is just `new : () determ .`
  c->addMember_withCheck(
      mkMemberDeclaration::constructor(ePredicateInfo::_new_constructor(at(8, 1), 0, u"new", c, arrow({})),
                                       mk_eMemberName(mkName(u"new")), nameTerm(u"neverShown")));
  c->addMember_withCheck(mkMemberDeclaration::constant(
      eConstantInfo::_new(at(9, 1), u"k", c, named(u"t"), integerTerm(5)), mk_eMemberName(mkName(u"k"))));
  // Without a type the colon disappears as well, giving `u = 6.` beside `k : t = 5.`
  c->addMember_withCheck(mkMemberDeclaration::constant(
      eConstantInfo::_new(at(9, 2), u"u", c, mkTypeExpression::notypeexpression(), integerTerm(6)),
      mk_eMemberName(mkName(u"u"))));
  eFactInfo* counter = eFactInfo::_new_FactVariable(at(10, 1), 0, u"count", c, named(u"t"), integerTerm(0),
                                                    eMemberKind::objectmember);
  c->addMember_withCheck(mkMemberDeclaration::factvariable(counter, mk_eMemberName(mkName(u"count")),
                                                           eMemberKind::objectmember));
  // `std::pair` deduces a plain pointer from each literal, so both elements have one type although
  // `size` and `total` differ in length; the braced list needs that. An input flow prints as `(i)`
  // and an output flow as `(o)`.
  for (auto [name, flow] : {std::pair{u"size", mkFlow::input(eBaseInfo::_new(at(11, 1)))},
                            std::pair{u"total", mkFlow::output(eBaseInfo::_new(at(11, 2)))}}) {
    ePropertyInfo* property = ePropertyInfo::_new(at(11, 3), name, c, named(u"t"), flow);
    c->addMember_withCheck(
        mkMemberDeclaration::property(property, mk_eMemberName(mkName(name)), eMemberKind::classmember));
  }
  // The `true` given with the type variable `E` shows up as the `@` in `list{@E}`.
  c->addDomain(mkMemberDeclaration::domain(
      eDomainInfo::_new(at(12, 1), 0, u"list", c, named(u"t")), mk_eMemberName(mkName(u"list")),
      mkList<eTypeVariable>({mkTypeVariable::name(eTypeVariableInfo::_new(at(12, 2)), mkName(u"E"), true)})));
  // The blank after `determ` belongs to the type text: an all-in flow pattern writes nothing but
  // the blank stays. Hence `determ .` with one blank before the point, and two before `as` and
  // before the remark.
  EXPECT_EQ(printedUnit(), "class c\n"
                           "    predicates\n        q : (t) -> r determ  as qLink.\n"
                           "    class predicates\n        draw : () determ  /* from 'drawable' */.\n"
                           "    constructors\n        new : () determ .\n"
                           "    constants\n        k : t = 5.\n"
                           "    constants\n        u = 6.\n"
                           "    class properties\n        size : t (i).\n"
                           "    class properties\n        total : t (o).\n"
                           "    domains\n        list{@E} = t.\n"
                           // Fact variables are entered when the scope's delayed members are.
                           "    facts\n        count : t := 0.\n"
                           "end class\n\n");
}

// The one place where the variant's type variables do not apply: a domain's own parameters.
TEST_F(scopePrintTest, DomainParametersPrintAsTheBasePrinterPrintsThem) {
  eClassDeclarationScope* c = classDecl(u"c");
  unit().addClassDeclaration(c);
  eAnonymousTypeVariableInfo* second = nullptr;
  // Anonymous variables are numbered as they are created. Only the second is kept, since the first
  // would print as a bare `_` and the test could not tell the two ways of printing apart.
  for (int i = 0; i < 2; ++i) second = eAnonymousTypeVariableInfo::_new(at(13, 1));
  const eTypeVariable* parameter = mkTypeVariable::anonymous(second);
  // One and the same variable serves as parameter and as definition, and must print as `_#2` in
  // the first place and `_` in the second.
  c->addDomain(mkMemberDeclaration::domain(
      eDomainInfo::_new(at(13, 2), 0, u"d", c, mkTypeExpression::typevariable(parameter)),
      mk_eMemberName(mkName(u"d")), mkList<eTypeVariable>({parameter})));
  EXPECT_EQ(printedUnit<eTreePPlisting>(), "class c\n    domains\n        d{_#2} = _.\nend class\n\n");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
