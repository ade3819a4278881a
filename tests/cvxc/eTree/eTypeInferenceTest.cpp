// The undoable parts of type analysis: arrow-type unification with its mode order and calling
// conventions, meta-variable binding with the occurs check and bounds undone in order, named
// terms' tentative choices, and type substitution with instantiation.
#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/entityException.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using M = basicTypes::predicateMode;
using C = eCallingConvention;

class typeInferenceTest : public entityTest {
protected:
  entityFixture fx{fileRegion()};
  regionGuard guard{fileRegion()};
  void SetUp() override {
    entityTest::SetUp();
    fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  }
  eTypeMetaVariableInfo* metaOf(const eTypeExpression* t) {
    return as<eTypeExpression::typemetavariable>(t).info;
  }
  // A bound list of one lower bound, integer; the bound lives as long as the test.
  eTypeMetaVariableInfo::boundList oneLowerIntegerBound() {
    lowerInteger_.emplace(eTypeMetaVariableInfo::bound{eTypeMetaVariableInfo::literalSubtype::normal,
                                                       eTypeMetaVariableInfo::boundKind::lower,
                                                       fx.typeName(u"integer"), fx.at(1)});
    const eTypeMetaVariableInfo::bound* one[] = {&*lowerInteger_};
    return mkList<eTypeMetaVariableInfo::bound>(std::span<const eTypeMetaVariableInfo::bound* const>(one));
  }
  std::optional<eTypeMetaVariableInfo::bound> lowerInteger_;
  static std::u16string entityText(const eTypeMetaVariableInfo& v) {
    try {
      v._getType();
    } catch (const entityException& e) {
      return e.description();
    }
    return u"no exception";
  }
};

TEST_F(typeInferenceTest, arrowUnificationFollowsTheModeOrderAndConventions) {
  struct row {
    M mode1;
    C cc1;
    M mode2;
    C cc2;
    bool unifies;
  };
  const row rows[] = {
      {M::pm_procedure, C::cc_stdcall, M::pm_determ, C::cc_apicall, true},
      {M::pm_determ, C::cc_apicall, M::pm_procedure, C::cc_stdcall, false},
      {M::pm_failure, C::cc_c, M::pm_multi, C::cc_c, false},
      {M::pm_multi, C::cc_c, M::pm_failure, C::cc_c, false},
      {M::pm_erroneous, C::cc_c, M::pm_multi, C::cc_c, true},
      {M::pm_erroneous, C::cc_c, M::pm_nondeterm, C::cc_c, true},
      {M::pm_determ, C::cc_c, M::pm_multi, C::cc_c, false},
      {M::pm_procedure, C::cc_ravave, M::pm_procedure, C::cc_c, false},
      {M::pm_failure, C::cc_ravave, M::pm_nondeterm, C::cc_ravave, true},
  };
  for (const row& r : rows) {
    eUndoSource source;
    eArrowTypeInfo* a = eArrowTypeInfo::_new(fx.at(1), r.mode1, r.cc1);
    eArrowTypeInfo* b = eArrowTypeInfo::_new(fx.at(1), r.mode2, r.cc2);
    EXPECT_EQ(a->tryUnify(source, *b), r.unifies)
        << static_cast<int>(r.mode1) << " " << static_cast<int>(r.mode2);
    EXPECT_FALSE(source.hasActionListener()); // both declared: nothing stored
  }
}

