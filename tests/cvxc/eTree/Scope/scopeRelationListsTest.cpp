// Scope relations as lists: opened scopes and supported interfaces replaced in place, the chain of
// first supported interfaces (which ends at a cycle and needs resolved entries), and the
// construction type and interface of a generic class for given type arguments.
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/treeServices.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

// The callback gets every entry and returns what should stand in its place, so an entry is kept by
// returning it unchanged. A replacement takes the position of the old entry, and the order of the
// rest stays.
TEST_F(scopeTest, OpenedScopesAndSupportedInterfacesAreReplacedInPlace) {
  auto* a = interface(u"a");
  auto* b = interface(u"b");
  auto* c = interface(u"c");
  auto* user = classDecl(u"user");
  const eScopeExpr* ra = ref(a);
  const eScopeExpr* rb = ref(b);
  const eScopeExpr* rc = ref(c);
  user->support().addOpenedScope(ra);
  user->support().addOpenedScope(rb);
  // Only ra is mapped: the list {ra, rb} becomes {rc, rb}, with rc at index 0 and not appended at
  // the end.
  user->support().updateOpenedScopeList([&](const eScopeExpr* e) { return e == ra ? rc : e; });
  EXPECT_EQ(user->support()._getOpenedScopeList(), (std::vector<const eScopeExpr*>{rc, rb}));
  a->support().addSupportedInterface(rb);
  a->support().addSupportedInterface(ref(c));
  // After this a names itself as its first supported interface. Replacing entries does not reject
  // that, so code that walks these lists has to cope with cycles.
  a->support().updateSupportedInterfaceList([&](const eScopeExpr* e) { return e == rb ? ra : e; });
  const auto supported = a->support()._getSupportedInterfaceList();
  ASSERT_EQ(supported.size(), 2u);
  EXPECT_EQ(supported[0], ra);
  // The scope list gives the resolved scope of each entry in the same order. The second entry was
  // made by its own ref(c) call, so it is checked through its scope and not by pointer.
  EXPECT_EQ(a->support()._getSupportedInterfaceScopeList(), (std::vector<eScope*>{a, c}));
  EXPECT_TRUE(a->support().isSameObjectType(a));
  EXPECT_FALSE(a->support().isSameObjectType(b));
}

TEST_F(scopeTest, TheFirstBranchFollowsFirstEntriesOnly) {
  // a -> b -> c by first entries; a's second entry is d; c's first entry leads back to a.
  auto* a = interface(u"a");
  auto* b = interface(u"b");
  auto* c = interface(u"c");
  auto* d = interface(u"d");
  a->support().addSupportedInterface(ref(b));
  a->support().addSupportedInterface(ref(d));
  b->support().addSupportedInterface(ref(c));
  struct row {
    eInterfaceDefinitionScope* from;
    eScope* wanted;
    bool onChain;
  };
  // The starting interface does not count as part of its own chain, hence {a, a, false}. At this
  // point c still has no supported interface, so {c, a} is false as well; the entry that leads
  // back is added only after the loop.
  const row rows[] = {{a, b, true}, {a, c, true}, {a, d, false}, {b, c, true}, {c, a, false}, {a, a, false}};
  for (const row& r : rows)
    EXPECT_EQ(r.from->support().isFirstBranchSupportedInterface(r.wanted), r.onChain)
        << platform::utf16ToUtf8(r.from->_message()) << " " << platform::utf16ToUtf8(r.wanted->_message());
  c->support().addSupportedInterface(ref(a)); // a cycle: the walk ends
  // The walk goes a, b, c and back to a without meeting d, which is only a's second entry. It must
  // return false here instead of going round for ever.
  EXPECT_FALSE(a->support().isFirstBranchSupportedInterface(d));
  // The closing entry also lengthens the chain of c, which now reaches b by way of a.
  EXPECT_TRUE(c->support().isFirstBranchSupportedInterface(b));
  // An unresolved first entry on the way is an internal error.
  d->support().addSupportedInterface(expr(u"nowhere"));
  // The walk from e first meets d, which is resolved but is not the wanted a. It therefore has to
  // follow d's first entry, the unresolved one, and throws there.
  auto* e = interface(u"e");
  e->support().addSupportedInterface(ref(d));
  EXPECT_THROW(e->support().isFirstBranchSupportedInterface(a), entityException);
}

