// Condition names looked up over a real compilation unit: the implementation, its class
// declaration, the declaration's construction interface, the built-in class and the opened
// scopes in that order (classes before interfaces); written scope names read from the root
// namespace; dependencies recorded on the scopes; a whole condition decided over the unit.
#include "cvxc/eTree/calculate/unitConditionScopes.h"

#include "Scope/scopeFixture.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/primitiveCalculate.h"
#include "cvxc/eTree/calculate/primitiveLookUp.h"

namespace cvx::compiler::calculate::testing {
namespace {

using namespace eTree;
using B = builtIn::embeddedScopesBuilder;
using eTree::testing::at;

// Shared unit for the tests: SetUp gives it a global class and a built-in class, addClass and
// addInterface register further scopes in the root namespace, and constantOf, number, name and
// less build members and condition terms by hand. Tests compare declarations by address, so they
// keep the pointers these helpers return.
class unitConditionScopesTest : public eTree::testing::scopeTest {
protected:
  // The base fixture goes first because unit() and path() come from it. root_ has to be set before
  // the first classDecl call, which takes it as the namespace. The condition scopes in force
  // before the test are kept in previous_ so that TearDown can put them back.
  void SetUp() override {
    scopeTest::SetUp();
    compilerState::reset();
    B::_class_facts_initializer();
    resetEvaluatorContext();
    previous_ = setConditionScopes(nullptr);
    root_ = path({u"\\"});
    unit().addGlobalClassDeclaration(classDecl(u"_global", nullptr, root_));
    builtIn_ = B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
    unit().addBuiltinClassDeclaration(builtIn_);
  }
  // Errors a test left unflushed are dropped here, so that they cannot show up in the flushed()
  // result of the next test. The base fixture is torn down last, the reverse of SetUp.
  void TearDown() override {
    primitiveLookUp::clearErrorsDB();
    setConditionScopes(previous_);
    B::_class_facts_initializer();
    compilerState::reset();
    scopeTest::TearDown();
  }

  // Creates the class in the root namespace and registers it with the unit, so that a written name
  // such as `config` can find it. The construction interface is the one searched behind the
  // class's own members.
  eClassDeclarationScope* addClass(std::u16string_view name,
                                   eInterfaceDefinitionScope* construction = nullptr) {
    eClassDeclarationScope* c = classDecl(name, construction, root_);
    unit().addClassDeclaration(c);
    return c;
  }
  eInterfaceDefinitionScope* addInterface(std::u16string_view name) {
    eInterfaceDefinitionScope* i = interface(name, root_);
    unit().addInterfaceDefinition(i);
    return i;
  }
  // A constant of the scope with the value term (the integer 1 when none is given).
  const eMemberDeclaration* constantOf(eScope* scope, std::u16string_view name, const eTerm* value = nullptr,
                                       const eTypeExpression* type = nullptr) {
    // Each constant gets a source line of its own through the inherited counter. The name is
    // copied into the current region, so the info does not depend on the caller's view.
    eConstantInfo* info = eConstantInfo::_new(at(++line_, 5), currentRegion().copyText(name), scope,
                                              type ? type : integerType(), value ? value : number(1));
    const eMemberDeclaration* d = mkMemberDeclaration::constant(info, mk_eMemberName(mkName(name)));
    // The very declaration added is returned, which lets a test check a lookup by pointer
    // equality.
    scope->addMember_withCheck(d);
    return d;
  }
  const eTerm* number(std::int64_t v) {
    return mkTerm::constant(eTermInfo::_new(at(300, 1)), mkLiteral::integral({v, false}));
  }
  // A name as the translator leaves it in a condition: unresolved, maybe qualified.
  const eTerm* name(std::u16string_view text, std::u16string_view scope = {}) {
    // An empty scope text stands for an unqualified name. Otherwise the qualification is only a
    // written scope expression, which the evaluation still has to resolve to a class or interface.
    const eScopeExprOpt* qualification =
        scope.empty() ? mkScopeExprOpt::noscope() : mkScopeExprOpt::scope(expr(scope, {}, 301));
    return mkTerm::namedterm(eTermInfo::_new(at(302, 1)), qualification,
                             mk_eSelector(eNamedTermInfo::_new(at(302, 1)), mkName(text)));
  }
  // Builds `a < b` as an application of the unresolved name `<`. Deciding it therefore takes a
  // lookup of the operator too, which is why the built-in class appears among the dependencies
  // below.
  const eTerm* less(const eTerm* a, const eTerm* b) {
    return mkTerm::termapplication(eApplicationInfo::_new(at(303, 1)), name(u"<"), mkList<eTerm>({a, b}));
  }
  // The text is turned into a symbol first. Constants are sought with arity 0, and noArity accepts
  // a member whatever its arity.
  static const eMemberDeclaration* lookUp(eScope* scope, std::u16string_view text, std::uint32_t arity) {
    return primitiveLookUp::_lookUp(scope, runtime::InsertSymbol(text), arity, at(400, 1));
  }
  // Collects the recorded scopes in the order they are handed out. The callback returns true to go
  // on to the next one; false would end the walk early.
  static std::vector<eScope*> dependenciesOf(eScope* scope) {
    std::vector<eScope*> out;
    scope->getDependencyFromScope_nd([&](eScope* s, const cursor&) {
      out.push_back(s);
      return true;
    });
    return out;
  }
  // Moves the pending lookup errors to the diagnostics and renders each as `c`, the hundreds digit
  // of its code and its text. A code from 200 to 299 thus gives `c2...`, so tests depend on the
  // class of the error and not on its exact number. Codes must stay below 1000 for the single
  // digit to hold.
  static std::vector<std::u16string> flushed() {
    primitiveLookUp::flushErrorsDB();
    std::vector<std::u16string> out;
    for (const auto& d : diagnostics()) out.push_back(u"c" + std::u16string(1, u'0' + d.code / 100) + d.text);
    return out;
  }