TEST_F(typeInferenceTest, instancesTakeModesFromDeclaredSidesOrLinkAndUndo) {
  eUndoSource source;
  eArrowTypeInfo* instance = eArrowTypeInfo::_new_instance(fx.at(1));
  eArrowTypeInfo* declared = eArrowTypeInfo::_new(fx.at(1), M::pm_procedure, C::cc_ravave);
  ASSERT_TRUE(instance->tryUnify(source, *declared));
  EXPECT_EQ(instance->_tryGetMode(), M::pm_procedure);
  EXPECT_EQ(instance->_tryGetCallingConvention(), C::cc_ravave);
  source.sendAction();
  EXPECT_FALSE(instance->_tryGetMode());
  EXPECT_FALSE(instance->_tryGetCallingConvention());

  eUndoSource link;
  eArrowTypeInfo* first = eArrowTypeInfo::_new_instance(fx.at(1));
  eArrowTypeInfo* second = eArrowTypeInfo::_new_instance(fx.at(1), C::cc_c);
  ASSERT_TRUE(first->tryUnify(link, *second));
  first->setMode(M::pm_determ); // stored on the side linked to
  EXPECT_EQ(second->_tryGetMode(), M::pm_determ);
  EXPECT_EQ(first->_tryGetMode(), M::pm_determ);
  eArrowTypeInfo* copy = eArrowTypeInfo::_new_info(*first);
  EXPECT_EQ(copy->_tryGetMode(), M::pm_determ);
  EXPECT_EQ(copy->_tryGetCallingConvention(), C::cc_c);

  eUndoSource replace;
  eArrowTypeInfo* cInstance = eArrowTypeInfo::_new_instance(fx.at(1), C::cc_c);
  eArrowTypeInfo* stdcall = eArrowTypeInfo::_new(fx.at(1), M::pm_procedure, C::cc_stdcall);
  ASSERT_TRUE(stdcall->tryUnify(replace, *cInstance));
  EXPECT_EQ(cInstance->_tryGetCallingConvention(), C::cc_stdcall);
  replace.sendAction();
  EXPECT_FALSE(cInstance->_tryGetMode());
  EXPECT_FALSE(cInstance->_tryGetCallingConvention());
}

TEST_F(typeInferenceTest, metaVariablesBindWithTheOccursCheckAndUndo) {
  eUndoSource source;
  const eTypeExpression* v = eTools::_mk_eTypeMetaVariable(u"V");
  const eTypeExpression* w = eTools::_mk_eTypeMetaVariable(u"W");
  const eTypeExpression* u = eTools::_mk_eTypeMetaVariable(u"U");
  EXPECT_FALSE(metaOf(v)->trySetType(source, v));
  const eTypeExpression* listOfW = fx.predicateType({w});
  ASSERT_TRUE(metaOf(w)->trySetType(source, fx.predicateType({v})));
  EXPECT_FALSE(metaOf(v)->trySetType(source, listOfW)); // W is bound to a type holding V
  EXPECT_TRUE(metaOf(v)->trySetType(source, fx.predicateType({u})));
  EXPECT_EQ(entityText(*metaOf(u)), u"Type not set (U$" + decimalText(metaOf(u)->number()) + u")");
  source.sendAction();
  EXPECT_EQ(metaOf(v)->_tryGetType(), nullptr);
  EXPECT_TRUE(is<eTypeExpression::typemetavariable>(metaOf(v)->_mk_type()));
}

TEST_F(typeInferenceTest, theOccursCheckLooksIntoEveryTypeThatHoldsTypes) {
  const eTypeExpression* v = eTools::_mk_eTypeMetaVariable(u"V");
  const eTypeExpression* unbound = eTools::_mk_eTypeMetaVariable(u"W");
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eTypeName* list = as<eTypeExpression::typename_>(fx.typeName(u"integer")).name;
  struct row {
    const char* what;
    const eTypeExpression* type;
    bool occurs;
  };
  const row rows[] = {
      {"formally named", mkTypeExpression::formallynamedtype(v, u"X"), true},
      {"boxed", mkTypeExpression::boxtype(v), true},
      {"type library", mkTypeExpression::typelibtype(v), true},
      {"type argument", mkTypeExpression::typeapplication(list, mkList<eTypeExpression>({integer, v})), true},
      {"object type argument", mkTypeExpression::objecttype(&fx.scope(), mkList<eTypeExpression>({v})), true},
      {"predicate argument", fx.predicateType({integer, v}), true},
      {"function result", fx.predicateType({integer}, v), true},
      {"another unbound meta-variable", unbound, false},
      {"a type name", integer, false},
      {"a function without it", fx.predicateType({integer}, unbound), false},
  };
  for (const row& r : rows) {
    eUndoSource source;
    EXPECT_EQ(!metaOf(v)->trySetType(source, r.type), r.occurs) << r.what;
    EXPECT_EQ(metaOf(v)->_tryGetType() == nullptr, r.occurs) << r.what; // a failure changes nothing
    source.sendAction();
  }
}

