// Named terms: a class predicate of the compiled convention as a read-only value {entry, 0}, foreign
// predicates as their entry addresses (compared by address), enumeration functors as their
// numbers and constants as their values. The runs are made under the emulator by the i386 tree
// (schemaRun_namedTerms); here the read-only data is checked with objdump.
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "operationSchemasFixture.h"

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;

class namedTermSchemas : public operationSchemaHarness {
protected:
  const eTerm* named(const eMemberDeclaration* member, const eTypeExpression* type, std::uint32_t line = 18) {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(line));
    selector->setMemberDeclaration(member);
    return mkTerm::namedterm(eTermInfo::_new(f.at(line), type, type), mkScopeExprOpt::noscope(),
                             mk_eSelector(selector, mkName(member->name->name.text)));
  }
};

TEST_F(namedTermSchemas, aClassPredicateValueIsTwoReadOnlyWords) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* valueType = f.arrow({}, cc::cc_ravave);
  const eMemberDeclaration* target = f.predicateOf(u"targetPredicate", valueType, u"targetPredicate");
  f.beginClauseOf(tested(u"takeValue", {{valueType, true}}), 20);
  const eTerm* out = f.argument(0);
  ASSERT_TRUE(writeCase("takeValue", {f.clauseOf({out}, bind(out, named(target, valueType)))}))
      << recordedMessageTexts() << lastException;
  std::string relocations = objdump("takeValue", "-r -j .rdata");
  EXPECT_NE(relocations.find("targetPredicate"), std::string::npos) << relocations;
  std::string data = objdump("takeValue", "-s -j .rdata");
  EXPECT_NE(data.find("00000000 00000000"), std::string::npos) << data;
}

TEST_F(namedTermSchemas, foreignPredicatesCompareByTheirAddresses) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* callback = f.arrow({{integer()}}, cc::cc_stdcall);
  // Two routines the runner resolves.
  const eMemberDeclaration* first =
      f.predicateOf(u"firstCallback", callback, u"?PrintWords@Probe@CVX@@YGXPBXI@Z");
  const eMemberDeclaration* second =
      f.predicateOf(u"secondCallback", callback, u"?PrintText@Probe@CVX@@YGXPBG@Z");
  const eMemberDeclaration* differs = relation(u"<>", shp::nepredicate, callback);
  sharedMembers = {first, second};
  struct row {
    const char* name;
    const eMemberDeclaration* right;
    std::vector<std::string> out;
  } rows[] = {{"differentCallbacks", second, {"", "fail"}}, {"sameCallback", first, {"fail"}}};
  for (const row& r : rows) {
    f.beginClauseOf(tested(widen(r.name), {}), 20);
    std::string name = r.name;
    ASSERT_TRUE(
        writeCase(name, {f.clauseOf({}, apply(differs, {named(first, callback), named(r.right, callback)}))},
                  {{name + ":ravave", r.out}}))
        << recordedMessageTexts() << lastException;
  }
}

TEST_F(namedTermSchemas, functorsOfEnumerationsAndConstantsAreTheirValues) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  compoundDomain colours = domainOf(
      f, u"colour", {functorOf(f, u"red", {}), functorOf(f, u"green", {}), functorOf(f, u"blue", {})});
  f.beginClauseOf(tested(u"blueValue", {{colours.type, true}}), 20);
  const eTerm* out = f.argument(0);
  ASSERT_TRUE(writeCase("blueValue", {f.clauseOf({out}, bind(out, named(colours.functors[2], colours.type)))},
                        {{"blueValue:ravave out", {"3", "fail"}}}))
      << recordedMessageTexts() << lastException;
  const eMemberDeclaration* answer = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    answer = mkMemberDeclaration::constant(
        eConstantInfo::_new(f.at(30), u"answer", &f.scope(), integer(), number(42, integer())),
        mk_eMemberName(mkName(u"answer")));
  }
  f.beginClauseOf(tested(u"answerValue", {{integer(), true}}), 20);
  out = f.argument(0);
  ASSERT_TRUE(writeCase("answerValue", {f.clauseOf({out}, bind(out, named(answer, integer())))},
                        {{"answerValue:ravave out", {"42", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
