// The facts initialisation check on hand-built class implementations: which facts are reported
// as read before their initialisation (c310), recursive (c211) or used while the object is
// unfinished (c657), and how an initializer clause is put into order. What a source reaches of
// the class initializer shows in tests/programs/late/factsInit and factsInitOrder.
#include "cvxc/Normalize2/factsInitializationCheck/factsInitializationCheck.h"

#include "cvxc/Normalize2/factsInitializationCheck/factsCheck.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "factsFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

using factsInitializationCheck::factsCheck;
// Builds small class implementations by hand, runs the facts check over them and looks at the
// messages and at the initializer clauses afterwards. A test first calls implementation(), then
// declares its facts, then adds the clauses that set or read them, and last calls checked(). The
// line numbers given to facts and reads are free choices that reappear in the expected messages,
// which is how a test tells which place was reported. Where an initializer is to stay as it is,
// the clause pointer is compared; where it is reordered, the printed text is.
constexpr auto classMember = eMemberKind::classmember;
constexpr auto objectMember = eMemberKind::objectmember;

class factsInitializationCheckTest : public factsFixture {
protected:
  // Runs the check and returns its messages. A fatal exception becomes a test failure here, so a
  // test that expects one must call factsCheck directly.
  std::vector<std::string> checked() {
    try {
      factsCheck(implementation_).checkClassImplementation();
    } catch (const messageMgr::fatalException& e) {
      ADD_FAILURE() << utf8(e.text());
    }
    expectConsistent();
    return diagnostics();
  }
  // The body terms are arguments of this call and thus exist before the clause is begun. A body
  // with variables of its own has to go through predicateClause with a lambda instead, which runs
  // once the clause is there.
  const eClause* classInitializer(std::uint32_t line, std::initializer_list<const eTerm*> body) {
    return predicateClause(u"_class_facts_initializer", classMember, line, [&] { return conj(body); });
  }
  const eClause* objectInitializer(std::uint32_t line, std::initializer_list<const eTerm*> body) {
    return predicateClause(
        u"_object_facts_initializer", objectMember, line, [&] { return conj(body); }, false, true);
  }
  // Takes the body as a callable, so that its terms are built while the constructor's clause is
  // the current one.
  template <class Body> const eClause* constructor(std::uint32_t line, Body body) {
    return predicateClause(u"new", objectMember, line, body, true);
  }
  // `name := value`, the fact read at `line`.
  const eTerm* read(const eMemberDeclaration* member, std::uint32_t line) { return ref(member, line); }
  const eTerm* thisVariable() {
    const eTerm* term = fx().var(u"This");
    as<eTerm::location>(term).where->info->setVariableInfo(fx().clauseInfo()->thisVariableInfoOpt());
    return term;
  }
};

// --- Class facts and the static order --------------------------------------------------------

TEST_F(factsInitializationCheckTest, nothingIsCheckedOutsideTheRunOverTheImplementations) {
  implementation(false);
  // The fact has no initializer at all, so there is one thing to report as soon as the check
  // really runs.
  factVariable(u"total", 3, classMember);
  eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
  unit->addClassImplementation(implementation_);
  unit->actualizeImplementationsTable();
  // The second argument alone makes the difference: the same unit gives no message with false and
  // one with true.
  factsInitializationCheck::check_eCompilationUnit(unit, false);
  EXPECT_TRUE(diagnostics().empty());
  factsInitializationCheck::check_eCompilationUnit(unit, true);
  EXPECT_EQ(diagnostics().size(), 1u);
}

// The report (c211) and the initializer left as it is show in tests/programs/late/factsInitOrder;
// here, the mark that the fact's declaration keeps.
TEST_F(factsInitializationCheckTest, factVariablesThatReadEachOtherAreMarkedRecursive) {
  implementation(false);
  const eMemberDeclaration* a = factVariable(u"a", 3, classMember);
  const eMemberDeclaration* b = factVariable(u"b", 4, classMember);
  // With a := b + 1 and b := a + 1 no order can set either fact before it is read. The pair gives
  // one message, not one per fact.
  classInitializer(10, {assign(a, plus(read(b, 11), fx().integer(1)), 11),
                        assign(b, plus(read(a, 12), fx().integer(1)), 12)});
  EXPECT_EQ(checked().size(), 1u);
  EXPECT_EQ(factInfo(a)->recursionFlag(), 1u);
}

TEST_F(factsInitializationCheckTest, anInitializerInOrderIsLeftAsItIs) {
  implementation(false);
  const eMemberDeclaration* a = factVariable(u"a", 3, classMember);
  const eMemberDeclaration* b = factVariable(u"b", 4, classMember);
  // b is set before a reads it, so there is nothing to move and the clause must remain the same
  // object, not a rebuilt equal one.
  const eClause* init = classInitializer(
      10, {assign(b, fx().integer(2), 11), assign(a, plus(read(b, 12), fx().integer(1)), 12)});
  EXPECT_TRUE(checked().empty());
  EXPECT_EQ(clauseNamed(u"_class_facts_initializer"), init);
}