TEST_F(typeInferenceTest, boundsAreRestoredLastInFirstOut) {
  eTypeMetaVariableInfo* v = metaOf(eTools::_mk_eTypeMetaVariable(u"V"));
  const auto list1 = oneLowerIntegerBound();
  eUndoSource s1, s2;
  v->setBounds(s1, list1, {});
  v->setBounds(s1, {}, list1); // the same source saves once
  v->setBounds(s2, list1, list1);
  eTypeMetaVariableInfo::boundList lower, upper;
  s2.sendAction();
  v->getBounds(lower, upper);
  EXPECT_EQ(lower.size(), 0u);
  EXPECT_EQ(upper.size(), 1u);
  EXPECT_FALSE(s2.hasActionListener()); // the restore took itself off its source
  s1.sendAction();
  v->getBounds(lower, upper);
  EXPECT_EQ(lower.size() + upper.size(), 0u);

  eUndoSource t1, t2;
  v->setBounds(t1, list1, {});
  v->setBounds(t2, {}, list1);
  try {
    t1.sendAction();
    ADD_FAILURE() << "undone out of order";
  } catch (const entityException& e) {
    EXPECT_EQ(e.description(), u"Incorrect undo order");
  }
}

// Bounds set under a source made for good are never restored, so nothing is saved for it: an
// undo of an earlier source still finds its own saved bounds the newest and brings them back.
TEST_F(typeInferenceTest, boundsSetForGoodAreNotSavedForAnUndo) {
  eTypeMetaVariableInfo* v = metaOf(eTools::_mk_eTypeMetaVariable(u"V"));
  const auto list1 = oneLowerIntegerBound();
  eUndoSource earlier;
  eUndoSource forGood(eUndoSource::forGood);
  v->setBounds(earlier, list1, {});
  v->setBounds(forGood, list1, list1);
  EXPECT_FALSE(forGood.hasActionListener());
  eTypeMetaVariableInfo::boundList lower, upper;
  v->getBounds(lower, upper);
  EXPECT_EQ(lower.size() + upper.size(), 2u);
  earlier.sendAction();
  v->getBounds(lower, upper);
  EXPECT_EQ(lower.size() + upper.size(), 0u);
}

// Deferred tests stay with their variable in the order added; removing the fact-type tests keeps
// the conversion tests; a variable without tests yields none. hasTests answers whether any is
// left: a variable whose only tests were removed has none, until it is given a new one.
TEST_F(typeInferenceTest, testsStayWithTheirVariable) {
  using T = eTypeMetaVariableInfo::test;
  eTypeMetaVariableInfo* v = metaOf(eTools::_mk_eTypeMetaVariable(u"V"));
  eTypeMetaVariableInfo* w = metaOf(eTools::_mk_eTypeMetaVariable(u"W"));
  eTypeMetaVariableInfo* none = metaOf(eTools::_mk_eTypeMetaVariable(u"N"));
  const auto kinds = [](const eTypeMetaVariableInfo* m) {
    std::string out;
    m->_getTest_nd([&](const T& t) {
      out += t.kind == T::Kind::facttype ? "f" + std::to_string(t.position.start >> 12) : "c";
      return true;
    });
    return out;
  };
  v->addTest(T{T::Kind::facttype, fx.at(1), nullptr, nullptr, nullptr, nullptr, nullptr});
  w->addTest(T{T::Kind::facttype, fx.at(2), nullptr, nullptr, nullptr, nullptr, nullptr});
  v->addTest(T{T::Kind::conversionpossible, fx.at(3), nullptr, nullptr, nullptr, nullptr, nullptr});
  v->addTest(T{T::Kind::facttype, fx.at(4), nullptr, nullptr, nullptr, nullptr, nullptr});
  const auto state = [&](const eTypeMetaVariableInfo* m) {
    return kinds(m) + (m->hasTests() ? " tested" : " untested");
  };
  EXPECT_EQ(state(v), "f1cf4 tested");
  EXPECT_EQ(state(w), "f2 tested");
  EXPECT_EQ(state(none), " untested");
  v->removeFactTypeTestsAll();
  none->removeFactTypeTestsAll();
  EXPECT_EQ(state(v), "c tested");
  EXPECT_EQ(state(w), "f2 tested");
  EXPECT_EQ(state(none), " untested");
  w->removeFactTypeTestsAll();
  EXPECT_EQ(state(w), " untested");
  w->addTest(T{T::Kind::facttype, fx.at(5), nullptr, nullptr, nullptr, nullptr, nullptr});
  EXPECT_EQ(state(w), "f5 tested");
  w->removeFactTypeTestsAll();
  w->addTest(T{T::Kind::conversionpossible, fx.at(6), nullptr, nullptr, nullptr, nullptr, nullptr});
  w->removeFactTypeTestsAll();
  EXPECT_EQ(state(w), "c tested");
}

