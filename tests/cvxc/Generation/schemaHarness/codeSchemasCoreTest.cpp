// The code schemas of the core: the continued-mode table, the dispatcher's rows and internal
// errors, the schema families' seam, and runs of disjunctions, cuts and cut scopes. The runs are
// checked under the emulator by the i386 tree (schemaRun_core); here their listings and object
// bytes are checked.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/codeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/viBuffer.h"
#include "schemaHarness.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;
using cm = basicTypes::continuedMode;

class codeSchemasCore : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  // A nondeterministic predicate of the compiled convention with `outputs` output arguments.
  const eMemberDeclaration* nondeterm(std::u16string_view name, int outputs, pm mode = pm::pm_nondeterm) {
    const eTypeExpression* type = word();
    std::vector<parameter> parameters(outputs, parameter{type, true});
    const eTypeExpression* arrowType = nullptr;
    if (outputs == 0) arrowType = f.arrow({}, cc::cc_ravave, false, nullptr, mode);
    if (outputs == 1) arrowType = f.arrow({parameters[0]}, cc::cc_ravave, false, nullptr, mode);
    if (outputs == 2)
      arrowType = f.arrow({parameters[0], parameters[1]}, cc::cc_ravave, false, nullptr, mode);
    return f.predicateOf(name, arrowType, name);
  }
  const eTerm* number(std::int64_t value) { return f.constant(value, word()); }
};

TEST(continuedModeTable, everyModeEndsTheClauseAsItsRowSays) {
  struct row {
    cm mode;
    clauseReturnKind kind;
  } rows[] = {
      {cm::cm_continued, {true, true, false}},     {cm::cm_failurecall, {false, true, true}},
      {cm::cm_erroneouscall, {false, true, true}}, {cm::cm_tailcall, {false, true, false}},
      {cm::cm_finalcall, {false, true, false}},    {cm::cm_finalcallkeepframe, {false, false, false}},
  };
  for (const row& r : rows)
    EXPECT_EQ(codeSchemas_::_continuedMode_2_clauseReturnKind(r.mode), r.kind) << static_cast<int>(r.mode);
}

TEST_F(codeSchemasCore, emptyAndFailingBodies) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(nondeterm(u"nothing", 0, pm::pm_procedure), 20);
  ASSERT_TRUE(writeCase("nothing", {f.clauseOf({}, mkTerm::noterm())})) << recordedMessageTexts();
  EXPECT_EQ(instructions(), (std::vector<std::string>{"predentry", "return"}));
  f.beginClauseOf(nondeterm(u"failing", 0, pm::pm_nondeterm), 21);
  ASSERT_TRUE(writeCase("failing", {f.clauseOf({}, f.fail())})) << recordedMessageTexts();
  EXPECT_EQ(instructions(), (std::vector<std::string>{"predentry", "fail"}));
  EXPECT_NE(narrow(listing).find("Run_Fail"), std::string::npos) << narrow(listing);
}

