// The call schemas: calls in the own convention with output arguments, the foreign conventions'
// clean-up, the stack-pointer check, virtual calls, predicate values, ellipsis blocks and the
// built-in predicates' contract. The runs print through the runner's PrintInteger probe and are
// checked under the emulator by the i386 tree (schemaRun_calls); here listings and object bytes.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "schemaHarness.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;
using cm = basicTypes::continuedMode;

// The decoration says __stdcall, a void result and one int, which is what print() below declares.
// A different convention there would leave the stack wrong after each call.
constexpr char16_t printIntegerName[] = u"?PrintInteger@Probe@CVX@@YGXH@Z";

// Each test builds callee and caller as clauses, compiles them through writeCase and then reads
// the listing, the object's code or its symbols. Where a run is given to writeCase, it names the
// entry and the lines expected from it, so the printed numbers show the order of the calls and
// that the caller goes on afterwards.
class callSchemas : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  const eTerm* number(std::int64_t value) { return f.constant(value, word()); }
  // Makes a new declaration on each call, all with the same link name. A test about one
  // declaration used repeatedly has to keep the result.
  const eMemberDeclaration* print() {
    return f.predicateOf(u"print", f.arrow({{word()}}, cc::cc_stdcall), printIntegerName);
  }
  const eTerm* printOf(const eTerm* value) { return f.callOf(print(), {value}); }
  // Nests to the right, so {a, b, c} becomes a, (b, c) and runs in the order written. The list
  // must not be empty, since the last term is where the nesting starts; a single term is returned
  // as it is.
  const eTerm* conj(std::initializer_list<const eTerm*> terms) {
    std::vector<const eTerm*> list(terms);
    const eTerm* result = list.back();
    for (std::size_t i = list.size() - 1; i-- > 0;) result = f.conj(list[i], result);
    return result;
  }
  // A clause of a new procedure `name` without arguments in the own convention.
  void beginProcedure(std::u16string_view name, std::uint32_t line) {
    // The name is the link name too, the text that the run entries put before ":ravave".
    f.beginClauseOf(f.predicateOf(name, f.arrow({}, cc::cc_ravave), name), line);
  }
};

