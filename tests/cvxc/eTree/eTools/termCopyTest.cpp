// Copies of terms: one row per term functor (same shape, new information objects, which parts are
// shared), variables keeping their identity, term references copied deeply or shared (also when a
// reference occurs inside its own term), predicate literals, closures' argument lists, the
// internal error of the reference copier, and terms as deep as the parser accepts.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/eTreeMake.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "smallStack.h"

#include <functional>
#include <regex>
#include <set>

namespace cvx::compiler::eTree::testing {
namespace {

// The dump of a node with creation numbers blotted out: equal for a copy and its source exactly
// when they have the same shape and their information objects the same contents. The cloned mark
// of a closure's clause information is left out: copying sets it on both sides by design.
std::string shapeOf(const eNode* node) {
  // The dump is UTF-16 while the expressions below work on `char`, so each unit is narrowed by
  // itself. Source and copy go through the same narrowing, which keeps them comparable.
  std::u16string text = dumpNode(node);
  std::string narrow(text.begin(), text.end());
  // The word after the colon is removed and the field name kept, so `isCloned: true` and
  // `isCloned: false` become the same text.
  narrow = std::regex_replace(narrow, std::regex("isCloned: [a-z]+"), "isCloned");
  // A reference such as `#41` is reduced to `#`. Without this no copy could match its source, as
  // new objects carry new numbers.
  return std::regex_replace(narrow, std::regex("#[0-9]+"), "#");
}

// The creation numbers of the information objects a node's dump lists as some node's `info`,
// without those of type names (types inside terms are shared).
std::set<std::string> infoNumbers(const eNode* node) {
  std::u16string text = dumpNode(node);
  std::string narrow(text.begin(), text.end());
  std::set<std::string> numbers;
  // The number and the class name are captured separately. A line with `info: #41 eTree/eTermInfo`
  // adds 41 to the set, while one naming `eTree/eTypeNameInfo` adds nothing. An object listed
  // several times counts once.
  const std::regex line("info: #([0-9]+) (\\S+)");
  for (auto it = std::sregex_iterator(narrow.begin(), narrow.end(), line); it != std::sregex_iterator(); ++it)
    if ((*it)[2] != "eTree/eTypeNameInfo") numbers.insert((*it)[1]);
  return numbers;
}

// The information object of a term (its first field for every functor but noterm).
const eInfoObject* infoOf(const eTerm* term) {
  // Each functor is a struct of its own, so its information object can only be read after a cast
  // to that very type. There is no default case, which lets a compiler that checks enum switches
  // point out a functor added without a case here.
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::noterm:
    return nullptr;
  case eTerm::Kind::failterm:
    return as<eTerm::failterm>(term).info;
  case eTerm::Kind::succeedterm:
    return as<eTerm::succeedterm>(term).info;
  case eTerm::Kind::cutterm:
    return as<eTerm::cutterm>(term).info;
  case eTerm::Kind::erroneousvalue:
    return as<eTerm::erroneousvalue>(term).info;
  case eTerm::Kind::typeexpressionterm:
    return as<eTerm::typeexpressionterm>(term).info;
  case eTerm::Kind::literalmatch:
    return as<eTerm::literalmatch>(term).info;
  case eTerm::Kind::commoncase:
    return as<eTerm::commoncase>(term).info;
  case eTerm::Kind::functormatch:
    return as<eTerm::functormatch>(term).info;
  case eTerm::Kind::bind:
    return as<eTerm::bind>(term).info;
  case eTerm::Kind::unify:
    return as<eTerm::unify>(term).info;
  case eTerm::Kind::cutscope:
    return as<eTerm::cutscope>(term).info;
  case eTerm::Kind::andterm:
    return as<eTerm::andterm>(term).info;
  case eTerm::Kind::orterm:
    return as<eTerm::orterm>(term).info;
  case eTerm::Kind::notterm:
    return as<eTerm::notterm>(term).info;
  case eTerm::Kind::ifthenelseterm:
    return as<eTerm::ifthenelseterm>(term).info;
  case eTerm::Kind::foreachterm:
    return as<eTerm::foreachterm>(term).info;
  case eTerm::Kind::hasdomainterm:
    return as<eTerm::hasdomainterm>(term).info;
  case eTerm::Kind::trapterm:
    return as<eTerm::trapterm>(term).info;
  case eTerm::Kind::finallyterm:
    return as<eTerm::finallyterm>(term).info;
  case eTerm::Kind::location:
    return as<eTerm::location>(term).info;
  case eTerm::Kind::namedterm:
    return as<eTerm::namedterm>(term).info;
  case eTerm::Kind::objectselectorapplication:
    return as<eTerm::objectselectorapplication>(term).info;
  case eTerm::Kind::termapplication:
    return as<eTerm::termapplication>(term).info;
  case eTerm::Kind::box:
    return as<eTerm::box>(term).info;
  case eTerm::Kind::unbox:
    return as<eTerm::unbox>(term).info;
  case eTerm::Kind::typelib:
    return as<eTerm::typelib>(term).info;
  case eTerm::Kind::factoperation:
    return as<eTerm::factoperation>(term).info;
  case eTerm::Kind::childthis:
    return as<eTerm::childthis>(term).info;
  case eTerm::Kind::findalloperation:
    return as<eTerm::findalloperation>(term).info;
  case eTerm::Kind::tobooleanoperation:
    return as<eTerm::tobooleanoperation>(term).info;
  case eTerm::Kind::constant:
    return as<eTerm::constant>(term).info;
  case eTerm::Kind::boundnessoperation:
    return as<eTerm::boundnessoperation>(term).info;
  case eTerm::Kind::conversionoperation:
    return as<eTerm::conversionoperation>(term).info;
  case eTerm::Kind::termreference:
    return as<eTerm::termreference>(term).info;
  case eTerm::Kind::anonymouspredicateterm:
    return as<eTerm::anonymouspredicateterm>(term).info;
  }
  // Reached only when the kind matches none of the cases. The table test asserts a non-null
  // result, so such a term fails there instead of being dereferenced.
  return nullptr;
}

// Gives each test an entity fixture, an open clause and short makers for common terms. Members are
// built in the order they are declared and before `SetUp` runs. The guard lives as long as the
// test object, so what a test body makes through `mkTerm` or `currentRegion()` is made under it.
class termCopyTest : public entityTest {
public:
  entityFixture fx{fileRegion()};
  regionGuard guard{fileRegion()};