// Runs under the emulator; here: the listings' shapes.
TEST_F(codeSchemasCore, disjunctionsCutsAndCutScopesRun) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // pick(X) :- X = 1 ; X = 2.
  f.beginClauseOf(nondeterm(u"pick", 1), 20);
  const eTerm* x = f.argument(0);
  ASSERT_TRUE(writeCase("pick", {f.clauseOf({x}, orOf(bind(x, number(1)), bind(x, number(2))))},
                        {{"pick:ravave out", {"1", "2", "fail"}}}))
      << recordedMessageTexts();
  std::vector<std::string> pick = instructions();
  EXPECT_EQ(std::count(pick.begin(), pick.end(), "stackback2"), 1) << narrow(listing);
  EXPECT_EQ(std::count(pick.begin(), pick.end(), "backentry"), 1) << narrow(listing);
  EXPECT_EQ(std::count(pick.begin(), pick.end(), "indexassign"), 2) << narrow(listing);

  // first(X) :- (X = 1 ; X = 2), !.
  f.beginClauseOf(nondeterm(u"first", 1), 30);
  x = f.argument(0);
  ASSERT_TRUE(writeCase("first",
                        {f.clauseOf({x}, f.conj(orOf(bind(x, number(1)), bind(x, number(2))), cut()))},
                        {{"first:ravave out", {"1", "fail"}}}))
      << recordedMessageTexts();
  EXPECT_NE(narrow(listing).find("Cut_Ravave"), std::string::npos) << narrow(listing);

  // pair(X, Y) :- cutscope((X = 1 ; X = 2), !), (Y = 10 ; Y = 20): the local cut drops only the
  // backtrack points newer than the scope's mark.
  f.beginClauseOf(nondeterm(u"pair", 2), 40);
  x = f.argument(0);
  const eTerm* y = f.argument(1);
  const eTerm* scoped = cutScope(f.conj(orOf(bind(x, number(1)), bind(x, number(2))), cut()));
  ASSERT_TRUE(writeCase("pair",
                        {f.clauseOf({x, y}, f.conj(scoped, orOf(bind(y, number(10)), bind(y, number(20)))))},
                        {{"pair:ravave out out", {"1 10", "1 20", "fail"}}}))
      << recordedMessageTexts();
  std::vector<std::string> pair = instructions();
  EXPECT_EQ(std::count(pair.begin(), pair.end(), "saveesp"), 1) << narrow(listing);
  EXPECT_EQ(std::count(pair.begin(), pair.end(), "localcut"), 1) << narrow(listing);
  EXPECT_EQ(std::count(pair.begin(), pair.end(), "cut"), 0) << narrow(listing);

  // The same with the scope after an open disjunction: the scope's cut must leave Y's point alone.
  f.beginClauseOf(nondeterm(u"pairAfter", 2), 45);
  x = f.argument(0);
  y = f.argument(1);
  scoped = cutScope(f.conj(orOf(bind(x, number(1)), bind(x, number(2))), cut()));
  ASSERT_TRUE(writeCase("pairAfter",
                        {f.clauseOf({x, y}, f.conj(orOf(bind(y, number(10)), bind(y, number(20))), scoped))},
                        {{"pairAfter:ravave out out", {"1 10", "1 20", "fail"}}}))
      << recordedMessageTexts();

  // succeed alone: one empty solution line, then fail.
  f.beginClauseOf(nondeterm(u"alone", 0), 50);
  ASSERT_TRUE(writeCase("alone", {f.clauseOf({}, userSucceed())}, {{"alone:ravave", {"", "fail"}}}))
      << recordedMessageTexts();
  EXPECT_NE(narrow(listing).find("Succeed_Ravave"), std::string::npos) << narrow(listing);
}

TEST_F(codeSchemasCore, backtrackingOptimisationWritesTheRecordInline) {
  generationFixture::startRun(u"/DEBUG:OFF /OPTIMIZE:BACKTRACKING t.cvx");
  ASSERT_TRUE(compilerState::isOptimizeBackTracking());
  f.beginClauseOf(nondeterm(u"pickInline", 1), 20);
  const eTerm* x = f.argument(0);
  ASSERT_TRUE(writeCase("pickInline", {f.clauseOf({x}, orOf(bind(x, number(1)), bind(x, number(2))))},
                        {{"pickInline:ravave out", {"1", "2", "fail"}}}))
      << recordedMessageTexts();
  // The new record becomes the thread's backtrack top: mov %esp,%fs:0x14.
  EXPECT_NE(objdump("pickInline", "-d").find("64 89 25 14 00 00 00"), std::string::npos)
      << objdump("pickInline", "-d");
  EXPECT_EQ(objdump("pickInline", "-t -r").find("Stkb2"), std::string::npos)
      << objdump("pickInline", "-t -r");
}

TEST_F(codeSchemasCore, termsThatBreakAContractAreInternalErrors) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* what;
    const char* text;
  } rows[] = {
      {"foreach", "code_Term: Unexpected forEach"},
      {"result read", "code_Location_WithBasisType: Illegal usage of location"},
  };
  for (const row& r : rows) {
    messageMgr::reset();
    f.beginClauseOf(nondeterm(u"broken", 0), 60);
    const eTerm* body = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      if (std::string(r.what) == "foreach") {
        body = mkTerm::foreachterm(eFormulaInfo::_new(f.at(61)), f.succeed(), f.succeed());
      } else {
        const eTypeExpression* type = word();
        const eLocation* result = f.clauseInfo()->_mk_resultLocation(type, eVariableInfo::_new(f.at(62)));
        body = mkTerm::location(eTermInfo::_new(f.at(62), type, type), result);
      }
    }
    EXPECT_FALSE(writeCase("broken", {f.clauseOf({}, body)})) << r.what;
    EXPECT_NE(recordedMessageTexts().find(r.text), std::string::npos) << r.what << "\n"
                                                                      << recordedMessageTexts();
  }
}