// Solver records, bound lists and relation records made while a clause record region is set go
// there. Its release leaves an unbound variable copies outside it: its bounds, the bounds an undo
// brings back, its relations, its stamps, run and links; a bound variable forgets them. The region
// is emptied (and poisoned) before anything is read again.
TEST_F(typeInferenceTest, clauseRecordsAreKeptOutsideTheirRegionByUnboundVariablesOnly) {
  using L = eTypeMetaVariableInfo::literalSubtype;
  using B = eTypeMetaVariableInfo::boxUnbox;
  eTypeMetaVariableInfo* v = metaOf(eTools::_mk_eTypeMetaVariable(u"V"));
  eTypeMetaVariableInfo* w = metaOf(eTools::_mk_eTypeMetaVariable(u"W"));
  eTypeMetaVariableInfo* bound = metaOf(eTools::_mk_eTypeMetaVariable(u"B"));
  eTypeMetaVariableInfo* link = metaOf(eTools::_mk_eTypeMetaVariable(u"L"));
  // u's record is made before the region is set: its lists are renewed in that same record.
  eTypeMetaVariableInfo* u = metaOf(eTools::_mk_eTypeMetaVariable(u"U"));
  u->setPrintNumber(4);
  eRegion records(regionKind::file, 64u << 10);
  eUndoSource kept, undone;
  eTypeMetaVariableInfo::setClauseRecordRegion(&records);
  eTypeMetaVariableInfo::boundList list1;
  {
    regionGuard inRecords(v->recordRegion());
    const eTypeMetaVariableInfo::bound* one[] = {
        currentRegion().make<eTypeMetaVariableInfo::bound>(*oneLowerIntegerBound()[0])};
    list1 = mkList<eTypeMetaVariableInfo::bound>(std::span<const eTypeMetaVariableInfo::bound* const>(one));
  }
  v->setBounds(kept, list1, {});
  v->setBounds(undone, list1, list1);
  v->addSubtypeVariable(L::normal, B::box, w, fx.at(2));
  v->addSupertypeVariable(L::literal, B::nothing, bound, fx.at(3));
  bound->setBounds(kept, {}, list1);
  bound->addSubtypeVariable(L::normal, B::nothing, v, fx.at(3));
  u->setBounds(kept, {}, list1);
  u->addSubtypeVariable(L::normal, B::nothing, w, fx.at(2));
  u->addSubtypeVariable(L::literal, B::box, v, fx.at(2));
  u->addSupertypeVariable(L::normal, B::unbox, v, fx.at(3));
  ASSERT_TRUE(bound->trySetType(kept, fx.typeName(u"integer")));
  // w has a record and no lists: bound to, changed, reduced, in a run, printed.
  ASSERT_TRUE(link->trySetType(kept, w->_mk_type()));
  w->removeFactTypeTestsAll();
  const std::uint64_t changed = w->changedAt();
  w->setReducedAt(eTypeMetaVariableInfo::changeClock());
  const std::uint64_t run = eTypeMetaVariableInfo::newRun();
  w->joinMemberRun(run);
  w->set_isFactTypeRepresentation();
  w->setPrintNumber(3);
  ASSERT_TRUE(records.contains(list1.items) && records.contains(list1[0]));
  const eTypeExpression* boundType = list1[0]->type;
  eTypeMetaVariableInfo::releaseClauseRecords();
  eTypeMetaVariableInfo::setClauseRecordRegion(nullptr);

  const auto outsideRecords = [&](const eTypeMetaVariableInfo::boundList& list) {
    for (const eTypeMetaVariableInfo::bound* b : list)
      if (records.contains(b)) return false;
    return !records.contains(list.items);
  };
  eTypeMetaVariableInfo::boundList lower, upper;
  v->getBounds(lower, upper);
  ASSERT_EQ(lower.size(), 1u);
  ASSERT_EQ(upper.size(), 1u);
  EXPECT_TRUE(outsideRecords(lower) && outsideRecords(upper));
  undone.sendAction();
  eTypeMetaVariableInfo::boundList restoredLower, restoredUpper;
  v->getBounds(restoredLower, restoredUpper);
  ASSERT_EQ(restoredLower.size(), 1u);
  EXPECT_EQ(restoredUpper.size(), 0u);
  EXPECT_TRUE(outsideRecords(restoredLower));
  records.release();
  EXPECT_EQ(upper[0]->type, boundType);
  EXPECT_EQ(restoredLower[0]->type, boundType);
  std::string relations;
  v->getSubtypeVariable_nd([&](const eTypeMetaVariableInfo::variableRecord& r) {
    relations += "sub " + std::to_string(r.variable == w) + std::to_string(r.mode == B::box) + " ";
    return true;
  });
  v->getSupertypeVariable_nd([&](const eTypeMetaVariableInfo::variableRecord& r) {
    relations += "super " + std::to_string(r.variable == bound) + " ";
    return true;
  });
  EXPECT_EQ(relations, "sub 11 "); // the record of a bound variable is passed over when read
  std::string uRelations;
  u->getSubtypeVariable_nd([&](const eTypeMetaVariableInfo::variableRecord& r) {
    uRelations += "sub " + std::to_string(r.variable == w) + std::to_string(r.mode == B::box) + " ";
    return true;
  });
  u->getSupertypeVariable_nd([&](const eTypeMetaVariableInfo::variableRecord& r) {
    uRelations += "super " + std::to_string(r.variable == v) + std::to_string(r.mode == B::unbox) + " ";
    return true;
  });
  EXPECT_EQ(uRelations, "sub 10 sub 01 super 11 ");
  u->getBounds(lower, upper);
  ASSERT_EQ(upper.size(), 1u);
  EXPECT_EQ(upper[0]->type, boundType);
  EXPECT_EQ(u->_tryGetPrintNumber(), 4u);
  EXPECT_EQ(w->changedAt(), changed);
  EXPECT_EQ(w->reducedAt(), changed);
  EXPECT_EQ(w->memberRun(), run);
  EXPECT_TRUE(eTypeMetaVariableInfo::isRunHeld(run));
  EXPECT_TRUE(w->isLinkTarget());
  EXPECT_EQ(w->_tryGetPrintNumber(), 3u);
  EXPECT_EQ(w->name(), u"W"); // its flags share a word with the name's length
  EXPECT_TRUE(w->isFactTypeRepresentation());

  bound->getBounds(lower, upper);
  EXPECT_EQ(lower.size() + upper.size(), 0u);
  std::size_t boundRelations = 0;
  bound->getSubtypeVariable_nd(
      [&](const eTypeMetaVariableInfo::variableRecord&) { return ++boundRelations, true; });
  EXPECT_EQ(boundRelations, 0u);
  EXPECT_EQ(bound->changedAt(), 0u);
  EXPECT_EQ(bound->name(), u"B");
}

