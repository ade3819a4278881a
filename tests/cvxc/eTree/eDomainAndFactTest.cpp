// Domain and fact information beyond layouts: the defining-type chain, numeric properties, the
// structure functor, the run-time descriptor kinds, type-library symbols and owners, the warning
// about unsafe use, external names; a fact's property implementations, initialisation checks,
// pointer checks and the type libraries of its generic arguments.
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxcgen/backend/generation.h"
#include "layoutFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Adds to the layout fixture a clean option state and builders for domains and facts. The builders
// hang what they make on the fixture's scope `fx`, so a test can link entities through type names
// instead of pointers.
class domainAndFactTest : public functorLayoutTest {
protected:
  // The option state is shared by the whole process, so it is reset before and after each test;
  // otherwise a test that calls checkFacts would leave its setting to the next one. TearDown
  // undoes the steps in reverse, resetting the options while the base fixture still stands.
  void SetUp() override {
    functorLayoutTest::SetUp();
    compilerState::reset();
  }
  void TearDown() override {
    compilerState::reset();
    functorLayoutTest::TearDown();
  }
  // Sets the options by parsing a command line, as a real run would. It may be called several
  // times in one test, and later calls on facts already built then see the new setting.
  static void checkFacts(bool on) {
    compilerState::initiate(
        compilerOptions::_parseCommandLine(on ? u"/check:all a.cvx" : u"/check:fac- a.cvx"));
  }
  // Makes a domain without functors and declares it under its name. The declaration is what makes
  // `fx.typeName(name)` lead back to this domain, so tests must build a domain here before they
  // expect a chain through its name to be followed. The type integer given here does not count as
  // a base type; tests set unique, super or synonym types themselves.
  eDomainInfo* plainDomain(std::u16string_view name, std::int32_t arity = 0) {
    regionGuard guard(runRegion());
    eDomainInfo* d = eDomainInfo::_new(fx.at(6), arity, name, &fx.scope(), fx.typeName(u"integer"));
    fx.declareDomain(d, name);
    return d;
  }
  // Builds the functor first and takes the fact's arity and type from it, so that the two agree,
  // then ties the functor to the fact. The defaults give an object fact in procedure mode, the one
  // combination below for which initialisation checks are recorded.
  eFactInfo* fact(std::vector<std::u16string_view> argumentTypes,
                  eMemberKind kind = eMemberKind::objectmember,
                  basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure) {
    eFunctorInfo* f = functor(u"q", argumentTypes);
    regionGuard guard(runRegion());
    eFactInfo* q = eFactInfo::_new(fx.at(3), f->getArity(), u"q", &fx.scope(), f->_getType(), mode, kind);
    q->factFunctor(f);
    return q;
  }
};

// The chain is top, by synonym, to middle, by super type, to base, which has only a unique type.
// Starting at top or at middle must therefore end at base, and the base type found from top is the
// one base itself reports.
TEST_F(domainAndFactTest, theBaseDomainFollowsNamedSuperAndSynonymTypes) {
  eDomainInfo* base = plainDomain(u"base");
  base->setUniqueType(fx.typeName(u"integer"));
  eDomainInfo* middle = plainDomain(u"middle");
  middle->setSuperType(fx.typeName(u"base"));
  eDomainInfo* top = plainDomain(u"top");
  top->setSynonymType(fx.typeName(u"middle"));
  EXPECT_EQ(top->_getInfoOfBaseDomain(), base);
  EXPECT_EQ(middle->_getInfoOfBaseDomain(), base);
  EXPECT_EQ(top->_getBaseType_rec(), base->_tryGetBaseType());
  // A cycle of synonyms ends instead of looping.
  eDomainInfo* a = plainDomain(u"a");
  eDomainInfo* b = plainDomain(u"b");
  a->setSynonymType(fx.typeName(u"b"));
  b->setSynonymType(fx.typeName(u"a"));
  // Only the fact that a result comes back is checked; which of the two domains is given for a
  // cycle is left open.
  EXPECT_NE(a->_getInfoOfBaseDomain(), nullptr);
  eDomainInfo* lone = plainDomain(u"lone");
  // With no type to follow, a domain is its own base domain. That does not give it a base type, so
  // asking for one is an internal error, not a null result.
  EXPECT_EQ(lone->_getInfoOfBaseDomain(), lone);
  EXPECT_EQ(caughtInternalError([&] { lone->_getBaseType_rec(); }), u"getBaseType_rec: Missing base type");
}

