// Clause, variable and term information: shared variables of head locations and their depth
// rule, the retired-member report, clones (with their entry guard, without the substitution),
// term types with their lazy meta-variables, formulas, occurrences' binding data and the debug
// offsets of variables.
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <optional>
#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

// Exercises what clauses, variables and terms record about themselves: which occurrences share one
// variable, what a copy carries over, which values may be set again and how a refused change is
// reported. Tests typically get a clause from the fixture or make an information object, change
// it, then compare pointers where sharing matters and texts where names or messages matter.
// Refusals come in three forms, entity exceptions, core errors and internal errors, each caught by
// its own helper. Test bodies run with the file region current. Compiler options, recorded
// messages and the override cursor outlive a single object, so the order of setting, reading and
// resetting them matters.
class clauseInfoTest : public entityTest {
protected:
  // Declared before the guard, so it is constructed first and destroyed last. It is given its
  // region explicitly and does not depend on the guard.
  entityFixture fx{fileRegion()};
  // Keeps the file region current for the whole test body, so that objects made by a plain _new go
  // there.
  regionGuard guard{fileRegion()};

  // Runs the action and returns the description of the entity exception it throws. If none comes,
  // a failure is recorded and the empty text is returned, so the caller's comparison fails as
  // well. Exceptions of other types pass through.
  std::u16string entityText(const std::function<void()>& action) {
    try {
      action();
    } catch (const entityException& e) {
      return e.description();
    }
    ADD_FAILURE() << "no exception";
    return {};
  }
};

TEST_F(clauseInfoTest, headLocationsShareOneVariablePerPositionAndDepth) {
  eClauseInfo* clause = fx.beginClause(20);
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eTypeExpression* string = fx.typeName(u"string");
  // Each use of a variable has its own eVariableInfo, the occurrence. The location calls attach to
  // it the variableInfo that occurrences of one location share.
  eVariableInfo* first = eVariableInfo::_new(fx.at(20, 3));
  eVariableInfo* second = eVariableInfo::_new(fx.at(21, 3));
  clause->_mk_argument(integer, first, 1);
  clause->_mk_argument(string, second, 1);
  // Both calls name argument 1 of the same clause, so the second finds the variable of the first,
  // although it brings another type. The type string is not stored: the shared variable keeps
  // integer.
  ASSERT_EQ(first->_getVariableInfo(), second->_getVariableInfo());
  EXPECT_EQ(std::u16string_view(first->_getVariableInfo()->name()), u"@1");
  EXPECT_EQ(first->_getVariableInfo()->_getType(), integer); // the first call's type

  eVariableInfo* result = eVariableInfo::_new(fx.at(22));
  clause->_mk_resultLocation(integer, result);
  EXPECT_EQ(std::u16string_view(result->_getVariableInfo()->name()), u"@@");

  // point(X) two levels below argument 1 never shares with the level-one component.
  // The functor is resolved, as functor components are made after their functors are known.
  eNamedTermInfo* pointInfo = eNamedTermInfo::_new(fx.at(23));
  pointInfo->setMemberDeclaration(mkMemberDeclaration::functor(
      eFunctorInfo::_new(fx.at(23), 1, u"point", &fx.scope(), integer), mk_eMemberName(mkName(u"point"))));
  const eFunctor* point = mk_eFunctor(pointInfo, mkName(u"point"));
  eVariableInfo* a1 = eVariableInfo::_new(fx.at(23));
  // Argument 1 again, hence the variable @1 once more. The call returns the location, which serves
  // as parent for the component below.
  const eLocation* arg = clause->_mk_argument(integer, a1, 1);
  eVariableInfo* level1 = eVariableInfo::_new(fx.at(23));
  const eLocation* c1 = clause->_mk_functorComponent(integer, level1, arg, point, 1);
  eVariableInfo* level2 = eVariableInfo::_new(fx.at(23));
  // The parent is now the component c1 and not the argument. Functor and index are the same as for
  // level1, so depth alone keeps the two variables apart.
  const eLocation* c2 = clause->_mk_functorComponent(integer, level2, c1, point, 1);
  EXPECT_NE(level1->_getVariableInfo(), level2->_getVariableInfo());
  EXPECT_EQ(std::u16string_view(level1->_getVariableInfo()->name()), u"@1.point#1");
  EXPECT_EQ(std::u16string_view(level2->_getVariableInfo()->name()), u"@1.point#1.point#1");
  // Making a component of argument 1 marks the variable of that argument. The mark is visible
  // through the very first occurrence, because it sits on the shared variable.
  EXPECT_TRUE(first->_getVariableInfo()->isConverted2FunctorComponent);
  eVariableInfo* again = eVariableInfo::_new(fx.at(24));
  // Same parent c1, functor and index as for level2, so no new variable is made.
  clause->_mk_functorComponent(integer, again, c1, point, 1);
  EXPECT_EQ(again->_getVariableInfo(), level2->_getVariableInfo());
  // A third level of another functor and a two-digit index: the name lists the chain outside in.
  eNamedTermInfo* pairInfo = eNamedTermInfo::_new(fx.at(25));
  pairInfo->setMemberDeclaration(mkMemberDeclaration::functor(
      eFunctorInfo::_new(fx.at(25), 12, u"pair", &fx.scope(), integer), mk_eMemberName(mkName(u"pair"))));
  eVariableInfo* level3 = eVariableInfo::_new(fx.at(25));
  clause->_mk_functorComponent(integer, level3, c2, mk_eFunctor(pairInfo, mkName(u"pair")), 12);
  EXPECT_EQ(std::u16string_view(level3->_getVariableInfo()->name()), u"@1.point#1.point#1.pair#12");
  std::size_t variables = 0;
  // The callback counts and returns true to have the enumeration go on. The sharing calls above
  // must not add to the count.
  clause->_getVariableInfo_nd([&](variableInfo*) { return ++variables, true; });
  EXPECT_EQ(variables, 5u); // @1, @@, and the three components

  // Argument names below and above the ones made once, and one asked again, in another clause.
  eClauseInfo* other = fx.beginClause(30);
  for (const auto& [index, name] : std::vector<std::pair<std::int32_t, std::u16string_view>>{
           {0, u"@0"}, {9, u"@9"}, {31, u"@31"}, {32, u"@32"}, {117, u"@117"}, {9, u"@9"}}) {
    // Every turn uses a fresh occurrence, since a variable is attached to an occurrence once. The
    // last row asks for index 9 a second time and must get the same name.
    eVariableInfo* occurrence = eVariableInfo::_new(fx.at(30));
    other->_mk_argument(integer, occurrence, index);
    EXPECT_EQ(std::u16string_view(occurrence->_getVariableInfo()->name()), name) << index;
  }
}

