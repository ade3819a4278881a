// Term layouts over built-in-like domains: offsets with and without a functor number, padding
// under the default alignment, C-compatible offsets and gaps, allocation descriptors, fact data
// sizes, a union's size and gaps, and the external names.
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using R = reflection::typeKind;

class functorLayoutTest : public entityTest {
protected:
  entityFixture fx{runRegion()};
  void SetUp() override {
    entityTest::SetUp();
    fx.builtinDomain(u"byte1", 1, R::unsignedintegraltype);
    fx.builtinDomain(u"word2", 2, R::unsignedintegraltype);
    fx.builtinDomain(u"integer", 4, R::signedintegraltype);
    fx.builtinDomain(u"odd5", 5, R::unsignedintegraltype);
    fx.builtinDomain(u"even6", 6, R::unsignedintegraltype);
    fx.builtinDomain(u"odd7", 7, R::unsignedintegraltype);
    fx.builtinDomain(u"real", 8, R::floattype);
    fx.builtinDomain(u"string", 4, R::stringtype);
  }

  eFunctorInfo* functor(std::u16string_view name, std::vector<std::u16string_view> argumentTypes,
                        eCallingConvention convention = eCallingConvention::cc_c) {
    std::vector<const eTypeExpression*> types;
    for (auto t : argumentTypes) types.push_back(fx.typeName(t));
    regionGuard guard(runRegion());
    eArrowTypeInfo* arrow =
        eArrowTypeInfo::_new(fx.at(1), basicTypes::predicateMode::pm_procedure, convention);
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrow,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
    return eFunctorInfo::_new(fx.at(1), static_cast<std::int32_t>(types.size()), name, &fx.scope(), type);
  }

  // A compound domain of the functors, each laid out in turn with its number.
  eDomainInfo* domain(std::u16string_view name, std::vector<eFunctorInfo*> functors,
                      bool userAlignment = false) {
    regionGuard guard(runRegion());
    std::vector<const eMemberDeclaration*> declarations;
    for (eFunctorInfo* f : functors)
      declarations.push_back(mkMemberDeclaration::functor(f, mk_eMemberName(mkName(f->originalName()))));
    const eTypeExpression* type = mkTypeExpression::compoundtype(
        mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(declarations)),
        mkTerm::noterm());
    eDomainInfo* d = eDomainInfo::_new_compound(fx.at(2), 0, name, &fx.scope(), type,
                                                static_cast<std::int32_t>(functors.size()));
    d->isUserDefinedAlignment(userAlignment);
    const eMemberDeclaration* declaration = mkMemberDeclaration::domain(d, mk_eMemberName(mkName(name)), {});
    for (std::size_t i = 0; i < functors.size(); ++i) {
      functors[i]->setDomain(declaration);
      functors[i]->calculateFunctor(*d, static_cast<basicTypes::functorValue>(i + 1));
    }
    return d;
  }

  static std::vector<std::int32_t> offsets(const eFunctorInfo& f) {
    std::vector<std::int32_t> out;
    for (const std::int32_t* o : f.argumentOffsets()) out.push_back(*o);
    return out;
  }
};

TEST_F(functorLayoutTest, ordinaryLayoutsPadUnderTheDefaultAlignment) {
  struct row {
    const char* what;
    std::vector<std::u16string_view> arguments;
    bool withSecondFunctor;
    std::vector<std::int32_t> offsets;
    std::uint32_t size;
  };
  const row rows[] = {
      {"single functor starts at 0", {u"integer", u"integer"}, false, {0, 4}, 8},
      {"several functors start after the number", {u"integer", u"integer"}, true, {4, 8}, 12},
      {"1 byte takes 4", {u"byte1", u"integer"}, true, {4, 8}, 12},
      {"2 bytes take 4", {u"word2", u"integer"}, true, {4, 8}, 12},
      {"5 bytes take 6", {u"odd5", u"integer"}, true, {4, 10}, 14},
      {"6 bytes take 8", {u"even6", u"integer"}, true, {4, 12}, 16},
      {"7 bytes take 10", {u"odd7", u"integer"}, true, {4, 14}, 18},
      {"8 bytes take 8", {u"real", u"integer"}, true, {4, 12}, 16},
  };
  for (const row& r : rows) {
    eFunctorInfo* f = functor(u"f", r.arguments);
    std::vector<eFunctorInfo*> functors{f};
    if (r.withSecondFunctor) functors.push_back(functor(u"g", {}));
    domain(u"d", functors);
    EXPECT_EQ(offsets(*f), r.offsets) << r.what;
    EXPECT_EQ(f->sizeInBytes(), r.size) << r.what;
    EXPECT_EQ(f->functorValue(), 1) << r.what;
  }
}

TEST_F(functorLayoutTest, cCompatibleLayoutsPackLikeStructures) {
  struct row {
    const char* what;
    std::vector<std::u16string_view> arguments;
    std::vector<std::int32_t> offsets;
    std::uint32_t size, gap;
  };
  const row rows[] = {
      {"1 then 4", {u"byte1", u"integer"}, {0, 4}, 8, 0},
      {"4 then 1", {u"integer", u"byte1"}, {0, 4}, 8, 3},
      {"2, 2, 4", {u"word2", u"word2", u"integer"}, {0, 2, 4}, 8, 0},
  };
  for (const row& r : rows) {
    eFunctorInfo* f = functor(u"s", r.arguments);
    domain(u"structure", {f}, true);
    EXPECT_EQ(offsets(*f), r.offsets) << r.what;
    EXPECT_EQ(f->sizeInBytes(), r.size) << r.what;
    EXPECT_EQ(f->gapSizeInBytes(), r.gap) << r.what;
  }
}