TEST_F(factsInitializationCheckTest, aValueComputedIntoAVariableCarriesItsReadsToTheAssertion) {
  implementation(false);
  const eMemberDeclaration* a = factVariable(u"a", 3, classMember);
  const eMemberDeclaration* b = factVariable(u"b", 4, classMember);
  // The assignment of a mentions only X; that it depends on b shows only through the bind of X. If
  // that read were not carried along, a would seem independent and b could stay behind it.
  predicateClause(u"_class_facts_initializer", classMember, 20, [&] {
    const eTerm* x = fx().var(u"X");
    const eTerm* bindX = mkTerm::bind(eBaseInfo::_new(at(21, 1)), as<eTerm::location>(x).where,
                                      plus(read(b, 21), fx().integer(1)));
    return conj({bindX, assign(a, fx().var(u"X"), 22), assign(b, fx().integer(2), 23)});
  });
  EXPECT_TRUE(checked().empty());
  // The assignment of b moves to the front. The bind has to stay between the two assertions,
  // because it reads b and gives X the value that a takes.
  EXPECT_EQ(printed(clauseNamed(u"_class_facts_initializer")),
            "\n_class_facts_initializer() :-\n    _ = assertionZ(b(2),  succeed),\n    bind X to add(b, "
            "1),\n    _ = assertionZ(a(X),  succeed).");
}

TEST_F(factsInitializationCheckTest, aClassFactReadingAnObjectFactIsIncorrectlyInitialised) {
  implementation(true);
  const eMemberDeclaration* total = factVariable(u"total", 3, classMember);
  const eMemberDeclaration* size = factVariable(u"size", 4, objectMember);
  classInitializer(10, {assign(total, plus(read(size, 11), fx().integer(1)), 11)});
  // The constructor sets size, so no message about a missing object initialization mixes with the
  // one expected. It does not help total, whose static initializer cannot count on a fact set per
  // object.
  constructor(30, [&] { return assign(size, fx().integer(1), 31); });
  EXPECT_EQ(checked(),
            std::vector<std::string>{
                "3 c310 Incorrect static initialization of the fact (fact variable) 'counter::total/0' "
                "with not statically initialized fact (fact variable) 'counter::size/0' / see 4"});
}

// The order test counts only facts that the clause itself sets: a fact variable read through a
// single fact that reads it back leaves the clause as it is, and the check ends.
TEST_F(factsInitializationCheckTest, aCycleThroughASingleFactEndsWithTheClauseUnchanged) {
  implementation(false);
  const eMemberDeclaration* a = factVariable(u"a", 3, classMember);
  const eMemberDeclaration* s = fact(u"s", 4, classMember);
  const eClause* init =
      classInitializer(10, {assign(a, plus(read(s, 11), fx().integer(1)), 11), assign(s, read(a, 12), 12)});
  // No recursion is reported either, unlike for two fact variables that read each other, since one
  // of the two here is a single fact.
  EXPECT_TRUE(checked().empty());
  EXPECT_EQ(clauseNamed(u"_class_facts_initializer"), init);
}

// A single fact stays after the fact variables it reads, and what follows the last assertion
// stays at the end.
TEST_F(factsInitializationCheckTest, aSingleFactStaysAfterTheFactVariableItReads) {
  implementation(false);
  const eMemberDeclaration* a = factVariable(u"a", 3, classMember);
  const eMemberDeclaration* b = factVariable(u"b", 4, classMember);
  const eMemberDeclaration* s = fact(u"s", 5, classMember);
  // The assignments are written in the reverse of the order they need: s reads a, a reads b, and b
  // reads nothing. The result is therefore b, a, s, with the call of trace still last.
  classInitializer(10, {assign(s, read(a, 11), 11), assign(a, read(b, 12), 12),
                        assign(b, fx().integer(2), 13), outsideCall(u"trace", {})});
  EXPECT_TRUE(checked().empty());
  EXPECT_EQ(printed(clauseNamed(u"_class_facts_initializer")),
            "\n_class_facts_initializer() :-\n    _ = assertionZ(b(2),  succeed),\n    _ = assertionZ(a(b),  "
            "succeed),\n    _ = assertionZ(s(a),  succeed),\n    trace().");
}

