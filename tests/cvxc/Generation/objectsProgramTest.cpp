// A goal unit with a class that constructs objects: its object-class data, generated predicates and
// thunks, the descriptors of its interfaces, and a probe written here that the goal calls. The run
// time completes the class at start-up; the probe creates an object, converts it between its
// views with the run time's ConvertObject and calls a method through each view's virtual table
// (the compile-time thunks give every method its object back). It sets the exit code to the sum
// of the offsets it sees: views d and e lie at 4 and 8, every method returns the object itself
// and converting back gives the object, so the program exits with 12. With CVX_GENERATION_OUTPUT
// set the object is left there as objects12.obj, which the i386 tree's program test links and
// runs under the emulator.
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/x86Encoder.h"
#include "generationFixture.h"
#include "objectClassFixture.h"
#include "withScopesSeam.h"

#include <cstdlib>
#include <filesystem>

namespace cvx::compiler::Generation::testing {
namespace {

using I = cgen::intelCode::instruction;
using R = cgen::intelCode::register_;
using cgen::intelCode::baseoffset;
using cc = eCallingConvention;

class objectsProgram : public objectClassScopes {
protected:
  void TearDown() override {
    installRunTimeData(nullptr);
    generation::cleanup();
    objectClassScopes::TearDown();
  }
  static void startAt(cgen::TReferedEntity* entity) {
    runTimeData().emit_Pad0();
    cgen::GEN_DefineReferedEntity(entity);
  }
  // mov eax, [esp+4]; ret 4: every method gives back the object reference it was called with.
  static void returnThis(cgen::TReferedEntity* method) {
    startAt(method);
    cgen::codeRM(I::mk_mov, R::regeax, baseoffset(R::regesp, 4));
    cgen::codeI(I::mk_ret, 4);
  }
  // eax := ConvertObject(interface, reference in `from`).
  static void convert(R from, eInterfaceDefinitionScope* interface) {
    cgen::codeR(I::mk_push, from);
    cgen::codeOffsset(I::mk_push, {interface->support().gen_getReferedEntity()});
    cgen::codeE(I::mk_call, runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_convertobject));
  }
  // eax := the first method of the view the reference in `from` points at, called with it.
  static void callFirstMethod(R from) {
    cgen::codeR(I::mk_push, from);
    cgen::codeRM(I::mk_mov, R::regeax, baseoffset(from, 0));
    cgen::codeM(I::mk_call, baseoffset(R::regeax, 0));
  }
  // edi += eax - ebx (ebx holds the object).
  static void addOffset() {
    intelCode::codeRR(I::mk_sub, R::regeax, R::regebx);
    intelCode::codeRR(I::mk_add, R::regedi, R::regeax);
  }

  generationFixture f{eTree::fileRegion()};
};

TEST_F(objectsProgram, anObjectIsCreatedConvertedAndCalledThroughItsViews) {
  generationFixture::startRun(u"/DEBUG:FULL objects12.cvx");
  compilerState::mainSourceName(u"objects12.cvx");
  // a supports b and d; the implementation also supports e: views a@0 b@0 d@4 e@8.
  auto* b = iface(u"b", {}, {u"pb"});
  auto* d = iface(u"d", {}, {u"pd"});
  auto* e = iface(u"e", {}, {u"pe"});
  auto* a = iface(u"a", {b, d}, {u"pa"});
  eClassImplementationScope* c = objectClass(u"c", a, {e});
  prepare(c);

  const eMemberDeclaration* probe = f.predicateOf(u"probe", f.arrow({}, cc::cc_stdcall), u"probe");
  const eMemberDeclaration* setExit =
      f.predicateOf(u"setExit", f.arrow({}, cc::cc_stdcall), u"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z");
  withScopes seam({a, b, d, e}, {c}, [&] {
    cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(runTimeData()._getCommonCodeSegment());
    for (const eMemberDeclaration* m : methods_)
      returnThis(c->_getImplementedSupportedPredicateReferedEntity(static_cast<ePredicateInfo*>(m->info)));
    startAt(static_cast<ePredicateInfo*>(probe->info)->gen_GetReferedEntity());
    for (R r : {R::regebx, R::regesi, R::regedi}) cgen::codeR(I::mk_push, r);
    // create_object keeps no register but its result.
    cgen::codeE(I::mk_call, c->createObjectPredicateInfo()->gen_GetReferedEntity());
    intelCode::codeRR(I::mk_xor, R::regedi, R::regedi);
    intelCode::codeRR(I::mk_mov, R::regebx, R::regeax);
    convert(R::regebx, e); // the object + 8
    intelCode::codeRR(I::mk_mov, R::regesi, R::regeax);
    addOffset();
    callFirstMethod(R::regesi); // pe through a thunk adding -8
    addOffset();
    convert(R::regebx, d); // the object + 4
    intelCode::codeRR(I::mk_mov, R::regesi, R::regeax);
    addOffset();
    callFirstMethod(R::regesi); // pd through a thunk adding -4
    addOffset();
    convert(R::regesi, a); // back from d: the object
    addOffset();
    callFirstMethod(R::regebx); // pb, the main table's first slot
    addOffset();
    cgen::codeR(I::mk_push, R::regedi);
    cgen::codeE(I::mk_call, static_cast<ePredicateInfo*>(setExit->info)->gen_GetReferedEntity());
    for (R r : {R::regedi, R::regesi, R::regebx}) cgen::codeR(I::mk_pop, r);
    cgen::codeN(I::mk_ret);
    cgen::GEN_SetCurrentSegment(previous);
  });
  installRunTimeData(&seam);

  f.beginClauseOf(f.predicateOf(u"goal", f.arrow({}, cc::cc_c), u"_RAVAVE_Goal"), 2);
  const eClause* goal = f.clauseOf({}, f.callOf(probe, {}, 2));
  const char* keep = std::getenv("CVX_GENERATION_OUTPUT");
  std::filesystem::path directory =
      keep ? std::filesystem::path(keep) : scratchDirectory("cvxObjectsProgram");
  std::filesystem::create_directories(directory);
  std::string object = (directory / "objects12.obj").string();
  ASSERT_TRUE(generateUnit(object, {goal}, f.scope(), true)) << recordedMessageTexts();

  std::string relocations = commandOutput("i686-w64-mingw32-objdump -r -j 'CVXini$C' " + object);
  EXPECT_NE(relocations.find("dir32             class$c"), std::string::npos) << relocations;
  if (!keep) std::filesystem::remove_all(directory);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