TEST_F(functorLayoutTest, allocationDescriptorsMarkPointerWords) {
  struct row {
    const char* what;
    std::vector<std::u16string_view> arguments;
    bool several;
    std::uint16_t raw;
  };
  const row rows[] = {
      {"no pointers", {u"integer", u"integer"}, true, 0},
      {"string after the number is word 1", {u"string"}, true, 0b10},
      {"string at word 0 without number", {u"string", u"integer", u"string"}, false, 0b101},
      {"pointer at word 7",
       {u"integer", u"integer", u"integer", u"integer", u"integer", u"integer", u"string"},
       true,
       0xFFFF},
      {"pointer at word 6",
       {u"integer", u"integer", u"integer", u"integer", u"integer", u"string"},
       true,
       0b1000000},
  };
  for (const row& r : rows) {
    eFunctorInfo* f = functor(u"f", r.arguments);
    std::vector<eFunctorInfo*> functors{f};
    if (r.several) functors.push_back(functor(u"g", {}));
    domain(u"d", functors);
    EXPECT_EQ(f->_gen_GetAllocationDescriptor(true), r.raw) << r.what;
    EXPECT_EQ(f->_gen_GetAllocationDescriptor(false), r.raw >= 1 && r.raw <= 127 ? r.raw >> 1 : r.raw)
        << r.what;
  }
}

TEST_F(functorLayoutTest, aFunctorWithoutArgumentsStillHoldsItsNumber) {
  eFunctorInfo* g = functor(u"g", {});
  EXPECT_EQ(g->functorValue(), eFunctorInfo::noFunctorValue);
  domain(u"d", {functor(u"f", {u"integer"}), g});
  EXPECT_EQ(g->sizeInBytes(), 4u);
  EXPECT_EQ(g->_gen_GetSizeInBytesForMemoryAllocation(), 4u);
}

TEST_F(functorLayoutTest, narrowNeighboursMakeADomainUnsafeForCCallsAndWarnOnce) {
  const auto ravave = eCallingConvention::cc_ravave;
  eDomainInfo* twoBytes = domain(u"a", {functor(u"f", {u"byte1", u"byte1"}, ravave)});
  EXPECT_TRUE(twoBytes->isUnsafeForNotRavave());
  messageMgr::flush();
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 1u); // once per functor, at its first narrow argument
  EXPECT_EQ(messages[0].code, 227u);
  EXPECT_EQ(messages[0].text, u"Default alignment is on 4 byte boundaries");
  eDomainInfo* separated = domain(u"b", {functor(u"f", {u"integer", u"byte1", u"integer"}, ravave)});
  EXPECT_FALSE(separated->isUnsafeForNotRavave());
}

TEST_F(functorLayoutTest, factDataSizesFollowTheRepresentation) {
  struct row {
    basicTypes::predicateMode mode;
    std::vector<std::u16string_view> arguments;
    std::uint32_t size;
  };
  const row rows[] = {
      {basicTypes::predicateMode::pm_determ, {u"integer"}, 4},
      {basicTypes::predicateMode::pm_nondeterm, {u"integer"}, 8},
      {basicTypes::predicateMode::pm_procedure, {u"integer", u"string", u"integer"}, 12},
  };
  for (const row& r : rows) {
    regionGuard guard(runRegion());
    eFunctorInfo* f = functor(u"q", r.arguments);
    eFactInfo* fact = eFactInfo::_new(fx.at(3), f->getArity(), u"q", &fx.scope(), f->_getType(), r.mode,
                                      eMemberKind::objectmember);
    fact->factFunctor(f);
    EXPECT_EQ(fact->_calculate_Fact(16), r.size);
    EXPECT_EQ(fact->factDataOffset(), 16);
  }
  regionGuard guard(runRegion());
  EXPECT_EQ(caughtInternalError([&] {
              eFactInfo::_new(fx.at(3), 0, u"q", &fx.scope(), fx.typeName(u"integer"),
                              basicTypes::predicateMode::pm_multi, eMemberKind::classmember);
            }),
            u"mode_2_representationKind: Illegal fact mode: multi");
}

TEST_F(functorLayoutTest, externalNamesOfMembersAndDomains) {
  eFunctorInfo* f = functor(u"m", {});
  EXPECT_EQ(f->eMemberInfo::_gen_GetExternalName(), u"$m$s");
  EXPECT_EQ(f->_gen_GetExternalName(), u"$m$s$functor$");
  regionGuard guard(runRegion());
  eDomainInfo* d = eDomainInfo::_new(fx.at(4), 2, u"domain", &fx.scope(), fx.typeName(u"integer"));
  EXPECT_EQ(d->_gen_GetExternalName(), u"$domain$s$2$domain$");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
