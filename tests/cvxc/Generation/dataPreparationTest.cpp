// Data preparation over small class implementations: facts back to back in declaration order with
// the size their representation asks, class facts with the argument places the fact code reads,
// object fact databases placed one after the other in the object, and a unit's interfaces indexed
// on the declarations' run only.
#include "cvxc/Generation/DataPreparation/dataPreparation.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "runTimeDataFixture.h"

#include <optional>

namespace cvx::compiler::Generation::testing {
namespace {

using basicTypes::predicateMode;

// Argument places name the fact's data symbol, so an object file is open as in the phase driver.
class dataPreparationTest : public runTimeDataTest {
protected:
  void SetUp() override {
    runTimeDataTest::SetUp();
    // The region stays open for the whole test, so the helpers below need no guard of their own.
    // It is optional because it can open only after the base class has set up.
    guard.emplace(eTree::fileRegion());
    integer = f.integral(u"integer", 32, true);
  }
  void TearDown() override {
    // Closed before the base class tears down, in the reverse order of SetUp.
    guard.reset();
    runTimeDataTest::TearDown();
  }

  const eScopeExpr* expr(std::u16string_view name) {
    return mk_eScopeExpr(eScopeInfo::_new(f.at(1)), {}, mkName(name), {});
  }
  // Makes a declaration and an implementation of the same name and links them. The construction
  // part goes to the declaration alone; by default there is none, so calculateClassImplementation
  // treats the class as one without objects.
  eClassImplementationScope*
  classImplementation(std::u16string_view name,
                      const eScopeExprOpt* construction = mkScopeExprOpt::noscope()) {
    auto* declaration = eClassDeclarationScope::_new(expr(name), construction, f.at(1));
    auto* implementation = eClassImplementationScope::_new(expr(name), f.at(1));
    implementation->setClassDeclaration(declaration);
    return implementation;
  }

  // For a fact variable the mode is not read: it is made by a constructor that takes none.
  struct factShape {
    std::u16string_view name;
    predicateMode mode; // procedure with isVariable: a fact variable
    std::size_t arity;  // arguments of type integer
    bool isVariable = false;
  };
  // A fact database of the class, declared in it, with the facts in order.
  eDomainInfo* factDatabase(eClassImplementationScope& owner, std::u16string_view name, eMemberKind kind,
                            std::vector<factShape> shapes) {
    // The facts are built first, then the domain over them, and the functors are numbered last,
    // because calculateFunctor needs the finished domain. The order of the shapes is the
    // declaration order, which decides the offsets.
    std::vector<const eMemberDeclaration*> members;
    for (const factShape& shape : shapes) {
      std::vector<const eTypeExpression*> types(shape.arity, integer);
      // A fact without arguments keeps this plain predicate type; one with arguments gets an arrow
      // type over that many integers.
      const eTypeExpression* type = f.predicateType({}, nullptr);
      if (!types.empty()) {
        eArrowTypeInfo* arrow =
            eArrowTypeInfo::_new(f.at(1), predicateMode::pm_procedure, eCallingConvention::cc_c);
        type = mkTypeExpression::arrowtype(arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>(types)),
                                           mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
                                           mkFlowPattern::flowpattern({}));
      }
      const auto arity = static_cast<std::int32_t>(shape.arity);
      eText text = f.region().copyText(shape.name);
      eFactInfo* fact =
          shape.isVariable
              ? eFactInfo::_new_FactVariable(f.at(3), arity, text, &owner, integer, mkTerm::noterm(), kind)
              : eFactInfo::_new(f.at(3), arity, text, &owner, integer, shape.mode, kind);
      eFunctorInfo* functor = eFunctorInfo::_new_FactOrFactVariable(f.at(3), arity, text, &owner, type, fact);
      // The functor received its fact when it was made; this sets the link the other way, from the
      // fact to its functor.
      fact->factFunctor(functor);
      members.push_back(mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(shape.name))));
    }
    eDomainInfo* d = eDomainInfo::_new_FactDB(
        f.at(2), 0, f.region().copyText(name), &owner,
        mkTypeExpression::compoundtype(mkList<eMemberDeclaration>(members), mkTerm::noterm()), kind);
    const eMemberDeclaration* declaration = mkMemberDeclaration::domain(d, mk_eMemberName(mkName(name)), {});
    d->sem_initialUpdate(declaration);
    owner.addDomain(declaration);
    std::int32_t i = 0;
    for (const eMemberDeclaration* m : members) {
      // The numbers start at 1, since the counter is raised before it is used.
      eTools::_getFunctorInfo(m)->calculateFunctor(*d, ++i);
    }
    return d;
  }
  // Gives the offsets in declaration order. They count from the start of the database, not of the
  // object: a second database begins at 0 again.
  static std::vector<std::int32_t> offsets(const eDomainInfo& d) {
    std::vector<std::int32_t> result;
    for (const eMemberDeclaration* m : as<eTypeExpression::compoundtype>(d._getType()).functors)
      result.push_back(eTools::_getFunctorInfo(m)->_getFactInfo()->factDataOffset());
    return result;
  }

  generationFixture f{eTree::fileRegion()};
  std::optional<regionGuard> guard;
  const eTypeExpression* integer = nullptr;
};