// A relation is recorded once, however long the variable's list: one that many conjuncts relate to
// new variables has its lists looked up by hash, which must follow the lists as they are copied
// out of a clause's records or emptied with them.
TEST_F(typeInferenceTest, aRelationIsRecordedOnceHoweverLongTheListAndAcrossClauseRecords) {
  using L = eTypeMetaVariableInfo::literalSubtype;
  using B = eTypeMetaVariableInfo::boxUnbox;
  eTypeMetaVariableInfo* shared = metaOf(eTools::_mk_eTypeMetaVariable(u"S"));
  // Bound at the clause's end; its record is made before the clause's, so that the release
  // empties its lists in place.
  eTypeMetaVariableInfo* later = metaOf(eTools::_mk_eTypeMetaVariable(u"T"));
  later->setPrintNumber(5);
  std::vector<eTypeMetaVariableInfo*> others;
  for (int k = 0; k < 100; ++k) others.push_back(metaOf(eTools::_mk_eTypeMetaVariable(u"V")));
  const auto count = [](const eTypeMetaVariableInfo* v) {
    std::size_t n = 0;
    v->getSupertypeVariable_nd([&](const eTypeMetaVariableInfo::variableRecord&) { return ++n, true; });
    return n;
  };
  // Each row adds a record to both variables' lists; the count is what either list holds after it.
  struct row {
    const char* what;
    std::size_t first, last; // the others related
    L literal;
    B mode;
    int line;
    std::size_t expected;
  };
  const row rows[] = {
      {"new relations, past the length that is indexed", 0, 100, L::normal, B::nothing, 2, 100},
      {"the same again: none added", 0, 100, L::normal, B::nothing, 2, 100},
      {"another position", 0, 10, L::normal, B::nothing, 3, 110},
      {"another kind of subtype", 10, 20, L::literal, B::nothing, 2, 120},
      {"another box mode", 20, 30, L::normal, B::box, 2, 130},
      {"every one of them again", 0, 100, L::normal, B::nothing, 2, 130},
  };
  eRegion records(regionKind::file, 256u << 10);
  eUndoSource kept;
  eTypeMetaVariableInfo::setClauseRecordRegion(&records);
  for (const row& r : rows) {
    for (std::size_t k = r.first; k < r.last; ++k) {
      shared->addSupertypeVariable(r.literal, r.mode, others[k], fx.at(r.line));
      later->addSupertypeVariable(r.literal, r.mode, others[k], fx.at(r.line));
    }
    EXPECT_EQ(count(shared), r.expected) << r.what;
    EXPECT_EQ(count(later), r.expected) << r.what;
  }
  ASSERT_TRUE(later->trySetType(kept, fx.typeName(u"integer")));
  eTypeMetaVariableInfo::releaseClauseRecords();
  eTypeMetaVariableInfo::setClauseRecordRegion(nullptr);
  records.release();
  // The unbound variable keeps copies of its records: still recorded once.
  for (std::size_t k = 0; k < 100; ++k)
    shared->addSupertypeVariable(L::normal, B::nothing, others[k], fx.at(2));
  EXPECT_EQ(count(shared), 130u);
  shared->addSupertypeVariable(L::normal, B::nothing, others[0], fx.at(4));
  EXPECT_EQ(count(shared), 131u);
  // The bound one forgot its records: the same relations are new to it.
  ASSERT_EQ(later->lasting().supertypes, 0u);
  for (std::size_t k = 0; k < 40; ++k)
    later->addSupertypeVariable(L::normal, B::nothing, others[k], fx.at(2));
  EXPECT_EQ(later->lasting().supertypes, 40u);
}

