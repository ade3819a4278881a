// Golden dumps of small fixtures: a clause family with head arguments, a function result and
// functor components; one declaration per member kind; each kind of type expression. Set
// CVX_UPDATE_GOLDEN=1 to rewrite the files after a deliberate change, and read the difference.
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTreeDump.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cvx::compiler::eTree::testing {
namespace {

// Keeps ASCII and turns each other UTF-16 unit into one '?', so a character outside the basic
// plane gives two. Dumps that differ only in such characters compare equal.
std::string utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

// In update mode the dump is written and nothing is compared, so such a run says nothing about
// whether the dump was right.
void compareWithGolden(const std::string& name, const std::u16string& dump) {
  const std::string path = std::string(CVX_ETREE_GOLDEN) + "/" + name;
  // Only the presence of the variable counts: "0" switches the update on just as "1" does.
  if (std::getenv("CVX_UPDATE_GOLDEN")) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(path) << utf8(dump);
    return;
  }
  std::ifstream in(path);
  // A fatal assertion leaves this function only and not the calling test, so the comparison
  // belongs at the end of a test.
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  // The dump goes through the same conversion as when the file was written, so a '?' in the file
  // matches the character it replaced.
  EXPECT_EQ(utf8(dump), expected.str()) << name;
}

// Builds in the file region, and the guard member keeps that region current as long as the test
// object lives. The tests rely on this because they call the node factories directly between the
// calls to the builder.
class goldenDumpTest : public entityTest {
protected:
  entityFixture fx{fileRegion()};
  regionGuard guard{fileRegion()};
  void SetUp() override {
    entityTest::SetUp();
    // The only domain registered, so "integer" is the one type name these tests can resolve.
    fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  }
};

TEST_F(goldenDumpTest, clauseFamilyWithArgumentsResultAndComponents) {
  const eTypeExpression* integer = fx.typeName(u"integer");
  eTreeDumper dumper;
  for (int n = 1; n <= 2; ++n) {
    eClauseInfo* info = fx.beginClause(10 * n);
    // f(point(X, _), Y) = Y :- X = Y.  The head is rewritten into argument locations.
    eVariableInfo* a1 = eVariableInfo::_new(fx.at(10 * n, 3));
    // The calls on the clause information both return a location and register its variable with
    // the clause, so their order is part of what the dump shows.
    const eLocation* arg1 = info->_mk_argument(integer, a1, 1);
    const eFunctor* point = mk_eFunctor(eNamedTermInfo::_new(fx.at(10 * n, 3)), mkName(u"point"));
    // The columns differ between the positions in the head (3, 9, 12, 20), so the occurrences can
    // be told apart by their cursors.
    eVariableInfo* c1 = eVariableInfo::_new(fx.at(10 * n, 9));
    const eLocation* component = info->_mk_functorComponent(integer, c1, arg1, point, 1);
    eVariableInfo* c11 = eVariableInfo::_new(fx.at(10 * n, 9));
    // The location is dropped on purpose; the call is made for the variable it adds to the clause.
    info->_mk_functorComponent(integer, c11, component, point, 1); // depth 2: a variable of its own
    eVariableInfo* again = eVariableInfo::_new(fx.at(10 * n, 12));
    info->_mk_argument(integer, again, 1); // "@1" is shared
    eVariableInfo* result = eVariableInfo::_new(fx.at(10 * n, 20));
    const eLocation* resultLocation = info->_mk_resultLocation(integer, result);
    // The left side reuses the component's location from the head, while Y is an ordinary named
    // variable made by the builder.
    const eTerm* body =
        fx.unify(mkTerm::location(eTermInfo::_new(fx.at(10 * n, 25)), component), fx.var(u"Y"));
    const eClause* clause =
        fx.clause(u"f", {mkTerm::location(eTermInfo::_new(fx.at(10 * n, 3)), arg1)},
                  mkTerm::location(eTermInfo::_new(fx.at(10 * n, 20)), resultLocation), body);
    dumper.node(u"clause", clause);
  }
  compareWithGolden("clauseFamily.txt", dumper.text());
}

TEST_F(goldenDumpTest, oneDeclarationPerMemberKind) {
  fixtureScope& s = fx.scope();
  const eTypeExpression* integer = fx.typeName(u"integer");
  // One argument and a result, so the predicate below is dumped with arity 1.
  const eTypeExpression* pType = fx.predicateType({integer}, integer);
  eTreeDumper dumper;
  dumper.node(u"constant", mkMemberDeclaration::constant(
                               eConstantInfo::_new(fx.at(1), u"ten", &s, integer, fx.integer(10)),
                               mk_eMemberName(mkName(u"ten"))));
  dumper.node(u"predicate", fx.predicate(u"p", pType));
  dumper.node(u"constructor",
              mkMemberDeclaration::constructor(
                  ePredicateInfo::_new_constructor(fx.at(3), 0, u"new", &s, fx.predicateType({})),
                  mk_eMemberName(mkName(u"new")), mkTerm::noterm()));
  dumper.node(u"fact", mkMemberDeclaration::fact(
                           eFactInfo::_new(fx.at(4), 1, u"q", &s, fx.predicateType({integer}),
                                           basicTypes::predicateMode::pm_nondeterm, eMemberKind::classmember),
                           mk_eMemberName(mkName(u"q")), eMemberKind::classmember));
  dumper.node(u"factvariable", mkMemberDeclaration::factvariable(
                                   eFactInfo::_new_FactVariable(fx.at(5), 1, u"v", &s, integer, fx.integer(0),
                                                                eMemberKind::objectmember),
                                   mk_eMemberName(mkName(u"v")), eMemberKind::objectmember));
  dumper.node(u"functor", mkMemberDeclaration::functor(
                              eFunctorInfo::_new(fx.at(6), 1, u"point", &s, fx.predicateType({integer})),
                              mk_eMemberName(mkName(u"point"))));
  // Made directly and not through declareDomain, so "d" does not become a name that typeName can
  // resolve.
  dumper.node(u"domain", mkMemberDeclaration::domain(eDomainInfo::_new(fx.at(7), 0, u"d", &s, integer),
                                                     mk_eMemberName(mkName(u"d")), {}));
  // The two accessors share the name "size" and differ in the flow: output for the one that gets,
  // input for the one that sets. The dump has to keep them apart by that.
  dumper.node(u"property (get accessor)",
              mkMemberDeclaration::property(ePropertyInfo::_new(fx.at(9), u"size", &s, integer,
                                                                mkFlow::output(eBaseInfo::_new(fx.at(9)))),
                                            mk_eMemberName(mkName(u"size")), eMemberKind::objectmember));
  dumper.node(u"property (set accessor)",
              mkMemberDeclaration::property(ePropertyInfo::_new(fx.at(10), u"size", &s, integer,
                                                                mkFlow::input(eBaseInfo::_new(fx.at(10)))),
                                            mk_eMemberName(mkName(u"size")), eMemberKind::objectmember));
  dumper.node(u"reservedterm",
              mkMemberDeclaration::reservedterm(eReservedTermInfo::_new(fx.at(8), 0, u"r", &s, integer),
                                                mk_eMemberName(mkName(u"r"))));
  compareWithGolden("memberKinds.txt", dumper.text());
}

TEST_F(goldenDumpTest, everyTypeExpressionKind) {
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eTypeExpression* variable = fx.typeVariable(u"A");
  eTreeDumper dumper;
  // The order of the entries is the order in the golden file; moving one changes the file even
  // when no dump changed.
  const eTypeExpression* types[] = {
      mkTypeExpression::notypeexpression(),
      mkTypeExpression::formallynamedtype(integer, u"Count"),
      integer,
      variable,
      mkTypeExpression::typemetavariable(eTypeMetaVariableInfo::_new(u"T", 7), u"T", 7),
      mkTypeExpression::typeapplication(as<eTypeExpression::typename_>(integer).name,
                                        mkList<eTypeExpression>({variable})),
      fx.predicateType({integer, variable}, integer, basicTypes::predicateMode::pm_determ),
      mkTypeExpression::integraltype(eIntegralTypeInfo::_new(fx.at(9)), nullptr,
                                     mk_eRange(fx.integer(0), fx.integer(255)), fx.integer(8)),
      mkTypeExpression::floattype(eFloatTypeInfo::_new(fx.at(10)), nullptr,
                                  mk_eRange(mkTerm::noterm(), mkTerm::noterm()), fx.integer(15)),
      mkTypeExpression::compoundtype({}, mkTerm::noterm()),
      mkTypeExpression::builtintype(mk_eTypeAttributes(minOrMax::max, mkTypeExpression::notypeexpression(),
                                                       basicTypes::unifyOperationKind::unifyas_real, 8, 8,
                                                       runtime::TypeKind::floatType)),
      mkTypeExpression::boxtype(variable),
      mkTypeExpression::typelibtype(variable),
      mkTypeExpression::objecttype(&fx.scope(), {}),
  };
  // The label is the same for each entry, so a difference is traced back to its type by position
  // and content.
  for (const eTypeExpression* t : types) dumper.node(u"type", t);
  compareWithGolden("typeExpressions.txt", dumper.text());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