// A function of a monitor entry in a foreign convention keeps its result in a temporary while the
// body runs (the monitor's exit code runs after it) and makes the return value of it at the end;
// in the language's own convention the result is returned as usual.
TEST_F(codeSchemasCore, aForeignMonitorFunctionReturnsItsResultAfterTheBody) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  for (cc convention : {cc::cc_stdcall, cc::cc_ravave}) {
    const eTypeExpression* type = word();
    const eTypeExpression* function = f.arrow({}, convention, false, type, pm::pm_procedure);
    const eMemberDeclaration* member = f.predicateOf(u"guarded", function, u"guarded");
    eClauseInfo* clause = f.beginClauseOf(member, 20);
    eClassImplementationScope* monitor = nullptr;
    const eTerm* body = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      monitor = eClassImplementationScope::_new(
          mk_eScopeExpr(eScopeInfo::_new(f.at(1)), {}, mkName(u"monitored"), {}), f.at(40));
      monitor->_registerMonitorEntry(eTools::_tryGetPredicateInfo(member), member);
      const eLocation* result = clause->_mk_resultLocation(type, eVariableInfo::_new(f.at(21)));
      body = mkTerm::location(eTermInfo::_new(f.at(21), type, type), result);
    }
    const eClause* coded = f.clauseOf({}, bind(body, number(5)));
    cgen::VI_Clear();
    realCodeSchemas()._code_ClauseBody(coded, genTools::_getCalledTypeProperties(function), 0, monitor);
    std::vector<cgen::viOpcode> opcodes;
    cgen::VI_DumpAll([&](const cgen::virtualInstructionRecord& record, std::uint32_t) {
      opcodes.push_back(record.opcode);
    });
    cgen::VI_Clear();
    variables().clear();
    realCodeSchemas().reset();
    using op = cgen::viOpcode;
    if (convention == cc::cc_stdcall) {
      EXPECT_EQ(opcodes, (std::vector<op>{op::constant, op::assignvar, op::variable, op::mkreturnval}));
    } else {
      EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), op::variable), 0) << "no delayed temporary";
    }
  }
}

