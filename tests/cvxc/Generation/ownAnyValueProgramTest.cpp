// A goal unit built without full debug information that writes a value of the universal type to a
// binary and reads it back: the unit lists no type descriptors (that dictionary goes only with full
// debug information), so the run time's binary reader accepts the value's descriptor because its
// binary writer put it out. The probe written here makes the `any` of
// the unsigned 7, converts it to a binary and back, and sets the exit code to the value read plus
// the difference between the type library read and the one written: 7. With
// CVX_GENERATION_OUTPUT set the object is left there as any7.obj, which the i386 tree's program
// test links and runs under the emulator.
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/x86Encoder.h"
#include "generationFixture.h"
#include "objectClassFixture.h"
#include "runtimeCore/builtinLinkNames.h"
#include "withScopesSeam.h"

#include <cstdlib>
#include <filesystem>

namespace cvx::compiler::Generation::testing {
namespace {

using I = cgen::intelCode::instruction;
using R = cgen::intelCode::register_;
using cgen::intelCode::baseoffset;
using cc = eCallingConvention;
using U = basicTypes::unifyOperationKind;
using eTree::testing::at;

class ownAnyValueProgram : public objectClassScopes {
protected:
  void TearDown() override {
    installRunTimeData(nullptr);
    generation::cleanup();
    objectClassScopes::TearDown();
  }
  static cgen::TReferedEntity* routine(const char* linkName) {
    std::string name(linkName);
    return cgen::GEN_CreateNamedReferedEntity(std::u16string(name.begin(), name.end()));
  }

  generationFixture f{eTree::fileRegion()};
};

TEST_F(ownAnyValueProgram, aValueOfTheUniversalTypeIsReadBackWithoutFullDebugInformation) {
  generationFixture::startRun(u"/DEBUG:OFF any7.cvx");
  compilerState::mainSourceName(u"any7.cvx");
  // The domains belong to an interface of the unit, whose descriptor their descriptors name.
  eInterfaceDefinitionScope* holder = interface(u"holder");
  eDomainInfo* number = eDomainInfo::_new(
      at(5, 1), 0, currentRegion().copyText(u"number"), holder,
      mkTypeExpression::integraltype(eIntegralTypeInfo::_new(at(5, 1)), nullptr,
                                     mk_eRange(mkTerm::noterm(), mkTerm::noterm()), mkTerm::noterm()));
  number->unifyOperationKind(U::unifyas_unsigned);
  eDomainInfo::numericProperties properties{};
  properties.kind = eDomainInfo::numericProperties::Kind::integralproperties;
  properties.integralMin = {0, false};
  properties.integralMax = {4294967295LL, false};
  properties.bitSize = 32;
  number->setNumericProperties(properties);
  eDomainInfo* universal = eDomainInfo::_new(
      at(6, 1), 0, currentRegion().copyText(u"universal"), holder,
      mkTypeExpression::builtintype(mk_eTypeAttributes(minOrMax::min, mkTypeExpression::notypeexpression(),
                                                       U::unifyas_string, 4, 4, runtime::TypeKind::anyType)));

  const eMemberDeclaration* probe = f.predicateOf(u"probe", f.arrow({}, cc::cc_stdcall), u"probe");
  withScopes seam({holder}, {}, [&] {
    cgen::ISegment* section = objectSegment::_mk_ClassDescriptorAndDomainsSegment();
    for (eDomainInfo* domain : {number, universal})
      typeDescriptorGenerator::generate_TypeDescriptorIfNeed(*domain,
                                                             typeDescriptorGenerator::segment{section});
    cgen::GEN_FlushSymbolsToSegment(section);
    cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(runTimeData()._getCommonCodeSegment());
    runTimeData().emit_Pad0();
    cgen::GEN_DefineReferedEntity(static_cast<ePredicateInfo*>(probe->info)->gen_GetReferedEntity());
    cgen::codeI(I::mk_push, 7);
    cgen::codeOffsset(I::mk_push, {number->_gen_GetTypeLibraryReferedEntity()});
    cgen::codeE(I::mk_call, routine("?toAny@RunTime@CVX@@YGPBVanyTermValue@12@QBVrTypeLibrary@12@PBX@Z"));
    for (const char* step : {runtime::linkNames::toBinary, runtime::linkNames::binary2Term}) {
      cgen::codeR(I::mk_push, R::regeax);
      cgen::codeOffsset(I::mk_push, {universal->_gen_GetTypeLibraryReferedEntity()});
      cgen::codeE(I::mk_call, routine(step));
    }
    cgen::codeRM(I::mk_mov, R::regecx, baseoffset(R::regeax, 0));
    cgen::codeROffsset(I::mk_mov, R::regedx, {number->_gen_GetTypeLibraryReferedEntity()});
    intelCode::codeRR(I::mk_sub, R::regecx, R::regedx);
    cgen::codeRM(I::mk_mov, R::regeax, baseoffset(R::regeax, 4));
    intelCode::codeRR(I::mk_add, R::regeax, R::regecx);
    cgen::codeR(I::mk_push, R::regeax);
    cgen::codeE(I::mk_call, routine("?SetApplicationExitCode@Kernel@CVX@@YGXI@Z"));
    cgen::codeN(I::mk_ret);
    cgen::GEN_SetCurrentSegment(previous);
  });
  installRunTimeData(&seam);

  f.beginClauseOf(f.predicateOf(u"goal", f.arrow({}, cc::cc_c), u"_RAVAVE_Goal"), 2);
  const eClause* goal = f.clauseOf({}, f.callOf(probe, {}, 2));
  const char* keep = std::getenv("CVX_GENERATION_OUTPUT");
  std::filesystem::path directory = keep ? std::filesystem::path(keep) : scratchDirectory("cvxAnyProgram");
  std::filesystem::create_directories(directory);
  std::string object = (directory / "any7.obj").string();
  ASSERT_TRUE(generateUnit(object, {goal}, f.scope(), true)) << recordedMessageTexts();

  std::string headers = commandOutput("i686-w64-mingw32-objdump -h " + object);
  for (const char* absent : {"CVXDBG", "CVXtpl"})
    EXPECT_EQ(headers.find(absent), std::string::npos) << headers;
  if (!keep) std::filesystem::remove_all(directory);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