  void SetUp() override {
    // The base class is set up before the clause is begun; the tests then start inside clause 1
    // and need not begin one.
    entityTest::SetUp();
    fx.beginClause(1);
  }
  const eTypeExpression* intType() { return fx.typeName(u"integer"); }
  const eTerm* fail() { return mkTerm::failterm(eBaseTermInfo::_new(fx.at(20))); }
  // Makes a whole location term and keeps only its location, for functors that hold a location
  // directly, such as `bind` or `trapterm`.
  const eLocation* varLocation(std::u16string_view name) { return as<eTerm::location>(fx.var(name)).where; }
  // A name term as the translator makes it: plain term information, named-term information on
  // the selector.
  const eTerm* named(std::u16string_view text) {
    return mkTerm::namedterm(eTermInfo::_new(fx.at(8)), mkScopeExprOpt::noscope(),
                             mk_eSelector(eNamedTermInfo::_new(fx.at(8)), mkName(text)));
  }
  const eTerm* call(std::u16string_view name, std::initializer_list<const eTerm*> arguments) {
    // The callee comes from `named()`, so applications in these tests carry a selector with its
    // own information object, one more thing a copy has to renew.
    return fx.apply(named(name), arguments);
  }
  const eFunctor* functor(std::u16string_view name) {
    return mk_eFunctor(eNamedTermInfo::_new(fx.at(21)), mkName(name));
  }
};

// A term of each functor, with the parts the copy must share with it (by identity).
struct termRow {
  const char* functor;
  // Takes the fixture as a parameter, so a row can use its makers, and is called only when the
  // row's turn comes.
  std::function<const eTerm*(termCopyTest&)> make;
};

TEST_F(termCopyTest, everyFunctorCopiesToTheSameShapeWithNewInformation) {
  using T = termCopyTest;
  // One type object serves the three rows that hold a type. Their lambdas capture it by reference,
  // so it must stay alive until the loop has run.
  const eTypeExpression* sharedType = intType();
  // Two functors are left out on purpose of the checks below: a noterm has no information object
  // to compare, and a term reference comes back as the same object from the copy without
  // references. Both have checks of their own further down.
  const termRow rows[] = {
      {"failterm", [](T& t) { return t.fail(); }},
      {"succeedterm",
       [](T& t) { return mkTerm::succeedterm(eSucceedTermInfo::_new_userDefined(t.fx.at(2))); }},
      {"cutterm", [](T& t) { return mkTerm::cutterm(eBaseTermInfo::_new(t.fx.at(2))); }},
      {"erroneousvalue", [](T& t) { return mkTerm::erroneousvalue(eBaseInfo::_new(t.fx.at(2))); }},
      {"typeexpressionterm",
       [&](T& t) { return mkTerm::typeexpressionterm(eBaseInfo::_new(t.fx.at(2)), sharedType); }},
      {"literalmatch",
       [](T& t) {
         return mkTerm::literalmatch(eUnifyTermInfo::_new(t.fx.at(2), false), t.varLocation(u"X"),
                                     mkLiteral::string(u"abc"));
       }},
      {"commoncase",
       [](T& t) {
         // Has one functor match, one literal match and a default, so a single copy goes through
         // both kinds of match and the term after the list.
         return mkTerm::commoncase(
             eBaseInfo::_new(t.fx.at(2)), t.varLocation(u"X"),
             mkList<eCaseMatch>({mk_eCaseMatch(mkMatch::matchfunctor(t.functor(u"f")), t.fx.integer(1)),
                                 mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::character(u'c')), t.fail())}),
             t.fx.integer(2));
       }},
      {"functormatch",
       [](T& t) {
         return mkTerm::functormatch(eUnifyTermInfo::_new(t.fx.at(2), true), t.varLocation(u"X"),
                                     t.functor(u"g"));
       }},
      {"bind",
       [](T& t) { return mkTerm::bind(eBaseInfo::_new(t.fx.at(2)), t.varLocation(u"X"), t.fx.integer(1)); }},
      {"unify", [](T& t) { return t.fx.unify(t.fx.var(u"X"), t.fx.integer(3)); }},
      {"cutscope", [](T& t) { return mkTerm::cutscope(eFormulaInfo::_new(t.fx.at(2)), t.fail()); }},
      {"andterm", [](T& t) { return t.fx.conj(t.call(u"p", {}), t.fail()); }},
      {"orterm",
       [](T& t) { return mkTerm::orterm(eFormulaInfo::_new(t.fx.at(2)), t.call(u"p", {}), t.fail()); }},
      {"notterm", [](T& t) { return mkTerm::notterm(eFormulaInfo::_new(t.fx.at(2)), t.call(u"p", {})); }},
      {"ifthenelseterm",
       [](T& t) {
         return mkTerm::ifthenelseterm(eFormulaInfo::_new(t.fx.at(2)), t.call(u"c", {}), t.call(u"d", {}),
                                       t.fail());
       }},
      {"foreachterm",
       [](T& t) {
         return mkTerm::foreachterm(eFormulaInfo::_new(t.fx.at(2)), t.call(u"g", {}), t.call(u"b", {}));
       }},
      {"hasdomainterm",
       [&](T& t) {
         return mkTerm::hasdomainterm(eFormulaInfo::_new(t.fx.at(2)), sharedType, t.fx.var(u"X"));
       }},
      {"trapterm",
       [](T& t) {
         // E occurs twice, as the location that the trap binds and inside the handler's argument,
         // so two occurrences must get new information.
         return mkTerm::trapterm(eFormulaInfo::_new(t.fx.at(2)), t.call(u"g", {}), t.varLocation(u"E"),
                                 t.call(u"h", {t.fx.var(u"E")}));
       }},
      {"finallyterm",
       [](T& t) {
         return mkTerm::finallyterm(eFormulaInfo::_new(t.fx.at(2)), t.call(u"g", {}), t.call(u"h", {}));
       }},
      {"location", [](T& t) { return t.fx.var(u"X"); }},
      {"namedterm", [](T& t) { return t.named(u"n"); }},
      {"objectselectorapplication",
       [](T& t) {
         return mkTerm::objectselectorapplication(
             eTermInfo::_new(t.fx.at(2)), t.fx.var(u"O"),
             mk_eSelector(eNamedTermInfo::_new(t.fx.at(2)), mkName(u"m")));
       }},
      {"termapplication",
       [](T& t) {
         return t.call(u"f", {t.fx.integer(1), t.fx.var(u"X")});
       }},
      {"box", [](T& t) { return mkTerm::box(eTermInfo::_new(t.fx.at(2)), t.fx.var(u"X")); }},
      {"unbox", [](T& t) { return mkTerm::unbox(eTermInfo::_new(t.fx.at(2)), t.fx.var(u"X")); }},
      {"typelib",
       [](T& t) {
         // The type name has an information object too, but the copy shares it. The row passes the
         // check on reused objects because `infoNumbers` skips that class.
         return mkTerm::typelib(
             eTermInfo::_new(t.fx.at(2)),
             mk_eTypeName(eTypeNameInfo::_new(t.fx.at(2)), mkScopeExprOpt::noscope(), mkName(u"list")),
             mkList<eTerm>({t.fx.var(u"L")}));
       }},
      {"factoperation",
       [](T& t) {
         return mkTerm::factoperation(eTermInfo::_new(t.fx.at(2)), t.call(u"fact", {}),
                                      mkFactLocation::location(t.varLocation(u"R")), t.fx.integer(5),
                                      eFactOperationKind::assertionz);
       }},
      {"childthis",
       [](T& t) { return mkTerm::childthis(eTermInfo::_new(t.fx.at(2)), t.varLocation(u"This")); }},
      {"findalloperation",
       [](T& t) {
         return mkTerm::findalloperation(eTermInfo::_new(t.fx.at(2)), t.fx.var(u"X"), t.call(u"p", {}));
       }},
      {"tobooleanoperation",
       [](T& t) { return mkTerm::tobooleanoperation(eTermInfo::_new(t.fx.at(2)), t.call(u"p", {})); }},
      {"constant", [](T& t) { return t.fx.string(u"text"); }},
      {"boundnessoperation",
       [](T& t) {
         // This functor holds the information object of a variable's occurrence without a location
         // around it, so the copier has to renew it separately.
         return mkTerm::boundnessoperation(eBoundnessInfo::_new_bound(t.fx.at(2)),
                                           as<eLocation::variablename>(t.varLocation(u"X")).info,
                                           mkName(u"X"));
       }},
      {"conversionoperation",
       [&](T& t) {
         return mkTerm::conversionoperation(eConversionInfo::_new_TryConvert(t.fx.at(2)), sharedType,
                                            t.fx.var(u"X"));
       }},
      {"anonymouspredicateterm",
       [](T& t) {
         // The term stores a pointer to the list, so the list is put in the region; a local one
         // would be gone when the lambda returns.
         auto* arguments = currentRegion().make<eList<eTerm>>(mkList<eTerm>({t.fx.var(u"A")}));
         return mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(t.fx.at(2), u"p"), arguments,
                                               t.fx.var(u"A"), t.call(u"q", {t.fx.var(u"A")}));
       }},
  };
  for (const termRow& r : rows) {
    const eTerm* source = r.make(*this);
    // Taken before any copying, so that a copier which changed its source is caught when the
    // source is dumped again afterwards.
    const std::string before = shapeOf(source);
    const eTerm* copy = eTools::_copyTerm(source);
    SCOPED_TRACE(r.functor);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->kind, source->kind);
    // Asserted, not just expected, because the next checks call a method through this pointer.
    ASSERT_NE(infoOf(copy), nullptr);
    EXPECT_NE(infoOf(copy), infoOf(source));
    EXPECT_EQ(infoOf(copy)->className(), infoOf(source)->className());
    // New information must keep the old position: messages about a copied term still point to the
    // same place in the source.
    EXPECT_EQ(eTools::_getCursor_eTerm(copy), eTools::_getCursor_eTerm(source));
    EXPECT_EQ(shapeOf(copy), before);
    EXPECT_EQ(shapeOf(source), before); // the source is untouched
    // No information object of the source is reused anywhere in the copy.
    const std::set<std::string> sourceInfos = infoNumbers(source);
    // Goes deeper than the check on the root. For an `andterm` it covers the calls, selectors and
    // the fail term inside as well, and prints the number of an object found on both sides.
    for (const std::string& n : infoNumbers(copy)) EXPECT_EQ(sourceInfos.count(n), 0u) << "#" << n;
    // The rows build no term references, so the copier that shares references has to produce the
    // same shape as the full one.
    EXPECT_EQ(shapeOf(eTools::_copyTerm_withoutTermReferences(source)), before);
  }
}

