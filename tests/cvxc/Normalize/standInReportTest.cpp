// What phase 8 cannot do yet is reported as not implemented (c998), never handed on silently:
// anonymous predicates that are not lifted, operations on constants and property uses that are
// not reduced, and entries of monitor classes that are not wrapped.
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class standInReportTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    fx.beginClause(3);
  }
  // A call of the built-in operation on the arguments.
  const eTerm* operation(basicTypes::speciallyHandledPredicates special,
                         std::initializer_list<const eTerm*> arguments) {
    ePredicateInfo* info =
        ePredicateInfo::_new_SpecialPredicate(fx.at(5), 2, u"*", &fx.scope(), fx.predicateType({}), special);
    const eMemberDeclaration* declared = mkMemberDeclaration::predicate(
        info, mk_eMemberName(mkName(u"*")), eMemberKind::classmember, mkTerm::noterm());
    const eTerm* callee = fx.name(u"*");
    as<eTerm::namedterm>(callee).selector->info->setMemberDeclaration(declared);
    return fx.apply(callee, arguments);
  }
  const eTerm* anonymousPredicate(const eTerm* body) {
    return mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(fx.at(12, 20), u"anonymous"),
                                          nullptr, mkTerm::noterm(), body);
  }
  const eTerm* propertyUse(std::u16string_view name) {
    ePropertyInfo* info =
        ePropertyInfo::_new(fx.at(6), fx.region().copyText(name), &fx.scope(), fx.typeName(u"integer"),
                            mkFlow::input(eBaseInfo::_new(fx.at(6))));
    const eMemberDeclaration* declared =
        mkMemberDeclaration::property(info, mk_eMemberName(mkName(name)), eMemberKind::classmember);
    const eTerm* term = fx.name(name);
    as<eTerm::namedterm>(term).selector->info->setMemberDeclaration(declared);
    return term;
  }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
};

using S = basicTypes::speciallyHandledPredicates;

TEST_F(standInReportTest, aClauseTheReducerWouldChangeIsReportedAsNotImplemented) {
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    bool monitor;
    std::vector<std::string> expected;
  };
  const std::string reducer = "c998 Not implemented: expressionsReduction::_reduceClause: ";
  const std::vector<row> rows = {
      {"an operation on constants",
       [&] {
         return fx.unify(fx.var(u"X"), operation(S::mulpredicate, {fx.integer(2), fx.integer(21)}));
       },
       false,
       {reducer + "compile-time evaluation of an operation on constants"}},
      {"a comparison of constants",
       [&] {
         return operation(S::ltpredicate, {fx.integer(1), fx.integer(2)});
       },
       false,
       {reducer + "compile-time evaluation of an operation on constants"}},
      {"an operation on a variable is left to run time",
       [&] {
         return fx.unify(fx.var(u"X"), operation(S::mulpredicate, {fx.var(u"Y"), fx.integer(21)}));
       },
       false,
       {}},
      {"a plain call", [&] { return fx.call(u"use", {fx.integer(42)}); }, false, {}},
      {"a property use",
       [&] { return fx.call(u"use", {propertyUse(u"level")}); },
       false,
       {reducer + "use of a property"}},
      {"an entry of a monitor class",
       [&] { return fx.call(u"use", {}); },
       true,
       {reducer + "entry of a monitor class"}},
      {"one report per clause",
       [&] {
         return fx.conj(operation(S::pluspredicate, {fx.integer(1), fx.integer(2)}),
                        fx.call(u"use", {propertyUse(u"p")}));
       },
       false,
       {reducer + "compile-time evaluation of an operation on constants"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    messageMgr::reset();
    fx.scope().monitor = r.monitor;
    const eClause* c = fx.clause(u"c", {}, nullptr, r.body());
    EXPECT_EQ(expressionsReductionSeam::_reduceClause(c, &fx.scope()), c);
    EXPECT_EQ(recordedMessageTexts(), r.expected);
  }
}

TEST_F(standInReportTest, anAnonymousPredicateThatIsNotLiftedIsReportedAsNotImplemented) {
  const std::string lifting =
      "c998 Not implemented: anonymousPredicateExtractor::_visit_anonymousPredicateTerm: "
      "lifting of an anonymous predicate into a class predicate";
  struct row {
    const char* what;
    std::function<anonymousPredicateSeam::extracted()> parts;
    std::vector<std::string> expected;
  };
  const std::vector<row> rows = {
      {"none",
       [&] {
         return anonymousPredicateSeam::extracted{{}, mkTerm::noterm(), fx.call(u"q", {})};
       },
       {}},
      {"in the body",
       [&] {
         return anonymousPredicateSeam::extracted{
             {}, mkTerm::noterm(), fx.call(u"all", {anonymousPredicate(fx.call(u"q", {}))})};
       },
       {lifting}},
      // The inner one goes with the outer one.
      {"nested in another, in the result",
       [&] {
         return anonymousPredicateSeam::extracted{
             {},
             anonymousPredicate(fx.call(u"all", {anonymousPredicate(fx.call(u"q", {}))})),
             fx.call(u"q", {})};
       },
       {lifting}},
      {"in two head arguments",
       [&] {
         return anonymousPredicateSeam::extracted{
             mkList<eTerm>({anonymousPredicate(fx.call(u"q", {})), anonymousPredicate(fx.call(u"r", {}))}),
             mkTerm::noterm(), fx.call(u"q", {})};
       },
       {lifting, lifting}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    messageMgr::reset();
    const anonymousPredicateSeam::extracted parts = r.parts();
    const anonymousPredicateSeam::extracted out = anonymousPredicateSeam::extract(
        &fx.scope(), *fx.clauseInfo(), parts.arguments, parts.result, parts.body);
    EXPECT_EQ(out.body, parts.body);
    EXPECT_EQ(recordedMessageTexts(), r.expected);
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
