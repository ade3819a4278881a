// Fact asserts, fact calls and isErroneous over a class fact database of a nondeterm item(int32), a
// nondeterm pair(int32, int32), a determ last(int32), single cfg(int32) and couple(int32, int32)
// and a semi-single flag(int32), laid out by the data preparation and given their initial storage
// by the run-time data of class facts. Each case runs under the emulator (schemaRun_facts) and
// prints through the probe.
#include "controlSchemaCases.h"
#include "cvxc/Generation/DataGeneration/compoundTypeDescriptors.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"
#include "cvxc/Generation/DataPreparation/dataPreparation.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"

namespace cvx::compiler::Generation::testing {
namespace {

using ok = eFactOperationKind;

// The control schemas, with the class's facts laid out, and the database's descriptor and the facts'
// storage written into the unit before its first term (as the unit's data preparation and run-time
// data do for a real class: the facts' entities belong to the unit's object file).
class factStorageFamily final : public schemaFamily {
public:
  eClassImplementationScope* owner = nullptr;
  eDomainInfo* database = nullptr;
  std::vector<const eMemberDeclaration*> facts;
  bool laid = false;
  basicTypes::continuedMode code_Term(const eTerm* term, schemaParameter& parameter) override {
    if (!laid) {
      laid = true;
      dataPreparation::calculateClassImplementation(*owner);
      regionGuard guard(eTree::fileRegion());
      compoundTypeDescriptors::_generate_CompoundTypeDescriptor(*database, mkList<eMemberDeclaration>(facts),
                                                                runTimeData()._getReadOnlyDataSegment());
      typeDescriptorGenerator::generate_StaticTypeLibrary(
          *database, typeDescriptorGenerator::segment{runTimeData()._getReadOnlyDataSegment()});
      cgen::GEN_FlushSymbolsToSegment(runTimeData()._getReadOnlyDataSegment()); // the functors' names
    }
    return controlCodeSchemas().code_Term(term, parameter);
  }
};

class factSchemas : public controlCases {
protected:
  void SetUp() override {
    controlCases::SetUp();
    installSchemaFamily(schemaFamilyKind::control, &storage);
  }
  void TearDown() override {
    installSchemaFamily(schemaFamilyKind::control, nullptr);
    controlCases::TearDown();
  }

