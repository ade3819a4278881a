// The supported-interface closure (order, each interface once, cycles) and the look-up of the
// members a predicate resolution names in an interface and in a class implementation.
#include "cvxc/MemberSemantics/predicateLookUp.h"

#include "scopeFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace pl = predicateLookUp;
using ctx = pl::predicatesResolutionContext;
using kind = basicTypes::predicateOrFunction;

// Wires interfaces, classes and implementations together with real support lists and compares the
// look-up results as ordered vectors, so order and duplicates count as much as content. The
// closure tests cover the walk over supported interfaces by itself. The resolution tests then look
// members up through that walk, and the last test covers the criteria derived from a resolution
// and its context.
class predicateLookUpTest : public scopeTest {
protected:
  // Adds the interfaces in the order given, which the closure tests rely on: the expected vectors
  // follow it within each level.
  void supports(eScope* scope, std::initializer_list<eScope*> supported) {
    for (eScope* s : supported) scope->_scopeSupport()->addSupportedInterface(ref(s));
  }
  // Runs an enumerator to its end and collects what it yields; the callback returns true each time
  // so that the enumeration is not cut short.
  static std::vector<eScope*> all(const std::function<void(eYield<eScope*>)>& enumerate) {
    std::vector<eScope*> out;
    enumerate([&](eScope* s) {
      out.push_back(s);
      return true;
    });
    return out;
  }
  // Carries a name without kind or arity, so it matches predicates and functions of any arity.
  const ePredicateResolution* resolution(std::u16string_view name) {
    return mk_ePredicateResolution(eBaseInfo::_new(at(600, 1)), mkName(name),
                                   mkPredicateResolutionProperties::nopredicateresolutionproperties());
  }
  // Narrows the name to one kind and one arity; passing noArity leaves the arity open while the
  // kind still counts.
  const ePredicateResolution* resolution(std::u16string_view name, kind k, std::uint32_t arity) {
    return mk_ePredicateResolution(
        eBaseInfo::_new(at(600, 1)), mkName(name),
        mkPredicateResolutionProperties::predicateresolutionproperties(k, arity, eEllipsis::noellipsis));
  }
};

TEST_F(predicateLookUpTest, ClosureVisitsLevelByLevelEachInterfaceOnce) {
  // a supports b and c; b and c both support d; d supports a (a cycle back to the start).
  auto* a = interface(u"a");
  auto* b = interface(u"b");
  auto* c = interface(u"c");
  auto* d = interface(u"d");
  auto* e = interface(u"e");
  supports(a, {b, c});
  supports(b, {d});
  supports(c, {d, e});
  supports(d, {a});
  // From a, the first level is b, c; b adds d, c adds only e because d is already there, and d
  // finally adds a. The start is thus reported only because the cycle leads back to it.
  EXPECT_EQ(all([&](auto y) { pl::_getSupportedScopeAll_nd(a, y); }), (std::vector<eScope*>{b, c, d, e, a}));
  EXPECT_EQ(all([&](auto y) { pl::_getSupportedScopeAll_nd(c, y); }), (std::vector<eScope*>{d, e, a, b, c}));
  EXPECT_EQ(all([&](auto y) { pl::_getSupportedScopeAll_nd(e, y); }), (std::vector<eScope*>{}));
  // The start list is kept as given, later levels only hold what was not collected before.
  EXPECT_EQ(pl::supportedInterfaceClosure({b, b}), (std::vector<eScope*>{b, b, d, a, c, e}));
}

// A depth of 20000 would cost one stack frame per interface in a recursive walk; the size check
// also proves that the closing cycle ends.
TEST_F(predicateLookUpTest, LongSupportChainIsWalkedWithoutRecursion) {
  std::vector<eInterfaceDefinitionScope*> chain;
  // The names repeat after 26 interfaces, so the full count is reached only if the closure tells
  // scopes apart by identity and not by name.
  for (int i = 0; i < 20000; ++i) chain.push_back(interface(u"i" + std::u16string(1, u'a' + i % 26)));
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) supports(chain[i], {chain[i + 1]});
  // The last link leads back to the front, which the start list already holds, so it adds nothing
  // and the size equals the chain length.
  supports(chain.back(), {chain.front()});
  EXPECT_EQ(pl::supportedInterfaceClosure({chain.front()}).size(), chain.size());
}