TEST_F(dataPreparationTest, factsLieBackToBackWithTheSizeOfTheirRepresentation) {
  eClassImplementationScope& c = *classImplementation(u"c");
  eDomainInfo* db = factDatabase(c, u"db", eMemberKind::classmember,
                                 {{u"pair", predicateMode::pm_procedure, 2}, // single: 2 words
                                  {u"seen", predicateMode::pm_nondeterm, 1}, // chain: 2 words
                                  {u"last", predicateMode::pm_determ, 1},    // 1 word
                                  {u"flag", predicateMode::pm_procedure, 0}, // no argument
                                  {u"end", predicateMode::pm_nondeterm, 0}});
  dataPreparation::calculateClassImplementation(c);
  // The sizes add up as 8 for pair, 8 for seen and 4 for last, so flag starts at 20. A flag
  // without arguments takes no space here, and end therefore gets the same offset 20.
  EXPECT_EQ(offsets(*db), (std::vector<std::int32_t>{0, 8, 16, 20, 20}));
  // A class without objects gets no object size, and its class database stays unplaced.
  EXPECT_EQ(c.objectSize(), 0u);
  EXPECT_EQ(db->offsetOfFactDatabase(), 0);
}

TEST_F(dataPreparationTest, classFactsDataGetOneArgumentPlacePerArgument) {
  eClassImplementationScope& c = *classImplementation(u"c");
  factDatabase(c, u"db", eMemberKind::classmember,
               {{u"pair", predicateMode::pm_procedure, 2},
                {u"flag", predicateMode::pm_procedure, 1, true},
                {u"seen", predicateMode::pm_nondeterm, 1}});
  dataPreparation::calculateClassImplementation(c);
  // Searches the databases of the class for a fact by its original name. The result stays null if
  // no name matches, and the checks below use it directly, so they may ask only for names listed
  // above.
  auto factNamed = [&](std::u16string_view name) {
    eFactInfo* found = nullptr;
    c.support()._getDomain_nd([&](const eMemberDeclaration* d) {
      for (const eMemberDeclaration* m :
           as<eTypeExpression::compoundtype>(eTools::_getDomainInfo(d)->_getType()).functors)
        if (eTools::_getFunctorInfo(m)->originalName() == name)
          found = eTools::_getFunctorInfo(m)->_getFactInfo();
      return true;
    });
    return found;
  };
  // Argument numbers start at 1, so a fact of two arguments is asked for places 1 and 2.
  EXPECT_NE(factNamed(u"pair")->_gen_TryGetFactArgumentPlaceKeeper(1), nullptr);
  EXPECT_NE(factNamed(u"pair")->_gen_TryGetFactArgumentPlaceKeeper(2), nullptr);
  EXPECT_NE(factNamed(u"flag")->_gen_TryGetFactArgumentPlaceKeeper(1), nullptr);
  // Facts kept as chains are reached through their storage, not through argument places.
  EXPECT_EQ(factNamed(u"seen")->_gen_TryGetFactArgumentPlaceKeeper(1), nullptr);
}

TEST_F(dataPreparationTest, objectFactDatabasesFollowEachOtherInTheObject) {
  eClassImplementationScope& c = *classImplementation(u"c");
  const predicateMode nd = predicateMode::pm_nondeterm;
  eDomainInfo* first =
      factDatabase(c, u"first", eMemberKind::objectmember, {{u"a", nd, 1}, {u"b", nd, 1}, {u"c", nd, 1}});
  // Declared between the two object databases to show that a class database takes no room in the
  // object: second still follows first directly.
  eDomainInfo* classDb = factDatabase(c, u"shared", eMemberKind::classmember, {{u"s", nd, 1}});
  eDomainInfo* second = factDatabase(c, u"second", eMemberKind::objectmember, {{u"d", nd, 1}, {u"e", nd, 1}});
  // Set by hand because this test calls calculateFactDatabaseAll directly; the databases are
  // placed from the current object size onwards.
  c.objectSize(8); // the object header
  dataPreparation::calculateFactDatabaseAll(c);
  EXPECT_EQ(first->offsetOfFactDatabase(), 8);
  EXPECT_EQ(offsets(*first), (std::vector<std::int32_t>{0, 8, 16}));
  // Three chains of 8 bytes make first 24 bytes long, so second starts at 8 + 24 = 32. Its two
  // chains add 16, which gives an object of 48 bytes.
  EXPECT_EQ(second->offsetOfFactDatabase(), 8 + 24);
  EXPECT_EQ(offsets(*second), (std::vector<std::int32_t>{0, 8}));
  EXPECT_EQ(c.objectSize(), 8u + 40);
  EXPECT_EQ(classDb->offsetOfFactDatabase(), 0);
}

TEST_F(dataPreparationTest, anObjectTooLargeForAnOffsetIsAnInternalError) {
  eClassImplementationScope& c = *classImplementation(u"c");
  factDatabase(c, u"db", eMemberKind::objectmember, {{u"a", predicateMode::pm_nondeterm, 1}});
  // Offsets are signed 32-bit numbers with a largest value of 0x7FFFFFFF. A database placed at
  // 0x80000000 is one past that, so the calculation must stop with an internal error instead of
  // storing a negative offset.
  c.objectSize(0x80000000u);
  EXPECT_NE(eTree::testing::caughtInternalError([&] {
              dataPreparation::calculateFactDatabaseAll(c);
            }).find(u"out of range"),
            std::u16string::npos);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
