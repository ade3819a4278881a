// The phase table, bound to the phase steps. Every entry stops the run after errors (break).
#include "cvxc/compiler/phaseTable.h"

#include "cvxc/compiler/phaseSteps.h"

#include <array>

namespace cvx::compiler {
namespace {

constexpr std::array<std::u16string_view, 17> names = {
    u"Syntax Tree",           u"Syntax Tree Check", u"Semantic Tree",        u"Semantic Analysis",
    u"Box Declaration",       u"Bind Analysis",     u"Type Analysis",        u"Normalize",
    u"Mode Analysis",         u"Bind Analysis2",    u"Normalize2",           u"Optimization",
    u"TailCallAnalyze",       u"Internal Check",    u"Pre-Generation Check", u"Codes Generation",
    u"Browse Info Generation"};

PhaseEntry entry(PhaseNumber number, void (*step)(bool)) {
  return {number, names[static_cast<std::size_t>(number - 1)], step, ContinueAfterError::breakRun};
}

} // namespace

std::u16string_view phaseName(PhaseNumber number) {
  return number >= 1 && number <= 17 ? names[static_cast<std::size_t>(number - 1)] : std::u16string_view{};
}

std::span<const PhaseEntry> phaseTable() {
  static const std::array<PhaseEntry, 16> table = {
      entry(1, p01_syntaxTree),       entry(2, p02_syntaxTreeCheck), entry(3, p03_semanticTree),
      entry(4, p04_semanticAnalyser), entry(5, p05_boxDeclaration),  entry(6, p06_bindAnalyze),
      entry(7, p07_typeAnalyze),      entry(8, p08_normalize),       entry(9, p09_modeAnalyze),
      entry(10, p10_bindAnalyze2),    entry(11, p11_normalize2),     entry(12, p12_optimization1),
      entry(13, p13_tailCallAnalyze), entry(14, p14_internalCheck),  entry(15, p15_preGenerationCheck),
      entry(16, p16_codesGeneration)};
  return table;
}

const PhaseEntry& browseInfoPhase() {
  static const PhaseEntry browse = entry(17, p17_browseInfo);
  return browse;
}

} // namespace cvx::compiler
