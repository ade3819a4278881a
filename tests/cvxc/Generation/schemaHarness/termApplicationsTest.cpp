// Term applications: what is applied chooses the schema. `toAny(T, V)` builds a universal value (run
// under the emulator through PrintWords), unless V is of a type variable or the arity differs, when it
// is an ordinary call; the applications a correct compiler never makes are internal errors naming
// the schema.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "schemaHarness.h"

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;
using shp = basicTypes::speciallyHandledPredicates;

// The decorated name spells a stdcall routine that takes a pointer and an unsigned count. The
// declaration in showClause must keep the same convention and two one-word parameters, or the
// stack would not balance at the call.
constexpr char16_t printWordsName[] = u"?PrintWords@Probe@CVX@@YGXPBXI@Z";

class termApplications : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  const eTypeExpression* count() { return f.integral(u"uint32", 32, false); }

  // The built-in toAny(T, V): a predicate of the tag; `arity` parameters of plain words.
  const eMemberDeclaration* toAny(std::uint32_t arity) {
    // Only arities 1 and 2 get an arrow type below; for another arity the type stays null, so add
    // a branch before asking for one.
    std::vector<parameter> parameters(arity, parameter{word()});
    const eTypeExpression* type = nullptr;
    if (arity == 1) type = f.arrow({parameters[0]}, cc::cc_stdcall, false, count());
    if (arity == 2) type = f.arrow({parameters[0], parameters[1]}, cc::cc_stdcall, false, count());
    // An ordinary call shows this name in the listing, so the tests look for it to tell a call
    // from a value built in place.
    const eTerm* linkName = f.string(u"?ToAny@Probe@CVX@@YGII@Z");
    regionGuard guard(f.region());
    // The special tag is set whatever the arity, which leaves the number of arguments as the only
    // difference between the two toAny tests.
    auto* info = ePredicateInfo::_new_SpecialPredicate(f.at(5), static_cast<std::int32_t>(arity), u"toAny",
                                                       &f.scope(), type, shp::toanypredicate);
    info->setLinkName(linkName);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"toAny")), eMemberKind::classmember,
                                          nullptr);
  }
  // The reserved term isErroneous, with or without a special-predicate tag.
  const eMemberDeclaration* reserved(std::optional<shp> special) {
    // The declared arity stays 1, so a test can apply the term to two arguments and get a
    // mismatch.
    regionGuard guard(f.region());
    auto* info = eReservedTermInfo::_new(f.at(5), 1, u"isErroneous", &f.scope(), word());
    if (special) info->setSpeciallyHandledPredicates(*special);
    return mkMemberDeclaration::reservedterm(info, mk_eMemberName(mkName(u"isErroneous")));
  }
  const eMemberDeclaration* constantMember() {
    regionGuard guard(f.region());
    auto* info = eConstantInfo::_new(f.at(5), u"seven", &f.scope(), word(), f.constant(7, word()));
    return mkMemberDeclaration::constant(info, mk_eMemberName(mkName(u"seven")));
  }
  // show(A) :- printWords(<term of A>, words).
  const eClause* showClause(std::u16string_view name, const std::function<const eTerm*(const eTerm*)>& term,
                            std::uint32_t words) {
    // The first parameter is declared as a plain uint32 although the routine takes a pointer; both
    // fill one 32-bit word, so any one-word result of the term can be passed.
    const eMemberDeclaration* printWords =
        f.predicateOf(u"printWords", f.arrow({{count()}, {count()}}, cc::cc_stdcall), printWordsName);
    // The clause must be begun before its argument is taken and before the callback builds its
    // term. The name also serves as the link name, by which the expected run calls the predicate.
    f.beginClauseOf(f.predicateOf(name, f.arrow({{word()}}, cc::cc_ravave), name), 20);
    const eTerm* a = f.argument(0);
    return f.clauseOf({a}, f.callOf(printWords, {term(a), f.constant(words, count())}));
  }
};

// With A = 5 the block holds 5 in word 0, the place of the type library, and 7 in word 1, so
// printing two words gives "00000005 00000007".
TEST_F(termApplications, toAnyOfTwoArgumentsBuildsAUniversalValue) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* builtin = toAny(2);
  ASSERT_TRUE(writeCase("toAnyValue",
                        {showClause(
                            u"toAnyValue",
                            [&](const eTerm* a) {
                              return f.callOf(builtin, {a, f.constant(7, word())});
                            },
                            2)},
                        {{"toAnyValue:ravave 5", {"00000005 00000007", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("AllocHeap"), std::string::npos) << narrow(listing);
  // The declaration carries a link name, so its absence here shows that no call was generated.
  EXPECT_EQ(narrow(listing).find("ToAny@Probe"), std::string::npos) << narrow(listing);
}

// Any other arity is the call of the predicate itself.
TEST_F(termApplications, toAnyOfOneArgumentIsACall) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* builtin = toAny(1);
  // No runs are given, so this case is checked through its listing alone.
  ASSERT_TRUE(
      writeCase("toAnyCall", {showClause(
                                 u"toAnyCall", [&](const eTerm* a) { return f.callOf(builtin, {a}); }, 1)}))
      << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("ToAny@Probe"), std::string::npos) << narrow(listing);
  EXPECT_EQ(narrow(listing).find("AllocHeap"), std::string::npos) << narrow(listing);
}

TEST_F(termApplications, applicationsACorrectCompilerNeverMakesAreInternalErrors) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* what;
    // The term is built through a function because each row's clause must be begun first.
    std::function<const eTerm*()> application;
    const char* text;
  } rows[] = {
      {"literal applied",
       [&] {
         regionGuard guard(f.region());
         return mkTerm::termapplication(eApplicationInfo::_new(f.at(30)), f.constant(1, word()), {});
       },
       "code_TermApplication: A term application has no member declaration"},
      {"constant applied", [&] { return f.callOf(constantMember(), {}); },
       "code_MemberApplication: Unsupported term application for member declaration '"},
      {"reserved term without tag", [&] { return f.callOf(reserved(std::nullopt), {}); },
       "code_ReservedTermApplication: Don't know how to handle the reserved term application for "
       "'isErroneous'"},
      {"isErroneous of two",
       [&] {
         // The tag is the right one for isErroneous; only the second argument makes this
         // application unsupported.
         return f.callOf(reserved(shp::iserroneouspredicate), {f.constant(1, word()), f.constant(2, word())});
       },
       "code_CallToReservedPredicate: Don't know how to call the reserved predicate 'isErroneous'"},
      {"other reserved predicate",
       [&] { return f.callOf(reserved(shp::eqpredicate), {f.constant(1, word())}); },
       "code_CallToReservedPredicate: Don't know how to call the reserved predicate 'isErroneous'"},
  };
  for (const row& r : rows) {
    // The last two rows expect the same text, so a message kept from one row could make the next
    // pass wrongly.
    messageMgr::reset();
    f.beginClauseOf(f.predicateOf(u"broken", f.arrow({}, cc::cc_ravave, false, nullptr, pm::pm_procedure)),
                    30);
    // The application is built here, after the clause is begun. writeCase catches the exception
    // that ends the phase and returns false, so the loop goes on to the next row.
    EXPECT_FALSE(writeCase("brokenApplication", {f.clauseOf({}, r.application())})) << r.what;
    EXPECT_NE(recordedMessageTexts().find(r.text), std::string::npos) << r.what << "\n"
                                                                      << recordedMessageTexts();
  }
}

} // namespace
} // namespace cvx::compiler::Generation::testing