TEST_F(domainAndFactTest, aDomainNamedOrAppliedUnfoldsToItselfUnlessItIsASynonym) {
  eDomainInfo* plain = plainDomain(u"plain");
  plainDomain(u"alias")->setSynonymType(fx.typeName(u"plain"));
  eDomainInfo* broken = plainDomain(u"broken");
  broken->setSynonymType(fx.typeName(u"plain"));
  // The synonym type is already set when the flag is raised, so the row for this domain shows that
  // the error flag alone stops the unfolding.
  broken->errorFlag(true);
  // Takes the name node out of the plain type name and applies it to an empty argument list, so
  // both forms refer to the same name and differ only in the kind of expression.
  const auto applied = [&](std::u16string_view name) {
    return mkTypeExpression::typeapplication(as<eTypeExpression::typename_>(fx.typeName(name)).name,
                                             mkList<eTypeExpression>({}));
  };
  // Compares the domain behind the name, not the expression node, because unfolding a synonym may
  // yield a different node from the one a test would build.
  const auto isPlain = [&](const eTypeExpression* type) {
    return is<eTypeExpression::typename_>(type) &&
           as<eTypeExpression::typename_>(type).name->info->domainInfo() == plain;
  };
  struct row {
    const char* what;
    const eTypeExpression* type;
    bool unfoldsToPlain; // else to itself
  };
  const std::vector<row> rows = {
      {"a plain domain's name", fx.typeName(u"plain"), false},
      {"a plain domain applied", applied(u"plain"), false},
      {"a synonym's name", fx.typeName(u"alias"), true},
      {"a synonym applied", applied(u"alias"), true},
      {"a synonym in error, applied", applied(u"broken"), false},
      {"a name of no declared domain, applied", applied(u"nowhere"), false},
  };
  // A type that does not unfold must come back as the very same node: the comparison below is
  // between pointers, so an equal copy would fail.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const eTypeExpression* unfolded = eTools::_unfoldSynonymType(r.type);
    if (r.unfoldsToPlain)
      EXPECT_TRUE(isPlain(unfolded));
    else
      EXPECT_EQ(unfolded, r.type);
  }
}

TEST_F(domainAndFactTest, numericPropertiesAndStructureFunctorsAreInternalErrorsWhenMissing) {
  eDomainInfo* d = plainDomain(u"count");
  // The two getters differ when nothing is set: the `_tryGet` form returns null, the other raises
  // an internal error that names the domain.
  EXPECT_EQ(d->_tryGetNumericProperties(), nullptr);
  EXPECT_EQ(caughtInternalError([&] { d->_getNumericProperties(); }),
            u"eDomainInfo::getNumericProperties: No numeric properties for domain 's::count");
  eDomainInfo::numericProperties p{};
  p.kind = eDomainInfo::numericProperties::Kind::integralproperties;
  p.bitSize = 16;
  d->setNumericProperties(p);
  EXPECT_EQ(d->_getNumericProperties().bitSize, 16u);
  // The properties can be set once only; a second call raises an error even when the value is
  // identical, so callers must ask `_tryGetNumericProperties` first if they are unsure.
  EXPECT_EQ(caughtCoreError([&] { d->setNumericProperties(p); }).first,
            runtime::ErrorCode::determFactAsserted);
  EXPECT_EQ(caughtInternalError([&] { d->_getStructureFunctorInfo(); }),
            u"eDomainInfo::getStructureFunctorInfo: Illegal not-functorless type 's::integer' for domain "
            u"'s::count'");
  // Two functors leave no single one to act as the structure. Only the raising of an error is
  // checked, not its wording.
  eDomainInfo* two = domain(u"two", {functor(u"f", {u"integer"}), functor(u"g", {})});
  EXPECT_NE(caughtInternalError([&] { two->_getStructureFunctorInfo(); }), u"");
}