TEST_F(factsInitializationCheckTest, aMonitorInitializerIsAnalysedThroughTheClauseItCalls) {
  implementation(false);
  const eMemberDeclaration* a = factVariable(u"a", 3, classMember);
  const eMemberDeclaration* b = factVariable(u"b", 4, classMember);
  // The assignments stand in this clause, out of order: a reads b one line before b is set.
  const eClause* local = predicateClause(u"initialize", classMember, 20, [&] {
    return conj({assign(a, read(b, 21), 21), assign(b, fx().integer(2), 22)});
  });
  const eClause* init = predicateClause(u"_class_facts_initializer", classMember, 10, [&] {
    // The initializer does nothing but call the clause above, named through its member
    // declaration, so the check has to follow that call to find the assignments.
    const eTerm* callee = ref(local->info->_getMemberDeclaration(), 11);
    return mkTerm::termapplication(eApplicationInfo::_new(at(11, 1)), callee, {});
  });
  EXPECT_TRUE(checked().empty());
  // The calling clause stays the same object, while the reordering is done in the clause it calls.
  EXPECT_EQ(clauseNamed(u"_class_facts_initializer"), init);
  EXPECT_EQ(printed(clauseNamed(u"initialize")),
            "\ninitialize() :-\n    _ = assertionZ(b(2),  succeed),\n    _ = assertionZ(a(b),  succeed).");
}

TEST_F(factsInitializationCheckTest, aComplexInitializerWithoutAssistantClausesIsAnInternalError) {
  implementation(false);
  factVariable(u"a", 3, classMember);
  // Announces complex initializers for the class facts, but the initializer below only calls
  // something outside, so no clause that would hold them can be found.
  implementation_->hasComplexFactInitializers({true, false});
  predicateClause(u"_class_facts_initializer", classMember, 10, [&] { return outsideCall(u"missing", {}); });
  // The check is run directly, because checked() would catch a fatal exception itself before
  // caughtInternalError could see it.
  EXPECT_NE(caughtInternalError([&] {
              factsCheck(implementation_).checkClassImplementation();
            }).find(u"Illegal fact initializer equitant clause"),
            std::u16string::npos);
}

// --- Constructors ----------------------------------------------------------------------------

