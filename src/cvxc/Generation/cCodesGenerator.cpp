// The back end's object file and settings for a unit.
#include "cvxc/Generation/generation.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxcgen/backend/eAddressRange_interface.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/generatorSettings.h"

#include <string>
#include <utility>

namespace cvx::compiler::Generation::cCodesGenerator {

namespace {
// The target's sizes as the back end asks for them.
class targetSizes final : public cgen::target_interface {
public:
  // Each size is read from the compiler state when the back end asks, so this object holds no copy
  // of its own.
  std::uint32_t getCharacterSizeInBytes() const override {
    return compilerState::target().getCharacterSizeInBytes();
  }
  std::uint32_t getStackElementSizeInBytes() const override {
    return compilerState::target().getStackElementSizeInBytes();
  }
  std::uint32_t getBinaryHeaderSizeInBytes() const override {
    return compilerState::target().getBinaryHeaderSizeInBytes();
  }
};
// The settings carry this object's address, so it lives at namespace scope rather than in the
// function that fills them.
const targetSizes targetForBackEnd;

// Profiling first, then minimal profiling; fetched in this order, which is the order of the
// entities in the object file.
std::pair<cgen::TReferedEntity*, cgen::TReferedEntity*> getProfilerRE_IfAny() {
  // Full profiling wins when both options are set. The braced list evaluates its elements from
  // left to right, which fixes the fetch order.
  if (compilerState::isProfile())
    return {runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_profilercall),
            runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_profilercall7)};
  // Minimal profiling has a single routine: it fills the first place and the second stays null.
  if (compilerState::isMinProfile())
    return {runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_callminprofile), nullptr};
  return {nullptr, nullptr};
}
} // namespace

void gen_CreateObjectFile() {
  cgen::GEN_CreateObjectFile(&compilerState::options());
}

// Runs after gen_CreateObjectFile and after the old segments are cleared, as the phase driver
// orders it.
void initiatePhysicalCodesGenerator() {
  cgen::generatorSettings settings;
  // The pair's first entity becomes the entry routine and the second the exit routine; both are
  // null without profiling. This statement stays ahead of the fetches below to keep the entities'
  // order.
  std::tie(settings.profilerEntryRoutine, settings.profilerExitRoutine) = getProfilerRE_IfAny();
  settings.comparisonRoutine = runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_comparison);
  settings.allocaStackRoutine = runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_allocastack);
  settings.cmpInteger64Routine = runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_cmpinteger64);
  settings.cmpUnsigned64Routine = runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_cmpunsigned64);
  settings.options = &compilerState::options();
  settings.target = &targetForBackEnd;
  settings.readOnlyDataSegment = runTimeData()._getReadOnlyDataSegment();
  // The back end reports an exceeded limit through this callback, which turns it into a compiler
  // message.
  settings.outOfLimitReport = errorReport_OutOfLimit;
  cgen::GEN_Initiate(settings);
}

void errorReport_OutOfLimit(std::u16string_view what, std::uint32_t count, std::uint32_t limit) {
  // The text is copied into a string of its own for the message, and the error is placed at the
  // current program tree position.
  messageMgr::fatalErrorWithCursor(
      compilerState::programTreeCursor(),
      message::numberofentitiesexceedsthelimit(std::u16string(what), count, limit));
}

} // namespace cvx::compiler::Generation::cCodesGenerator