TEST_F(domainAndFactTest, runTimeDescriptorKindsInTheirOrderOfPrecedence) {
  regionGuard guard(runRegion());
  // The functors decide the first kinds: none of colour's takes an argument, so it is enumeric,
  // while tree becomes compound because node takes a string.
  eDomainInfo* enumeration = domain(u"colour", {functor(u"red", {}), functor(u"green", {})});
  eDomainInfo* compound = domain(u"tree", {functor(u"leaf", {}), functor(u"node", {u"string"})});
  eDomainInfo* structure =
      domain(u"point", {functor(u"p", {u"integer", u"integer"}, eCallingConvention::cc_ravave)});
  // Like point this has a single functor, but it is built without the `cc_ravave` argument, and it
  // gets the aligned kind instead of the plain functorless one.
  eDomainInfo* aligned = domain(u"packed", {functor(u"p", {u"byte1", u"byte1", u"integer"})});
  eDomainInfo* classDb = eDomainInfo::_new_FactDB(fx.at(7), 0, u"db", &fx.scope(), fx.typeName(u"integer"),
                                                  eMemberKind::classmember);
  eDomainInfo* objectDb = eDomainInfo::_new_FactDB(fx.at(7), 0, u"odb", &fx.scope(), fx.typeName(u"integer"),
                                                   eMemberKind::objectmember);
  eDomainInfo* inlined =
      eDomainInfo::_new_inline(fx.at(7), u"inline4", &fx.scope(), fx.typeName(u"integer"), 4);
  const std::pair<eDomainInfo*, R> rows[] = {
      {enumeration, R::enumericType},
      {compound, R::compoundType},
      {structure, R::functorlessType},
      {aligned, R::alignedFunctorlessType},
      {classDb, R::classFactsDatabaseType},
      {objectDb, R::objectFactsDatabaseType},
      {inlined, R::inlineType}, // inline even though also functorless
  };
  for (const auto& [d, kind] : rows)
    EXPECT_EQ(d->_gen_GetRunTimeTypeDescriptorKind_compoundType(), kind)
        << std::string(d->originalName().begin(), d->originalName().end());
  EXPECT_TRUE(enumeration->isEnumeric());
  EXPECT_TRUE(structure->isFunctorless());
}

TEST_F(domainAndFactTest, typeLibrariesAndNamesOfDomains) {
  // The code generator is opened here and closed by GEN_Terminate on the last line. Keep to EXPECT
  // checks in between: a failing ASSERT returns from the test at once and would skip the closing
  // call.
  cgen::GEN_CreateObjectFile(nullptr);
  eDomainInfo* generic = plainDomain(u"list{T}", 1);
  // For a generic domain the name is cut at the brace, since the arity is reported beside it:
  // `list{T}` with arity 1 becomes list and 1.
  EXPECT_EQ(generic->deb_GetNameAndArity(), (std::pair<std::u16string, std::int32_t>{u"list", 1}));
  EXPECT_EQ(plainDomain(u"x{y}")->deb_GetNameAndArity().first, u"x{y}"); // arity 0 keeps its name
  // The owner of a generic base domain of a non-predicate type needs a library made at run time.
  EXPECT_EQ(generic->_gen_GetTypeLibraryOwner(), generic);
  EXPECT_EQ(generic->_gen_NeedsStaticTypeLibraryCreation(), nullptr);
  eDomainInfo* plain = plainDomain(u"plain");
  EXPECT_EQ(plain->_gen_NeedsStaticTypeLibraryCreation(), plain);
  // The library entity is made on first request and then handed out again. Finishing the source
  // drops it, so the request after finish_compile1Source yields another entity and a pointer kept
  // from before no longer matches.
  referedEntity* library = plain->_gen_GetTypeLibraryReferedEntity();
  EXPECT_EQ(plain->_gen_GetTypeLibraryReferedEntity(), library);
  EXPECT_EQ(plain->_gen_GetTypeDescriptorReferedEntity(), plain->gen_GetReferedEntity());
  plain->finish_compile1Source();
  EXPECT_NE(plain->_gen_GetTypeLibraryReferedEntity(), library);
  // External names are computed once; a literal type names the built-in domain it stands for.
  EXPECT_EQ(plain->_gen_GetExternalName(), u"$plain$s$0$domain$");
  EXPECT_EQ(plain->_gen_GetExternalName(), u"$plain$s$0$domain$");
  eDomainInfo* literal = plainDomain(u"$integerUnsignedLiteral");
  literal->isCompileTimeType(true);
  EXPECT_EQ(literal->_gen_GetExternalName(), u"$unsigned$s$0$domain$");
  // Being marked as a compile-time type is not enough to get a name: this literal has no built-in
  // domain to stand for, so asking for its external name is an internal error.
  eDomainInfo* other = plainDomain(u"$realLiteral");
  other->isCompileTimeType(true);
  EXPECT_EQ(caughtInternalError([&] { other->_gen_GetExternalName(); }),
            u"Illegal usage of compile-time type 's::$realLiteral'");
  cgen::GEN_Terminate();
}