  struct factShape {
    std::u16string_view name;
    basicTypes::predicateMode mode;
    std::size_t arity;
  };
  // A class fact database `db` of a class of its own, laid out, with the facts in order.
  void declareFacts(std::vector<factShape> shapes) {
    regionGuard guard(eTree::fileRegion());
    const eScopeExpr* name = mk_eScopeExpr(eScopeInfo::_new(f.at(1)), {}, mkName(u"facts"), {});
    owner = eClassImplementationScope::_new(name, f.at(1));
    owner->setClassDeclaration(eClassDeclarationScope::_new(name, mkScopeExprOpt::noscope(), f.at(1)));
    std::vector<const eMemberDeclaration*> members;
    for (const factShape& shape : shapes) {
      std::vector<parameter> parameters(shape.arity, parameter{word()});
      const eTypeExpression* type = f.arrow({}, cc::cc_c);
      if (shape.arity == 1) type = f.arrow({parameters[0]}, cc::cc_c);
      if (shape.arity == 2) type = f.arrow({parameters[0], parameters[1]}, cc::cc_c);
      const auto arity = static_cast<std::int32_t>(shape.arity);
      eText text = eTree::fileRegion().copyText(shape.name);
      eFactInfo* fact =
          eFactInfo::_new(f.at(3), arity, text, owner, word(), shape.mode, eMemberKind::classmember);
      eFunctorInfo* functor = eFunctorInfo::_new_FactOrFactVariable(f.at(3), arity, text, owner, type, fact);
      fact->factFunctor(functor);
      // Each argument's run-time type is int32's type library.
      for (std::uint32_t i = 1; i <= shape.arity; ++i)
        functor->addArgLibDescriptor(
            i, mkArgumentLibraryDescriptor::typelibrary(eTools::_getDomainInfo(f.typeDeclaration(u"int32"))));
      members.push_back(mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(shape.name))));
      facts[std::u16string(shape.name)] = members.back();
    }
    eDomainInfo* database = eDomainInfo::_new_FactDB(
        f.at(2), 0, eTree::fileRegion().copyText(u"db"), owner,
        mkTypeExpression::compoundtype(mkList<eMemberDeclaration>(members), mkTerm::noterm()),
        eMemberKind::classmember);
    const eMemberDeclaration* declaration =
        mkMemberDeclaration::domain(database, mk_eMemberName(mkName(u"db")), {});
    database->sem_initialUpdate(declaration);
    dbDeclaration = declaration;
    owner->addDomain(declaration);
    std::int32_t number = 0;
    for (const eMemberDeclaration* member : members)
      eTools::_getFunctorInfo(member)->calculateFunctor(*database, ++number);
    storage.owner = owner;
    storage.database = database;
    storage.facts = members;
    storage.laid = false;
  }
  eNamedTermInfo* selectorOf(const eMemberDeclaration* fact, bool withoutFunctor = false) {
    regionGuard guard(eTree::fileRegion());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(30));
    selector->setMemberDeclaration(fact);
    selector->isAccessToSubTermWithoutFunctor(withoutFunctor);
    return selector;
  }
  // name(arguments) as a fact term.
  const eTerm* factTerm(std::u16string_view name, std::vector<const eTerm*> arguments) {
    const eMemberDeclaration* fact = facts.at(std::u16string(name));
    eNamedTermInfo* selector = selectorOf(fact);
    regionGuard guard(eTree::fileRegion());
    const eTerm* applied = mkTerm::namedterm(eTermInfo::_new(f.at(30)), mkScopeExprOpt::noscope(),
                                             mk_eSelector(selector, mkName(fact->name->name.text)));
    return mkTerm::termapplication(eApplicationInfo::_new(f.at(30)), applied, mkList<eTerm>(arguments));
  }
  const eTerm* assertOf(ok kind, std::u16string_view name, std::vector<std::int64_t> values) {
    std::vector<const eTerm*> arguments;
    for (std::int64_t value : values) arguments.push_back(number(value));
    return assertOfTerm(kind, name, arguments);
  }
  const eTerm* assertOfTerm(ok kind, std::u16string_view name, std::vector<const eTerm*> arguments) {
    const eTerm* fact = factTerm(name, arguments);
    regionGuard guard(eTree::fileRegion());
    return mkTerm::factoperation(eTermInfo::_new(f.at(31)), fact, mkFactLocation::nolocation(),
                                 mkTerm::noterm(), kind);
  }
  // One argument of a fact pattern: a variable bound to the fact's argument, a literal the
  // argument must equal, or anonymous.
  struct patternArgument {
    variableInfo* variable = nullptr;
    std::optional<std::int64_t> literal = {};
  };
  const eTerm* anonymousTerm() {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::location(eTermInfo::_new(f.at(32), word(), word()),
                            mkLocation::anonymous(eVariableInfo::_new(f.at(32))));
  }
  // name(V1, ..., Vn) as the fact operation `kind`: the fact location L and the test V1 = L[1], ...
  // (a literal k: L[i] matches k; anonymous: nothing).
  const eTerm* patternOf(ok kind, std::u16string_view name, std::vector<patternArgument> pattern) {
    std::vector<const eTerm*> arguments;
    for (const patternArgument& a : pattern)
      arguments.push_back(a.variable ? use(a.variable) : a.literal ? number(*a.literal) : anonymousTerm());
    const eTerm* fact = factTerm(name, arguments);
    variableInfo* place = f.variable(u"L" + std::u16string(name) + char16_t(u'a' + places++), word());
    const eLocation* location = as<eTerm::location>(use(place)).where;
    const eTerm* test = nullptr;
    std::uint32_t index = 0;
    for (const patternArgument& a : pattern) {
      ++index;
      if (!a.variable && !a.literal) continue;
      variableInfo* componentVariable = f.variable(
          u"C" + std::u16string(name) + char16_t(u'a' + places++) + char16_t(u'0' + index), word());
      const eMemberDeclaration* member = facts.at(std::u16string(name));
      eNamedTermInfo* selector = selectorOf(member, true);
      const eLocation* where = nullptr;
      const eTerm* component = nullptr;
      {
        regionGuard guard(eTree::fileRegion());
        eVariableInfo* occurrence = eVariableInfo::_new(f.at(32));
        occurrence->setVariableInfo(componentVariable);
        where = mkLocation::functorcomponent(occurrence, location,
                                             mk_eFunctor(selector, mkName(member->name->name.text)), index);
        component = mkTerm::location(eTermInfo::_new(f.at(32), word(), word()), where);
      }
      const eTerm* step = nullptr;
      if (a.variable) {
        step = bind(use(a.variable), component);
      } else {
        regionGuard guard(eTree::fileRegion());
        step = mkTerm::literalmatch(eUnifyTermInfo::_new(f.at(32), false), where,
                                    mkLiteral::integral(basicTypes::compileTimeInt_ex{*a.literal, true}));
      }
      test = test ? f.conj(test, step) : step;
    }
    regionGuard guard(eTree::fileRegion());
    return mkTerm::factoperation(eTermInfo::_new(f.at(33)), fact, mkFactLocation::location(location),
                                 test ? test : mkTerm::noterm(), kind);
  }
  // The fact `name` read as a fact variable.
  const eTerm* factVariableOf(std::u16string_view name) {
    eFactInfo* fact = eTools::_getFunctorInfo(facts.at(std::u16string(name)))->_getFactInfo();
    regionGuard guard(eTree::fileRegion());
    const eMemberDeclaration* variable =
        mkMemberDeclaration::factvariable(fact, mk_eMemberName(mkName(name)), eMemberKind::classmember);
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(36));
    selector->setMemberDeclaration(variable);
    return mkTerm::namedterm(eTermInfo::_new(f.at(36), word(), word()), mkScopeExprOpt::noscope(),
                             mk_eSelector(selector, mkName(name)));
  }
  // The named term selected on the object instead (object:name).
  const eTerm* selectedOn(const eTerm* object, const eTerm* named) {
    const auto& name = as<eTerm::namedterm>(named);
    regionGuard guard(eTree::fileRegion());
    return mkTerm::objectselectorapplication(name.info, object, name.selector);
  }
  // V = k, as the match of a bound variable against a literal.
  const eTerm* equals(variableInfo* v, std::int64_t value) {
    const eTerm* term = use(v);
    regionGuard guard(eTree::fileRegion());
    return mkTerm::literalmatch(eUnifyTermInfo::_new(f.at(35), false), as<eTerm::location>(term).where,
                                mkLiteral::integral(basicTypes::compileTimeInt_ex{value, true}));
  }
  const eTerm* callOf(std::u16string_view name, std::vector<variableInfo*> values) {
    std::vector<patternArgument> pattern;
    for (variableInfo* v : values) pattern.push_back({v});
    return patternOf(ok::factcall, name, pattern);
  }
  // foreach <goal> do <printed>: the goal's solutions, each printed.
  const eTerm* forEach(const eTerm* goal, std::vector<variableInfo*> printed) {
    std::vector<const eTerm*> steps{goal};
    for (variableInfo* v : printed) steps.push_back(printOf(use(v)));
    steps.push_back(f.fail());
    const eTerm* body = steps.back();
    for (std::size_t i = steps.size() - 1; i-- > 0;) body = f.conj(steps[i], body);
    return orOf(body, f.succeed());
  }
  // The clause of the procedure begun, running the steps in order.
  const eClause* clauseOf(std::vector<const eTerm*> steps) {
    const eTerm* body = steps.back();
    for (std::size_t i = steps.size() - 1; i-- > 0;) body = f.conj(steps[i], body);
    return f.clauseOf({}, body);
  }

  // retractFactDb(dbValue): the reserved predicate applied to a constant of the factDB type whose
  // value names the database, as the front end leaves `retractFactDb(db)`.
  const eTerm* retractFactDbOf() {
    f.builtinDomain(u"factDB", 8, runtime::TypeKind::factDbType);
    const eTypeExpression* valueType = f.typeName(u"factDB");
    regionGuard guard(eTree::fileRegion());
    eTypeNameInfo* name = eTypeNameInfo::_new(f.at(37));
    name->setDeclaration(dbDeclaration);
    const eTerm* names = mkTerm::typeexpressionterm(
        eBaseInfo::_new(f.at(37)),
        mkTypeExpression::typename_(mk_eTypeName(name, mkScopeExprOpt::noscope(), mkName(u"db"))));
    eConstantInfo* constant =
        eConstantInfo::_new(f.at(37), eTree::fileRegion().copyText(u"dbValue"), &f.scope(), valueType, names);
    eNamedTermInfo* constantSelector = eNamedTermInfo::_new(f.at(37));
    constantSelector->setMemberDeclaration(
        mkMemberDeclaration::constant(constant, mk_eMemberName(mkName(u"dbValue"))));
    const eTerm* value =
        mkTerm::namedterm(eTermInfo::_new(f.at(37), valueType, valueType), mkScopeExprOpt::noscope(),
                          mk_eSelector(constantSelector, mkName(u"dbValue")));
    eReservedTermInfo* reserved =
        eReservedTermInfo::_new(f.at(37), 1, eTree::fileRegion().copyText(u"retractFactDb"), &f.scope(),
                                f.arrow({{valueType}}, cc::cc_ravave));
    reserved->setSpeciallyHandledPredicates(basicTypes::speciallyHandledPredicates::retractfactdbpredicate);
    const eMemberDeclaration* member =
        mkMemberDeclaration::reservedterm(reserved, mk_eMemberName(mkName(u"retractFactDb")));
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(37));
    selector->setMemberDeclaration(member);
    const eTerm* applied = mkTerm::namedterm(eTermInfo::_new(f.at(37)), mkScopeExprOpt::noscope(),
                                             mk_eSelector(selector, mkName(u"retractFactDb")));
    return mkTerm::termapplication(eApplicationInfo::_new(f.at(37)), applied, mkList<eTerm>({value}));
  }

  factStorageFamily storage;
  const eMemberDeclaration* dbDeclaration = nullptr;
  char16_t places = 0;
  eClassImplementationScope* owner = nullptr;
  std::map<std::u16string, const eMemberDeclaration*> facts;
};