TEST_F(termCopyTest, typesAndTypeNamesInsideTermsAreShared) {
  const eTypeExpression* type = intType();
  const eTerm* conversion =
      mkTerm::conversionoperation(eConversionInfo::_new_Convert(fx.at(2)), type, fx.var(u"X"));
  const eTerm* test = mkTerm::hasdomainterm(eFormulaInfo::_new(fx.at(2)), type, fx.var(u"X"));
  const eTerm* written = mkTerm::typeexpressionterm(eBaseInfo::_new(fx.at(2)), type);
  const eTypeName* list =
      mk_eTypeName(eTypeNameInfo::_new(fx.at(2)), mkScopeExprOpt::noscope(), mkName(u"list"));
  const eTerm* library = mkTerm::typelib(eTermInfo::_new(fx.at(2)), list, {});
  // These comparisons are by identity: a copied type of equal content would fail them. Code that
  // changes a type through a copied term would therefore change it for the source as well.
  EXPECT_EQ(as<eTerm::conversionoperation>(eTools::_copyTerm(conversion)).type, type);
  EXPECT_EQ(as<eTerm::hasdomainterm>(eTools::_copyTerm(test)).type, type);
  EXPECT_EQ(as<eTerm::typeexpressionterm>(eTools::_copyTerm(written)).type, type);
  EXPECT_EQ(as<eTerm::typelib>(eTools::_copyTerm(library)).name, list);
  // A noterm is one shared object, since two calls of its maker must be equal for this check to
  // hold, and copying returns that object.
  EXPECT_EQ(eTools::_copyTerm(mkTerm::noterm()), mkTerm::noterm());
}