// A family's locations are found again only when the whole location is equal: a component of
// the same depth and index under another argument or the result, or of another index, gets its
// own variable, named after its location.
TEST_F(clauseInfoTest, aComponentSharesOnlyWithTheComponentOfTheSameArgumentAndIndex) {
  const eTypeExpression* integer = fx.typeName(u"integer");
  eNamedTermInfo* pairInfo = eNamedTermInfo::_new(fx.at(40));
  pairInfo->setMemberDeclaration(mkMemberDeclaration::functor(
      eFunctorInfo::_new(fx.at(40), 2, u"pair", &fx.scope(), integer), mk_eMemberName(mkName(u"pair"))));
  const eFunctor* pair = mk_eFunctor(pairInfo, mkName(u"pair"));
  eClauseInfo* clause = fx.beginClause(40);
  // A marker for the helper below, which then asks for the result location. It cannot clash with
  // the argument indexes in the table, which are all positive.
  constexpr std::int32_t result = -1;
  // Makes a new parent occurrence and a new component occurrence on each call, so two calls can
  // yield the same variable only by finding an equal location in the clause.
  auto component = [&](std::int32_t argument, std::uint32_t index) {
    eVariableInfo* parentOccurrence = eVariableInfo::_new(fx.at(40));
    const eLocation* parent = argument == result ? clause->_mk_resultLocation(integer, parentOccurrence)
                                                 : clause->_mk_argument(integer, parentOccurrence, argument);
    eVariableInfo* occurrence = eVariableInfo::_new(fx.at(40));
    clause->_mk_functorComponent(integer, occurrence, parent, pair, index);
    return occurrence->_getVariableInfo();
  };
  // The reference for the table: component 1 of argument 1. Of the rows, just the one with the
  // same argument and index may return this pointer.
  const variableInfo* first = component(1, 1);
  const struct {
    std::int32_t argument;
    std::uint32_t index;
    const char16_t* name;
    bool shared;
  } rows[] = {
      {1, 1, u"@1.pair#1", true},       {2, 1, u"@2.pair#1", false},     {1, 2, u"@1.pair#2", false},
      {result, 1, u"@@.pair#1", false}, {12, 10, u"@12.pair#10", false},
  };
  for (const auto& row : rows) {
    const variableInfo* found = component(row.argument, row.index);
    EXPECT_EQ(std::u16string_view(found->name()), row.name) << row.argument << "/" << row.index;
    // Comparing pointers is needed beside the name, because two separate variables could carry the
    // same text.
    EXPECT_EQ(found == first, row.shared) << row.argument << "/" << row.index;
  }
}

// An attribute without a term whose one purpose is to answer true to isRetired, which makes a
// member carrying it count as retired.
class retiringAttribute final : public attribute {
public:
  explicit retiringAttribute(const cursor& c) : attribute(mkTerm::noterm(), c) {}
  bool isRetired() const override { return true; }
};

TEST_F(clauseInfoTest, aRetiredMemberWithAClauseIsReportedWithSeeAlso) {
  retiringAttribute* retired = fileRegion().make<retiringAttribute>(fx.at(5));
  const attribute* attributes[] = {retired};
  ePredicateInfo* info =
      ePredicateInfo::_new(fx.at(5, 7), 0, u"old", &fx.scope(), fx.predicateType({}),
                           mkList<attribute>(std::span<const attribute* const>(attributes)));
  const eMemberDeclaration* old = mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"old")),
                                                                 eMemberKind::classmember, mkTerm::noterm());
  eClauseInfo* clause = fx.beginClause(30);
  // Attaching the declaration to a clause is what raises the report. The declaration is stored all
  // the same, as the next check shows.
  clause->setMemberDeclaration(old);
  EXPECT_EQ(clause->_tryGetMemberDeclaration(), old);
  // The flush has to come before the recorded messages are read.
  messageMgr::flush();
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 305u);
  EXPECT_EQ(messages[0].text, u"Retired entity 's::old/0' has implementation");
  // The message points at the declaration of the member, at(5, 7), and the clause at(30) appears
  // as the place to see also.
  EXPECT_EQ(messages[0].position, fx.at(5, 7));
  EXPECT_EQ(messages[0].seeAlso, std::vector<cursor>{fx.at(30)});
  // The declaration of a clause is set once. Even the identical pointer is refused the second
  // time.
  EXPECT_EQ(caughtCoreError([&] { clause->setMemberDeclaration(old); }).first,
            runtime::ErrorCode::determFactAsserted);
}