TEST_F(factSchemas, assertsAndCallsOfEachRepresentation) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    std::function<std::vector<const eTerm*>()> steps;
    std::vector<std::string> out;
    int exit = 0;
    std::string err = {};
  };
  std::vector<row> rows = {
      // assertz(item(1)), assertz(item(2)), asserta(item(0)), foreach item(X) do print(X).
      {"itemsInOrder",
       [&] {
         variableInfo* x = f.variable(u"X", word());
         return std::vector<const eTerm*>{
             assertOf(ok::assertionz, u"item", {1}), assertOf(ok::assertionz, u"item", {2}),
             assertOf(ok::assertiona, u"item", {0}), forEach(callOf(u"item", {x}), {x})};
       },
       {"0", "1", "2", "", "fail"}},
      {"noItems",
       [&] {
         variableInfo* x = f.variable(u"X", word());
         return std::vector<const eTerm*>{forEach(callOf(u"item", {x}), {x}), printOf(number(9))};
       },
       {"9", "", "fail"}},
      {"pairs",
       [&] {
         variableInfo* a = f.variable(u"A", word());
         variableInfo* b = f.variable(u"B", word());
         return std::vector<const eTerm*>{assertOf(ok::assertionz, u"pair", {1, 2}),
                                          assertOf(ok::assertionz, u"pair", {3, 4}),
                                          forEach(callOf(u"pair", {a, b}), {a, b})};
       },
       {"1", "2", "3", "4", "", "fail"}},
      // A determ fact: absent, the call fails; asserted, it holds its value.
      {"determ",
       [&] {
         variableInfo* y = f.variable(u"Y", word());
         variableInfo* z = f.variable(u"Z", word());
         return std::vector<const eTerm*>{forEach(callOf(u"last", {y}), {y}),
                                          assertOf(ok::assertionz, u"last", {5}),
                                          forEach(callOf(u"last", {z}), {z})};
       },
       {"5", "", "fail"}},
      {"determOnce",
       [&] {
         variableInfo* z = f.variable(u"Z", word());
         return std::vector<const eTerm*>{assertOf(ok::assertionz, u"last", {5}),
                                          forEach(callOf(u"last", {z}), {z})};
       },
       {"5", "", "fail"}},
      // Under fact checks a second determ fact is error 311, naming the fact and its database.
      {"determTwice",
       [&] {
         return std::vector<const eTerm*>{assertOf(ok::assertionz, u"last", {5}), printOf(number(1)),
                                          assertOf(ok::assertionz, u"last", {6}), printOf(number(2))};
       },
       {"1"},
       311 % 256,
       "Attempt to assert the second instance of the determ fact 'last' in the database"},
      // isErroneous holds while a semi-single fact has no value, and no more once it has one.
      {"erroneousUntilAsserted",
       [&] {
         auto ifErroneous = [&](std::int64_t marker) {
           const eTerm* fact = factTerm(u"flag", {number(0)});
           const eTerm* test = nullptr;
           {
             regionGuard guard(eTree::fileRegion());
             test = mkTerm::factoperation(eTermInfo::_new(f.at(34)), fact, mkFactLocation::nolocation(),
                                          mkTerm::noterm(), ok::checkerroneous);
           }
           return orOf(f.conj(test, f.conj(printOf(number(marker)), f.fail())), f.succeed());
         };
         return std::vector<const eTerm*>{ifErroneous(1), assertOf(ok::assertionz, u"flag", {3}),
                                          ifErroneous(2), printOf(number(9))};
       },
       {"1", "9", "", "fail"}},
      // A semi-single fact read as a variable: its value once asserted; without one, under fact
      // checks, error 329 naming the fact.
      {"factVariable",
       [&] {
         return std::vector<const eTerm*>{assertOf(ok::assertionz, u"flag", {3}),
                                          printOf(factVariableOf(u"flag"))};
       },
       {"3", "", "fail"}},
      // The same selected on the clause's own This is the plain fact variable.
      {"factVariableOnThis",
       [&] {
         variableInfo* self = f.variable(u"This", word());
         f.clauseInfo()->thisVariableInfoOpt(self);
         return std::vector<const eTerm*>{assertOf(ok::assertionz, u"flag", {4}),
                                          printOf(selectedOn(use(self), factVariableOf(u"flag")))};
       },
       {"4", "", "fail"}},
      {"factVariableWithoutValue",
       [&] {
         return std::vector<const eTerm*>{printOf(number(1)), printOf(factVariableOf(u"flag"))};
       },
       {"1"},
       329 % 256,
       "Single fact 'flag' from internal database"},
      {"single",
       [&] {
         variableInfo* y = f.variable(u"Y", word());
         variableInfo* a = f.variable(u"A", word());
         variableInfo* b = f.variable(u"B", word());
         return std::vector<const eTerm*>{assertOf(ok::assertionz, u"cfg", {7}),
                                          callOf(u"cfg", {y}),
                                          printOf(use(y)),
                                          assertOf(ok::assertionz, u"couple", {8, 9}),
                                          callOf(u"couple", {a, b}),
                                          printOf(use(a)),
                                          printOf(use(b))};
       },
       {"7", "8", "9", "", "fail"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    using pm = basicTypes::predicateMode;
    // Each case is a unit of its own, with facts of its own.
    declareFacts({{u"item", pm::pm_nondeterm, 1},
                  {u"pair", pm::pm_nondeterm, 2},
                  {u"last", pm::pm_determ, 1},
                  {u"cfg", pm::pm_procedure, 1},
                  {u"couple", pm::pm_procedure, 2},
                  {u"flag", pm::pm_determ, 1}});
    // flag is semi-single: one value or none (0xCCCCCCCC).
    eTools::_getFunctorInfo(facts.at(u"flag"))
        ->_getFactInfo()
        ->factRepresentationKind(basicTypes::factRepresentationKind::representfactas_erroneous);
    beginWithout(widen(r.name), 20);
    ASSERT_TRUE(
        writeCase(r.name, {clauseOf(r.steps())}, {{std::string(r.name) + ":ravave", r.out, r.exit, r.err}}))
        << recordedMessageTexts() << lastException;
    // A walk over a chain keeps its item variable as the backtrack point's cursor.
    if (std::string(r.name) == "itemsInOrder") {
      EXPECT_EQ(countOf("stackback3"), 1u) << narrow(listing);
    }
  }
}

// One source file may write several object files (one per unit here): the second unit of the
// same facts makes its own storage and symbols and never names the first one's.
TEST_F(factSchemas, aSecondUnitOfTheSameFactsHasItsOwnStorage) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  using pm = basicTypes::predicateMode;
  declareFacts({{u"item", pm::pm_nondeterm, 1}, {u"cfg", pm::pm_procedure, 1}});
  for (std::int64_t unit : {1, 2}) {
    SCOPED_TRACE(unit);
    storage.laid = false; // each unit lays out its class's data, as the unit's generation does
    std::string name = "secondUnit" + std::to_string(unit);
    beginWithout(widen(name), 20);
    variableInfo* x = f.variable(u"X" + std::u16string(1, char16_t(u'0' + unit)), word());
    variableInfo* y = f.variable(u"Y" + std::u16string(1, char16_t(u'0' + unit)), word());
    const eClause* clause =
        clauseOf({assertOf(ok::assertionz, u"item", {unit}), assertOf(ok::assertionz, u"cfg", {10 * unit}),
                  callOf(u"cfg", {y}), printOf(use(y)), forEach(callOf(u"item", {x}), {x})});
    ASSERT_TRUE(writeCase(
        name, {clause}, {{name + ":ravave", {std::to_string(10 * unit), std::to_string(unit), "", "fail"}}}))
        << recordedMessageTexts() << lastException;
  }
}