TEST_F(domainAndFactTest, unsafeUseIsReportedOncePerDomain) {
  eDomainInfo* d = plainDomain(u"packed");
  regionGuard guard(runRegion());
  ePredicateInfo* p = ePredicateInfo::_new(fx.at(9), 1, u"p", &fx.scope(), fx.typeName(u"integer"));
  ePredicateInfo* q = ePredicateInfo::_new(fx.at(10), 1, u"q", &fx.scope(), fx.typeName(u"integer"));
  // Both uses are unsafe, with different predicates and conventions, yet only the first is
  // reported: the message names p and stdcall, and the use in q adds none.
  d->unsafeTypeUsageInPredicate(fx.at(20), *p, eCallingConvention::cc_stdcall);
  d->unsafeTypeUsageInPredicate(fx.at(21), *q, eCallingConvention::cc_c);
  messageMgr::flush();
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 653u);
  EXPECT_EQ(messages[0].text, u"Ravave aligned domain 's::packed' used in 'stdcall' predicate 's::p/1'");
}

TEST_F(domainAndFactTest, interfaceDomainsAreTheirObjectTypes) {
  regionGuard guard(runRegion());
  const eTypeVariable* t = mkTypeVariable::name(eTypeVariableInfo::_new(fx.at(3)), mkName(u"T"), true);
  eDomainInfo* d = eDomainInfo::_new_interfaceDomain(fx.at(1), 1, u"collection", &fx.scope(), &fx.scope(),
                                                     mkList<eTypeVariable>({t}));
  const eTypeExpression* type = d->_getType();
  ASSERT_TRUE(is<eTypeExpression::objecttype>(type));
  // The synonym type is the same node as the object type, so code that unfolds synonyms arrives at
  // the interface's object type.
  EXPECT_EQ(d->_tryGetSynonymType(), type);
  // The variable was already given when the domain was made and is now passed twice more; the list
  // still holds it once, so adding parameters again does no harm.
  d->addParameter_list(mkList<eTypeVariable>({t, t}));
  EXPECT_EQ(d->_getTypeParameterList().size(), 1u);
}

TEST_F(domainAndFactTest, propertyImplementationsAreRecordedAndRetiredLocalOnesReported) {
  eFactInfo* q = fact({u"integer"});
  regionGuard guard(runRegion());
  // The two retired properties carry the same attribute and differ in their scope: old lies in
  // this local one, older in the fixture's. Only the local one is to be reported.
  fixtureScope local(u"impl", true);
  ePredicateInfo* plain = ePredicateInfo::_new(fx.at(30), 0, u"size", &fx.scope(), fx.typeName(u"integer"));
  ePredicateInfo* retired = ePredicateInfo::_new(
      fx.at(31), 0, u"old", &local, fx.typeName(u"integer"),
      mkList<attribute>({deprecateAttribute::_new_retired(fx.call(u"retired", {fx.string(u"gone")}))}));
  ePredicateInfo* retiredPublic = ePredicateInfo::_new(
      fx.at(32), 0, u"older", &fx.scope(), fx.typeName(u"integer"),
      mkList<attribute>({deprecateAttribute::_new_retired(fx.call(u"retired", {fx.string(u"gone")}))}));
  EXPECT_FALSE(q->isPropertyImplementation(plain));
  q->setPropertyImplementation_withClauseOpt(plain, typeSubstitution::null(), nullptr);
  q->setPropertyImplementation_withClauseOpt(retiredPublic, typeSubstitution::null(), nullptr);
  q->setPropertyImplementation_withClauseOpt(retired, typeSubstitution::null(), nullptr);
  q->setPropertyImplementation_withClauseOpt(retired, typeSubstitution::null(), nullptr);
  EXPECT_TRUE(q->isPropertyImplementation(plain));
  EXPECT_TRUE(q->isPropertyImplementation(retired));
  std::vector<ePredicateInfo*> order;
  // Returning true lets the enumeration go on to the next implementation. It yields them in the
  // order they were recorded and does not merge repeats, so retired appears twice.
  q->tryGetImplementedProperty_nd([&](ePredicateInfo* p, typeSubstitution*, eClauseInfo*) {
    order.push_back(p);
    return true;
  });
  EXPECT_EQ(order, (std::vector<ePredicateInfo*>{plain, retiredPublic, retired, retired}));
  messageMgr::flush();
  // Messages with other codes are passed over. A 305 for the property older would fail both the
  // text comparison and the count.
  std::size_t reports = 0;
  for (const auto& m : messageMgr::recordedMessages())
    if (m.code == 305) {
      ++reports;
      EXPECT_EQ(m.text, u"Retired entity 'impl::old' has implementation");
    }
  EXPECT_EQ(reports, 2u); // once per recorded implementation of the retired local property
}