TEST_F(clauseInfoTest, clonesShareFlagsAndLinesButNothingElse) {
  eClauseInfo* original = fx.beginClause(40);
  original->isDelegate(true);
  // Gives the original a variable, so that the count of 0 on the clone shows that variables are
  // not copied.
  original->addVariableInfo(variableInfo::_new(runtime::InsertSymbol(u"X")));
  const eTerm* ready = fx.name(u"ready");
  original->entryGuardInfoOpt(eClauseInfo::entryGuardInfo{fx.at(39), u"entry", u"Entry", ready});
  original->setTypeSubstitution(typeSubstitution::_new(fx.at(40), {}, {}));
  // Everything set above must be in place before this call, since the clone takes its data at this
  // moment.
  eClauseInfo* clone = eClauseInfo::_new_info(*original);
  // The entry guard goes with the clone, the substitution does not.
  const std::optional<eClauseInfo::entryGuardInfo> guard = clone->entryGuardInfoOpt();
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ(guard->term, ready);
  EXPECT_EQ(guard->second, u"Entry");
  EXPECT_EQ(clone->getTypeSubstitution(), typeSubstitution::null());
  EXPECT_NE(original->getTypeSubstitution(), typeSubstitution::null());
  // Clearing the guard on the original must not reach the clone, which shows that the clone holds
  // its own.
  original->entryGuardInfoOpt(std::nullopt);
  EXPECT_FALSE(original->entryGuardInfoOpt().has_value());
  EXPECT_TRUE(clone->entryGuardInfoOpt().has_value());
  // Cloning changes the original too: both sides report that they are cloned.
  EXPECT_TRUE(original->isCloned());
  EXPECT_TRUE(clone->isCloned());
  EXPECT_TRUE(clone->isDelegate());
  EXPECT_FALSE(clone->canBeProfiled());
  std::size_t variables = 0;
  clone->_getVariableInfo_nd([&](variableInfo*) { return ++variables, true; });
  EXPECT_EQ(variables, 0u);
  EXPECT_EQ(clone->_getCursor(), original->_getCursor());
  // The clone starts without a member declaration, so it needs its own before code asks for one
  // with _getMemberDeclaration.
  EXPECT_EQ(entityText([&] { clone->_getMemberDeclaration(); }), u"Declaration not set");
  // Asking twice gives the same range, so it belongs to the clause and is not made anew by each
  // call. The clone's range differs from the original's.
  EXPECT_EQ(clone->deb_AddressRange(), clone->deb_AddressRange());
  EXPECT_NE(clone->deb_AddressRange(), original->deb_AddressRange());
}

TEST_F(clauseInfoTest, clauseLineNumbersAreSavedOnlyWithDebugInformation) {
  struct row {
    const char16_t* commandLine;
    std::vector<std::uint32_t> heads, lasts;
  };
  const row rows[] = {{u"/debug:none a.cvx", {}, {}},
                      {u"a.cvx", {12, 30}, {14, 30}}, // line numbers are on by default
                      {u"/debug:lineno a.cvx", {12, 30}, {14, 30}},
                      {u"/debug:full a.cvx", {12, 30}, {14, 30}}};
  for (const row& r : rows) {
    // The options are installed before the clause saves lines, because they decide whether
    // anything is kept.
    compilerState::initiate(compilerOptions::_parseCommandLine(r.commandLine));
    // A new clause for each row, so that the lists start empty and hold the lines of this row
    // alone.
    eClauseInfo* clause = eClauseInfo::_new(fx.at(1));
    const cursor twoLines{nullptr, (12u << 12) | 3, (14u << 12) | 9};
    clause->deb_SaveClauseLineNumbers(*eBaseInfo::_new(twoLines));
    clause->deb_SaveClauseLineNumbers(*eBaseInfo::_getPredefined()); // nothing to save
    clause->deb_SaveClauseLineNumbers(*eBaseInfo::_new(fx.at(30)));
    const auto listOf = [](const listField<std::uint32_t>& list) {
      std::vector<std::uint32_t> lines;
      for (std::uint32_t line : list) lines.push_back(line);
      return lines;
    };
    EXPECT_EQ(listOf(clause->deb_HeadLineNo_list()), r.heads);
    EXPECT_EQ(listOf(clause->deb_LastClauseLineNo_list()), r.lasts);
  }
  // Removes the options of the last row, so that they do not carry over into other tests.
  compilerState::reset();
}