// A foreign monitor function whose result the body does not bind (`guardedConstant() = 5 :- true`):
// the result is made after the body and must reach the caller, as must one bound in the body.
TEST_F(codeSchemasCore, aForeignMonitorFunctionReturnsAResultMadeAfterTheBody) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* type = word();
  const eTypeExpression* function = f.arrow({}, cc::cc_stdcall, false, type, pm::pm_procedure);
  {
    regionGuard guard(eTree::fileRegion());
    implementation = eClassImplementationScope::_new(
        mk_eScopeExpr(eScopeInfo::_new(f.at(1)), {}, mkName(u"monitored"), {}), f.at(40));
  }
  auto* monitor = static_cast<eClassImplementationScope*>(implementation);
  struct row {
    const char16_t* name;
    bool boundInBody;
  } rows[] = {{u"guardedConstant", false}, {u"guardedBound", true}};
  for (const row& r : rows) {
    const eMemberDeclaration* member = f.predicateOf(r.name, function, r.name);
    eClauseInfo* clause = f.beginClauseOf(member, 20);
    const eTerm* resultTerm = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      monitor->_registerMonitorEntry(eTools::_tryGetPredicateInfo(member), member);
      const eLocation* result = clause->_mk_resultLocation(type, eVariableInfo::_new(f.at(21)));
      resultTerm = mkTerm::location(eTermInfo::_new(f.at(21), type, type), result);
    }
    const eClause* coded = r.boundInBody ? f.clauseOf({}, bind(resultTerm, number(5)), resultTerm)
                                         : f.clauseOf({}, f.succeed(), number(5));
    std::string name = narrow(r.name);
    ASSERT_TRUE(writeCase(name, {coded}, {{name + ":stdcall", {"5"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_EQ(countOf("mkreturnval"), 1u) << narrow(listing);
  }
  implementation = nullptr;
}

// A recording stand-in for a schema family: remembers the kinds it was given and ends each term
// in a chosen mode.
class recordingFamily final : public schemaFamily {
public:
  cm ending = cm::cm_continued;
  std::vector<eTerm::Kind> seen;
  cm code_Term(const eTerm* term, schemaParameter&) override {
    seen.push_back(static_cast<eTerm::Kind>(term->kind));
    if (ending == cm::cm_failurecall) virType::code_Fail();
    return ending;
  }
};

TEST_F(codeSchemasCore, familyKindsGoToTheInstalledFamilyOrItsStandIn) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTerm* negation = nullptr;
  const eTerm* unification = nullptr;
  f.beginClauseOf(nondeterm(u"family", 0), 70);
  {
    regionGuard guard(eTree::fileRegion());
    negation = mkTerm::notterm(eFormulaInfo::_new(f.at(71)), f.fail());
  }
  unification = f.unify(number(1), number(1));
  // A form normalisation never leaves (findAll of a template that is not a variable): an internal
  // error at the term, no object.
  const eTerm* unfinished = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    unfinished = mkTerm::findalloperation(eTermInfo::_new(f.at(71)), number(4), f.succeed());
  }
  EXPECT_FALSE(writeCase("family", {f.clauseOf({}, f.conj(unfinished, unification))}));
  EXPECT_NE(
      recordedMessageTexts().find("Internal error: code_FindAll: The collected term is not a variable: '4'"),
      std::string::npos)
      << recordedMessageTexts();
  EXPECT_EQ(recordedMessageTexts().find("'unify'"), std::string::npos) << recordedMessageTexts();

  // Installed stubs receive their kinds; the continued mode they report ends the clause.
  messageMgr::reset();
  recordingFamily control, operations;
  control.ending = cm::cm_failurecall;
  installSchemaFamily(schemaFamilyKind::control, &control);
  installSchemaFamily(schemaFamilyKind::operations, &operations);
  f.beginClauseOf(nondeterm(u"family2", 0, pm::pm_procedure), 72);
  bool written = writeCase("family2", {f.clauseOf({}, f.conj(unification, negation))});
  installSchemaFamily(schemaFamilyKind::control, nullptr);
  installSchemaFamily(schemaFamilyKind::operations, nullptr);
  ASSERT_TRUE(written) << recordedMessageTexts();
  EXPECT_EQ(operations.seen, std::vector<eTerm::Kind>{eTerm::Kind::unify});
  EXPECT_EQ(control.seen, std::vector<eTerm::Kind>{eTerm::Kind::notterm});
  EXPECT_EQ(instructions(), (std::vector<std::string>{"predentry", "fail"})) << narrow(listing);
}

// A family whose terms end in the run-time internal error, as code no value may reach does.
class unreachableFamily final : public schemaFamily {
public:
  cm code_Term(const eTerm* term, schemaParameter&) override {
    csTools::code_InternalError(eTools::_getCursor_eTerm(term));
    return cm::cm_erroneouscall;
  }
};

TEST_F(codeSchemasCore, unreachableCodeEndsInRunTimeError999) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  unreachableFamily control;
  installSchemaFamily(schemaFamilyKind::control, &control);
  f.beginClauseOf(nondeterm(u"unreachable", 0), 90);
  const eTerm* negation = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    negation = mkTerm::notterm(eFormulaInfo::_new(f.at(91)), f.fail());
  }
  bool written =
      writeCase("unreachable", {f.clauseOf({}, negation)}, {{"unreachable:ravave", {}, 231, "error r999"}});
  installSchemaFamily(schemaFamilyKind::control, nullptr);
  ASSERT_TRUE(written) << recordedMessageTexts();
  EXPECT_EQ(instructions(), (std::vector<std::string>{"predentry", "constant", "pushparm", "callruntime"}))
      << narrow(listing);
  EXPECT_NE(narrow(listing).find("CVX_ErrorExit"), std::string::npos) << narrow(listing);
}