// Names the compiler gives share one text; any other is copied: the text a variable was made
// from may change or go right after.
TEST_F(typeInferenceTest, aVariableKeepsItsNameWhenTheTextItWasMadeFromChanges) {
  for (std::u16string_view name : {u"A", u"Unify", u"Count", u"U"}) {
    std::u16string text(name);
    eTypeMetaVariableInfo* v = metaOf(eTools::_mk_eTypeMetaVariable(text));
    text.assign(text.size(), u'x');
    EXPECT_EQ(v->name(), name);
    EXPECT_EQ(as<eTypeExpression::typemetavariable>(v->term()).name(), name);
  }
}

// Names are numbered for the run; past the numbers that fit in a term, a name is found by its
// term. Copies of a term keep the name, and the names with numbers still read as before.
TEST_F(typeInferenceTest, everyVariableKeepsItsNamePastTheNumberedNames) {
  std::vector<std::u16string> names;
  for (std::uint32_t k = 0; k < 70000; ++k) names.push_back(u"Name" + decimalText(k));
  std::vector<const eTypeExpression*> terms;
  for (const std::u16string& name : names) terms.push_back(eTools::_mk_eTypeMetaVariable(name));
  const eTypeExpression* given = eTools::_mk_eTypeMetaVariable(u"Unify");
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < names.size(); ++k)
    wrong += as<eTypeExpression::typemetavariable>(terms[k]).name() != names[k];
  EXPECT_EQ(wrong, 0u);
  for (const eTypeExpression* term : {terms.front(), terms.back(), given}) {
    const auto& t = as<eTypeExpression::typemetavariable>(term);
    const auto& copy =
        as<eTypeExpression::typemetavariable>(mkTypeExpression::typemetavariable(t.info, t.name(), t.number));
    EXPECT_EQ(copy.name(), t.info->name());
  }
  EXPECT_EQ(metaOf(terms.back())->name(), names.back());
  EXPECT_EQ(metaOf(given)->name(), u"Unify");
}

