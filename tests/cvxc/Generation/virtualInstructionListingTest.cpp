// The diagnostic log's listing of virtual instructions names labels and code ranges by their order
// of first appearance in the predicate, never by address, so two runs of the same compilation
// write the same listing.
#include "cvxc/Generation/CodesGeneration/hVirInstrPP.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler::Generation::testing {
namespace {

using cgen::viOpcode;
using cgen::virtualInstructionRecord;

virtualInstructionRecord programCounter(const void* range, std::uintptr_t kind) {
  return {viOpcode::programcounter, {reinterpret_cast<std::uintptr_t>(range), kind, 0, 0}, cgen::viNoLine};
}

std::string narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

TEST(virtualInstructionListing, CodeRangesAreNumberedByFirstAppearanceInEachPredicate) {
  // Two ranges at addresses that order the other way round from their appearance.
  std::vector<int> storage(2);
  const void* first = &storage[1];
  const void* second = &storage[0];
  hVirInstrPP::restartNumbering();
  EXPECT_EQ(narrow(hVirInstrPP::instructionText(programCounter(first, 1), cgen::viNoLine)),
            "\t===> programcounter(R1,1)\n");
  EXPECT_EQ(narrow(hVirInstrPP::instructionText(programCounter(second, 1), cgen::viNoLine)),
            "\t===> programcounter(R2,1)\n");
  EXPECT_EQ(narrow(hVirInstrPP::instructionText(programCounter(first, 3), cgen::viNoLine)),
            "\t===> programcounter(R1,3)\n");
  hVirInstrPP::restartNumbering();
  EXPECT_EQ(narrow(hVirInstrPP::instructionText(programCounter(second, 3), cgen::viNoLine)),
            "\t===> programcounter(R1,3)\n");
}

} // namespace
} // namespace cvx::compiler::Generation::testing