TEST_F(clauseInfoTest, typeVariablesFindTheirTermsByNameFlagOrIdentity) {
  eClauseInfo* clause = fx.beginClause(70);
  // Makes a new type variable with each call. A later lookup with an equal name and flag can
  // therefore not succeed by pointer and has to compare the two values.
  const auto variable = [&](const char16_t* name, bool scopeParameter) {
    return mkTypeVariable::name(eTypeVariableInfo::_new(fx.at(70)), mkName(name), scopeParameter);
  };
  // Anonymous variables have no name to compare, so the pointer kept in firstAnonymous is the one
  // way to find its term again.
  const auto anonymous = [&] {
    return mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(fx.at(70)));
  };
  const eTerm* local = fx.integer(1);
  const eTerm* parameter = fx.integer(2);
  const eTerm* unnamed = fx.integer(3);
  const eTypeVariable* firstAnonymous = anonymous();
  clause->addTypeVar2term(variable(u"T", false), local);
  // The same name T with the other flag is a separate entry: it must neither replace nor hide the
  // term stored for the local T.
  clause->addTypeVar2term(variable(u"T", true), parameter);
  clause->addTypeVar2term(firstAnonymous, unnamed);
  EXPECT_EQ(clause->_tryGetTermByTypeVar(variable(u"T", false)), local);
  EXPECT_EQ(clause->_tryGetTermByTypeVar(variable(u"T", true)), parameter);
  EXPECT_EQ(clause->_tryGetTermByTypeVar(firstAnonymous), unnamed);
  // A second anonymous variable equals none of the stored ones, and a lookup that finds nothing
  // returns null.
  EXPECT_EQ(clause->_tryGetTermByTypeVar(anonymous()), nullptr);
  EXPECT_EQ(clause->_tryGetTermByTypeVar(variable(u"U", false)), nullptr);
}

TEST_F(clauseInfoTest, aLocalSubroutineIsRegisteredOnce) {
  eClauseInfo* clause = fx.beginClause(80);
  auto* first = fileRegion().make<eTermReferenceInfo>(fx.integer(1));
  auto* second = fileRegion().make<eTermReferenceInfo>(fx.integer(2));
  // Each reference is registered twice, in alternation, so a check against just the latest entry
  // would not keep the duplicates out.
  for (eTermReferenceInfo* r : {first, second, first, second}) clause->registerLocalSubroutine(r);
  std::vector<eTermReferenceInfo*> registered;
  clause->_getLocalSubroutine_nd([&](eTermReferenceInfo* r) { return registered.push_back(r), true; });
  // The enumeration yields each reference once, in the order of first registration.
  EXPECT_EQ(registered, (std::vector<eTermReferenceInfo*>{first, second}));
}

TEST_F(clauseInfoTest, termTypesAreMadeOnceAndConflictsAreRefused) {
  eTermInfo* term = eTermInfo::_new(fx.at(50));
  // The try form reports that there is no type and makes none. The plain form below makes a
  // meta-variable and stores it, so from then on both return the same pointer.
  EXPECT_EQ(term->_tryGetType(), nullptr);
  const eTypeExpression* t = term->_getType();
  ASSERT_TRUE(is<eTypeExpression::typemetavariable>(t));
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(t).name(), u"T");
  EXPECT_EQ(term->_getType(), t);
  EXPECT_EQ(term->_tryGetType(), t);
  EXPECT_TRUE(is<eTypeExpression::typemetavariable>(term->_getContextType()));
  // The context type gets a meta-variable of its own, named CT, separate from the T of the type.
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(term->_getContextType()).name(), u"CT");

  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  fx.builtinDomain(u"string", 4, runtime::TypeKind::stringType);
  eTermInfo* typed = eTermInfo::_new(fx.at(51));
  typed->setType(fx.typeName(u"integer"));
  typed->setType(fx.typeName(u"integer")); // an equal type again is accepted
  // A different type is refused, and the text names both the stored and the new one.
  EXPECT_EQ(entityText([&] { typed->setType(fx.typeName(u"string")); }),
            u"Type already set: s::integer (new: s::string)");
  // The way to change a type that is already set: it replaces the type and the context type
  // together, without the conflict check.
  typed->resetTypeAndContextType(fx.typeName(u"string"));
  EXPECT_EQ(eTools::_typeExpression2Message(typed->_tryGetType()), u"s::string");
  EXPECT_EQ(eTools::_typeExpression2Message(typed->_tryGetContextType()), u"s::string");

  eFormulaInfo* formula = eFormulaInfo::_new(fx.at(52));
  // A formula has no type: it answers with notypeexpression where a term would make a
  // meta-variable. Setting a type is an error, while setting a context type has no effect.
  EXPECT_TRUE(is<eTypeExpression::notypeexpression>(formula->_getType()));
  formula->setContextType(fx.typeName(u"integer")); // accepted and ignored
  EXPECT_EQ(formula->_tryGetContextType(), nullptr);
  EXPECT_EQ(entityText([&] { formula->setType(fx.typeName(u"integer")); }),
            u"Cannot set the type on a formula: s::integer");
  // The same kind is accepted on a plain eTermInfo in the next test, so the refusal belongs to the
  // formula class.
  EXPECT_EQ(caughtInternalError(
                [&] { formula->setOptimizationKind(eFormulaInfo::optimizationKind::opk_skiplinenoinfo); }),
            u"eFormulaInfo::optimizationKind: Cannot set optimizationKind");
}