TEST_F(typeInferenceTest, aSourceBuiltWhereAnUnsentOneStoodSavesTheBoundsAgain) {
  eTypeMetaVariableInfo* v = metaOf(eTools::_mk_eTypeMetaVariable(u"V"));
  const auto list1 = oneLowerIntegerBound();
  // The first source is never sent: its bounds stay. The second is built at the same address.
  std::optional<eUndoSource> place;
  place.emplace();
  v->setBounds(*place, list1, {});
  place.emplace();
  v->setBounds(*place, {}, list1);
  place->sendAction();
  eTypeMetaVariableInfo::boundList lower, upper;
  v->getBounds(lower, upper);
  EXPECT_EQ(lower.size(), 1u);
  EXPECT_EQ(upper.size(), 0u);
}

TEST_F(typeInferenceTest, instantiationGivesFreshVariablesInOrderAndReportsUnboundOnce) {
  // (A, A) -> B with A and B local: two fresh meta-variables, A's first, the same one twice.
  const eTypeExpression* a = fx.typeVariable(u"A");
  const eTypeExpression* b = fx.typeVariable(u"B");
  std::vector<const eTypeExpression*> variables;
  const eTypeExpression* instance =
      typeSubstitution::null()->_instance(fx.predicateType({a, a}, b), variables);
  ASSERT_EQ(variables.size(), 2u);
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(variables[0]).name(), u"A");
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(variables[1]).name(), u"B");
  const auto arguments = as<eTypeExpression::arrowtype>(instance).arguments->list();
  EXPECT_EQ(arguments[0], variables[0]);
  EXPECT_EQ(arguments[1], variables[0]);
  EXPECT_EQ(as<eTypeExpression::arrowtype>(instance).returnType, variables[1]);

  // An unbound meta-variable met three times: c520 once, notypeexpression at each place.
  const eTypeExpression* m = eTools::_mk_eTypeMetaVariable(u"M");
  variables.clear();
  const eTypeExpression* withUnbound =
      typeSubstitution::null()->_instance(fx.predicateType({m, m}, m), variables);
  messageMgr::flush();
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 520u);
  EXPECT_TRUE(is<eTypeExpression::notypeexpression>(as<eTypeExpression::arrowtype>(withUnbound).returnType));

  // A parameter maps to its boxed actual type; _substitute leaves bound meta-variables alone.
  const eTypeVariable* parameter =
      mkTypeVariable::name(eTypeVariableInfo::_new(fx.at(1)), mkName(u"P"), true);
  const eTypeVariable* parameters[] = {parameter};
  const eTypeExpression* integer = fx.typeName(u"integer");
  typeSubstitution* s = typeSubstitution::_new(
      fx.at(1), mkList<eTypeVariable>(std::span<const eTypeVariable* const>(parameters)),
      mkList<eTypeExpression>({integer}));
  EXPECT_EQ(eTools::_typeExpression2Message(s->_substitute(mkTypeExpression::typevariable(parameter))),
            u"s::integer");
  EXPECT_TRUE(typeSubstitution::_new_composeSubst(*typeSubstitution::null(), *s)->empty());
  EXPECT_EQ(
      caughtInternalError([&] { typeSubstitution::_new(fx.at(1), {}, mkList<eTypeExpression>({integer})); }),
      u"Wrong number of actual parameters");
}