TEST_F(termCopyTest, copiedOccurrencesNameTheSameVariableButKeepTheirOwnInformation) {
  const eTerm* source = fx.var(u"X");
  const eTerm* copy = eTools::_copyTerm(source);
  const eLocation* from = as<eTerm::location>(source).where;
  const eLocation* to = as<eTerm::location>(copy).where;
  EXPECT_NE(to, from);
  EXPECT_NE(to->info, from->info);
  // There are two levels here: the information of the occurrence is new, but it leads to the same
  // variable information. If the variable were copied too, the occurrences would fall apart into
  // two variables.
  EXPECT_EQ(to->info->_getVariableInfo(), from->info->_getVariableInfo());
  // Equality of locations goes by the variable and not by the object, as the two locations were
  // just shown to differ.
  EXPECT_TRUE(eTools::isEqual_eLocation(to, from));

  eVariableInfo* occurrence = from->info;
  const eTerm* test =
      mkTerm::boundnessoperation(eBoundnessInfo::_new_free(fx.at(3)), occurrence, mkName(u"X"));
  const auto& copied = as<eTerm::boundnessoperation>(eTools::_copyTerm(test));
  // The same two levels hold for a boundness test: a new occurrence, the same variable. The free
  // or bound mark must also survive the copy.
  EXPECT_NE(copied.variable, occurrence);
  EXPECT_EQ(copied.variable->_getVariableInfo(), occurrence->_getVariableInfo());
  EXPECT_TRUE(copied.info->isFree());

  // A type or cut mode set on the copy stays there.
  const eTerm* application = call(u"p", {fx.var(u"X")});
  const eTerm* applicationCopy = eTools::_copyTerm(application);
  // Writing to the copy is the practical proof that nothing is shared: the source still has no
  // type afterwards. Later passes can thus annotate a copy on its own.
  as<eTerm::termapplication>(applicationCopy).info->setType(intType());
  EXPECT_EQ(as<eTerm::termapplication>(application).info->_tryGetType(), nullptr);
  const eTerm* conj = fx.conj(application, fail());
  const eTerm* conjCopy = eTools::_copyTerm(conj);
  // Any mode will do, because the checks only ask whether one has been set.
  as<eTerm::andterm>(conjCopy).info->setCutMode(cutMode::mode{});
  EXPECT_TRUE(as<eTerm::andterm>(conjCopy).info->hasCutMode());
  EXPECT_FALSE(as<eTerm::andterm>(conj).info->hasCutMode());
}

