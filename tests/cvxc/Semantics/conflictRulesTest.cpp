// The homonym rules over member pairs in both orders (the kind table is ordered), the property
// rule, constants that stand for a type name, the usage table behind isValidUsage, and the c240
// report of the name tables' check with its "See also".
#include "cvxc/Semantics/conflictRules.h"

#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope/conflictHooks.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/treeServices.h"
#include "scopeFixture.h"

#include <functional>
#include <optional>
#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

namespace cc = conflictChecker;
using R = eScope::returnKind;
using P = eScope::parenthesesKind;

// Builds members that are all named x and belong to owner_, so that any two of them are homonyms
// and only kind, arity, flow or value can tell them apart. A builder enters nothing in a scope; a
// test that wants the table's check calls addMember_withCheck or addDomain itself. The member
// builders take a fresh line from line_ for each declaration, so a cursor in a report identifies
// one member.
class conflictRulesTest : public scopeTest {
protected:
  // owner_ is made after the base fixture is set up, since classDecl belongs to that fixture.
  void SetUp() override {
    scopeTest::SetUp();
    owner_ = classDecl(u"c");
  }
  void TearDown() override {
    // The services go out of force before the base fixture is torn down, the reverse of the order
    // in which they came. For a test that never called useConflictRules the optional is empty and
    // the reset does nothing.
    inForce_.reset();
    scopeTest::TearDown();
  }
  // The scopes ask the conflict rules from here to the end of the test.
  void useConflictRules() {
    // The rules are filled in before the services come into force, so no scope meets them half
    // set.
    rules_.conflicts = cc::conflictRules();
    inForce_.emplace(rules_);
  }

