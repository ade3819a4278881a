// Declaration checks of foreign predicates over real scopes: a domain whose layout a foreign
// calling convention cannot read warns once, at its first use in such a predicate.
#include "cvxc/MemberSemantics/predicateChecks.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "scopeFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Builds a class scope holding a domain marked as unreadable for foreign conventions and
// predicates taking that domain as their one input argument, then runs the declaration check on
// them one by one. The mark and any trace of an earlier warning belong to the shared domain rather
// than to a predicate, so the order in which the predicates are checked decides which of them the
// warning names.
class predicateDeclarationChecksTest : public scopeTest {
protected:
  // Sets the flag on the domain's own info object, so every type name later made from this
  // declaration leads to the same flag.
  const eMemberDeclaration* unsafeDomain(eScope* scope) {
    const eMemberDeclaration* pair = domain(scope, u"pair");
    static_cast<eDomainInfo*>(pair->info)->isUnsafeForNotRavave(true);
    return pair;
  }
  const eMemberDeclaration* predicateOf(eScope* scope, std::u16string_view name,
                                        eCallingConvention convention, const eTypeExpression* argument) {
    eArrowTypeInfo* info =
        eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure, convention);
    // The arity has to agree with the single argument type, the single input flow and the 1 given
    // to the predicate info below.
    info->originalArity(1);
    const eTypeExpression* type =
        mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed(mkList<eTypeExpression>({argument})),
                                    mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
                                    mkFlowPattern::flowpattern(mkList<eFlow>({mkFlow::input(nullptr)})));
    // Advancing line_ gives each predicate a position of its own, so that declarations in one
    // scope stay distinguishable by cursor.
    ePredicateInfo* p = ePredicateInfo::_new(at(++line_, 5), 1, currentRegion().copyText(name), scope, type);
    const eMemberDeclaration* d = mkMemberDeclaration::predicate(p, mk_eMemberName(mkName(name)),
                                                                 eMemberKind::classmember, mkTerm::noterm());
    scope->addMember_withCheck(d);
    return d;
  }
};

TEST_F(predicateDeclarationChecksTest, UnsafeDomainWarnsOnceAtItsFirstForeignUse) {
  eClassDeclarationScope* tools = classDecl(u"tools");
  const eMemberDeclaration* pair = unsafeDomain(tools);
  const eMemberDeclaration* own =
      predicateOf(tools, u"keep", eCallingConvention::cc_ravave, eTools::_mk_typeName(pair, at(40, 9)));
  const eMemberDeclaration* first =
      predicateOf(tools, u"send", eCallingConvention::cc_stdcall, eTools::_mk_typeName(pair, at(41, 9)));
  const eMemberDeclaration* second =
      predicateOf(tools, u"post", eCallingConvention::cc_c, eTools::_mk_typeName(pair, at(42, 9)));

  // Checking the native predicate first shows two things: its convention gives no warning, and it
  // does not use up the one warning the domain may cause.
  predicateChecks::check_PredicateDeclaration(own);
  EXPECT_TRUE(diagnostics().empty());
  // The order matters here: with post checked before send, the text would have to name post and
  // its convention.
  predicateChecks::check_PredicateDeclaration(first);
  predicateChecks::check_PredicateDeclaration(second);
  const std::vector<diagnostic> reported = diagnostics();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 653u);
  EXPECT_NE(reported[0].text.find(u"stdcall"), std::u16string::npos);
  EXPECT_NE(reported[0].text.find(u"send"), std::u16string::npos);
  // The reference leads to the declaration of the domain, not to its use at 41:9 in the argument
  // of send.
  EXPECT_EQ(reported[0].seeAlso, (std::vector<cursor>{cursorOf(pair)}));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