TEST_F(termCopyTest, termReferencesAreCopiedDeeplyOrShared) {
  // The source has the form `and(r1,and(r2,outer))`. Both r1 and r2 refer to the very same term,
  // and the term behind outer contains a further reference, so repeated and nested references are
  // covered at once.
  const eTerm* referenced = call(u"shared", {fx.var(u"X")});
  const eTerm* r1 = eTermReferenceInfo::_mk_termReference(referenced);
  const eTerm* r2 = eTermReferenceInfo::_mk_termReference(referenced);
  const eTerm* inner = eTermReferenceInfo::_mk_termReference(call(u"inner", {}));
  const eTerm* outer = eTermReferenceInfo::_mk_termReference(fx.conj(inner, call(u"after", {})));
  const eTerm* source = fx.conj(r1, fx.conj(r2, outer));

  const eTerm* deep = eTools::_copyTerm(source);
  const eTerm* c1 = as<eTerm::andterm>(deep).left;
  const eTerm* rest = as<eTerm::andterm>(deep).right;
  const eTerm* c2 = as<eTerm::andterm>(rest).left;
  const eTerm* c3 = as<eTerm::andterm>(rest).right;
  // The casts below are valid only for term references, so the kinds are asserted first.
  for (const eTerm* c : {c1, c2, c3}) ASSERT_TRUE(is<eTerm::termreference>(c));
  EXPECT_NE(as<eTerm::termreference>(c1).info, as<eTerm::termreference>(r1).info);
  // Sharing between references is not kept by the deep copy: r1 and r2 had one term in common, but
  // their copies have an object and a term each. A change behind one copy does not reach the
  // other.
  EXPECT_NE(as<eTerm::termreference>(c1).info, as<eTerm::termreference>(c2).info);
  const eTerm* t1 = as<eTerm::termreference>(c1).info->term();
  const eTerm* t2 = as<eTerm::termreference>(c2).info->term();
  EXPECT_NE(t1, referenced);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(shapeOf(t1), shapeOf(referenced));
  // The cursor stored in the new reference has to agree with that of the new term it stands for.
  EXPECT_EQ(as<eTerm::termreference>(c1).info->originalCursor(), eTools::_getCursor_eTerm(t1));
  // Both levels of a nested reference are new.
  const eTerm* copiedOuter = as<eTerm::termreference>(c3).info->term();
  const eTerm* copiedInner = as<eTerm::andterm>(copiedOuter).left;
  ASSERT_TRUE(is<eTerm::termreference>(copiedInner));
  EXPECT_NE(as<eTerm::termreference>(copiedInner).info, as<eTerm::termreference>(inner).info);
  EXPECT_NE(as<eTerm::termreference>(copiedInner).info->term(), as<eTerm::termreference>(inner).info->term());

  const eTerm* shallow = eTools::_copyTerm_withoutTermReferences(source);
  // The copy without references hands back r1, r2 and outer themselves. Nothing behind them is
  // visited, so the inner reference also remains the source's own.
  EXPECT_EQ(as<eTerm::andterm>(shallow).left, r1);
  EXPECT_EQ(as<eTerm::andterm>(as<eTerm::andterm>(shallow).right).left, r2);
  EXPECT_EQ(as<eTerm::andterm>(as<eTerm::andterm>(shallow).right).right, outer);
}