// V goes unbound into giveSeven, which fills it through its address; the 7 that is printed shows
// that the value came back.
TEST_F(callSchemas, aClassPredicateReturnsThroughAnOutputArgument) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // giveSeven(Y) :- Y = 7.   showSeven() :- giveSeven(V), print(V).
  const eMemberDeclaration* giveSeven = f.predicateOf(u"giveSeven", f.arrow({{word(), true}}, cc::cc_ravave));
  // Arguments and variables are those of the clause begun last, so this clause is finished by
  // clauseOf before the next one is begun.
  f.beginClauseOf(giveSeven, 20);
  const eTerm* y = f.argument(0);
  const eClause* give = f.clauseOf({y}, bind(y, number(7)));
  beginProcedure(u"showSeven", 30);
  variableInfo* v = f.variable(u"V", word());
  const eClause* show = f.clauseOf({}, conj({f.callOf(giveSeven, {f.use(v)}), printOf(f.use(v))}));
  ASSERT_TRUE(writeCase("showSeven", {give, show}, {{"showSeven:ravave", {"7", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  // The compiled callee is entered by a jump behind startcall and comes back to its label.
  EXPECT_EQ(countOf("startcall"), 1u) << narrow(listing);
  // Only V is passed by address, and the plain argument of print needs none.
  EXPECT_EQ(countOf("varaddr"), 1u) << narrow(listing);
}

// One member called from two units of the same run: each unit's object names the callee, and
// each runs.
TEST_F(callSchemas, aMemberCalledFromTwoUnitsIsNamedInEach) {
  // Called once, before the loop: both units belong to the same run and share the declaration in
  // printOnce. If that kept its symbol from the first unit, the second object would lack the name.
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* printOnce = print();
  for (const char* name : {"firstUnit", "secondUnit"}) {
    SCOPED_TRACE(name);
    beginProcedure(widen(name), 20);
    ASSERT_TRUE(writeCase(name, {f.clauseOf({}, f.callOf(printOnce, {number(5)}))},
                          {{std::string(name) + ":ravave", {"5", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_NE(objdump(name, "-t").find("?PrintInteger@Probe@CVX@@YGXH@Z"), std::string::npos)
        << objdump(name, "-t");
  }
}

// Three words make 12 bytes. Under cdecl the caller takes them off after the call; under stdcall
// the callee has done so on return, and a second removal would spoil the caller's stack.
TEST_F(callSchemas, onlyTheCallerOfACdeclPredicateRemovesItsParameters) {
  generationFixture::startRun(u"/DEBUG:OFF /CHECK:stack t.cvx");
  struct row {
    const char* name;
    cc convention;
    bool adjusted;
  } rows[] = {{"cdecl3", cc::cc_c, true}, {"stdcall3", cc::cc_stdcall, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::u16string calleeName = widen(r.name);
    const eMemberDeclaration* callee =
        f.predicateOf(calleeName, f.arrow({{word()}, {word()}, {word()}}, r.convention), calleeName);
    // The callee is compiled under the same convention as it is called with, so the run tests both
    // ends: 1, 2, 3 show the order of the parameters, and 4 that the caller continues.
    f.beginClauseOf(callee, 20);
    const eTerm* a = f.argument(0);
    const eTerm* b = f.argument(1);
    const eTerm* c = f.argument(2);
    const eClause* body = f.clauseOf({a, b, c}, conj({printOf(a), printOf(b), printOf(c)}));
    std::u16string callerName = u"call_" + calleeName;
    beginProcedure(callerName, 30);
    const eClause* caller =
        f.clauseOf({}, conj({f.callOf(callee, {number(1), number(2), number(3)}), printOf(number(4))}));
    std::string name = narrow(callerName);
    ASSERT_TRUE(writeCase(name, {body, caller}, {{name + ":ravave", {"1", "2", "3", "4", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    // The listing shows the intended instruction, the disassembly below the bytes that came out of
    // it. Both searches cover callee and caller, so in the stdcall row the adjustment may appear
    // in neither.
    EXPECT_EQ(text.find("adjustesp(abs 12)") != std::string::npos, r.adjusted) << text;
    // add $0xc,%esp
    EXPECT_EQ(objdump(name, "-d").find("83 c4 0c") != std::string::npos, r.adjusted) << objdump(name, "-d");
    // The check follows the call under either convention, not only where the caller adjusts.
    EXPECT_GE(countOf("checkesp"), 1u) << text;
  }
}

// Two declarations share the link name "liar": the compiled one is cdecl, the called one stdcall.
// Each side leaves the removal of the 4 bytes to the other, so 5 is printed and the run ends with
// error 17 before print(6).
TEST_F(callSchemas, aStackPointerMismatchUnderTheStackCheckIsError17) {
  generationFixture::startRun(u"/DEBUG:OFF /CHECK:stack t.cvx");
  // liar(A) is a cdecl routine, called as if it were stdcall: after it esp is 4 bytes too low.
  f.beginClauseOf(f.predicateOf(u"liar", f.arrow({{word()}}, cc::cc_c), u"liar"), 20);
  const eTerm* a = f.argument(0);
  const eClause* liar = f.clauseOf({a}, printOf(a));
  const eMemberDeclaration* asStdcall =
      f.predicateOf(u"liarStd", f.arrow({{word()}}, cc::cc_stdcall), u"liar");
  beginProcedure(u"trusting", 30);
  const eClause* trusting = f.clauseOf({}, conj({f.callOf(asStdcall, {number(5)}), printOf(number(6))}));
  ASSERT_TRUE(writeCase("trusting", {liar, trusting}, {{"trusting:ravave", {"5"}, 17}}))
      << recordedMessageTexts() << lastException;
  std::vector<std::string> names = instructions();
  auto save = std::find(names.begin(), names.end(), "saveesp");
  auto check = std::find(names.begin(), names.end(), "checkesp");
  ASSERT_NE(save, names.end()) << narrow(listing);
  ASSERT_NE(check, names.end()) << narrow(listing);
  // The first save has to come before the first check, which compares against the saved value.
  EXPECT_LT(save, check);

  // Without the check nothing is saved or compared.
  generationFixture::startRun(u"/DEBUG:OFF /CHECK:stack- t.cvx");
  beginProcedure(u"unchecked", 40);
  ASSERT_TRUE(writeCase("unchecked", {f.clauseOf({}, printOf(number(1)))})) << recordedMessageTexts();
  EXPECT_EQ(countOf("saveesp") + countOf("checkesp"), 0u) << narrow(listing);
}

// A call that cannot return has no place for a stack check, so an error exit is put behind it in
// case it does return. A procedure gets the check instead; a nondeterm call and one with cc_nocall
// get neither.
TEST_F(callSchemas, callsThatNeverComeBackAreGuardedUnderTheStackCheck) {
  generationFixture::startRun(u"/DEBUG:OFF /CHECK:stack t.cvx");
  struct row {
    pm mode;
    cc convention;
    std::size_t guards; // error-999 calls after the call
    std::size_t checks;
  } rows[] = {
      {pm::pm_erroneous, cc::cc_c, 1, 0},      {pm::pm_failure, cc::cc_stdcall, 1, 0},
      {pm::pm_procedure, cc::cc_c, 0, 1},      {pm::pm_nondeterm, cc::cc_c, 0, 0},
      {pm::pm_procedure, cc::cc_nocall, 0, 0},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(n);
    // The running number keeps the names of routines, callers and cases apart from row to row.
    std::u16string name = u"routine" + widen(std::to_string(n));
    const eMemberDeclaration* routine =
        f.predicateOf(name, f.arrow({{word()}}, r.convention, false, nullptr, r.mode), name);
    beginProcedure(u"caller" + widen(std::to_string(n)), 30 + n);
    ASSERT_TRUE(writeCase("guard" + std::to_string(n), {f.clauseOf({}, f.callOf(routine, {number(1)}))}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    std::size_t guards = 0;
    std::istringstream lines(text);
    // Counted by line, because the name is an operand of a call and not an instruction that
    // countOf would find.
    for (std::string line; std::getline(lines, line);)
      if (line.find("CVX_ErrorExit") != std::string::npos) ++guards;
    EXPECT_EQ(guards, r.guards) << text;
    EXPECT_EQ(countOf("checkesp"), r.checks) << text;
    // A cdecl routine with many solutions keeps its parameters on the stack.
    if (r.convention == cc::cc_c) {
      // One word makes 4 bytes, removed by the caller only for the procedure. The erroneous
      // routine does not come back, and the nondeterm one may be entered again and still needs its
      // parameter.
      EXPECT_EQ(text.find("adjustesp(abs 4)") != std::string::npos, r.mode == pm::pm_procedure) << text;
    }
    ++n;
  }
}

// The braces give the object, the offset 8 at which it holds its table, and slot 5. Slots are 4
// bytes wide, hence virtcall(20); the 4 is the size of the parameters, which the caller removes
// under cdecl.
TEST_F(callSchemas, aVirtualCallThroughSlot5ReadsOffset20) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  scriptFamily control;
  f.beginClauseOf(f.predicateOf(u"viaTable", f.arrow({{word()}}, cc::cc_ravave)), 20);
  const eTerm* object = f.argument(0);
  // The script replaces the control schemas, so the code comes from this call and the print(1) in
  // the clause serves merely as a body that leads there.
  control.script = [&](schemaParameter& parameter) {
    callCodeSchemas::code_VirtualCall(object, {object, 8, 5}, cc::cc_c, pm::pm_procedure, 4, parameter);
  };
  installSchemaFamily(schemaFamilyKind::control, &control);
  bool written = writeCase("viaTable", {f.clauseOf({object}, f.callOf(print(), {number(1)}))});
  // Taken out before the first ASSERT, which returns from the test on failure: the installed
  // pointer would then outlive the local object it points to.
  installSchemaFamily(schemaFamilyKind::control, nullptr);
  ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  EXPECT_NE(text.find("indexcontent(uint32,8)"), std::string::npos) << text;
  EXPECT_NE(text.find("virtcall(20"), std::string::npos) << text;
  EXPECT_NE(text.find("adjustesp(abs 4)"), std::string::npos) << text;
  std::vector<std::string> names = instructions();
  auto finish = std::find(names.begin(), names.end(), "finishparameters");
  auto call = std::find(names.begin(), names.end(), "virtcall");
  // The parameters have to be complete before the transfer. A listing without finishparameters
  // fails here too, since end() is not less than the position of the call.
  EXPECT_LT(finish, call) << text;
}

// O:draw(3) with O of an interface type goes through O's table at the entry of draw in the
// interface's method store (area is 0, draw 1: offset 4); on an object of a class type, in a clause
// of no class implementation, there is no table to go through: a direct call.
TEST_F(callSchemas, anInterfacePredicateOnAnObjectGoesThroughItsTableEntry) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    bool interfaceObject;
  } rows[] = {{"onInterface", true}, {"onClassObject", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    eScope* scope = nullptr;
    const eMemberDeclaration* draw = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      const eScopeExpr* name =
          mk_eScopeExpr(eScopeInfo::_new(f.at(2)), {}, mkName(widen(r.name) + u"Type"), {});
      // Made in both rows, as it holds the methods. In the class row the object gets another scope
      // of the same name, so the draw that is called is no member of the object's own scope.
      eInterfaceDefinitionScope* shape = eInterfaceDefinitionScope::_new(name, f.at(3));
      scope =
          r.interfaceObject
              ? static_cast<eScope*>(shape)
              : static_cast<eScope*>(eClassDeclarationScope::_new(name, mkScopeExprOpt::noscope(), f.at(3)));
      // The methods take an object of the interface's type in front.
      const eTypeExpression* objectType = mkTypeExpression::objecttype(shape, {});
      // The order matters: area is added first and takes entry 0, draw takes entry 1. After the
      // loop `draw` is left pointing at the second declaration, the one that is called.
      for (std::u16string_view method : {u"area", u"draw"}) {
        const eTypeExpression* type = f.arrow({{objectType}, {word()}}, cc::cc_ravave);
        ePredicateInfo* info =
            ePredicateInfo::_new(f.at(4), 2, eTree::fileRegion().copyText(method), shape, type);
        draw = mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(method)), eMemberKind::objectmember,
                                              mkTerm::noterm());
        shape->addMember_withCheck(draw);
      }
    }
    const eTypeExpression* objectType = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      // The type of the object in the call. It equals the methods' object type only in the
      // interface row; in the other it is the class.
      objectType = mkTypeExpression::objecttype(scope, {});
    }
    f.beginClauseOf(f.predicateOf(widen(r.name), f.arrow({{objectType}}, cc::cc_ravave)), 20);
    const eTerm* object = f.argument(0);
    const eTerm* call = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(10));
      // Links the selector to the member by hand, as the tree built here has not been through any
      // earlier phase.
      selector->setMemberDeclaration(draw);
      const eTerm* applied = mkTerm::objectselectorapplication(eTermInfo::_new(f.at(10)), object,
                                                               mk_eSelector(selector, mkName(u"draw")));
      // The object occurs twice: in front of the selector, and as the first argument, because the
      // methods declare it as their first parameter.
      call = mkTerm::termapplication(eApplicationInfo::_new(f.at(10)), applied,
                                     mkList<eTerm>({object, number(3)}));
    }
    bool written = writeCase(r.name, {f.clauseOf({object}, call)});
    std::string text = narrow(listing);
    if (r.interfaceObject) {
      ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
      // The table is read from offset 0 of the object, and entry 1 of it lies at 1 * 4 = 4.
      EXPECT_NE(text.find("indexcontent(uint32,0)"), std::string::npos) << text;
      EXPECT_NE(text.find("virtcall(4"), std::string::npos) << text;
      // Counts whole instruction names, so virtcall is not included: no direct call may stand
      // beside the virtual one.
      EXPECT_EQ(countOf("call"), 0u) << text;
    } else {
      ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
      EXPECT_EQ(countOf("virtcall"), 0u) << text;
    }
  }
}

// A value in the own convention may carry an object, so its call reads the field at offset 4 and
// is announced by startcall. A C value has no such field read; its caller removes the one
// parameter of 4 bytes instead.
TEST_F(callSchemas, predicateValuesPassTheirObjectOnlyWhenThereIsOne) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // callValue(P) :- P(3), with P a compiled predicate value, and a C one.
  struct row {
    const char* name;
    cc convention;
    const char* transfer;
  } rows[] = {{"callRavave", cc::cc_ravave, "varcall(jump)"}, {"callCdecl", cc::cc_c, "varcall(call)"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eTypeExpression* valueType = f.arrow({{word()}}, r.convention);
    f.beginClauseOf(f.predicateOf(widen(r.name), f.arrow({{valueType}}, cc::cc_ravave)), 20);
    const eTerm* value = f.argument(0);
    const eTerm* call = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      // The value itself is applied, without a member declaration, so the convention can come only
      // from its type.
      call = mkTerm::termapplication(eApplicationInfo::_new(f.at(21)), value, mkList<eTerm>({number(3)}));
    }
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({value}, call)}))
        << recordedMessageTexts() << lastException << narrow(listing);
    std::string text = narrow(listing);
    bool ravave = r.convention == cc::cc_ravave;
    EXPECT_EQ(countOf("startcall"), ravave ? 1u : 0u) << text;
    // The object field at offset 4 is tested against 0 before it is pushed.
    EXPECT_EQ(text.find("indexcontent(uint32,4)") != std::string::npos, ravave) << text;
    EXPECT_EQ(text.find("adjustesp(abs 4)") != std::string::npos, !ravave) << text;
  }
}

// Four words are passed for the two values, a type library and a value each, as the boxed 64-bit
// integer also takes one word. That is 4 * 4 = 16 bytes on top of the 12 that are removed even
// when nothing is passed: 28.
TEST_F(callSchemas, anEllipsisBlockIsRemovedWholeAfterTheCall) {
  generationFixture::startRun(u"/DEBUG:OFF /CHECK:stack t.cvx");
  // takesAny(...) :- print(1).  Called with (7, 9 as a 64-bit integer, boxed) and with nothing;
  // the stack check after each call fails unless the whole block is removed.
  const eTypeExpression* wide = f.integral(u"int64", 64, true);
  // Takes the name out of the type expression for the domain and makes the type library term that
  // precedes a varying value.
  auto libraryOf = [&](std::u16string_view domain) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::typelib(eTermInfo::_new(f.at(31)), as<eTypeExpression::typename_>(f.typeName(domain)).name,
                           mkList<eTerm>({}));
  };
  struct row {
    const char* name;
    bool withValues;
    const char* removed;
  } rows[] = {{"twoVarying", true, "adjustesp(abs 28)"}, {"noVarying", false, "adjustesp(abs 12)"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The last argument of arrow makes the predicate take an ellipsis. No parameter is listed, yet
    // the clause has an argument 0: the block.
    const eMemberDeclaration* takesAny =
        f.predicateOf(u"takesAny", f.arrow({}, cc::cc_ravave, true), u"takesAny");
    f.beginClauseOf(takesAny, 20);
    const eTerm* block = f.argument(0);
    const eClause* callee = f.clauseOf({block}, printOf(number(1)));
    beginProcedure(widen(r.name), 30);
    const eTerm* call =
        r.withValues
            ? f.callOf(takesAny, {libraryOf(u"int32"), number(7), libraryOf(u"int64"), f.constant(9, wide)})
            : f.callOf(takesAny, {});
    // Printing 2 after the call shows that the caller still works on its own stack once the block
    // is gone.
    ASSERT_TRUE(writeCase(r.name, {callee, f.clauseOf({}, conj({call, printOf(number(2))}))},
                          {{std::string(r.name) + ":ravave", {"1", "2", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_NE(narrow(listing).find(r.removed), std::string::npos) << narrow(listing);
  }
}

// The number of arguments counts as well as the kind: errorexitpredicate is accepted with one
// argument, but with none or two it is an internal error like a kind that has no treatment here.
TEST_F(callSchemas, specialPredicatesWithoutATreatmentAreInternalErrors) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    basicTypes::speciallyHandledPredicates kind;
    int arguments;
    bool internal;
  } rows[] = {
      {basicTypes::speciallyHandledPredicates::failpredicate, 0, true},
      {basicTypes::speciallyHandledPredicates::errorexitpredicate, 0, true},
      {basicTypes::speciallyHandledPredicates::errorexitpredicate, 2, true},
      {basicTypes::speciallyHandledPredicates::errorexitpredicate, 1, false},
      {basicTypes::speciallyHandledPredicates::iserroneouspredicate, 1, true},
      {basicTypes::speciallyHandledPredicates::tostringpredicate, 1, false},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(n);
    // The failing rows record an error, and a recorded error keeps an object from being written.
    // Without the reset a row that should succeed would fail after one of them.
    messageMgr::reset();
    std::vector<parameter> parameters(r.arguments, parameter{word()});
    // arrow is given its parameters as a braced list, whose length is fixed in the source, so each
    // arity is spelled out. The calls below do the same.
    const eTypeExpression* type =
        r.arguments == 0 ? f.arrow({}, cc::cc_stdcall)
                         : (r.arguments == 1 ? f.arrow({parameters[0]}, cc::cc_stdcall)
                                             : f.arrow({parameters[0], parameters[1]}, cc::cc_stdcall));
    const eMemberDeclaration* builtin = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      // The kind is stored in the predicate's information, and the treatment is chosen by it; the
      // name "builtin" is the same in every row and only turns up in the message.
      ePredicateInfo* info = ePredicateInfo::_new_SpecialPredicate(
          f.at(5), r.arguments, eTree::fileRegion().copyText(u"builtin"), &f.scope(), type, r.kind);
      builtin = mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"builtin")),
                                               eMemberKind::classmember, mkTerm::noterm());
    }
    beginProcedure(u"useBuiltin" + widen(std::to_string(n)), 30);
    const eTerm* call = r.arguments == 0   ? f.callOf(builtin, {})
                        : r.arguments == 1 ? f.callOf(builtin, {number(1)})
                                           : f.callOf(builtin, {number(1), number(2)});
    bool written = writeCase("builtin" + std::to_string(n), {f.clauseOf({}, call)});
    // The rows that are expected to succeed show that the errors come from the kind or arity and
    // not from the way the declaration is built.
    EXPECT_EQ(written, !r.internal) << recordedMessageTexts() << lastException;
    if (r.internal) {
      EXPECT_NE(recordedMessageTexts().find("tryCallSpecialPredicateIfNeed: Unexpected 'builtin'"),
                std::string::npos)
          << recordedMessageTexts();
    }
    ++n;
  }
}

} // namespace
} // namespace cvx::compiler::Generation::testing