TEST_F(factsInitializationCheckTest, anObjectFactSetInOneBranchOnlyIsReportedForTheConstructor) {
  struct row {
    const char* name;
    // How the else branch can end. The last row differs from the first only in this mode, which
    // alone makes the message go away.
    cutMode::mode elseMode;
    bool setInElse;
    std::vector<std::string> expected;
  };
  const std::string missing = "3 c309 Cannot find initialization of the object single fact (fact variable) "
                              "'counter::size/0' in constructor 'counter::new/0' / see 30";
  const std::vector<row> rows{
      {"set in one branch", factsFixture::succeeds(), false, {missing}},
      {"set in both branches", factsFixture::succeeds(), true, {}},
      {"the other branch never ends", factsFixture::neverEnds(), false, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new implementation for each row, so that the fact and the constructor of the row before do
    // not take part.
    implementation(true);
    const eMemberDeclaration* size = factVariable(u"size", 3, objectMember);
    constructor(30, [&] {
      const eTerm* thenPart = withMode(assign(size, fx().integer(1), 32), succeeds());
      // A branch that never ends does not lead to the end of the constructor, so a fact it leaves
      // unset does not matter there. A branch that can succeed has to set the fact, or the fact is
      // missing on that way through.
      const eTerm* elsePart =
          withMode(r.setInElse ? assign(size, fx().integer(2), 33) : outsideCall(u"other", {}), r.elseMode);
      return mkTerm::ifthenelseterm(eFormulaInfo::_new(at(31, 1)), outsideCall(u"ready", {}), thenPart,
                                    elsePart);
    });
    EXPECT_EQ(checked(), r.expected);
  }
}

TEST_F(factsInitializationCheckTest, readingAnObjectFactBeforeSettingItUsesAnUnfinishedObject) {
  options(u"/W:657 /check:all");
  implementation(true);
  const eMemberDeclaration* size = factVariable(u"size", 3, objectMember);
  const eClause* ctor = constructor(30, [&] {
    return conj({outsideCall(u"show", {read(size, 31)}), assign(size, fx().integer(1), 32)});
  });
  EXPECT_EQ(checked(),
            std::vector<std::string>{"31 c657 Usage of not fully initialized object can lead to errors"});
  // Besides the message, the fact keeps a note of the clause in which it needs the check, here the
  // constructor.
  EXPECT_TRUE(factInfo(size)->needFactInitializationCheckInClause(ctor->info));
}

// `size := size + 1` reads size before it is set.
TEST_F(factsInitializationCheckTest, anAssignmentThatReadsItsOwnUnsetFactUsesAnUnfinishedObject) {
  options(u"/W:657");
  implementation(true);
  const eMemberDeclaration* size = factVariable(u"size", 3, objectMember);
  // The read is part of the assigned value, so the value has to be walked before size counts as
  // set. In the other order the warning would be lost.
  constructor(30, [&] { return assign(size, plus(read(size, 31), fx().integer(1)), 31); });
  EXPECT_EQ(checked(),
            std::vector<std::string>{"31 c657 Usage of not fully initialized object can lead to errors"});
}

// Shared terms that refer to each other, each twice: a constructor that walks them once per path
// would never end at 60 levels, and would report a use of the unfinished object in the innermost
// once per path (65,536 identical lines at 16 levels). Walked once per state, the answers are
// those of the paths and each report comes once.
TEST_F(factsInitializationCheckTest, sharedTermsInAConstructorAreWalkedOncePerState) {
  enum class innermost { call, set, read };
  struct row {
    const char* name;
    innermost inside; // what the innermost shared term does; unless it sets the fact, the end does
    int levels;
    std::vector<std::string> expected;
  };
  // Each level refers twice to the one below, so 60 levels stand for 2 to the power of 60 paths.
  // The row with the read has only 16: a walk once per path would still end there, and would show
  // as a wrong number of messages instead of a test that hangs.
  const std::vector<row> rows{
      {"set after the shared terms", innermost::call, 60, {}},
      {"set in the innermost", innermost::set, 60, {}},
      {"read in the innermost",
       innermost::read,
       16,
       {"31 c657 Usage of not fully initialized object can lead to errors"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    options(u"/W:657");
    implementation(true);
    const eMemberDeclaration* size = factVariable(u"size", 3, objectMember);
    constructor(30, [&] {
      const eTerm* shared = eTermReferenceInfo::_mk_termReference(
          r.inside == innermost::set    ? assign(size, fx().integer(1), 31)
          : r.inside == innermost::read ? outsideCall(u"show", {read(size, 31)})
                                        : outsideCall(u"step", {}));
      // The same reference is put on both sides of a call, which doubles the paths while adding
      // only one new shared term per level. In the row that sets the fact, the innermost term is
      // first met with size unset and later with size set, so the state matters as well as the
      // term.
      for (int level = 0; level < r.levels; ++level)
        shared = eTermReferenceInfo::_mk_termReference(conj({shared, outsideCall(u"step", {}), shared}));
      // Where the innermost term does not set size, the last step does. Its place at the end keeps
      // size unset during the whole walk of the shared terms, so the reads inside them meet one
      // and the same state.
      return r.inside == innermost::set ? shared : conj({shared, assign(size, fx().integer(1), 32)});
    });
    EXPECT_EQ(checked(), r.expected);
  }
}

// A case with a single alternative sets what that alternative sets.
TEST_F(factsInitializationCheckTest, aCaseWithOneAlternativeSetsTheFactsOfThatAlternative) {
  implementation(true);
  const eMemberDeclaration* size = factVariable(u"size", 3, objectMember);
  constructor(30, [&] {
    const eLocation* selector = as<eTerm::location>(fx().var(u"K")).where;
    // The list before the last argument is empty and the assignment is that last argument, so it
    // is the only way through the case.
    return mkTerm::commoncase(eBaseInfo::_new(at(31, 1)), selector, {}, assign(size, fx().integer(1), 32));
  });
  EXPECT_TRUE(checked().empty());
}

// The constructor sets nothing itself: size counts as set only if the check follows the call into
// setup and brings back what that clause sets.
TEST_F(factsInitializationCheckTest, aLocalClauseCalledByTheConstructorSetsTheFact) {
  implementation(true);
  const eMemberDeclaration* size = factVariable(u"size", 3, objectMember);
  const eClause* setup =
      predicateClause(u"setup", objectMember, 20, [&] { return assign(size, fx().integer(1), 21); });
  // A recursive local clause is walked once per chain of calls.
  predicateClause(u"loop", objectMember, 25, [&] {
    // The clause calls itself. Its own declaration can be taken from the clause info because the
    // lambda runs after the clause has been begun.
    return mkTerm::termapplication(eApplicationInfo::_new(at(26, 1)),
                                   ref(fx().clauseInfo()->_getMemberDeclaration(), 26), {});
  });
  constructor(30, [&] {
    // setup comes first and sets size. The call of loop adds no fact; it is there so that the walk
    // has to come to an end on a clause that calls itself. Both clauses are declared before the
    // constructor, since its calls refer to their member declarations.
    return conj({mkTerm::termapplication(eApplicationInfo::_new(at(31, 1)),
                                         ref(setup->info->_getMemberDeclaration(), 31), {}),
                 mkTerm::termapplication(eApplicationInfo::_new(at(32, 1)),
                                         ref(clauseNamed(u"loop")->info->_getMemberDeclaration(), 32), {})});
  });
  // An empty list shows both results at once: size was found to be set, and the recursive call
  // neither kept the check running nor led to a message.
  EXPECT_TRUE(checked().empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