TEST_F(termCopyTest, aReferenceInsideItsOwnTermRefersToItsCopy) {
  // r stands for `p(X), r`: a loop through the reference.
  auto* info = currentRegion().make<eTermReferenceInfo>(call(u"p", {}));
  const eTerm* r = mkTerm::termreference(info);
  info->term(fx.conj(call(u"p", {fx.var(u"X")}), r));
  const eTerm* copy = eTools::_copyTerm(r);
  ASSERT_TRUE(is<eTerm::termreference>(copy));
  const eTermReferenceInfo* copied = as<eTerm::termreference>(copy).info;
  EXPECT_NE(copied, info);
  const eTerm* body = copied->term();
  EXPECT_NE(body, info->term());
  // The loop of the copy must close on the copy and not lead back into the source. The copier
  // therefore has to know the new reference before it copies the term behind it; otherwise it
  // would meet `r` again and again without end.
  EXPECT_EQ(as<eTerm::andterm>(body).right, copy);
  // Copied again, the loop gives a second, separate copy.
  EXPECT_NE(eTools::_copyTerm(r), copy);
}

TEST_F(termCopyTest, predicateLiteralsAreCopiedDeeplyEvenInAShallowCopy) {
  // The same reference is used in two places, as the object of a predicate literal and as the
  // right side of the conjunction, which lets one copy show both treatments.
  const eTerm* reference = eTermReferenceInfo::_mk_termReference(call(u"object", {}));
  const eSelector* selector = mk_eSelector(eNamedTermInfo::_new(fx.at(4)), mkName(u"m"));
  const eTerm* value = mkTerm::constant(eTermInfo::_new(fx.at(4)), mkLiteral::predicate(reference, selector));
  const eTerm* copy = eTools::_copyTerm_withoutTermReferences(fx.conj(value, reference));
  const auto& literal = as<eLiteral::predicate>(as<eTerm::constant>(as<eTerm::andterm>(copy).left).literal);
  // Inside the literal the reference is replaced by a new one, although this copier shares
  // references elsewhere; the last check sees the right side unchanged.
  EXPECT_NE(literal.object, reference);
  EXPECT_TRUE(is<eTerm::termreference>(literal.object));
  EXPECT_NE(literal.selector, selector);
  // The selector is a new object, but its name is still the same symbol.
  EXPECT_EQ(literal.selector->name.symbol, selector->name.symbol);
  EXPECT_EQ(as<eTerm::andterm>(copy).right, reference);
}