// The small fields of term information share the information's word with the stored mode's
// outcomes: setting any of them, to any value, leaves the others as they were.
TEST_F(clauseInfoTest, theSmallTermFieldsAndTheModeOutcomesAreIndependent) {
  using kind = eFormulaInfo::optimizationKind;
  // Three of the five outcomes are present, two at the information's own cursor and one at
  // another, so the stored mode cannot be rebuilt from the own cursor alone.
  const cutMode::mode mode{fx.at(70), std::nullopt, fx.at(70), std::nullopt, fx.at(71)};
  const kind kinds[] = {kind::opk_none, kind::opk_skipfactpresencecheck, kind::opk_skiplinenoinfo};
  const std::optional<conversionKind> conversions[] = {std::nullopt, conversionKind::ck_checked,
                                                       conversionKind::ck_unchecked, conversionKind::ck_try};
  // The loops cover 3 * 4 * 2 * 2 = 48 combinations, each on a new information.
  for (const kind optimization : kinds)
    for (const std::optional<conversionKind> conversion : conversions)
      for (const bool implicitThis : {false, true})
        for (const bool withMode : {false, true}) {
          eTermInfo* info = eTermInfo::_new(fx.at(70));
          // The mode goes in before the small fields, so a field that wrote over the outcomes
          // would be caught by the last checks.
          if (withMode) info->setCutMode(mode);
          info->isImplicitQualificationWithTHIS(true); // then set back where the row says so
          info->convertedValueKindOpt(conversionKind::ck_try);
          // All three fields first get a value and then the one of the row. A setter that merely
          // added to the old bits, without clearing them, would fail where the row asks for none
          // or false.
          info->setOptimizationKind(kind::opk_skiplinenoinfo);
          info->setOptimizationKind(optimization);
          info->convertedValueKindOpt(conversion);
          info->isImplicitQualificationWithTHIS(implicitThis);
          // Names the failing combination as optimization/conversion/implicit THIS/mode. A missing
          // conversion prints as 0.
          const std::string row = std::to_string(static_cast<int>(optimization)) + "/" +
                                  std::to_string(conversion ? static_cast<int>(*conversion) : 0) + "/" +
                                  std::to_string(implicitThis) + "/" + std::to_string(withMode);
          EXPECT_EQ(info->getOptimizationKind(), optimization) << row;
          EXPECT_EQ(info->convertedValueKindOpt(), conversion) << row;
          EXPECT_EQ(info->isImplicitQualificationWithTHIS(), implicitThis) << row;
          EXPECT_EQ(info->hasCutMode(), withMode) << row;
          // Without a mode the answer is nullopt, which differs from a mode that has no outcomes.
          EXPECT_EQ(info->_tryGetCutModeOutcomes(),
                    withMode ? std::optional(cutMode::outcomesOf(mode)) : std::nullopt)
              << row;
        }
}

// A mode whose outcomes all arise at the information's own cursor is kept without its cursors:
// every mode reads back as stored, also from a copy made while an override cursor replaces the
// copy's own cursor.
TEST_F(clauseInfoTest, aStoredModeReadsBackWhereverItsOutcomesArise) {
  // The information is made at own, so the rows differ in whether all, some or none of their
  // outcomes lie at the cursor of the information.
  const cursor own = fx.at(80), other = fx.at(81);
  const std::optional<cursor> none;
  const struct {
    const char* name;
    cutMode::mode mode;
  } rows[] = {
      {"one outcome here", {none, none, own, none, none}},
      {"three outcomes here", {own, none, own, none, own}},
      {"here and elsewhere", {own, none, other, none, own}},
      {"elsewhere only", {none, other, none, other, none}},
      {"no outcome", {}},
  };
  for (const auto& row : rows) {
    eFormulaInfo* info = eFormulaInfo::_new(own);
    info->setCutMode(row.mode);
    // Holds for the last row too: a stored mode without outcomes still counts as a mode.
    ASSERT_TRUE(info->hasCutMode()) << row.name;
    EXPECT_EQ(*info->_tryGetCutMode(), row.mode) << row.name;
    EXPECT_EQ(info->_tryGetCutModeOutcomes(), cutMode::outcomesOf(row.mode)) << row.name;
    info->setCutMode(row.mode); // the same mode again
    EXPECT_EQ(*eFormulaInfo::_new_info(*info)->_tryGetCutMode(), row.mode) << row.name;
    // The copy gets cursor at(82), while outcomes of the mode may lie at(80). If the copy merely
    // noted that they arise at its own cursor, they would read back as at(82), so the mode needs
    // its real cursors here.
    eBaseInfo::setOverrideCursor(fx.at(82));
    const eFormulaInfo* copy = eFormulaInfo::_new_info(*info);
    eBaseInfo::resetOverrideCursor();
    EXPECT_EQ(copy->_getCursor(), fx.at(82)) << row.name;
    EXPECT_EQ(*copy->_tryGetCutMode(), row.mode) << row.name;
  }
}

// A stored mode keeps a cursor for each of its outcomes in a record made to its size: for every set
// of outcomes, the mode of an information made and given its mode right after (beside it in the
// region) leaves the first mode as it was, and so does a copy of the first.
TEST_F(clauseInfoTest, everySetOfOutcomesKeepsItsOwnCursors) {
  using field = cutMode::cursorOpt cutMode::mode::*;
  // Pointers to the five outcome members. Bit k of the set stands for entry k, so the loop can
  // fill a mode from a number.
  constexpr field fields[] = {&cutMode::mode::FailPreCut, &cutMode::mode::FailPostCut,
                              &cutMode::mode::SucceedPreCut, &cutMode::mode::SucceedPostCut,
                              &cutMode::mode::Backtrack};
  // All five outcomes are present, at cursors that differ from those of the first mode, so an
  // overlap between the two records would show up in the comparison.
  const cutMode::mode next{fx.at(90), fx.at(91), fx.at(92), fx.at(93), fx.at(94)};
  // Five outcomes give 2^5 = 32 sets, from the empty one to all of them.
  for (unsigned set = 0; set < 32; ++set) {
    cutMode::mode mode;
    for (unsigned k = 0; k < std::size(fields); ++k)
      if (set & 1u << k) mode.*fields[k] = fx.at(80 + k);
    eFormulaInfo* first = eFormulaInfo::_new(fx.at(70));
    first->setCutMode(mode);
    // Must come right after the first mode is stored and before it is read back. That order places
    // the two records next to each other.
    eFormulaInfo::_new(fx.at(71))->setCutMode(next);
    ASSERT_TRUE(first->hasCutMode()) << set;
    EXPECT_EQ(*first->_tryGetCutMode(), mode) << set;
    EXPECT_EQ(*eFormulaInfo::_new_info(*first)->_tryGetCutMode(), mode) << set;
  }
}