  const eMemberName* name() { return mk_eMemberName(mkName(u"x")); }
  eText text() { return currentRegion().copyText(u"x"); }
  // The arguments are all integer, so two arrows of one arity differ at most in their result and
  // their ellipsis. For example arrow(2, false) is (integer, integer) without a result, and
  // arrow(1, true) takes an integer and returns one.
  const eTypeExpression* arrow(std::uint32_t arity, bool function, bool ellipsis = false) {
    eArrowTypeInfo* info = eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure,
                                                eCallingConvention::cc_ravave);
    // The arity is recorded apart from the type list and must agree with it. An ellipsis is not
    // counted: arrow(0, false, true) has arity 0 and still takes an open end of arguments.
    info->originalArity(arity);
    std::vector<const eTypeExpression*> types(arity, integerType());
    return mkTypeExpression::arrowtype(
        info,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(at(3, 3))) : mkEllipsisType::noellipsis(),
        function ? integerType() : mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  }
  // The declared type is integer whatever the value is, so the value term alone separates a plain
  // constant from the one of a fact database.
  const eMemberDeclaration* constantOf(const eTerm* value) {
    return mkMemberDeclaration::constant(
        eConstantInfo::_new(at(++line_, 5), text(), owner_, integerType(), value), name());
  }
  const eMemberDeclaration* constant() { return constantOf(mkTerm::noterm()); }
  // A constant whose value is an unqualified type name (the constant of a fact database).
  const eMemberDeclaration* factDbConstant() {
    // The rules treat this value differently from a plain one: the constant does not clash with a
    // nullary predicate, though it does with another constant or a read-only property.
    return constantOf(mkTerm::typeexpressionterm(
        eBaseInfo::_new(at(1, 1)),
        mkTypeExpression::typename_(
            mk_eTypeName(eTypeNameInfo::_new(at(1, 1)), mkScopeExprOpt::noscope(), mkName(u"db")))));
  }
  // With function set, the arrow returns integer; that result is what separates a function from a
  // predicate of the same arity in the tables below.
  const eMemberDeclaration* predicate(std::uint32_t arity, bool function = false) {
    ePredicateInfo* info = ePredicateInfo::_new(at(++line_, 5), static_cast<std::int32_t>(arity), text(),
                                                owner_, arrow(arity, function));
    return mkMemberDeclaration::predicate(info, name(), eMemberKind::classmember, mkTerm::noterm());
  }
  // A predicate whose arguments end in an ellipsis after `arity` fixed ones.
  const eMemberDeclaration* ellipsisPredicate(std::uint32_t arity) {
    // The info records the fixed arguments only, so ellipsisPredicate(0) has the arity of a
    // nullary predicate and differs from it just in the arrow's ellipsis.
    ePredicateInfo* info = ePredicateInfo::_new(at(++line_, 5), static_cast<std::int32_t>(arity), text(),
                                                owner_, arrow(arity, false, true));
    return mkMemberDeclaration::predicate(info, name(), eMemberKind::classmember, mkTerm::noterm());
  }
  const eMemberDeclaration* constructor(std::uint32_t arity) {
    // A constructor carries the same kind of info as a predicate without a result; only the
    // declaration made from it below makes it a constructor.
    ePredicateInfo* info = ePredicateInfo::_new(at(++line_, 5), static_cast<std::int32_t>(arity), text(),
                                                owner_, arrow(arity, false));
    return mkMemberDeclaration::constructor(info, name(), mkTerm::noterm());
  }
  // Kept apart from fact() so that a functor can be tied to a fact without a fact member being
  // declared beside it.
  eFactInfo* factInfo(std::uint32_t arity) {
    return eFactInfo::_new(at(++line_, 5), static_cast<std::int32_t>(arity), text(), owner_,
                           arrow(arity, false), basicTypes::predicateMode::pm_nondeterm,
                           eMemberKind::classmember);
  }
  const eMemberDeclaration* fact(std::uint32_t arity) {
    return mkMemberDeclaration::fact(factInfo(arity), name(), eMemberKind::classmember);
  }
  const eMemberDeclaration* factVariable() {
    // A fact variable has arity 0 and a plain value type instead of an arrow, which is why it
    // meets functor(0) as a member of its own arity.
    auto* info = eFactInfo::_new_FactVariable(at(++line_, 5), 0, text(), owner_, integerType(),
                                              mkTerm::noterm(), eMemberKind::classmember);
    return mkMemberDeclaration::factvariable(info, name(), eMemberKind::classmember);
  }
  // Given a fact, the functor's info is built from it, which makes the member a fact functor,
  // exempt from the name table's conflict check. The argument is evaluated first, so functor(0,
  // factInfo(0)) uses two lines, the functor's being the later.
  const eMemberDeclaration* functor(std::uint32_t arity, eFactInfo* fact = nullptr) {
    const std::int32_t n = static_cast<std::int32_t>(arity);
    eFunctorInfo* info =
        fact ? eFunctorInfo::_new_FactOrFactVariable(at(++line_, 5), n, text(), owner_, integerType(), fact)
             : eFunctorInfo::_new(at(++line_, 5), n, text(), owner_, integerType());
    return mkMemberDeclaration::functor(info, name());
  }
  const eMemberDeclaration* domainOf(std::uint32_t arity) {
    auto* info =
        eDomainInfo::_new(at(++line_, 5), static_cast<std::int32_t>(arity), text(), owner_, integerType());
    // The parameter list stays empty for any arity, so domainOf(1) and domainOf(2) are told apart
    // by the arity in the info.
    return mkMemberDeclaration::domain(info, name(), {});
  }
  // A property with flow (o) is its get variant (read-only), with (i) its set variant.
  const eMemberDeclaration* property(bool readOnly) {
    eBaseInfo* flowInfo = eBaseInfo::_new(at(1, 1));
    const eFlow* flow = readOnly ? mkFlow::output(flowInfo) : mkFlow::input(flowInfo);
    ePropertyInfo* info = ePropertyInfo::_new(at(++line_, 5), text(), owner_, integerType(), flow);
    return mkMemberDeclaration::property(info, name(), eMemberKind::classmember);
  }

  // The builders read this when they are called, so a test may put a new class here and later
  // members belong to that one.
  eClassDeclarationScope* owner_ = nullptr;