TEST_F(termCopyTest, literalsAreAlwaysNewValues) {
  // The binary literal at index 4 is looked up by position after the loop, so another literal
  // should be added at the end of the array.
  const eLiteral* literals[] = {
      mkLiteral::integral(basicTypes::compileTimeInt_ex{7, true}),
      mkLiteral::float_(2.5),
      mkLiteral::character(u'z'),
      mkLiteral::string(u"s"),
      mkLiteral::binary(mkList<eTerm>({fx.integer(1), fx.integer(2)})),
      mkLiteral::nativebinary(eBinary{nullptr, 0}),
  };
  for (const eLiteral* l : literals) {
    const eLiteral* copy = eTools::_copyLiteral(l);
    // Holds for simple values too: a character or an empty native binary comes back as a new
    // object with equal contents.
    EXPECT_NE(copy, l);
    EXPECT_EQ(shapeOf(copy), shapeOf(l));
  }
  const auto& bytes = as<eLiteral::binary>(eTools::_copyLiteral(literals[4])).bytes;
  // The elements of a binary literal are terms, and these are copied along with the list. The size
  // is asserted before the first one is read.
  ASSERT_EQ(bytes.size(), 2u);
  EXPECT_NE(bytes[0], as<eLiteral::binary>(literals[4]).bytes[0]);
}

TEST_F(termCopyTest, closuresKeepAnAbsentArgumentListAndCopyAPresentOne) {
  const eTerm* plain = mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(fx.at(5), u"p"),
                                                      nullptr, mkTerm::noterm(), call(u"q", {}));
  // A null list and an empty one are different states, and the copy has to keep the null instead
  // of making an empty list.
  EXPECT_EQ(as<eTerm::anonymouspredicateterm>(eTools::_copyTerm(plain)).arguments, nullptr);
  const auto* arguments = currentRegion().make<eList<eTerm>>(mkList<eTerm>({fx.var(u"A"), fx.var(u"B")}));
  const eTerm* closure = mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(fx.at(5), u"p"),
                                                        arguments, mkTerm::noterm(), call(u"q", {}));
  const auto& copy = as<eTerm::anonymouspredicateterm>(eTools::_copyTerm(closure));
  ASSERT_NE(copy.arguments, nullptr);
  // A present list is new at both levels: the list object itself and the terms in it.
  EXPECT_NE(copy.arguments, arguments);
  ASSERT_EQ(copy.arguments->size(), 2u);
  EXPECT_NE((*copy.arguments)[0], (*arguments)[0]);
}