TEST_F(scopeTest, ConstructionTypesForTypeArguments) {
  // Each call makes a new eTypeVariableInfo. The T of list and the T in its construction thus have
  // different infos, and putting in the type arguments must still connect the two.
  const auto parameter = [](std::u16string_view name) {
    return mkTypeExpression::typevariable(
        mkTypeVariable::name(eTypeVariableInfo::_new(at(2, 2)), mkName(name), true));
  };
  auto* collection =
      eInterfaceDefinitionScope::_new(mk_eScopeExpr(eScopeInfo::_new(at(3, 1)), {}, mkName(u"collection"),
                                                    mkList<eTypeExpression>({parameter(u"E")})),
                                      at(3, 40));
  // class list{T} : collection{T}
  const eScopeExpr* construction = mk_eScopeExpr(eScopeInfo::_new(at(4, 20)), {}, mkName(u"collection"),
                                                 mkList<eTypeExpression>({parameter(u"T")}));
  // The construction is resolved by hand, as no look-up runs in this test. The construction types
  // below are object types of this scope.
  construction->info->setScope(collection);
  auto* list = eClassDeclarationScope::_new(mk_eScopeExpr(eScopeInfo::_new(at(4, 1)), {}, mkName(u"list"),
                                                          mkList<eTypeExpression>({parameter(u"T")})),
                                            mkScopeExprOpt::scope(construction), at(4, 40));
  const eList<eTypeExpression> integer = mkList<eTypeExpression>({integerType()});
  EXPECT_EQ(eTools::_typeExpression2Message(list->_getFormalConstructionType()), u"::collection{@T}");
  // Compared by their printed form, since the two type expressions are built separately. The
  // argument replaces T, which gives collection with the integer type in place of @T.
  EXPECT_EQ(eTools::_typeExpression2Message(list->_getConstructionType(integer)),
            eTools::_typeExpression2Message(mkTypeExpression::objecttype(collection, integer)));
  // Putting in the arguments builds a new scope expression: it shares info and name with the
  // written construction, so it stays resolved to collection, but has a parameter list of its own.
  const eScopeExpr* forInteger = list->_getConstructionInterface(integer);
  EXPECT_EQ(forInteger->info, construction->info);
  EXPECT_EQ(forInteger->name.symbol, construction->name.symbol);
  ASSERT_EQ(forInteger->parameters.size(), 1u);
  EXPECT_TRUE(eTools::isEqual_eTypeExpression(forInteger->parameters[0], integerType()));
  EXPECT_EQ(construction->parameters.size(), 1u); // the written one stays
  // A module class has none.
  auto* module = classDecl(u"module");
  // The _tryGet forms answer a missing construction with nullptr, while the _get forms below
  // throw.
  EXPECT_EQ(module->_tryGetConstructionType({}), nullptr);
  EXPECT_EQ(module->_tryGetConstructionInterface({}), nullptr);
  // Caught by hand because the operation and the description are checked too. The reported
  // operation is mustGetConstruction, not the name of the method called.
  try {
    module->_getConstructionInterface({});
    ADD_FAILURE() << "no exception";
  } catch (const entityException& e) {
    EXPECT_EQ(e.operation(), u"mustGetConstruction");
    EXPECT_EQ(e.description(), u"No Construction Interface");
  }
  EXPECT_THROW(module->_getFormalConstructionType(), entityException);
  // A missing construction is reported by exception alone and leaves no diagnostic behind.
  EXPECT_TRUE(diagnostics().empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing

namespace cvx::compiler::eTree::testing {
namespace {

TEST_F(scopeTest, InterfacesBecomeDomainsOfTheGlobalClassUnderTheirDeclarationNames) {
  const treeServices domains{.interfaceDomains = eCompilationUnit::standardInterfaceDomainHooks()};
  // The hooks are in force as long as this object lives. It is declared after domains and so is
  // destroyed before it.
  treeServicesInForce inForce(domains);
  auto* global = classDecl(u"_global");
  // The global class is registered before any interface is added, because the domains made for the
  // interfaces are placed in it.
  unit().addGlobalClassDeclaration(global);
  struct row {
    eInterfaceDefinitionScope* interface;
    std::u16string name;
  };
  // The expected name is the namespace path and the interface name joined by backslashes: path {a,
  // b} with i gives a\b\i.
  const row rows[] = {{interface(u"shape"), u"shape"},
                      {interface(u"i", path({u"a", u"b"})), u"a\\b\\i"},
                      // The root namespace adds nothing: every scope's path starts there, and
                      // the look-up names interface domains without it.
                      {interface(u"j", path({u"\\", u"c"})), u"c\\j"},
                      {interface(u"k", path({u"\\"})), u"k"}};
  for (const row& r : rows) {
    // Adding the definition is the step that creates the interface's domain; the checks below read
    // it back from the interface and from the global class.
    unit().addInterfaceDefinition(r.interface);
    const eMemberDeclaration* domain = r.interface->_tryGetInterfaceDomain();
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(std::u16string_view(domain->name->name.symbol), r.name);
    EXPECT_EQ(domain->info->getOwnScope(), global);
    const eTypeExpression* type = domain->info->_getType();
    ASSERT_TRUE(is<eTypeExpression::objecttype>(type));
    EXPECT_EQ(as<eTypeExpression::objecttype>(type).scope, r.interface);
    // The domain must be found by its full name in the global class itself, without regard to
    // arity. Comparing the whole result with one declaration also rules out a second registration
    // under that name.
    const auto found =
        global->support()._lookUp_inScopeOnly({runtime::InsertSymbol(r.name), noArity,
                                               eScope::lookUpKind::domain(), eScope::reportError::silent()});
    EXPECT_EQ(std::vector<const eMemberDeclaration*>(found.begin(), found.end()),
              std::vector<const eMemberDeclaration*>{domain});
  }
  EXPECT_TRUE(diagnostics().empty());
}

// For map{K,V} the domain gets parameters K# and V#, and its type is map applied to exactly these
// two variables.
TEST_F(scopeTest, AGenericInterfaceDomainHasLocalCopiesOfTheParameters) {
  const treeServices domains{.interfaceDomains = eCompilationUnit::standardInterfaceDomainHooks()};
  treeServicesInForce inForce(domains);
  unit().addGlobalClassDeclaration(classDecl(u"_global"));
  const auto parameter = [](std::u16string_view name) {
    return mkTypeExpression::typevariable(
        mkTypeVariable::name(eTypeVariableInfo::_new(at(2, 2)), mkName(name), true));
  };
  auto* map = eInterfaceDefinitionScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(at(3, 1)), {}, mkName(u"map"),
                    mkList<eTypeExpression>({parameter(u"K"), parameter(u"V")})),
      at(3, 40));
  unit().addInterfaceDefinition(map);
  const eMemberDeclaration* domain = map->_tryGetInterfaceDomain();
  ASSERT_NE(domain, nullptr);
  const eList<eTypeVariable> locals = as<eMemberDeclaration::domain>(domain).parameters;
  ASSERT_EQ(locals.size(), 2u);
  const eTypeExpression* type = domain->info->_getType();
  ASSERT_TRUE(is<eTypeExpression::objecttype>(type));
  const eList<eTypeExpression> arguments = as<eTypeExpression::objecttype>(type).parameters;
  ASSERT_EQ(arguments.size(), 2u);
  // A local copy is named after the interface's parameter with # appended, in the same order.
  const std::u16string_view names[] = {u"K#", u"V#"};
  for (std::uint32_t k = 0; k < 2; ++k) {
    const auto& local = as<eTypeVariable::name>(locals[k]);
    const auto& own = as<eTypeVariable::name>(map->parameterList()[k]);
    EXPECT_EQ(std::u16string_view(local.variable.symbol), names[k]);
    EXPECT_FALSE(local.isScopeParameter);
    EXPECT_NE(local.info, own.info); // binding the domain's variable leaves the interface's alone
    EXPECT_TRUE(own.isScopeParameter);
    // The type argument is the domain's own parameter and not another variable of the same name,
    // so binding K# also settles the first argument of the object type.
    EXPECT_EQ(as<eTypeExpression::typevariable>(arguments[k]).variable, locals[k]);
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