// retract and retractAll of each representation: what each removes, what the walks standing on
// the chain go on with, and that a chain's tail stays right for a later assertz.
TEST_F(factSchemas, retractsRemoveWhatMatchesAndKeepTheChainsWhole) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  using pa = patternArgument;
  struct row {
    const char* name;
    std::function<std::vector<const eTerm*>()> steps;
    std::vector<std::string> out;
    bool withGenerator = false;
  };
  auto listItems = [&](std::u16string_view name) {
    variableInfo* x = f.variable(u"X" + std::u16string(name) + char16_t(u'a' + places++), word());
    if (name == u"pair") return forEach(patternOf(ok::factcall, u"pair", {pa{x}, pa{}}), {x});
    return forEach(callOf(name, {x}), {x});
  };
  auto assertItems = [&](std::vector<std::int64_t> values) {
    std::vector<const eTerm*> steps;
    for (std::int64_t v : values) steps.push_back(assertOf(ok::assertionz, u"item", {v}));
    return steps;
  };
  auto join = [](std::vector<std::vector<const eTerm*>> parts) {
    std::vector<const eTerm*> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  std::vector<row> rows = {
      // foreach retract(item(N)) do print(N): every item once, in order, and the chain empty after.
      {"retractEach",
       [&] {
         variableInfo* n = f.variable(u"N", word());
         return join({{assertOf(ok::assertionz, u"item", {1}), assertOf(ok::assertionz, u"item", {2}),
                       assertOf(ok::assertiona, u"item", {0}),
                       forEach(patternOf(ok::retraction, u"item", {pa{n}}), {n}), listItems(u"item"),
                       printOf(number(9))}});
       },
       {"0", "1", "2", "9", "", "fail"}},
      // Items 1-5; a walk standing on 2 (its cursor on 3) while retract(item(3)) runs goes on with 4.
      {"retractUnderAWalk",
       [&] {
         variableInfo* x = f.variable(u"X", word());
         return join(
             {assertItems({1, 2, 3, 4, 5}),
              {forEach(f.conj(callOf(u"item", {x}),
                              f.conj(printOf(use(x)),
                                     f.conj(equals(x, 2), patternOf(ok::retraction, u"item", {pa{{}, 3}})))),
                       {}),
               listItems(u"item")}});
       },
       {"1", "2", "4", "5", "1", "2", "4", "5", "", "fail"}},
      // pair(1,0) pair(2,0) pair(3,1) pair(4,1): a retract over the 1s removes 3, a second retract
      // removes pair 2 (the item the walk passed last), the walk goes on and removes the tail 4; the
      // new tail is pair 1, so assertz(pair(5,1)) follows it.
      {"retractedTailComesFromTheLink",
       [&] {
         variableInfo* k = f.variable(u"K", word());
         return join(
             {{assertOf(ok::assertionz, u"pair", {1, 0}), assertOf(ok::assertionz, u"pair", {2, 0}),
               assertOf(ok::assertionz, u"pair", {3, 1}), assertOf(ok::assertionz, u"pair", {4, 1}),
               forEach(f.conj(patternOf(ok::retraction, u"pair", {pa{k}, pa{{}, 1}}),
                              f.conj(printOf(use(k)), patternOf(ok::retraction, u"pair", {pa{{}, 2}, pa{}}))),
                       {}),
               assertOf(ok::assertionz, u"pair", {5, 1}), listItems(u"pair")}});
       },
       {"3", "4", "1", "5", "", "fail"}},
      // retractAll(item(_)) unlinks every item; an assertz after it starts a new chain.
      {"retractAllItems",
       [&] {
         return join({assertItems({1, 2, 3}),
                      {patternOf(ok::retractionall, u"item", {pa{}}), listItems(u"item"),
                       assertOf(ok::assertionz, u"item", {7}), listItems(u"item")}});
       },
       {"7", "", "fail"}},
      // retractAll(pair(_, 1)) keeps the others in order and leaves the tail on the last kept one.
      {"retractAllMatching",
       [&] {
         return join({{assertOf(ok::assertionz, u"pair", {1, 1}), assertOf(ok::assertionz, u"pair", {2, 0}),
                       assertOf(ok::assertionz, u"pair", {3, 1}), assertOf(ok::assertionz, u"pair", {4, 0}),
                       assertOf(ok::assertionz, u"pair", {5, 1}),
                       patternOf(ok::retractionall, u"pair", {pa{}, pa{{}, 1}}),
                       assertOf(ok::assertionz, u"pair", {6, 0}), listItems(u"pair")}});
       },
       {"2", "4", "6", "", "fail"}},
      // A determ fact: retract takes its value once; the second retract fails.
      {"retractDeterm",
       [&] {
         variableInfo* y = f.variable(u"Y", word());
         variableInfo* z = f.variable(u"Z", word());
         return std::vector<const eTerm*>{assertOf(ok::assertionz, u"last", {5}),
                                          forEach(patternOf(ok::retraction, u"last", {pa{y}}), {y}),
                                          forEach(patternOf(ok::retraction, u"last", {pa{z}}), {z}),
                                          printOf(number(9))};
       },
       {"5", "9", "", "fail"}},
      // retractFactDb(db) empties every chain and determ fact; a later assertz starts a new chain.
      {"retractFactDb",
       [&] {
         variableInfo* y = f.variable(u"Y", word());
         return join(
             {assertItems({1, 2, 3}),
              {assertOf(ok::assertionz, u"pair", {1, 2}), assertOf(ok::assertionz, u"last", {5}),
               retractFactDbOf(), listItems(u"item"), listItems(u"pair"), forEach(callOf(u"last", {y}), {y}),
               assertOf(ok::assertionz, u"item", {7}), listItems(u"item"), printOf(number(9))}});
       },
       {"7", "9", "", "fail"}},
      // retractAll(last(_)), assertz(last(X)) for each X of gen under fact checks: never 311.
      {"retractAllBeforeAssert",
       [&] {
         variableInfo* x = f.variable(u"X", word());
         variableInfo* y = f.variable(u"Y", word());
         return std::vector<const eTerm*>{
             forEach(f.conj(genOf(x), f.conj(patternOf(ok::retractionall, u"last", {pa{}}),
                                             assertOfTerm(ok::assertionz, u"last", {use(x)}))),
                     {}),
             callOf(u"last", {y}), printOf(use(y))};
       },
       {"3", "", "fail"},
       true},
      // The same with a step between them, and a test that keeps a non-matching fact.
      {"retractAllDetermWithTest",
       [&] {
         variableInfo* y = f.variable(u"Y", word());
         return std::vector<const eTerm*>{assertOf(ok::assertionz, u"last", {5}),
                                          patternOf(ok::retractionall, u"last", {pa{{}, 4}}),
                                          callOf(u"last", {y}),
                                          printOf(use(y)),
                                          patternOf(ok::retractionall, u"last", {pa{{}, 5}}),
                                          forEach(callOf(u"last", {y}), {y}),
                                          printOf(number(9))};
       },
       {"5", "9", "", "fail"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    using pm = basicTypes::predicateMode;
    declareFacts(
        {{u"item", pm::pm_nondeterm, 1}, {u"pair", pm::pm_nondeterm, 2}, {u"last", pm::pm_determ, 1}});
    const eClause* gen = r.withGenerator ? genClause() : nullptr;
    beginWithout(widen(r.name), 20);
    const eClause* clause = clauseOf(r.steps());
    std::vector<expectedRun> runs{{std::string(r.name) + ":ravave", r.out}};
    bool written = gen ? writeCase(r.name, {gen, clause}, runs) : writeCase(r.name, {clause}, runs);
    ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
  }
}

} // namespace
} // namespace cvx::compiler::Generation::testing
