// Anyflow variants: one per distinct key (a compound of inputs counts as input), the same variant
// for every later request, variants joining the declaring scope with copied clauses, the key
// order, the cap of 1000 variants with error c098 and the least variant standing in, the browse
// flag of the original, copies without variants, and the internal errors of bad declarations and of
// a missing bind analysis.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/treeServices.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>
#include <optional>

namespace cvx::compiler::eTree::testing {
namespace {

using kind = eAnyflowInfo::indexableFlow::Kind;

class anyflowTest : public scopeTest {
protected:
  void SetUp() override {
    scopeTest::SetUp();
    services.variants = {[this](const eClause* c) {
                           ++copies;
                           return mk_eClause(eClauseInfo::_new(c->info->_getCursor()), c->name, c->arguments,
                                             c->result, c->body);
                         },
                         [this](eClauseFamily f) {
                           ++analyses;
                           return f;
                         }};
    inForce_.emplace(services);
  }
  void TearDown() override {
    inForce_.reset();
    scopeTest::TearDown();
  }

  // The tree services in force during the test; a test may change them.
  treeServices services;

  // p/2 declared anyflow in a class, with two clauses.
  void declare(std::uint32_t arity = 2) {
    owner = classDecl(u"c");
    info = eAnyflowInfo::_new(at(20, 1));
    eArrowTypeInfo* arrow = eArrowTypeInfo::_new(at(20, 1), basicTypes::predicateMode::pm_procedure,
                                                 eCallingConvention::cc_ravave);
    std::vector<const eTypeExpression*> args(arity, integerType());
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrow,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(args))),
        mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
        mkFlowPattern::anyflowpattern(info));
    original = ePredicateInfo::_new(at(20, 1), static_cast<std::int32_t>(arity), u"p", owner, type);
    declaration = mkMemberDeclaration::predicate(original, mk_eMemberName(mkName(u"p")),
                                                 eMemberKind::classmember, mkTerm::noterm());
    owner->addMember_withCheck(declaration);
    std::vector<const eClause*> clauses;
    for (std::uint32_t line : {30u, 31u}) {
      auto* clauseInfo = eClauseInfo::_new(at(line, 1));
      clauseInfo->setMemberDeclaration(declaration);
      clauses.push_back(mk_eClause(clauseInfo, mk_eClauseName(eBaseInfo::_new(at(line, 1)), mkName(u"p")), {},
                                   mkTerm::noterm(), mkTerm::noterm()));
    }
    family = mkList<eClause>(std::span<const eClause* const>(clauses));
    info->setClauseFamily(declaration, family);
  }

  const eFlow* in() { return mkFlow::input(eBaseInfo::_new(at(50, 1))); }
  const eFlow* out() { return mkFlow::output(eBaseInfo::_new(at(50, 1))); }
  const eFlow* f(std::u16string_view name, std::initializer_list<const eFlow*> parts) {
    return mkFlow::compound(eBaseInfo::_new(at(50, 1)), mk_eFunctor(nullptr, mkName(name)),
                            mkList<eFlow>(parts));
  }
  const eMemberDeclaration* request(std::initializer_list<const eFlow*> flows) {
    return info->_getFlowInstance(*eBaseInfo::_new(at(60, 7)), mkList<eFlow>(flows),
                                  [this](eClauseFamily c) { received.push_back(c); });
  }
  static eList<eFlow> flowsOf(const eMemberDeclaration* d) {
    const auto& arrow = as<eTypeExpression::arrowtype>(d->info->_getType());
    return as<eFlowPattern::flowpattern>(arrow.flowPattern).flows;
  }

  eClassDeclarationScope* owner = nullptr;
  eAnyflowInfo* info = nullptr;
  ePredicateInfo* original = nullptr;
  const eMemberDeclaration* declaration = nullptr;
  eClauseFamily family;
  std::vector<eClauseFamily> received;
  int copies = 0;
  int analyses = 0;

private:
  std::optional<treeServicesInForce> inForce_;
};

