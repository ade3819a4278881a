// Applying the one candidate left to a name: its type is unified with the name's own type and with
// the expected one, and the isle is then reduced once, so that what those bindings decide (here
// another overloaded name whose argument they fix) is decided before the isle is given back.
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "typeAnalysisTestSupport.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace tc = typeConstraint;
namespace tci = typeConstraintIsle;

class candidateApplicationTest : public solverTest {
protected:
  // A predicate p of one argument of the type, and its instance (its own type).
  const memberAndTypeInstance* candidate(std::uint32_t line, const eTypeExpression* argument) {
    const eTypeExpression* type = procedure({argument}, mkTypeExpression::notypeexpression());
    return mk_memberAndTypeInstance(predicate(line, type), type, {}, typeSubstitution::null());
  }
  // An isle waiting on an overloaded p expected as (argument) -> (), over integer and real.
  tci::isle waitingOnOverload(eNamedTermInfo* overloaded, const eTypeExpression* argument) {
    tci::oneof o{
        overloaded, nullptr, nullptr, procedure({argument}, mkTypeExpression::notypeexpression()), {}};
    o.candidates.push_back(candidate(20, t(u"integer")));
    o.candidates.push_back(candidate(21, t(u"real")));
    tci::oneofList oneofs;
    oneofs.push_back(o);
    return tci::isle::working(std::move(oneofs), {}, {});
  }
  static std::string chosenArgument(const eNamedTermInfo* name) {
    const eMemberDeclaration* chosen = name->_tryGetMemberDeclaration();
    if (!chosen) return "(none)";
    return text(as<eTypeExpression::arrowtype>(chosen->info->_getType()).arguments->list()[0]);
  }
};

TEST_F(candidateApplicationTest, theBindingsOfTheCandidateDecideTheIsleBeforeItIsGivenBack) {
  // The candidate p(integer) is applied to a name expected as (A) -> (); the overloaded name
  // waiting in the isle is expected as (A) -> () too. Binding A to integer leaves it one candidate,
  // which the reduction applies. The name's own type, when it has one, is a second unification.
  for (bool ownType : {false, true}) {
    SCOPED_TRACE(ownType ? "with an own type" : "without an own type");
    const eTypeExpression* a = meta(u"A");
    eNamedTermInfo* overloaded = eNamedTermInfo::_new(w().fx.at(30));
    eNamedTermInfo* applied = eNamedTermInfo::_new(w().fx.at(31));
    if (ownType) applied->setType(meta(u"Own"));
    eUndoSource kept(eUndoSource::forGood);
    const tci::isle i =
        tc::_reduceSingleOneof(kept, applied, nullptr, procedure({a}, mkTypeExpression::notypeexpression()),
                               candidate(22, t(u"integer")), waitingOnOverload(overloaded, a));
    ASSERT_FALSE(i.isConflict());
    EXPECT_EQ(text(binding(a)), "integer");
    EXPECT_TRUE(i.oneofs.empty());
    EXPECT_EQ(chosenArgument(overloaded), "integer");
    EXPECT_EQ(chosenArgument(applied), "integer");

    // Afterwards a unification of an isle reduces it at once, as ever.
    const eTypeExpression* b = meta(u"B");
    eNamedTermInfo* later = eNamedTermInfo::_new(w().fx.at(32));
    const tci::isle j = tc::_mustUnify_isle(kept, w().fx.at(33), b, t(u"real"), waitingOnOverload(later, b));
    ASSERT_FALSE(j.isConflict());
    EXPECT_TRUE(j.oneofs.empty());
    EXPECT_EQ(chosenArgument(later), "real");
  }
}

TEST_F(candidateApplicationTest, aCandidateThatCannotMeetTheExpectedTypeIsAConflict) {
  const eTypeExpression* a = meta(u"A");
  eNamedTermInfo* overloaded = eNamedTermInfo::_new(w().fx.at(30));
  eNamedTermInfo* applied = eNamedTermInfo::_new(w().fx.at(31));
  eUndoSource kept(eUndoSource::forGood);
  const tci::isle i = tc::_reduceSingleOneof(kept, applied, nullptr,
                                             procedure({t(u"string")}, mkTypeExpression::notypeexpression()),
                                             candidate(22, t(u"integer")), waitingOnOverload(overloaded, a));
  ASSERT_TRUE(i.isConflict());
  EXPECT_EQ(i.conflict->kind, tci::conflictDescriptor::Kind::typemismatchcd);
  EXPECT_EQ(text(i.conflict->first), "(integer) procedure (i)");
  // A failed isle is not reduced: the overloaded name was not decided.
  EXPECT_EQ(binding(a), nullptr);
  EXPECT_EQ(chosenArgument(overloaded), "(none)");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
