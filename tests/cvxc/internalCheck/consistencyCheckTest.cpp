// The internal consistency check: each broken tree gives its internal error with the printed
// terms around the finding, innermost first, then the clause family; a sound tree passes and is
// left as it was (no type is created by reading).
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/internalCheck/internalCheck.h"
#include "factsFixture.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Builds small clause families around the one-argument class member p, so that each test only has
// to supply the argument that is sound or broken.
class consistencyCheckTest : public factsFixture {
protected:
  void SetUp() override {
    // The order counts: the base fixture comes first, and member() uses implementation_ and the
    // fixture's types, so p_ is declared last.
    factsFixture::SetUp();
    implementation(true);
    fx().beginClause(20);
    p_ = member(u"p", eMemberKind::classmember);
  }
  const eMemberDeclaration* member(std::u16string_view name, eMemberKind kind) {
    ePredicateInfo* info = ePredicateInfo::_new(at(6, 1), 1, fileRegion().copyText(name), implementation_,
                                                fx().predicateType({fx().typeName(u"integer")}));
    return declare(
        mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), kind, mkTerm::noterm()));
  }
  // Wraps the argument as p(argument), with a new application info and a new reference to p_ for
  // each call. This is the outer term in the expected texts.
  const eTerm* callP(const eTerm* argument) {
    return mkTerm::termapplication(eApplicationInfo::_new(at(21, 1)), ref(p_, 21), mkList<eTerm>({argument}));
  }
  // One clause, run() without arguments, with the given term as its whole body.
  eClauseFamily family(const eTerm* body) {
    return mkList<eClause>({fx().clause(u"run", {}, nullptr, body)});
  }
  // Runs the check and returns the text of the internal error it raises, in UTF-8 for comparison
  // with the plain strings of the table.
  static std::string failure(eClauseFamily family) {
    return utf8(caughtInternalError([&] { internalCheck::check_clauseFamily(family); }));
  }

  const eMemberDeclaration* p_ = nullptr;
};

TEST_F(consistencyCheckTest, brokenTreesAreReportedWithTheTermsAroundTheFinding) {
  struct row {
    const char* name;
    // A function rather than a finished family, so each tree is built inside the loop, under the
    // trace that names its row.
    std::function<eClauseFamily()> family;
    std::string text;
  };
  // Read each expected text from the inside out: the finding, the smallest term holding it, the
  // enclosing terms, then the printed family. For the lost variable that is X, then p(X), then the
  // clause of run(). The empty family has no terms to print, so its text ends right after the last
  // colon.
  const std::vector<row> rows{
      {"an empty family", [&] { return eClauseFamily{}; },
       "More than one clause in family\nInconsistency in clause family: "},
      {"a variable without its shared information",
       [&] {
         // Built by hand with a fresh eVariableInfo to which no shared information is attached;
         // variables from fx().var pass the check, as the sound tree below shows.
         const eTerm* lost =
             mkTerm::location(eTermInfo::_new(at(22, 1)),
                              mkLocation::variablename(eVariableInfo::_new(at(22, 3)), mkName(u"X")));
         return family(callP(lost));
       },
       "check_eVariableInfo: Missing VariableInfo\nInconsistency in term: X\nInconsistency in term: p(X)\n"
       "Inconsistency in clause family: \n        clauses\n            run() :-\n                p(X)."},
      {"a class member named with an object",
       [&] {
         // Borrows the selector from a plain reference to p_ and puts the object O in front of it.
         // As p_ is declared a class member, O:p is the mismatch to be found.
         const eTerm* literal = mkTerm::constant(
             eTermInfo::_new(at(23, 1)),
             mkLiteral::predicate(fx().var(u"O"), as<eTerm::namedterm>(ref(p_, 23)).selector));
         return family(callP(literal));
       },
       "Expect object member 'counter::p/1'\nInconsistency in term: O:p\nInconsistency in term: p(O:p)\n"
       "Inconsistency in clause family: \n        clauses\n            run() :-\n                p(O:p)."},
      {"a conversion to a type variable of the clause",
       [&] {
         // The operand X is ordinary; only the target, the type variable T, is to be rejected.
         const eTerm* converted = mkTerm::conversionoperation(eConversionInfo::_new_Convert(at(24, 1)),
                                                              fx().typeVariable(u"T"), fx().var(u"X"));
         return family(callP(converted));
       },
       "internalCheck::check_conversionTargetType: Unknown target type for conversion 'T'\nInconsistency in "
       "term: convert(T, X)\nInconsistency in term: p(convert(T, X))\nInconsistency in clause family: \n"
       "        clauses\n            run() :-\n                p(convert(T, X))."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(failure(r.family()), r.text);
    diagnostics();
  }
}

TEST_F(consistencyCheckTest, aSoundTreePassesAndGetsNoTypes) {
  const eTerm* argument = fx().var(u"X");
  const eClauseFamily sound = family(callP(argument));
  internalCheck::check_clauseFamily(sound);
  EXPECT_TRUE(diagnostics().empty());
  // The _tryGet calls only look, so a null type here shows that the check itself did not create
  // one for X.
  EXPECT_EQ(eTools::_tryGetTermInfo(argument)->_tryGetType(), nullptr);
  // A clause marked erroneous is not looked at.
  const eTerm* lost = mkTerm::location(
      eTermInfo::_new(at(22, 1)), mkLocation::variablename(eVariableInfo::_new(at(22, 3)), mkName(u"X")));
  // The same broken variable as in the table above. Only the flag, set before the check runs,
  // keeps it from raising the internal error.
  const eClauseFamily erroneous = family(callP(lost));
  erroneous[0]->info->errorFlag(true);
  internalCheck::check_clauseFamily(erroneous);
  EXPECT_TRUE(diagnostics().empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