TEST_F(clauseInfoTest, copiesCarryTermDataAndCutModeAsSpecified) {
  eTermInfo* source = eTermInfo::_new(fx.at(60));
  source->setOptimizationKind(eFormulaInfo::optimizationKind::opk_skipfactpresencecheck);
  source->setCutMode(cutMode::mode{fx.at(60), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  // A term copy keeps the optimization kind and drops the mode. The formula copy made from the
  // same source further down keeps the mode.
  eTermInfo* copy = eTermInfo::_new_info(*source);
  EXPECT_EQ(copy->getOptimizationKind(), eFormulaInfo::optimizationKind::opk_skipfactpresencecheck);
  EXPECT_EQ(source->getOptimizationKind(), eFormulaInfo::optimizationKind::opk_skipfactpresencecheck);
  EXPECT_FALSE(copy->hasCutMode());
  EXPECT_EQ(copy->_tryGetCutModeOutcomes(), std::nullopt);
  EXPECT_EQ(copy->_tryGetType(), nullptr); // no meta-variable made by copying
  // Everything else of the term data is carried too.
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eTypeExpression* string = fx.typeName(u"string");
  eConstantInfo* constant = eConstantInfo::_new(fx.at(60), u"k", &fx.scope(), integer, fx.integer(1));
  eTermInfo* full = eTermInfo::_new(fx.at(60), integer, string);
  full->isImplicitQualificationWithTHIS(true);
  full->constantSubstitutionOpt(constant);
  full->convertedValueKindOpt(conversionKind::ck_try);
  eTermInfo* fullCopy = eTermInfo::_new_info(*full);
  EXPECT_EQ(fullCopy->_tryGetType(), integer);
  EXPECT_EQ(fullCopy->_tryGetContextType(), string);
  EXPECT_TRUE(fullCopy->isImplicitQualificationWithTHIS());
  EXPECT_EQ(fullCopy->constantSubstitutionOpt(), constant);
  EXPECT_EQ(fullCopy->convertedValueKindOpt(), conversionKind::ck_try);
  eFormulaInfo* formulaCopy = eFormulaInfo::_new_info(*source);
  ASSERT_TRUE(formulaCopy->hasCutMode());
  EXPECT_EQ(*formulaCopy->_tryGetCutMode(), *source->_tryGetCutMode());
  source->setCutMode(*source->_tryGetCutMode()); // the same mode again
  // An empty mode is a different mode, not a request to clear the stored one, so it is refused.
  EXPECT_EQ(caughtCoreError([&] { source->setCutMode(cutMode::mode{}); }).first,
            runtime::ErrorCode::determFactAsserted);

  // The mode and the constant substitution are kept together: storing either keeps the other,
  // in either order.
  for (const bool modeFirst : {true, false}) {
    // A new information for each order, because the mode can be set to a given value once and the
    // second round must not find the data of the first.
    eTermInfo* both = eTermInfo::_new(fx.at(62));
    const cutMode::mode mode{std::nullopt, fx.at(62), std::nullopt, std::nullopt, fx.at(63)};
    if (modeFirst) both->setCutMode(mode);
    both->constantSubstitutionOpt(constant);
    if (!modeFirst) both->setCutMode(mode);
    EXPECT_EQ(both->constantSubstitutionOpt(), constant) << modeFirst;
    ASSERT_TRUE(both->hasCutMode()) << modeFirst;
    EXPECT_EQ(*both->_tryGetCutMode(), mode) << modeFirst;
    EXPECT_EQ(both->_tryGetCutModeOutcomes(), cutMode::outcomesOf(mode)) << modeFirst;
    EXPECT_EQ(eFormulaInfo::_new_info(*both)->_tryGetCutModeOutcomes(), cutMode::outcomesOf(mode))
        << modeFirst;
    EXPECT_EQ(*eFormulaInfo::_new_info(*both)->_tryGetCutMode(), mode) << modeFirst;
    // Copying as a term has to separate the two: the constant substitution goes along and the mode
    // stays behind.
    eTermInfo* termCopy = eTermInfo::_new_info(*both);
    EXPECT_EQ(termCopy->constantSubstitutionOpt(), constant) << modeFirst;
    EXPECT_FALSE(termCopy->hasCutMode()) << modeFirst;
  }

  eSucceedTermInfo* made = eSucceedTermInfo::_new(fx.at(61));
  EXPECT_FALSE(made->needsCodesGeneration());
  EXPECT_FALSE(made->isDiagnosticsEnabled());
  const eTerm* succeed = mkTerm::succeedterm(made);
  // A succeed term is not wrapped in a reference. The result is again a succeedterm and refers to
  // the same information object.
  const eTerm* duplicate = eTermReferenceInfo::_mk_termReference(succeed);
  ASSERT_TRUE(is<eTerm::succeedterm>(duplicate));
  EXPECT_EQ(as<eTerm::succeedterm>(duplicate).info, made);
  // An integer term, in contrast, is wrapped in a termreference, which prints as the term it
  // refers to.
  const eTerm* reference = eTermReferenceInfo::_mk_termReference(fx.integer(5));
  ASSERT_TRUE(is<eTerm::termreference>(reference));
  EXPECT_EQ(eTools::_term2Message(reference), u"5");
  EXPECT_EQ(eBoundnessInfo::_new_info(*eBoundnessInfo::_new_bound(fx.at(62)))->isBound(), true);
}

TEST_F(clauseInfoTest, occurrencesKeepBindingDataAndShareTheVariable) {
  eVariableInfo* fresh = eVariableInfo::_new(fx.at(70));
  EXPECT_FALSE(fresh->isVariableInfoSet());
  // A new occurrence has none of its data. The three binding getters answer with an entity
  // exception, while the missing variable is a core error, so callers have to expect both kinds.
  EXPECT_EQ(entityText([&] { fresh->_getBindingTransition(); }), u"bindingTransistion not set");
  EXPECT_EQ(entityText([&] { fresh->_getBindingStateBefore(); }), u"bindingStateBefore not set");
  EXPECT_EQ(entityText([&] { fresh->_getBindingStateAfter(); }), u"bindingStateAfter not set");
  EXPECT_EQ(caughtCoreError([&] { fresh->_getVariableInfo(); }).first,
            runtime::ErrorCode::singleFactHasNoValue);

  const eBindingState* freeState = mkBindingState::freebs(eBaseInfo::_new(fx.at(70)));
  const eBindingState* boundState = mkBindingState::boundbs(eBaseInfo::_new(fx.at(70)));
  // The states before and after are given on creation, but the transition is not, so the try form
  // returns nothing for it.
  eVariableInfo* a = eVariableInfo::_new(fx.at(71), freeState, boundState);
  EXPECT_EQ(a->_getBindingStateBefore(), freeState);
  EXPECT_EQ(a->_getBindingStateAfter(), boundState);
  EXPECT_FALSE(a->_tryGetBindingTransition());
  // A state given on creation already counts as set, so setting it is refused, and
  // resetBindingStateBefore is the way to replace it.
  EXPECT_EQ(caughtCoreError([&] { a->setBindingStateBefore(boundState); }).first,
            runtime::ErrorCode::determFactAsserted);
  a->resetBindingStateBefore(boundState);
  EXPECT_EQ(a->_getBindingStateBefore(), boundState);

  eClauseInfo* clause = fx.beginClause(72);
  variableInfo* x = variableInfo::_newUserVariable(runtime::InsertSymbol(u"X"), *clause);
  a->setVariableInfo(x);
  a->setBindingTransition(eVariableInfo::bindingTransition::beingbound);
  // The copy refers to the same variable x and takes over the transition and both states. The
  // state before is boundState, the value put in by the reset above.
  eVariableInfo* b = eVariableInfo::_new_info(*a);
  EXPECT_EQ(b->_getVariableInfo(), x);
  EXPECT_EQ(b->_getBindingTransition(), eVariableInfo::bindingTransition::beingbound);
  EXPECT_EQ(b->_getBindingStateBefore(), boundState);
  EXPECT_EQ(b->_getBindingStateAfter(), boundState);
  const eTerm* library = fx.integer(9);
  // Set after b was made, so a new copy is needed to show that the library term is carried as
  // well.
  a->typeLibTermOpt(library);
  EXPECT_EQ(eVariableInfo::_new_info(*a)->typeLibTermOpt(), library);
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  // The type set through a is read back through b: it is kept on the shared variable and not on
  // the occurrence.
  a->setType(fx.typeName(u"integer"));
  EXPECT_EQ(eTools::_typeExpression2Message(b->_getType()), u"s::integer");
}

TEST_F(clauseInfoTest, sharedVariablesMakeTheirTypeOnceAndReportASecondType) {
  variableInfo* v = variableInfo::_new(runtime::InsertSymbol(u"Y"));
  // The first request makes a meta-variable named after the variable and stores it, so a second
  // request returns the same pointer.
  const eTypeExpression* made = v->_getType();
  EXPECT_EQ(v->_getType(), made);
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(made).name(), u"Y");
  EXPECT_TRUE(v->needsNoAllocation);
  EXPECT_TRUE(v->isStackReusingEnabled);
  // Resetting to notypeexpression leaves the variable without a type: the try form returns null,
  // and the next plain request makes a new meta-variable.
  v->resetType(mkTypeExpression::notypeexpression());
  EXPECT_EQ(v->_tryGetType(), nullptr);
  EXPECT_NE(v->_getType(), made);
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  // The text of the meta-variable is taken from the variable itself and built into the expected
  // message, so the test does not depend on how it is printed.
  const std::u16string meta = eTools::_typeExpression2Message(v->_getType());
  EXPECT_EQ(caughtInternalError([&] { v->setType(fx.typeName(u"integer")); }),
            u"variableInfo::setType: Type already set: " + meta + u" (new: s::integer)");
  // A place in a register has no stack offset, so the debug information stays without one until
  // the variable is given a place on the stack.
  v->setPlace(cgen::placeKeeper::register_{3});
  EXPECT_FALSE(v->_getDebugInfo()->stackOffset().has_value());
  v->setPlace(cgen::placeKeeper::stack{-8});
  EXPECT_EQ(v->_getDebugInfo()->stackOffset(), -8);
}

TEST_F(clauseInfoTest, aPropertyIsSeenThroughTheAccessorItsUseNeeds) {
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeExpression* integer = fx.typeName(u"integer");
  // The flow tells the two accessors apart: output makes this the get accessor, and input below
  // makes the set accessor.
  ePropertyInfo* get =
      ePropertyInfo::_new(fx.at(1), u"size", &fx.scope(), integer, mkFlow::output(eBaseInfo::_new(fx.at(1))));
  ePropertyInfo* set =
      ePropertyInfo::_new(fx.at(2), u"size", &fx.scope(), integer, mkFlow::input(eBaseInfo::_new(fx.at(2))));
  const eMemberDeclaration* getter =
      mkMemberDeclaration::property(get, mk_eMemberName(mkName(u"size")), eMemberKind::objectmember);
  const eMemberDeclaration* setter =
      mkMemberDeclaration::property(set, mk_eMemberName(mkName(u"size")), eMemberKind::objectmember);
  eNamedTermInfo* read = eNamedTermInfo::_new(fx.at(3));
  eNamedTermInfo* assign = eNamedTermInfo::_new(fx.at(4));
  // Marks this use as the target of an assignment. The other use, read, keeps the default and
  // stands for every other access.
  assign->isFactVariableOrPropertyAssign(true);
  const eTypeExpression* native = fx.predicateType({integer});
  struct row {
    const char* what;
    const eMemberDeclaration* member;
    const eNamedTermInfo* use;
    bool withNative;
    const eTypeExpression* expected;
  };
  const row rows[] = {
      // in this order: the native types are stored from the first row that has them on
      {"get accessor read", getter, read, false, integer},
      {"set accessor assigned", setter, assign, false, set->_getPredicateArrowType()},
      {"set accessor otherwise, without native type", setter, read, false, set->_getPredicateArrowType()},
      {"get accessor assigned keeps its declared type", getter, assign, true, integer},
      {"set accessor assigned, native type present", setter, assign, true, set->_getPredicateArrowType()},
      {"set accessor otherwise, native type", setter, read, true, native},
  };
  for (const row& r : rows) {
    // Stored when first needed and then kept, as nothing removes it. A row that expects no native
    // type therefore has to come before the rows that have one.
    if (r.withNative && !set->_tryGetNativeArrowType()) set->setNativeArrowType(native);
    if (r.withNative && !get->_tryGetNativeArrowType()) get->setNativeArrowType(native);
    // The set accessor gives its predicate type when assigned, with or without a native type. In
    // any other use it gives the native type if there is one, else the predicate type. The get
    // accessor gives integer in both uses.
    EXPECT_EQ(eTools::_getMemberType_forInstance(*r.use, r.member), r.expected) << r.what;
  }
}

TEST_F(clauseInfoTest, debugOffsetsAreLittleEndianWords) {
  variableInfo_deb* debug = variableInfo_deb::_new();
  // With no stack offset set and no functor offsets there is still one word, and it is zero.
  EXPECT_EQ(debug->_getIntegerOffsets(0), std::vector<std::uint8_t>(4, 0));
  debug->stackOffset(8);
  const std::int32_t four = 4, twelve = 12;
  const std::int32_t* offsets[] = {&four, &twelve};
  debug->offsetsFromFunctor(mkList<std::int32_t>(std::span<const std::int32_t* const>(offsets)));
  // Twenty bytes are five words of four bytes, low byte first: the stack offset 8, the functor
  // offsets 4 and 12, then two zero words.
  EXPECT_EQ(debug->_getIntegerOffsets(2),
            (std::vector<std::uint8_t>{8, 0, 0, 0, 4, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  debug->stackOffset(-2);
  const std::vector<std::uint8_t> negative = debug->_getIntegerOffsets(0);
  // As a 32-bit word, -2 is 0xFFFFFFFE, so its low byte FE comes first. Just the first word is
  // compared, because the functor offsets are still set.
  EXPECT_EQ(std::vector<std::uint8_t>(negative.begin(), negative.begin() + 4),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));

  variableInfo_deb* shown = variableInfo_deb::_new();
  basicTypes::packedCursor start = 0, end = 0;
  eBaseInfo* clause = eBaseInfo::_new(cursor{nullptr, 10 << 12, 30 << 12});
  // No cursor has been recorded yet, and the start is then all ones, so a caller can tell that
  // there is no range.
  shown->getSourceRangeForBrowseInfo(*clause, start, end);
  EXPECT_EQ(start, 0xFFFFFFFFu);
  shown->sourceCursor(cursor{nullptr, 12 << 12, 12 << 12 | 5});
  shown->sourceCursor(cursor{nullptr, 13 << 12, 13 << 12}); // the first stays
  shown->maybeUpdateStartCursor(cursor{nullptr, 11 << 12, 0});
  shown->getSourceRangeForBrowseInfo(*clause, start, end);
  EXPECT_EQ(start, 11u << 12);
  EXPECT_EQ(end, 30u << 12);
  // A predefined cursor is no place in a source, and it must not count as the forced cursor: the
  // one given next still takes effect.
  shown->forceValueCursor(basicTypes::_createPredefinedCursor());
  shown->forceValueCursor(cursor{nullptr, 14 << 12, 14 << 12 | 2});
  // The forced cursor now supplies both ends, 14:0 to 14:2, in place of the recorded start and the
  // end of the clause.
  shown->getSourceRangeForBrowseInfo(*clause, start, end);
  EXPECT_EQ(start, 14u << 12);
  EXPECT_EQ(end, 14u << 12 | 2);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