TEST_F(typeInferenceTest, instantiationKeepsWhatNothingReachesAndCopiesTheRest) {
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eTypeExpression* inner = fx.predicateType({integer, mkTypeExpression::boxtype(integer)}, integer);
  const eTypeExpression* bound = eTools::_mk_eTypeMetaVariable(u"M");
  eUndoSource binding;
  ASSERT_TRUE(metaOf(bound)->trySetType(binding, integer));
  // An argument list that was free and took its types by binding: undoing it frees the list again.
  eUndoSource listBinding;
  eTypeExpressionList* bindable = eTypeExpressionList::_free();
  ASSERT_TRUE(
      bindable->tryBind(listBinding, eTypeExpressionList::_fixed(mkList<eTypeExpression>({integer}))));
  const auto& shape = as<eTypeExpression::arrowtype>(fx.predicateType({}));
  const eTypeExpression* boundList =
      mkTypeExpression::arrowtype(shape.info, bindable, shape.ellipsis, shape.returnType, shape.flowPattern);

  struct row {
    const char* what;
    const eTypeExpression* type;
    bool itself;                  // the instance is the type
    std::size_t variables;        // fresh meta-variables
    const eTypeExpression* first; // the instance's first argument, when not the type itself
  };
  const row rows[] = {
      {"monomorphic, with a box and a result", inner, true, 0, nullptr},
      {"a scope parameter the substitution leaves open", fx.predicateType({fx.typeVariable(u"P", true)}),
       true, 0, nullptr},
      {"a local variable: the untouched argument is shared", fx.predicateType({inner, fx.typeVariable(u"A")}),
       false, 1, inner},
      {"a bound meta-variable stands for its binding", fx.predicateType({bound}), false, 0, integer},
      {"a list fixed by binding is copied", boundList, false, 0, integer},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<const eTypeExpression*> variables;
    const eTypeExpression* instance = typeSubstitution::null()->_instance(r.type, variables);
    EXPECT_EQ(variables.size(), r.variables);
    EXPECT_EQ(instance == r.type, r.itself);
    if (!r.itself) {
      EXPECT_EQ(as<eTypeExpression::arrowtype>(instance).arguments->list()[0], r.first);
    }
  }
  // The copy keeps its types when the binding that fixed the original list is taken back.
  std::vector<const eTypeExpression*> variables;
  const eTypeExpression* copy = typeSubstitution::null()->_instance(boundList, variables);
  listBinding.sendAction();
  EXPECT_TRUE(bindable->isOpen());
  EXPECT_EQ(as<eTypeExpression::arrowtype>(copy).arguments->list()[0], integer);
}

TEST_F(typeInferenceTest, namedTermsChooseTentativelyAndReportAmbiguity) {
  const eMemberDeclaration* p = fx.predicate(u"p", fx.predicateType({}));
  const eMemberDeclaration* q = fx.predicate(u"q", fx.predicateType({}));
  eNamedTermInfo* named = eNamedTermInfo::_new(fx.at(1));
  named->declSubstList(mkList<declSubst>(
      {mk_declSubst(p, typeSubstitution::null()), mk_declSubst(q, typeSubstitution::null())}));
  EXPECT_EQ(caughtInternalError([&] { named->_getTypeSubstitution(); }), u"Not a unique typeSubst");
  eUndoSource source;
  named->setMemberDeclaration(source, p);
  EXPECT_EQ(named->_getTypeSubstitution(), typeSubstitution::null());
  named->resetMemberDeclaration(source, q); // the same listener again: registered once
  source.sendAction();
  EXPECT_EQ(named->_tryGetMemberDeclaration(), nullptr);
  EXPECT_EQ(caughtInternalError([&] { named->_getMemberDeclaration(); }),
            u"MemberDeclaration hasn't been set");
}

TEST_F(typeInferenceTest, aMustUnifyThatFailsIsReportedOnceWithTheOriginalTexts) {
  (void)fx.beginClause(1);
  const eTerm* x = fx.var(u"X");
  eUnifyTermInfo* plain = eUnifyTermInfo::_new(fx.at(1), false);
  plain->reportTermsAreNotMatched_ifMustUnify(fx.integer(1), fx.integer(2));
  eUnifyTermInfo* must = eUnifyTermInfo::_new(fx.at(2), true);
  const eTerm* original = fx.unify(fx.call(u"f", {fx.integer(1)}), fx.string(u"a"));
  must->saveOriginalUnifyTermIfNone_mustUnify(original);
  must->reportTermsAreNotMatched_ifMustUnify(fx.integer(1), fx.integer(2));
  must->reportTermsAreNotMatched_ifMustUnify(fx.integer(1), fx.integer(2));
  messageMgr::flush();
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 540u);
  EXPECT_EQ(messages[0].text, u"The term 'f(1)' cannot be matched with the term '\"a\"'");
  EXPECT_TRUE(must->errorFlag());
  (void)x;
}

} // namespace
} // namespace cvx::compiler::eTree::testing
