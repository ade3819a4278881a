// Benchmark of the translation of virtual instructions (a host tool): records translated by
// GEN_Trans6X per second (with the predicate's bracketing), over predicates of the mix that clause
// code is made of (loads, constants folded into operations, stores, comparisons, labels, calls).
// Prints records per second against the goal of 5 million, and the rate of writing the records.
#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/generatorSettings.h"
#include "cvxcgen/backend/placeKeeper_interface.h"
#include "cvxcgen/backend/translation.h"
#include "cvxcgen/backend/viBuffer.h"
#include "cvxcgen/backend/viCode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace cvx::cgen;

namespace {
class stackVariable final : public placeKeeper_interface {
public:
  explicit stackVariable(int32_t offset) : placeKeeper_interface(placeKeeper::stack{offset}) {}
  uint32_t gen_GetUseCount() const override { return 2; }
  std::u16string gen_GetName() const override { return u"v"; }
  void gen_SetRegisterPlace(uint32_t) override {}
  void gen_SetEndVisibilityPC(uint32_t) override {}
  void storeBinding(uint32_t) override {}
  void storeUsage(uint32_t) override {}

private:
  [[noreturn]] void placeMissing() const override { std::abort(); } // made with its place
};
} // namespace

int main() {
  const basisType_interface* int32 =
      GEN_CreateBasisType(basisType::registersKind::integerregister, basisType::size::bit_32_size,
                          basicTypes::unifyOperationKind::unifyas_signed);
  stackVariable a(-4), b(-8), c(-12);
  GEN_CreateObjectFile(nullptr);
  ISegment* text = GEN_CreateSegment(".text", 0x60500020, 0);
  GEN_SetCurrentSegment(text);
  generatorSettings settings;
  GEN_Initiate(settings);
  TReferedEntity* callee = GEN_CreateNamedReferedEntity(u"_callee");
  TReferedEntity* fail = GEN_CreateNamedReferedEntity(u"?Run_Fail@Kernel@CVX@@YAXXZ");

  constexpr int predicates = 4000;
  uint64_t records = 0;
  std::chrono::nanoseconds spent{0};   // translating: GEN_beginPredicate, GEN_Trans6X, GEN_endPredicate
  std::chrono::nanoseconds written{0}; // writing the records (and making labels and constants)
  for (int p = 0; p < predicates; ++p) {
    if (p % 200 == 0) { // a fresh object file now and then, as units come and go
      GEN_CreateObjectFile(nullptr);
      text = GEN_CreateSegment(".text", 0x60500020, 0);
      GEN_SetCurrentSegment(text);
      GEN_Initiate(settings); // a new unit: its constants are released
      callee = GEN_CreateNamedReferedEntity(u"_callee");
      fail = GEN_CreateNamedReferedEntity(u"?Run_Fail@Kernel@CVX@@YAXXZ");
    }
    TReferedEntity* entry = GEN_CreateUmNamedReferedEntity();
    auto writing = std::chrono::steady_clock::now();
    VI_ClearIndex();
    VI_Code_PredEntry(true, 8, 0);
    for (int clause = 0; clause < 20; ++clause) {
      LocalLabel* next = GEN_CreateLocalLabel();
      LocalLabel* back = GEN_CreateLocalLabel();
      VI_Code_Variable(int32, &a);
      VI_Code_Constant(VI_MkCVal_Integer(clause));
      VI_Code_Comp(virType::virCompKind::eqcomp, int32, next, 0);
      VI_Code_Variable(int32, &a);
      VI_Code_Constant(VI_MkCVal_Integer(3));
      VI_Code_Operation(virType::virOperationKind::mult, int32, false, 0);
      VI_Code_Variable(int32, &b);
      VI_Code_Operation(virType::virOperationKind::plus, int32, true, 0);
      VI_Code_AssignVar(int32, &c, 0);
      VI_Code_StartCall(back, 0);
      VI_Code_Variable(int32, &c);
      VI_Code_PusParm(int32);
      VI_Code_Call(callee, 0);
      VI_Code_LabelDef(back);
      VI_Code_Jmp(next);
      VI_Code_LabelDef(next);
    }
    VI_Code_Fail(fail);
    auto started = std::chrono::steady_clock::now();
    written += started - writing;
    GEN_beginPredicate(entry, 12, u"bench.cvx", true);
    GEN_Trans6X();
    GEN_endPredicate(u"bench.cvx");
    spent += std::chrono::steady_clock::now() - started;
    records += VI_GetCurrentIndex();
  }
  double seconds = std::chrono::duration<double>(spent).count();
  double perSecond = static_cast<double>(records) / seconds;
  std::printf("translation: %llu records in %.3f s: %.2f million records/s (goal: 5 million)\n",
              static_cast<unsigned long long>(records), seconds, perSecond / 1e6);
  double writingSeconds = std::chrono::duration<double>(written).count();
  std::printf("writing the records through VI_Code_: %.2f million records/s\n",
              static_cast<double>(records) / writingSeconds / 1e6);
  std::printf("code: %u bytes in the last object\n", text->getPosition());
  dropCurrentObjectFile();
  return 0;
}