// Unifications of an input with an integral constant, as the operation schemas code them: a test
// whose failure jumps to the inline-backtracking label when the unification is collected, and
// calls the fail routine otherwise.
class testingUnifyFamily final : public schemaFamily {
public:
  cm code_Term(const eTerm* term, schemaParameter& parameter) override {
    const auto& unify = as<eTerm::unify>(term);
    basicCodeSchemas::_code_Term(unify.left, parameter);
    const genTools::basisType* basis = genTools::_getBasisType_eTerm(unify.left);
    const auto* value = virType::_mk_CVal_CompileTimeInt(
        as<eLiteral::integral>(as<eTerm::constant>(unify.right).literal).value.value, basis);
    if (cgen::LocalLabel* failLabel = csTools::_getFailCallKind(unify.info, parameter)) {
      cgen::VI_Code_TestThen(value, failLabel, cgen::virType::virCompKind::necomp);
    } else {
      cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
      cgen::VI_Code_TestThen(value, equal, cgen::virType::virCompKind::eqcomp);
      csTools::code_DoFail(nullptr);
      cgen::VI_Code_LabelDef(equal);
    }
    return cm::cm_continued;
  }
};

// sel(A, X) :- A = 1, X = 10 ; X = 20. When the disjunction can leave no backtrack point and its
// left operand fails only in tests, the test jumps to the right operand: one solution each.
TEST_F(codeSchemasCore, aDisjunctionWithoutBacktrackPointCodesItsLeftTestsInline) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  testingUnifyFamily operations;
  installSchemaFamily(schemaFamilyKind::operations, &operations);
  struct row {
    const char* name;
    bool orLeavesBacktrackPoint;
    std::vector<expectedRun> runs;
  } rows[] = {
      {"selInline",
       false,
       {{"selInline:ravave 1 out", {"10", "fail"}}, {"selInline:ravave 2 out", {"20", "fail"}}}},
      {"selRecord",
       true,
       {{"selRecord:ravave 1 out", {"10", "20", "fail"}}, {"selRecord:ravave 2 out", {"20", "fail"}}}},
  };
  for (const row& r : rows) {
    const eTypeExpression* type = word();
    f.beginClauseOf(
        f.predicateOf(widen(r.name),
                      f.arrow({{type}, {type, true}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm),
                      widen(r.name)),
        20);
    const eTerm* a = f.argument(0);
    const eTerm* x = f.argument(1);
    const eTerm* left = f.conj(f.unify(a, number(1)), bind(x, number(10)));
    const eTerm* disjunction = orOf(left, bind(x, number(20)));
    basicTypes::cursor at = f.at(14);
    // Determ left operand: fails before any cut, succeeds once.
    eTools::_tryGetTermInfo(left)->setCutMode({at, std::nullopt, at, std::nullopt, std::nullopt});
    eTools::_tryGetTermInfo(disjunction)
        ->setCutMode({std::nullopt, std::nullopt, at, std::nullopt,
                      r.orLeavesBacktrackPoint ? std::optional(at) : std::nullopt});
    bool written = writeCase(r.name, {f.clauseOf({a, x}, disjunction)}, r.runs);
    ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
    std::vector<std::string> names = instructions();
    EXPECT_EQ(std::count(names.begin(), names.end(), "stackback2"), r.orLeavesBacktrackPoint ? 1 : 0)
        << narrow(listing);
    EXPECT_EQ(std::count(names.begin(), names.end(), "backentry"), r.orLeavesBacktrackPoint ? 1 : 0)
        << narrow(listing);
    EXPECT_EQ(narrow(listing).find("Run_Fail") == std::string::npos, !r.orLeavesBacktrackPoint)
        << narrow(listing);
  }
  installSchemaFamily(schemaFamilyKind::operations, nullptr);
}