TEST_F(termCopyTest, theReferenceCopierRefusesOtherTerms) {
  const eTerm* conj = fx.conj(call(u"p", {}), fail());
  // The expected text is put together with the same message function that renders terms, so the
  // check does not depend on how a conjunction is spelled.
  const std::u16string expected =
      u"eTree/eTools::copy_TR_internal: term reference expected '" + eTools::_term2Message(conj) + u"'";
  // A wrong kind of term must end in an internal error, not in a null or an unchanged term, and
  // the whole message is compared.
  EXPECT_EQ(caughtInternalError([&] { eTools::_copy_TR_internal(conj); }), expected);
}

TEST_F(termCopyTest, theDeepestTermsAreCopiedOnASmallStack) {
  constexpr std::uint32_t depth = 100000; // the parser's own nesting bound
  // Four shapes of depth 100000 follow, each nesting along another path: the first argument, the
  // right side, the left side, and through references. A copier that recursed along just one of
  // them could exhaust the small stack.
  const eTerm* nested = fx.integer(1);
  for (std::uint32_t i = 0; i < depth; ++i) nested = fx.call(u"f", {nested, fx.integer(i)});
  const eTerm* chain = fail();
  for (std::uint32_t i = 0; i < depth; ++i) chain = fx.conj(fx.integer(i), chain);
  const eTerm* left = fail();
  for (std::uint32_t i = 0; i < depth; ++i) left = fx.conj(left, fx.integer(i));
  // Each step adds two nodes, a call and a reference around it, so the copier must alternate
  // between entering a reference and entering an application.
  const eTerm* references = fx.integer(0);
  for (std::uint32_t i = 0; i < depth; ++i)
    references = eTermReferenceInfo::_mk_termReference(fx.call(u"g", {references}));

  // Declared outside the lambda because the results are checked after it has returned, back on the
  // normal stack.
  const eTerm *nestedCopy = nullptr, *chainCopy = nullptr, *leftCopy = nullptr, *referencesCopy = nullptr;
  onSmallStack([&] {
    // The lambda needs a guard of its own, as the fixture's was made outside it. It names the same
    // file region, so the copies remain usable after the lambda ends.
    regionGuard inThread(fileRegion());
    nestedCopy = eTools::_copyTerm(nested);
    chainCopy = eTools::_copyTerm(chain);
    leftCopy = eTools::_copyTerm_withoutTermReferences(left);
    referencesCopy = eTools::_copyTerm(references);
  });
  // Counts the steps from a root until `next` returns null, in a loop, so the check itself needs
  // no deep stack. For `f(f(1,0),1)`, following first arguments, it visits the inner `f` and then
  // the 1, and returns 2.
  auto countDown = [](const eTerm* t, auto next) {
    std::uint32_t n = 0;
    while (const eTerm* inner = next(t)) {
      t = inner;
      ++n;
    }
    return n;
  };
  EXPECT_EQ(countDown(nestedCopy,
                      [](const eTerm* t) -> const eTerm* {
                        // The nesting is in the first argument; the second is a plain integer. The
                        // walk ends at the innermost constant, which is no application.
                        return is<eTerm::termapplication>(t) ? as<eTerm::termapplication>(t).arguments[0]
                                                             : nullptr;
                      }),
            depth);
  EXPECT_EQ(countDown(chainCopy,
                      [&](const eTerm* t) -> const eTerm* {
                        // The comparison with `chain` makes the walk stop at once if the copier
                        // returned its source, giving 0 instead of the full depth.
                        return is<eTerm::andterm>(t) && t != chain ? as<eTerm::andterm>(t).right : nullptr;
                      }),
            depth);
  EXPECT_EQ(countDown(leftCopy,
                      [](const eTerm* t) -> const eTerm* {
                        return is<eTerm::andterm>(t) ? as<eTerm::andterm>(t).left : nullptr;
                      }),
            depth);
  EXPECT_EQ(
      countDown(referencesCopy,
                [&](const eTerm* t) -> const eTerm* {
                  if (!is<eTerm::termreference>(t)) return nullptr;
                  EXPECT_NE(t, references);
                  // One step passes a reference and the call behind it, so the count equals the
                  // number of references. The last argument is the integer 0, where the walk ends.
                  return as<eTerm::termapplication>(as<eTerm::termreference>(t).info->term()).arguments[0];
                }),
      depth);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