TEST_F(anyflowTest, OneVariantPerPatternWithItsClausesInTheScope) {
  declare();
  EXPECT_EQ(info->_getTotalClones(), 0u);
  const eMemberDeclaration* v = request({in(), out()});
  EXPECT_EQ(request({in(), out()}), v);
  EXPECT_EQ(info->_getTotalClones(), 1u);
  ASSERT_EQ(received.size(), 1u); // the callback runs only when the variant is made
  EXPECT_EQ(analyses, 1);
  // The variant: same name, kind and argument types, the concrete pattern naming this information.
  ASSERT_TRUE(is<eMemberDeclaration::predicate>(v));
  EXPECT_EQ(v->name, declaration->name);
  auto* vInfo = static_cast<ePredicateInfo*>(v->info);
  EXPECT_NE(vInfo, original);
  EXPECT_EQ(vInfo->isClonedViaAnyFlow(), info);
  const auto& arrow = as<eTypeExpression::arrowtype>(vInfo->_getType());
  const auto& originalArrow = as<eTypeExpression::arrowtype>(original->_getType());
  EXPECT_EQ(arrow.info, originalArrow.info);
  EXPECT_EQ(arrow.arguments, originalArrow.arguments);
  const eList<eFlow> flows = flowsOf(v);
  ASSERT_EQ(flows.size(), 2u);
  EXPECT_TRUE(is<eFlow::input>(flows[0]));
  EXPECT_TRUE(is<eFlow::output>(flows[1]));
  EXPECT_EQ(flows[0]->info, info);
  // Copies of both clauses, in order, belonging to the variant.
  ASSERT_EQ(received[0].size(), 2u);
  for (std::uint32_t k = 0; k < 2; ++k) {
    EXPECT_NE(received[0][k], family[k]);
    EXPECT_EQ(received[0][k]->info->_getMemberDeclaration(), v);
    EXPECT_EQ(received[0][k]->info->_getCursor(), family[k]->info->_getCursor());
  }
  EXPECT_EQ(family[0]->info->_getMemberDeclaration(), declaration);
  // The variant joined the declaring scope beside the anyflow predicate.
  const auto found = owner->support()._lookUp_inScopeOnly(use(u"p", 2));
  EXPECT_EQ(std::vector<const eMemberDeclaration*>(found.begin(), found.end()),
            (std::vector<const eMemberDeclaration*>{declaration, v}));
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(anyflowTest, WithoutAnInstalledCopyTheTreeCopiesTheClauses) {
  services.variants = {nullptr, [this](eClauseFamily f) {
                         ++analyses;
                         return f;
                       }};
  declare();
  const eMemberDeclaration* v = request({in(), in()});
  ASSERT_EQ(received.size(), 1u);
  ASSERT_EQ(received[0].size(), 2u);
  for (std::uint32_t k = 0; k < 2; ++k) {
    const eClause* copy = received[0][k];
    EXPECT_NE(copy, family[k]);
    EXPECT_NE(copy->info, family[k]->info);
    EXPECT_NE(copy->name->info, family[k]->name->info);
    EXPECT_TRUE(copy->info->isCloned());
    EXPECT_TRUE(family[k]->info->isCloned());
    EXPECT_EQ(copy->info->_getMemberDeclaration(), v);
    EXPECT_EQ(copy->info->_getCursor(), family[k]->info->_getCursor());
  }
  EXPECT_EQ(family[0]->info->_getMemberDeclaration(), declaration);
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(analyses, 1);
}

TEST_F(anyflowTest, CompoundsOfInputsShareTheInputVariant) {
  declare(1);
  const eMemberDeclaration* plain = request({in()});
  EXPECT_EQ(request({f(u"f", {in(), in()})}), plain);
  EXPECT_EQ(request({f(u"g", {})}), plain);
  const eMemberDeclaration* mixed = request({f(u"f", {in(), out()})});
  EXPECT_NE(mixed, plain);
  EXPECT_EQ(request({f(u"f", {in(), out()})}), mixed);
  EXPECT_NE(request({f(u"g", {in(), out()})}), mixed); // another functor
  // Nested: f(g(i,i), o) keys as compound f [input, output], the same as f(i, o).
  EXPECT_EQ(request({f(u"f", {f(u"g", {in(), in()}), out()})}), mixed);
  EXPECT_EQ(info->_getTotalClones(), 3u);
  // The rebuilt compound keeps the call's functor and rebuilds its parts.
  const eList<eFlow> flows = flowsOf(mixed);
  ASSERT_TRUE(is<eFlow::compound>(flows[0]));
  EXPECT_EQ(std::u16string_view(as<eFlow::compound>(flows[0]).functor->name.text), u"f");
  const eList<eFlow> parts = as<eFlow::compound>(flows[0]).components;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(is<eFlow::input>(parts[0]));
  EXPECT_TRUE(is<eFlow::output>(parts[1]));
}

TEST_F(anyflowTest, KeysFollowTheStandardOrderOfTerms) {
  const auto key = [this](std::initializer_list<const eFlow*> flows) {
    return eAnyflowInfo::keyOf(mkList<eFlow>(flows));
  };
  struct orderCase {
    const char* what;
    eAnyflowInfo::flowKey less, more;
  };
  const orderCase cases[] = {
      {"input before output", key({in()}), key({out()})},
      {"output before compound", key({out()}), key({f(u"a", {out()})})},
      {"a prefix first", key({in()}), key({in(), in()})},
      {"the empty list first", key({}), key({in()})},
      {"compounds by name", key({f(u"b", {out()})}), key({f(u"c", {in(), out()})})},
      {"then by components", key({f(u"b", {in(), out()})}), key({f(u"b", {out(), in()})})},
      {"element by element", key({in(), out(), in()}), key({in(), out(), out()})},
  };
  for (const orderCase& c : cases) {
    EXPECT_LT(eAnyflowInfo::compareKeys(c.less, c.more), 0) << c.what;
    EXPECT_GT(eAnyflowInfo::compareKeys(c.more, c.less), 0) << c.what;
    EXPECT_EQ(eAnyflowInfo::compareKeys(c.less, c.less), 0) << c.what;
  }
  const auto reduced = key({f(u"f", {f(u"g", {in()}), in()}), out()});
  ASSERT_EQ(reduced.size(), 2u);
  EXPECT_EQ(reduced[0]->kind, kind::input);
  EXPECT_EQ(reduced[1]->kind, kind::output);
}

TEST_F(anyflowTest, AThousandVariantsAtMostThenTheLeastStandsIn) {
  declare(10);
  // 1024 patterns of ten arguments; the first 1000 in this order make variants.
  std::vector<std::vector<const eFlow*>> patterns;
  for (int bits = 1023; bits >= 0; --bits) {
    std::vector<const eFlow*> flows;
    for (int k = 0; k < 10; ++k) flows.push_back((bits >> k) & 1 ? out() : in());
    patterns.push_back(flows);
  }
  std::vector<const eMemberDeclaration*> made;
  for (int k = 0; k < 1000; ++k)
    made.push_back(info->_getFlowInstance(*eBaseInfo::_new(at(60, 7)), mkList<eFlow>(std::span(patterns[k])),
                                          [](eClauseFamily) {}));
  EXPECT_EQ(info->_getTotalClones(), 1000u);
  EXPECT_TRUE(diagnostics().empty());
  // The 1001st pattern: c098 at the call, the variant of the least key stands in, nothing made.
  int calls = 0;
  const eMemberDeclaration* stand = info->_getFlowInstance(
      *eBaseInfo::_new(at(61, 3)), mkList<eFlow>(std::span(patterns[1000])), [&](eClauseFamily) { ++calls; });
  const eMemberDeclaration* least = nullptr;
  info->getVariant_nd([&](const eAnyflowInfo::flowKey&, const eMemberDeclaration* d) {
    least = d;
    return false;
  });
  EXPECT_EQ(stand, least);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(info->_getTotalClones(), 1000u);
  const auto reported = messageMgr::recordedMessages();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 98u);
  EXPECT_EQ(reported[0].text, u"Internal error: Maximum number of anyflow variants (1000) exceeded.");
  EXPECT_EQ(reported[0].position, at(61, 3));
  diagnostics();
  // The least key made is the pattern with the most leading inputs, nine (bits 512; the all-input
  // pattern came too late); a mapped pattern still gets its own variant without an error.
  const eList<eFlow> leastFlows = flowsOf(least);
  for (std::uint32_t k = 0; k < 10; ++k) EXPECT_EQ(is<eFlow::input>(leastFlows[k]), k < 9) << k;
  EXPECT_EQ(info->_getFlowInstance(*eBaseInfo::_new(at(62, 3)), mkList<eFlow>(std::span(patterns[5])),
                                   [](eClauseFamily) {}),
            made[5]);
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(anyflowTest, TheFirstVariantMarksTheOriginalForBrowsing) {
  declare(1);
  EXPECT_FALSE(original->browse_isOverloadedOrInternalName());
  const eMemberDeclaration* first = request({in()});
  EXPECT_TRUE(original->browse_isOverloadedOrInternalName());
  EXPECT_FALSE(first->info->browse_isOverloadedOrInternalName()); // copied before
  EXPECT_TRUE(request({out()})->info->browse_isOverloadedOrInternalName());
}

TEST_F(anyflowTest, ACopiedPatternStartsWithoutVariants) {
  declare(1);
  request({in()});
  request({out()});
  eAnyflowInfo* copy = eAnyflowInfo::_new_info(*info);
  EXPECT_EQ(copy->_getTotalClones(), 0u);
  EXPECT_EQ(copy->_getCursor(), info->_getCursor());
}

TEST_F(anyflowTest, WithoutTheBindAnalysisNoVariantIsMade) {
  declare();
  const eMemberDeclaration* known = request({in(), out()});
  services.variants = {};
  EXPECT_EQ(request({in(), out()}), known); // a variant made before is still returned
  try {
    request({out(), out()});
    ADD_FAILURE() << "no exception";
  } catch (const entityException& e) {
    EXPECT_EQ(e.className(), u"eTree/TypeInfo/eAnyflowInfo");
    EXPECT_EQ(e.operation(), u"_getFlowInstance");
    EXPECT_EQ(e.description(), u"No bind analysis given for anyflow variants (treeServices::variants)");
  }
  // Nothing of the refused variant remains: no count, no member, no clauses.
  EXPECT_EQ(info->_getTotalClones(), 1u);
  EXPECT_EQ(owner->support()._lookUp_inScopeOnly(use(u"p", 2)).size(), 2u);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(copies, 2);
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(anyflowTest, BadDeclarationsAreInternalErrors) {
  // A variant before the clauses are known.
  info = eAnyflowInfo::_new(at(20, 1));
  EXPECT_ANY_THROW(request({in()}));
  // An anyflow constant.
  owner = classDecl(u"k");
  auto* constantInfo = currentRegion().make<eMemberInfo>(at(21, 1), 0, u"k", owner, integerType());
  info->setClauseFamily(mkMemberDeclaration::constant(constantInfo, mk_eMemberName(mkName(u"k"))), {});
  EXPECT_THROW(request({in()}), messageMgr::fatalException);
  diagnostics();
  // A predicate whose type is no arrow type.
  eAnyflowInfo* other = eAnyflowInfo::_new(at(22, 1));
  auto* p = ePredicateInfo::_new(at(22, 1), 1, u"q", owner, integerType());
  other->setClauseFamily(mkMemberDeclaration::predicate(p, mk_eMemberName(mkName(u"q")),
                                                        eMemberKind::classmember, mkTerm::noterm()),
                         {});
  try {
    other->_getFlowInstance(*eBaseInfo::_new(at(60, 1)), mkList<eFlow>({in()}), {});
    ADD_FAILURE() << "no exception";
  } catch (const entityException& e) {
    EXPECT_EQ(e.className(), u"eTree/TypeInfo/eAnyflowInfo");
    EXPECT_EQ(e.operation(), u"cloneTypeExpression");
    EXPECT_TRUE(e.description().starts_with(u"Unexpected anyflow Type: "));
  }
  EXPECT_EQ(other->_getTotalClones(), 0u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