// Cuts of a procedure's body that no backtrack point can reach need no code. q(X) :- (X = 1, ! ; X = 2)
// with an or that leaves no backtrack point: its left operand has no test, so the or keeps its
// backtrack record, and the cut in it must stay to remove that record before the clause returns.
TEST_F(codeSchemasCore, excessiveCutsAreMarkedOnlyWhereNoBacktrackRecordSurvives) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  basicTypes::cursor at = f.at(14);
  // A lone cut: marked.
  f.beginClauseOf(nondeterm(u"lone", 0, pm::pm_procedure), 20);
  const eTerm* lone = cut();
  ASSERT_TRUE(writeCase("lone", {f.clauseOf({}, lone)})) << recordedMessageTexts() << lastException;
  EXPECT_FALSE(as<eTerm::cutterm>(lone).info->needsCodesGeneration());
  EXPECT_EQ(instructions(), (std::vector<std::string>{"predentry", "return"})) << narrow(listing);

  f.beginClauseOf(nondeterm(u"q", 1, pm::pm_procedure), 30);
  const eTerm* x = f.argument(0);
  const eTerm* inner = cut();
  const eTerm* left = f.conj(bind(x, number(1)), inner);
  const eTerm* disjunction = orOf(left, bind(x, number(2)));
  eTools::_tryGetTermInfo(left)->setCutMode({std::nullopt, std::nullopt, std::nullopt, at, std::nullopt});
  eTools::_tryGetTermInfo(disjunction)->setCutMode({std::nullopt, std::nullopt, at, at, std::nullopt});
  ASSERT_TRUE(writeCase("q", {f.clauseOf({x}, disjunction)}, {{"q:ravave out", {"1", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_TRUE(as<eTerm::cutterm>(inner).info->needsCodesGeneration());
  std::vector<std::string> names = instructions();
  EXPECT_EQ(std::count(names.begin(), names.end(), "stackback2"), 1) << narrow(listing);
  EXPECT_EQ(std::count(names.begin(), names.end(), "cut"), 1) << narrow(listing);
}

// A term used from two places is coded where referenced, with the branches' slot sharing off
// meanwhile; one used once keeps it on. The family records the switch when its term is coded.
class switchRecordingFamily final : public schemaFamily {
public:
  std::vector<bool> sharing;
  cm code_Term(const eTerm*, schemaParameter&) override {
    sharing.push_back(variables().branchFacilityOnOff());
    return cm::cm_continued;
  }
};

TEST_F(codeSchemasCore, sharedTermsAreCodedWithoutSlotSharing) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  switchRecordingFamily operations;
  installSchemaFamily(schemaFamilyKind::operations, &operations);
  f.beginClauseOf(nondeterm(u"shared", 0), 20);
  const eTerm* once = nullptr;
  const eTerm* twice = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    once = eTermReferenceInfo::_mk_termReference(f.unify(number(1), number(1)));
    twice = eTermReferenceInfo::_mk_termReference(f.unify(number(2), number(2)));
  }
  as<eTerm::termreference>(once).info->totalUsages(1);
  as<eTerm::termreference>(twice).info->totalUsages(2);
  const eTerm* after = f.unify(number(3), number(3));
  bool written = writeCase("shared", {f.clauseOf({}, f.conj(once, f.conj(twice, after)))});
  installSchemaFamily(schemaFamilyKind::operations, nullptr);
  ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
  EXPECT_EQ(operations.sharing, (std::vector<bool>{true, false, true}));
}

// 100,000 temporaries in one clause: made, half released and made again, each found without a
// search through all the others (the released ones are reused, lowest number first).
class manyTemporariesFamily final : public schemaFamily {
public:
  std::size_t reused = 0;
  cm code_Term(const eTerm*, schemaParameter&) override {
    std::vector<const eLocation*> made;
    for (int n = 0; n < 100000; ++n) made.push_back(variables()._createAddressTempVariable());
    for (std::size_t n = 0; n < made.size(); n += 2) variables().releaseTempVariable(made[n]);
    for (std::size_t n = 0; n < made.size(); n += 2)
      reused += variables()._createDWordTempVariable() == made[n];
    return cm::cm_continued;
  }
};

TEST_F(codeSchemasCore, manyTemporariesArePlacedWithoutSearchingThemAll) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  manyTemporariesFamily operations;
  installSchemaFamily(schemaFamilyKind::operations, &operations);
  f.beginClauseOf(nondeterm(u"temporaries", 0), 20);
  bool written = writeCase("temporaries", {f.clauseOf({}, f.unify(number(1), number(1)))});
  installSchemaFamily(schemaFamilyKind::operations, nullptr);
  ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
  EXPECT_EQ(operations.reused, 50000u);
}

TEST_F(codeSchemasCore, longConjunctionsAndDeepDisjunctionsAreCoded) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(nondeterm(u"deep", 1), 80);
  const eTerm* x = f.argument(0);
  const eTerm* body = bind(x, number(0));
  for (int depth = 1; depth < 20000; ++depth) body = orOf(bind(x, number(depth)), body);
  const eTerm* goals = body;
  for (int count = 0; count < 200000; ++count) goals = f.conj(mkTerm::noterm(), goals);
  ASSERT_TRUE(writeCase("deep", {f.clauseOf({x}, goals)})) << recordedMessageTexts();
  std::vector<std::string> names = instructions();
  EXPECT_EQ(std::count(names.begin(), names.end(), "stackback2"), 19999);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
