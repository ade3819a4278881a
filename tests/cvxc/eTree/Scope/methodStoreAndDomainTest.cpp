// Virtual-table indexes of interfaces (first appearance wins across supported interfaces, local
// copies share their original's index, cycles and long chains are built without recursion) and
// the implicit predicate domains of arrow types with their names.
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

// Adds to the shared scope fixture a way to read a store back as plain index and name pairs, so
// that each test can compare a whole store with one literal table.
class methodStoreTest : public scopeTest {
protected:
  // The pairs keep the order in which the store reports them, so a comparison checks the
  // enumeration order as well as the numbers. The visitor returns true to go on to the next
  // method. The store is dereferenced at once and must not be null.
  std::vector<std::pair<std::uint32_t, std::u16string>> indexes(const indexedMethodStore* store) {
    std::vector<std::pair<std::uint32_t, std::u16string>> out;
    store->getIndexAndMethod_nd([&](std::uint32_t index, ePredicateInfo* method) {
      out.emplace_back(index, std::u16string(method->originalName()));
      return true;
    });
    return out;
  }
  using table = std::vector<std::pair<std::uint32_t, std::u16string>>;
};

TEST_F(methodStoreTest, MethodsAreNumberedAtTheirFirstAppearance) {
  auto* i = interface(u"i");
  predicate(i, u"p", 0, false, eMemberKind::objectmember);
  predicate(i, u"q", 0, false, eMemberKind::objectmember);
  auto* j = interface(u"j");
  j->support().addSupportedInterface(ref(i));
  predicate(j, u"r", 0, false, eMemberKind::objectmember);
  // K supports I and J (which supports I) and declares s: p keeps one index.
  auto* k = interface(u"k");
  k->support().addSupportedInterface(ref(i));
  k->support().addSupportedInterface(ref(j));
  predicate(k, u"s", 0, false, eMemberKind::objectmember);
  k->makeIndexesAll();
  k->makeIndexesAll(); // made once
  EXPECT_EQ(indexes(k->_tryGetIndexedMethodStore()), (table{{0, u"p"}, {1, u"q"}, {2, u"r"}, {3, u"s"}}));
  // Only k was asked to make indexes. J has its store all the same, because indexing an interface
  // also indexes those it supports.
  EXPECT_EQ(indexes(j->_tryGetIndexedMethodStore()), (table{{0, u"p"}, {1, u"q"}, {2, u"r"}}));
  auto* empty = interface(u"empty");
  empty->makeIndexesAll();
  // An interface without predicates still gets a store, an empty one, so the pointer can be used
  // after indexing.
  EXPECT_EQ(empty->_tryGetIndexedMethodStore()->size(), 0u);
}

TEST_F(methodStoreTest, AListStoreAndLocalCopiesShareIndexes) {
  auto* a = interface(u"a");
  const auto* p = predicate(a, u"p", 0, false, eMemberKind::objectmember);
  const auto* qa = predicate(a, u"q", 0, false, eMemberKind::objectmember);
  auto* b = interface(u"b");
  b->support().addSupportedInterface(ref(a));
  predicate(b, u"t", 0, false, eMemberKind::objectmember);
  eInterfaceDefinitionScope* both[] = {a, b};
  // Its tables come from the memory given: here the current region's, counted.
  struct countingMemory final : std::pmr::memory_resource {
    std::size_t allocations = 0;
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
      ++allocations;
      return currentRegion().allocate(bytes, alignment > 16 ? 16 : alignment);
    }
    // Single blocks are not given back; they stay with the region they were taken from.
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
      return this == &other;
    }
  } memory;
  // The list is taken in order: a numbers p and q, then b finds both already numbered through its
  // support of a and adds only t, as 2.
  const indexedMethodStore* store = indexedMethodStore::_createFromInterfaceList(both, &memory);
  EXPECT_GT(memory.allocations, 0u);
  EXPECT_EQ(indexes(store), (table{{0, u"p"}, {1, u"q"}, {2, u"t"}}));
  auto* c = implementation(u"c");
  // The store was built before this copy existed and never saw it. The look-up has to go from the
  // copy to its original q, which has index 1.
  ePredicateInfo* copy = static_cast<ePredicateInfo*>(qa->info)->_mk_LocalCopyForInterfacePredicate(c);
  EXPECT_EQ(store->_getIndexByMethod(copy), 1u);
  // Index 0 is a real answer, so it is compared as a value and not tested for truth.
  EXPECT_EQ(store->_tryGetIndexByMethod(static_cast<ePredicateInfo*>(p->info)), 0u);
  // Declared in c itself, x is a copy of nothing in a or b. The trying look-up answers with an
  // empty result, while the other one raises an internal error that names the method.
  const auto* stranger = predicate(c, u"x", 0);
  EXPECT_FALSE(store->_tryGetIndexByMethod(static_cast<ePredicateInfo*>(stranger->info)));
  EXPECT_EQ(
      caughtInternalError([&] { store->_getIndexByMethod(static_cast<ePredicateInfo*>(stranger->info)); }),
      u"No VTBL index for method 'c::x/0'");
}