private:
  // Declared before inForce_, so that on destruction the guard goes first and the services it put
  // in force outlive it.
  treeServices rules_;
  std::optional<treeServicesInForce> inForce_;
};

// Asks the rule directly, with no scope and no services in force. The first member of a row stands
// for the newcomer, the second for the one already there: a nullary fact arriving after fact(2)
// conflicts, while fact(2) arriving after a nullary fact does not. A pair whose order matters
// therefore needs a row for each order.
TEST_F(conflictRulesTest, HomonymousPairsConflictByKindArityAndOrder) {
  struct row {
    const char* what;
    const eMemberDeclaration *first, *second;
    bool conflict;
  } rows[] = {
      {"two constants", constant(), constant(), true},
      {"constant, nullary functor", constant(), functor(0), true},
      {"nullary functor, constant", functor(0), constant(), true},
      {"constant, functor with arguments", constant(), functor(2), false},
      {"functor with arguments, constant", functor(2), constant(), false},
      {"nullary fact after a fact with arguments", fact(0), fact(2), true},
      {"fact with arguments after a nullary fact", fact(2), fact(0), false},
      {"two facts with arguments", fact(1), fact(2), false},
      {"fact and predicate of one arity", fact(1), predicate(1), true},
      {"predicate and fact of one arity", predicate(1), fact(1), true},
      {"fact and predicate of other arities", fact(1), predicate(2), false},
      {"predicate and functor of one arity", predicate(1), functor(1), false},
      {"functor and predicate of one arity", functor(1), predicate(1), false},
      {"function and functor of one arity", predicate(1, true), functor(1), true},
      {"functor and function of one arity", functor(1), predicate(1, true), true},
      {"function and functor of other arities", predicate(1, true), functor(2), false},
      {"predicates of one name", predicate(1), predicate(1), false},
      {"constant and predicate", constant(), predicate(2), true},
      {"fact variable and functor of one arity", factVariable(), functor(0), true},
      {"domains of one arity", domainOf(1), domainOf(1), true},
      {"domains of other arities", domainOf(1), domainOf(2), false},
      {"domain and constant", domainOf(0), constant(), false},
      {"constant and domain", constant(), domainOf(0), false},
      {"property and fact variable", property(true), factVariable(), false},
      {"fact variable and property", factVariable(), property(false), false},
      {"read-only and writable property", property(true), property(false), false},
      {"two read-only properties", property(true), property(true), true},
      {"read-only property, nullary function", property(true), predicate(0, true), true},
      {"nullary function, read-only property", predicate(0, true), property(true), true},
      {"read-only property, nullary predicate", property(true), predicate(0), false},
      {"writable property, predicate of arity 1", property(false), predicate(1), true},
      {"writable property, function of arity 1", property(false), predicate(1, true), false},
      {"constructor of arity 1, writable property", constructor(1), property(false), true},
      {"constructor of arity 2, writable property", constructor(2), property(false), false},
      {"constructor of arity 2, read-only property", constructor(2), property(true), true},
      {"read-only property, constant", property(true), constant(), true},
      {"read-only property, domain", property(true), domainOf(0), false},
      {"fact database constant, constant", factDbConstant(), constant(), true},
      {"constant, fact database constant", constant(), factDbConstant(), true},
      {"fact database constant, property", factDbConstant(), property(true), true},
      {"fact database constant, nullary predicate", factDbConstant(), predicate(0), false},
      {"nullary predicate, fact database constant", predicate(0), factDbConstant(), false},
  };
  // The property rows follow the flow: a read-only property clashes with a nullary function but
  // not a nullary predicate, and a writable one with a predicate of arity 1 but not a function of
  // arity 1. A constructor turns this round by its arity: arity 1 clashes with the writable
  // property, arity 2 with the read-only one.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(cc::isHomonymousConflict(r.first, r.second), r.conflict);
  }
}

