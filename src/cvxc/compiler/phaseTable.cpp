// The pass table with the phase functions of phases.h, and the order rules it is checked against
// when the driver first asks for it. Every entry stops the run after errors (break).
#include "cvxc/compiler/phaseTable.h"

#include "cvxc/Support/log/log.h"
#include "cvxc/compiler/phases.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace cvx::compiler {
namespace {

// Phase `before` runs before phase `after`, for the reason given.
struct orderRule {
  std::u16string_view before;
  std::u16string_view after;
  const char* reason;
};

constexpr orderRule orderRules[] = {
    {u"Syntax Tree", u"Syntax Tree Check", "the check reads the syntax tree"},
    {u"Syntax Tree Check", u"Semantic Tree", "only a checked syntax tree is translated"},
    {u"Semantic Tree", u"Semantic Analysis", "the analyses work on the unit the translation makes"},
    {u"Semantic Analysis", u"Type Analysis", "types are computed over linked scopes"},
    {u"Bind Analysis", u"Type Analysis", "type analysis asks for the flow variants bind analysis made"},
    {u"Type Analysis", u"Normalize", "the normal form is built from typed clauses"},
    {u"Normalize", u"Mode Analysis", "mode analysis needs one clause per predicate"},
    {u"Normalize", u"Normalize2", "the second normalisation starts from the normal form"},
    {u"Normalize2", u"Optimization", "the late passes expect clauses in the second normal form"},
    {u"Pre-Generation Check", u"Codes Generation", "generation receives checked clauses"},
};

// The phases the runner treats by number: 1 and 2 run alone in a syntax-only run, and 3 makes the
// unit that the second run and the restarts for included files depend on.
constexpr std::array<std::u16string_view, 3> runnerPhases = {u"Syntax Tree", u"Syntax Tree Check",
                                                             u"Semantic Tree"};

std::string narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

bool logIsOn() {
  return log::isOn();
}

// The table. Phase 12 may begin phase 13's marking of last calls in its own walk over the clause
// families, and the developer's internal check runs only while the diagnostic log is on.
compilerPasses makeStandardPasses() {
  using enum UnitPrint;
  compilerPasses passes{
      .phases =
          {
              {.number = 1, .name = u"Syntax Tree", .run = phases::buildSyntaxTree},
              {.number = 2, .name = u"Syntax Tree Check", .run = phases::checkSyntaxTree},
              {.number = 3, .name = u"Semantic Tree", .run = phases::buildSemanticTree, .logPrint = full},
              {.number = 4,
               .name = u"Semantic Analysis",
               .run = phases::analyseSemantics,
               .logPrint = full,
               .partsPerImplementation = {phases::linkClauseTerms, phases::calculateTypeOperators}},
              {.number = 5, .name = u"Box Declaration", .run = phases::declareBoxes},
              {.number = 6, .name = u"Bind Analysis", .run = phases::analyseBindings},
              {.number = 7, .name = u"Type Analysis", .run = phases::analyseTypes, .logPrint = withTypes},
              {.number = 8, .name = u"Normalize", .run = phases::normalize, .logPrint = full},
              {.number = 9, .name = u"Mode Analysis", .run = phases::analyseModes},
              {.number = 10, .name = u"Bind Analysis2", .run = phases::analyseBindings2},
              {.number = 11, .name = u"Normalize2", .run = phases::normalize2, .logPrint = full},
              {.number = 12, .name = u"Optimization", .run = phases::optimize, .beginsWorkOf = 13},
              {.number = 13, .name = u"TailCallAnalyze", .run = phases::analyseTailCalls},
              {.number = 14, .name = u"Internal Check", .run = phases::checkInternally, .runsWhen = logIsOn},
              {.number = 15,
               .name = u"Pre-Generation Check",
               .run = phases::checkBeforeGeneration,
               .logPrint = internal},
              {.number = 16,
               .name = u"Codes Generation",
               .run = phases::generateCode,
               .closeImplementations = phases::finishCodeGeneration},
          },
      .browseInfo = {.number = 17, .name = u"Browse Info Generation", .run = phases::writeBrowseInfo},
      .services = standardPhaseServices(),
      .tree = phases::analysesForTheTree(),
  };
  checkPhaseOrder(passes.phases);
  return passes;
}

} // namespace

const PhaseEntry& compilerPasses::phase(PhaseNumber number) const {
  auto found =
      std::find_if(phases.begin(), phases.end(), [&](const PhaseEntry& e) { return e.number == number; });
  if (found == phases.end())
    throw std::out_of_range("compilerPasses::phase: no phase " + std::to_string(number));
  return *found;
}

PhaseEntry& compilerPasses::phase(PhaseNumber number) {
  return const_cast<PhaseEntry&>(std::as_const(*this).phase(number));
}

const compilerPasses& standardPasses() {
  static const compilerPasses passes = makeStandardPasses();
  return passes;
}

void checkPhaseOrder(const std::vector<PhaseEntry>& phases) {
  auto positionOf = [&](std::u16string_view name) {
    return std::find_if(phases.begin(), phases.end(), [&](const PhaseEntry& e) { return e.name == name; });
  };
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const PhaseEntry& phase = phases[i];
    if (phase.number != static_cast<PhaseNumber>(i + 1))
      throw std::logic_error("phase table: '" + narrow(phase.name) + "' is entry " + std::to_string(i + 1) +
                             " but numbered " + std::to_string(phase.number));
    // The runner knows the syntax phases and the translation by number.
    if (i < runnerPhases.size() && phase.name != runnerPhases[i])
      throw std::logic_error("phase table: phase " + std::to_string(i + 1) + " must be '" +
                             narrow(runnerPhases[i]) + "', not '" + narrow(phase.name) + "'");
    if (phase.beginsWorkOf != 0 && (i + 1 == phases.size() || phases[i + 1].number != phase.beginsWorkOf))
      throw std::logic_error("phase table: '" + narrow(phase.name) + "' begins the work of phase " +
                             std::to_string(phase.beginsWorkOf) + ", which must follow it directly");
  }
  for (const orderRule& rule : orderRules) {
    auto before = positionOf(rule.before);
    auto after = positionOf(rule.after);
    if (before == phases.end() || after == phases.end()) continue;
    if (before > after)
      throw std::logic_error("phase table: '" + narrow(rule.before) + "' must run before '" +
                             narrow(rule.after) + "': " + rule.reason);
  }
}

} // namespace cvx::compiler