TEST_F(methodStoreTest, CyclesAndLongChainsAreIndexedWithoutRecursion) {
  std::vector<eInterfaceDefinitionScope*> chain;
  for (int n = 0; n < 5000; ++n) {
    // Three letters count in base 26 with the lowest digit first, which keeps all 5000 names
    // distinct: n = 0 gives caaa and n = 27 gives cbba.
    std::u16string name = u"c" + std::u16string(1, char16_t(u'a' + n % 26)) +
                          std::u16string(1, char16_t(u'a' + n / 26 % 26)) +
                          std::u16string(1, char16_t(u'a' + n / 676));
    chain.push_back(interface(name));
    predicate(chain.back(), name, 0, false, eMemberKind::objectmember);
    if (n) chain[n - 1]->support().addSupportedInterface(ref(chain[n]));
  }
  // The last interface supports the first, which closes the cycle. The walk has to recognise an
  // interface it has already met, or it would not end.
  chain.back()->support().addSupportedInterface(ref(chain.front()));
  chain.front()->makeIndexesAll();
  const indexedMethodStore* store = chain.front()->_tryGetIndexedMethodStore();
  // Each interface declares exactly one predicate, so equal sizes mean that none was missed or
  // numbered twice.
  ASSERT_EQ(store->size(), chain.size());
  // The deepest interface is numbered first, the interface's own predicate last.
  EXPECT_EQ(indexes(store).back().second, u"caaa");
  EXPECT_EQ(indexes(store).front().second, indexes(chain.back()->_tryGetIndexedMethodStore()).front().second);
}

TEST_F(scopeTest, ImplicitPredicateDomainsAreSharedPerScopeAndNamedByTheirShape) {
  auto* shapes = classDecl(u"shapes");
  auto* other = classDecl(u"other", nullptr, path({u"a"}));
  // Builds a new type expression on every call. Two calls with the same arguments therefore share
  // no node, and a domain found again must have been matched by shape, not by address.
  const auto arrowType = [&](std::uint32_t arguments, bool value, eCallingConvention cc) {
    eArrowTypeInfo* info = eArrowTypeInfo::_new(at(7, 7), basicTypes::predicateMode::pm_procedure, cc);
    info->originalArity(arguments);
    std::vector<const eTypeExpression*> types(arguments, integerType());
    return mkTypeExpression::arrowtype(
        info,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        mkEllipsisType::noellipsis(), value ? integerType() : mkTypeExpression::notypeexpression(),
        mkFlowPattern::flowpattern({}));
  };
  struct row {
    eScope* scope;
    std::uint32_t arguments;
    bool value;
    eCallingConvention cc;
    std::u16string_view name;
  };
  // The number after the calling convention grows by 4 for each argument. A value adds another 4
  // under ravave, so two arguments give 8 or 12, but nothing in the stdcall and c rows. The
  // scope's qualified name and the argument count follow.
  const row rows[] = {
      {shapes, 2, false, eCallingConvention::cc_ravave, u"$_arrowtype_ravave_8$shapes$2$domain$"},
      {shapes, 2, true, eCallingConvention::cc_ravave, u"$_arrowtype_ravave_12$shapes$2$domain$"},
      {shapes, 2, true, eCallingConvention::cc_stdcall, u"$_arrowtype_stdcall_8$shapes$2$domain$"},
      {shapes, 0, true, eCallingConvention::cc_c, u"$_arrowtype_c_0$shapes$0$domain$"},
      {other, 1, false, eCallingConvention::cc_apicall, u"$_arrowtype_apicall_4$a\\other$1$domain$"},
  };
  for (const row& r : rows) {
    const eMemberDeclaration* first =
        r.scope->_scopeSupport()->_addImplicitPredicateDomain(arrowType(r.arguments, r.value, r.cc));
    EXPECT_EQ(std::u16string_view(first->name->name.symbol), r.name);
    EXPECT_TRUE(first->info->isInternal());
    // A second use of the same shape finds the same declaration.
    EXPECT_EQ(r.scope->_scopeSupport()->_addImplicitPredicateDomain(arrowType(r.arguments, r.value, r.cc)),
              first);
  }
  // An integer type has no arrow shape to name, so the call raises an internal error. Only the
  // first 51 characters are compared, which leaves the rest of the text free to change.
  EXPECT_EQ(caughtInternalError([&] {
              shapes->support()._addImplicitPredicateDomain(integerType());
            }).substr(0, 51),
            u"eScopeSupport::addImplicitPredicateDomain: Arrow ty");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