// A use is described by whether a value is wanted and whether parentheses follow. The predicate of
// arity 2 shows how they combine: without parentheses it is itself the value, with them it is a
// call that returns nothing, so only the first is valid where a value is wanted. A "no matter"
// kind leaves that side open, yet a domain is refused even when both are open.
TEST_F(conflictRulesTest, UsageFollowsTheKindsTable) {
  struct row {
    const char* what;
    const eMemberDeclaration* member;
    R returns;
    P parentheses;
    bool valid;
  } rows[] = {
      {"constant as a goal", constant(), R::returnsvoid, P::noparentheses, false},
      {"constant as a value", constant(), R::returnsvalue, P::noparentheses, true},
      {"functor with arguments without parentheses", functor(2), R::returnsvalue, P::noparentheses, false},
      {"functor with arguments called as a value", functor(2), R::returnsvalue, P::haveparentheses, true},
      {"predicate with arguments as a value without parentheses", predicate(2), R::returnsvalue,
       P::noparentheses, true},
      {"predicate with arguments as a value with parentheses", predicate(2), R::returnsvalue,
       P::haveparentheses, false},
      {"function as a goal", predicate(1, true), R::returnsvoid, P::haveparentheses, false},
      {"nullary fact anywhere", fact(0), R::returnsvoid, P::noparentheses, true},
      {"domain asked for anything", domainOf(0), R::nomatterreturnkind, P::nomatterparentheskind, false},
      {"property with arguments as a goal", property(false), R::returnsvoid, P::haveparentheses, true},
      {"any use of a fact with arguments", fact(2), R::nomatterreturnkind, P::nomatterparentheskind, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(cc::isValidUsage(r.member, r.returns, r.parentheses), r.valid);
  }
}

TEST_F(conflictRulesTest, TheTableRefusesTheNewerMemberWithOneReportAndASeeAlso) {
  useConflictRules();
  const eMemberDeclaration* first = constant();
  owner_->addMember_withCheck(first);
  const eMemberDeclaration* second = constant();
  owner_->addMember_withCheck(second);
  // The refused second constant is not in the table, so this predicate is compared with the first
  // constant alone and its "See also" names that one.
  const eMemberDeclaration* third = predicate(1);
  owner_->addMember_withCheck(third);
  // The constant and the predicate conflict too: only the first constant stays in the table.
  EXPECT_EQ(diagnostics(),
            (std::vector<diagnostic>{
                {240,
                 u"The declaration conflicts with another declaration of 'c::x' in the scope",
                 {cursorOf(first)}},
                {240,
                 u"The declaration conflicts with another declaration of 'c::x/1' in the scope",
                 {cursorOf(first)}}}));
  // The error flag goes to the refused newcomer; the member it clashed with stays unmarked.
  EXPECT_TRUE(second->info->errorFlag());
  EXPECT_FALSE(first->info->errorFlag());
  std::vector<const eMemberDeclaration*> kept;
  owner_->support()._getNonDomain_nd([&](const eMemberDeclaration* d) {
    kept.push_back(d);
    return true;
  });
  EXPECT_EQ(kept, (std::vector<const eMemberDeclaration*>{first}));
}

TEST_F(conflictRulesTest, FactFunctorsAreNeverAConflictButDomainsAreMarkedOverloaded) {
  useConflictRules();
  owner_->addMember_withCheck(constant());
  // A plain functor(0) would conflict with the constant, as the pair table above has it; being
  // tied to a fact lets this one in without a report.
  owner_->addMember_withCheck(functor(0, factInfo(0)));
  const eMemberDeclaration* first = domainOf(0);
  owner_->addDomain(first);
  const eMemberDeclaration* other = domainOf(1);
  owner_->addDomain(other);
  EXPECT_TRUE(diagnostics().empty());
  // Domains of arity 0 and 1 do not conflict, but the later one is marked as overloaded while the
  // first keeps its state.
  EXPECT_TRUE(other->info->browse_isOverloadedOrInternalName());
  EXPECT_FALSE(first->info->browse_isOverloadedOrInternalName());
}

// The name tables look for a new member's clashes only among the members of its name that can clash
// with it (overloads never clash with overloads, functors never with functors). For every sequence of
// three members of one name, each added member is refused exactly when a scan over all the name's
// members in table order finds a clash, with the report at the first member that scan finds.
TEST_F(conflictRulesTest, TheTableReportsTheFirstClashOfAScanOverAllMembersOfTheName) {
  useConflictRules();
  // A kind holds a maker and not a member, since one kind may occur up to three times in a
  // sequence and each addition needs a new declaration with its own cursor and owner.
  struct kind {
    const char* what;
    std::function<const eMemberDeclaration*()> make;
  };
  const kind kinds[] = {
      {"constant", [&] { return constant(); }},
      {"fact database constant", [&] { return factDbConstant(); }},
      {"nullary functor", [&] { return functor(0); }},
      {"unary functor", [&] { return functor(1); }},
      {"binary functor", [&] { return functor(2); }},
      {"functor of a nullary fact", [&] { return functor(0, factInfo(0)); }},
      {"nullary fact", [&] { return fact(0); }},
      {"unary fact", [&] { return fact(1); }},
      {"fact variable", [&] { return factVariable(); }},
      {"nullary predicate", [&] { return predicate(0); }},
      {"unary predicate", [&] { return predicate(1); }},
      {"unary function", [&] { return predicate(1, true); }},
      {"predicate with an ellipsis", [&] { return ellipsisPredicate(0); }},
      {"unary constructor", [&] { return constructor(1); }},
      {"read-only property", [&] { return property(true); }},
      {"writable property", [&] { return property(false); }},
  };
  const eSymbol x = runtime::InsertSymbol(u"x");
  // Sixteen kinds give 16 * 16 * 16 = 4096 sequences and 12288 additions, each judged against the
  // scan.
  for (const kind& a : kinds)
    for (const kind& b : kinds)
      for (const kind& c : kinds) {
        // Each sequence starts with an empty table; the makers pick up the new class through
        // owner_.
        owner_ = classDecl(u"c");
        messageMgr::reset();
        for (const kind* k : {&a, &b, &c}) {
          SCOPED_TRACE(std::string(a.what) + ", " + b.what + ", " + c.what + ": adding " + k->what);
          const eMemberDeclaration* member = k->make();
          const eMemberDeclaration* clash = nullptr;
          // The expected clash is found before the member is added, as afterwards the scan would
          // meet the member itself. Fact functors are exempt on both sides: a new one is not
          // scanned for, and an existing one is passed over.
          if (!cc::isFactFunctor(member))
            owner_->support()._getNonDomain_nd(x, noArity, [&](const eMemberDeclaration* existing) {
              // The newcomer comes first, since the kind table is ordered and the swapped question
              // can have another answer.
              if (cc::isFactFunctor(existing) || !cc::isUsageHomonymousConflict(member, existing))
                return true;
              clash = existing;
              // Returning false ends the walk, so clash keeps the first hit in table order, the
              // one the report must name.
              return false;
            });
          owner_->addMember_withCheck(member);
          // The messages are copied out before the reset, which leaves the next addition to be
          // judged by its own reports alone.
          const std::vector<message::msg> reported = messageMgr::recordedMessages();
          messageMgr::reset();
          bool entered = false;
          owner_->support()._getNonDomain_nd(x, noArity, [&](const eMemberDeclaration* d) {
            // Members are compared by address, because all of them share the name x.
            entered = entered || d == member;
            return true;
          });
          EXPECT_EQ(entered, clash == nullptr);
          if (!clash) {
            EXPECT_TRUE(reported.empty());
            continue;
          }
          // An assertion that ends the test, since the checks below read the first report and need
          // it to exist.
          ASSERT_EQ(reported.size(), 1u);
          EXPECT_EQ(reported[0].code, 240u);
          EXPECT_EQ(reported[0].position, cursorOf(member));
          EXPECT_EQ(reported[0].seeAlso, std::vector<cursor>{cursorOf(clash)});
        }
      }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