  eList<eNamespaceName> root_;
  eClassDeclarationScope* builtIn_ = nullptr;

private:
  // What setConditionScopes returned in SetUp, handed back to it in TearDown.
  conditionScopes* previous_ = nullptr;
};

TEST_F(unitConditionScopesTest, NamesAreSoughtInTheirFixedOrder) {
  // class shape : shapeI, opening `tools`; its implementation opens the interface helperI
  // before the class helper, both declaring x.
  eInterfaceDefinitionScope* shapeI = addInterface(u"shapeI");
  eClassDeclarationScope* shape = addClass(u"shape", shapeI);
  eClassDeclarationScope* tools = addClass(u"tools");
  eClassDeclarationScope* helper = addClass(u"helper");
  eInterfaceDefinitionScope* helperI = addInterface(u"helperI");
  eClassImplementationScope* impl = implementation(u"shape", root_);
  // Only the declaration opens `tools`. The two rows for `t` use this: it is found from shape but
  // not from impl, since opened scopes of the declaration are not passed on to the implementation.
  shape->_scopeSupport()->addOpenedScope(expr(u"tools", {}, 200));
  // The interface is opened first on purpose. If opening order decided, `x` would come from
  // helperI; the row expects the x of helper because classes are searched before interfaces.
  impl->_scopeSupport()->addOpenedScope(expr(u"helperI", {}, 201));
  impl->_scopeSupport()->addOpenedScope(expr(u"helper", {}, 202));

  const auto* k = constantOf(shapeI, u"k");
  const auto* d = constantOf(shape, u"d");
  const auto* t = constantOf(tools, u"t");
  const auto* helperX = constantOf(helper, u"x");
  constantOf(helperI, u"x");
  const auto* onlyInterface = constantOf(helperI, u"y");
  const auto* ownInteger = constantOf(impl, u"integer");
  // Named `kk` and not `k`, because a `k` in shape itself would be found before the one in shapeI
  // and spoil the two rows for the construction interface.
  const auto* ownK = constantOf(shape, u"kk");
  const auto* p1 = predicate(shape, u"p", 1);
  const eMemberDeclaration* boolean = nullptr;
  // Fetches the expected declaration straight from the built-in scope, without the lookup under
  // test. Returning false stops at the first match.
  builtIn_->_scopeSupport()->_getMemberDeclaration_nd(runtime::InsertSymbol(u"boolean"), 0,
                                                      [&](const eMemberDeclaration* m) {
                                                        boolean = m;
                                                        return false;
                                                      });
  // With a null pointer here, the row for `boolean` would accept a failed lookup as correct.
  ASSERT_NE(boolean, nullptr);

  struct row {
    const char* what;
    eScope* scope;
    std::u16string_view name;
    std::uint32_t arity;
    // Null means that the lookup has to fail, which also leaves an error behind.
    const eMemberDeclaration* found;
  };
  const row rows[] = {
      {"the class declaration of an implementation", impl, u"d", 0, d},
      {"the construction interface behind the declaration", impl, u"k", 0, k},
      {"the construction interface from the declaration", shape, u"k", 0, k},
      {"an own member hides the built-in class", impl, u"integer", 0, ownInteger},
      {"the built-in class", impl, u"boolean", 0, boolean},
      {"an opened class before an opened interface", impl, u"x", 0, helperX},
      {"an opened interface", impl, u"y", 0, onlyInterface},
      {"a class the declaration opens, from the declaration", shape, u"t", 0, t},
      {"a class the declaration opens is not searched from the implementation", impl, u"t", 0, nullptr},
      {"any arity", impl, u"p", noArity, p1},
      {"the arity counts", impl, u"p", 2, nullptr},
      {"a member of the declaration, from the declaration", shape, u"kk", 0, ownK},
  };
  // The order of the rows matters for the check that follows: the two failing rows, `t` and then
  // `p` with arity 2, leave their errors in this order.
  for (const row& r : rows) EXPECT_EQ(lookUp(r.scope, r.name, r.arity), r.found) << r.what;
  EXPECT_EQ(flushed(), (std::vector<std::u16string>{u"c2Undeclared identifier 't/0->'",
                                                    u"c2Undeclared identifier 'p/2->'"}));
  // A successful lookup also marks the member as used; the first row found `d`.
  EXPECT_EQ(d->info->_getUsed(), eMemberInfo::isUsedState::usedstate);
}

TEST_F(unitConditionScopesTest, WrittenScopeNamesAreReadFromTheRootNamespace) {
  eClassDeclarationScope* config = addClass(u"config");
  eInterfaceDefinitionScope* shapeI = addInterface(u"shapeI");
  EXPECT_EQ(primitiveLookUp::_lookUpClassOrInterface(expr(u"config", {}, 210)), config);
  EXPECT_EQ(primitiveLookUp::_lookUpClassOrInterface(expr(u"shapeI", {}, 211)), shapeI);
  EXPECT_EQ(primitiveLookUp::_lookUpClassOrInterface(expr(u"zz", {}, 212)), nullptr);
  // A class `config` exists, but in the root namespace. The qualified name must not fall back to
  // it, and the error shows the full written name.
  EXPECT_EQ(primitiveLookUp::_lookUpClassOrInterface(expr(u"config", path({u"other"}), 213)), nullptr);
  EXPECT_EQ(flushed(), (std::vector<std::u16string>{u"c2Unknown class/interface 'zz'",
                                                    u"c2Unknown class/interface 'other\\config'"}));
}

TEST_F(unitConditionScopesTest, AConditionIsDecidedOverTheUnitAndRecordsItsDependencies) {
  eClassDeclarationScope* config = addClass(u"config");
  constantOf(config, u"on", number(3));
  eClassDeclarationScope* user = addClass(u"user");

  // Inside a scope: the scope depends on the built-in class ("<") and on config (the constant).
  const auto inside = primitiveCalculate::_calculateTermInDoor(user, less(name(u"on", u"config"), number(4)));
  // config's `on` is 3, so 3 < 4 holds. The result carries no dependencies because they were
  // recorded on user instead.
  EXPECT_EQ(inside.value.kind, termValue::Kind::succeedvalue);
  EXPECT_TRUE(inside.dependencies.empty());
  // The operator's scope comes before that of the operand.
  EXPECT_EQ(dependenciesOf(user), (std::vector<eScope*>{builtIn_, config}));

  // Outside any scope: the dependencies come back with the result, the newest first.
  const auto outside = primitiveCalculate::_calculateTermOutDoor(less(number(4), name(u"on", u"config")));
  // 4 < 3 is false, which is a decided outcome and differs from nocalculate below.
  EXPECT_EQ(outside.value.kind, termValue::Kind::failurevalue);
  // Asserted rather than expected, because the next lines index both entries.
  ASSERT_EQ(outside.dependencies.size(), 2u);
  EXPECT_EQ(outside.dependencies[0].first, config);
  EXPECT_EQ(outside.dependencies[1].first, builtIn_);

  // A scope that is not there yet leaves the condition for a later pass.
  const auto later = primitiveCalculate::_calculateTermOutDoor(less(name(u"on", u"late"), number(1)));
  // The unknown scope makes the condition undecided, not false, yet the failed name is still
  // reported.
  EXPECT_EQ(later.value.kind, termValue::Kind::nocalculate);
  EXPECT_EQ(flushed(), (std::vector<std::u16string>{u"c2Unknown class/interface 'late'"}));
}

TEST_F(unitConditionScopesTest, AGlobalMemberOfAnObjectTypeMakesTheObjectTypeADependency) {
  eInterfaceDefinitionScope* shapeI = addInterface(u"shapeI");
  eClassDeclarationScope* user = addClass(u"user");
  eScope* global = unit()._getGlobalClassDeclaration();
  // The null value makes constantOf use the integer 1; only the object type shapeI matters here.
  const auto* object = constantOf(global, u"theShape", nullptr, mkTypeExpression::objecttype(shapeI, {}));
  const auto* plain = constantOf(global, u"limit");
  unitConditionScopes scopes;
  // Called directly, without a lookup. For theShape the recorded scope is shapeI, the type of the
  // object, and not the global class that holds it; for the integer limit it is the global class
  // itself.
  scopes.addScopeDependency(user, object);
  scopes.addScopeDependency(user, plain);
  EXPECT_EQ(dependenciesOf(user), (std::vector<eScope*>{shapeI, global}));
}

} // namespace
} // namespace cvx::compiler::calculate::testing