TEST_F(domainAndFactTest, initialisationChecksOnlyForSingleUserObjectFactsWhenFactsAreChecked) {
  regionGuard guard(runRegion());
  eClauseInfo* first = eClauseInfo::_new(fx.at(40));
  eClauseInfo* second = eClauseInfo::_new(fx.at(41));
  checkFacts(false);
  eFactInfo* q = fact({u"integer"});
  // Registered while fact checks are off, this must leave no trace: once they are on, the second
  // clause is still expected to need no check until a later registration covers it.
  q->registerFactInitializationCheck(true, first);
  EXPECT_FALSE(q->needFactInitializationCheckInClause(first));
  checkFacts(true);
  // This fact and the class fact after it are registered just as q is further down, with checks
  // on. The mode of the one and the member kind of the other are what keep them unchecked.
  eFactInfo* determ = fact({u"integer"}, eMemberKind::objectmember, basicTypes::predicateMode::pm_determ);
  determ->registerFactInitializationCheck(false, first);
  EXPECT_FALSE(determ->needFactInitializationCheckInClause(first));
  eFactInfo* classFact = fact({u"integer"}, eMemberKind::classmember);
  classFact->registerFactInitializationCheck(false, first);
  EXPECT_FALSE(classFact->needFactInitializationCheckInClause(first));
  // Registering the same clause twice is harmless, and it marks that clause alone.
  q->registerFactInitializationCheck(false, first);
  q->registerFactInitializationCheck(false, first);
  EXPECT_TRUE(q->needFactInitializationCheckInClause(first));
  EXPECT_FALSE(q->needFactInitializationCheckInClause(second));
  // With true and no clause the check is no longer tied to a registered clause, so the second one,
  // never registered by itself, now needs it too.
  q->registerFactInitializationCheck(true, nullptr);
  EXPECT_TRUE(q->needFactInitializationCheckInClause(second));
  q->isInternal(true); // a fact the compiler made is not checked
  EXPECT_FALSE(q->needFactInitializationCheckInClause(second));
}

TEST_F(domainAndFactTest, pointerChecksAndTypeLibrariesOfFactArguments) {
  checkFacts(true);
  eFactInfo* q = fact({u"integer", u"string", u"real", u"string"});
  // The argument information is worked out by this call, so it must come before the queries.
  // Arguments are numbered from 1, and with integer, string, real, string only the strings, 2 and
  // 4, need a pointer check.
  q->_calculate_Fact(0);
  std::vector<basicTypes::argumentNumber> checked;
  for (basicTypes::argumentNumber n = 1; n <= 4; ++n)
    if (q->gen_IsFactArgumentNeedRunTimePointerCheck(n)) checked.push_back(n);
  EXPECT_EQ(checked, (std::vector<basicTypes::argumentNumber>{2, 4}));
  checkFacts(false);
  eFactInfo* unchecked = fact({u"string"});
  unchecked->_calculate_Fact(0);
  EXPECT_FALSE(unchecked->gen_IsFactArgumentNeedRunTimePointerCheck(1));

  // A generic argument's type library comes from the class implementation.
  const eTerm* library = fx.string(u"library of T");
  fx.scope().typeLibraries[u"T"] = library;
  regionGuard guard(runRegion());
  eFunctorInfo* f = functor(u"g", {});
  eFactInfo* generic =
      eFactInfo::_new_FactVariable(fx.at(3), 1, u"g", &fx.scope(), fx.predicateType({fx.typeVariable(u"T")}),
                                   fx.integer(0), eMemberKind::objectmember);
  // The libraries follow the functor's type as it stands when the fact is calculated, not the type
  // the fact was made with. Here T is argument 2 and finds its library in the scope, while
  // integer, argument 1, has none and gives null.
  f->setType(fx.predicateType({fx.typeName(u"integer"), fx.typeVariable(u"T")}));
  generic->factFunctor(f);
  generic->_calculate_Fact(0);
  EXPECT_EQ(generic->_gen_TryGetArgumentTypeLibrary(2), library);
  EXPECT_EQ(generic->_gen_TryGetArgumentTypeLibrary(1), nullptr);
  EXPECT_TRUE(generic->gen_IsInlinedFactVariableCheck());
  // The scope holds no library for U, so calculating the fact again after this change must fail
  // rather than leave the argument without one.
  f->setType(fx.predicateType({fx.typeVariable(u"U")}));
  EXPECT_EQ(caughtInternalError([&] { generic->_calculate_Fact(0); }),
            u"eFactInfo::maybeStoreArgumentTL: No type library for fact 'g' argument 'U'");
  generic->isInternal(true); // the compiler's own facts need none
  // The same call raised an error a moment ago; that it now returns is the whole check.
  generic->_calculate_Fact(0);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