TEST_F(predicateLookUpTest, ClassAndImplementationStartFromTheConstructionInterface) {
  auto* construction = interface(u"shop");
  auto* base = interface(u"store");
  auto* extra = interface(u"audit");
  supports(construction, {base});
  auto* declaration = classDecl(u"shop", construction);
  auto* bare = classDecl(u"helper");
  // For a class the construction interface itself comes first, followed by its closure; a class
  // without one yields nothing.
  EXPECT_EQ(all([&](auto y) { pl::_getSupportedScopeAll_Class_nd(declaration, y); }),
            (std::vector<eScope*>{construction, base}));
  EXPECT_TRUE(all([&](auto y) { pl::_getSupportedScopeAll_Class_nd(bare, y); }).empty());

  auto* impl = implementation(u"shop");
  supports(impl, {extra, construction});
  // No declaration yet: only the implementation's own supports.
  EXPECT_EQ(pl::supportedScopeListOfImplementation(impl), (std::vector<eScope*>{extra, construction, base}));
  impl->setClassDeclaration(declaration);
  // With the declaration known, its construction interface moves ahead of the implementation's own
  // supports. It is also named in those supports, yet appears once: extra follows, then base from
  // the next level.
  EXPECT_EQ(pl::supportedScopeListOfImplementation(impl), (std::vector<eScope*>{construction, extra, base}));
}

TEST_F(predicateLookUpTest, ResolutionFindsMembersByNameArityAndKind) {
  auto* base = interface(u"store");
  auto* top = interface(u"shop");
  supports(top, {base});
  const auto* p0 = predicate(top, u"price", 0);
  const auto* p1 = predicate(top, u"price", 1);
  const auto* f1 = predicate(base, u"price", 1, true);
  // Has a matching arity but another name, so a look-up that ignored the name would return it in
  // the arity rows.
  predicate(top, u"other", 1);
  struct {
    const ePredicateResolution* resolution;
    // The expected order is that of the walk: members of the interface itself in declaration
    // order, then those of the supported ones.
    std::vector<const eMemberDeclaration*> found;
  } rows[] = {
      {resolution(u"price"), {p0, p1, f1}},
      {resolution(u"price", kind::predicatekind, 1), {p1}},
      {resolution(u"price", kind::functionkind, 1), {f1}},
      {resolution(u"price", kind::predicatekind, noArity), {p0, p1}},
      {resolution(u"price", kind::functionkind, 2), {}},
      {resolution(u"missing"), {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pl::_getPredicatesOrPropertiesForPredicateResolution_Interface(top, row.resolution,
                                                                             ctx::prc_predicateresolve),
              row.found);
  }
  // The implementation sees the same members through its supports, each once.
  auto* impl = implementation(u"shop");
  // Base is reachable both directly and through top, so f1 would show up twice if the closure did
  // not drop repeated interfaces.
  supports(impl, {top, base});
  EXPECT_EQ(pl::_getPredicatesOrPropertiesForPredicateResolution_Implementation(impl, resolution(u"price"),
                                                                                ctx::prc_others),
            (std::vector<const eMemberDeclaration*>{p0, p1, f1}));
}

TEST_F(predicateLookUpTest, CriteriaTryPropertiesOnlyWhereTheContextSaysSo) {
  struct {
    ctx context;
    pl::ifTryProperties properties;
  } rows[] = {
      {ctx::prc_delegation, pl::ifTryProperties::tryproperties},
      {ctx::prc_predicatesfrom, pl::ifTryProperties::nottryproperties},
      {ctx::prc_propertiesfrom, pl::ifTryProperties::tryproperties},
      {ctx::prc_predicateresolve, pl::ifTryProperties::tryproperties},
      {ctx::prc_others, pl::ifTryProperties::nottryproperties},
  };
  // Only the property criterion varies with the context; facts and type expressions stay excluded
  // in all five rows.
  for (const auto& row : rows) {
    const auto criteria = pl::_getPredicateResolutionLookUpCriteria(resolution(u"p"), row.context);
    EXPECT_EQ(criteria.tryProperties, row.properties);
    EXPECT_EQ(criteria.tryFacts, pl::ifTryFacts::nottryfacts);
    EXPECT_EQ(criteria.careOfType, pl::ifCareOfTypeExpr::notcareoftypeexpr);
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
