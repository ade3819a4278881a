// The phase runner's second run one class implementation at a time, against scripted phases:
// which phases each implementation runs, where the held diagnostics are cut, when the closing
// step of a phase runs, and when the parts of phase 4 that wait for each implementation run, for
// implementations whose phases or parts record errors or raise.
#include "cvxc/compiler/phaseRunner.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler {
namespace {

enum class outcome { error, raise };

class implementationsScript : public PhaseRunnerContext {
public:
  explicit implementationsScript(std::size_t implementations) : count_(implementations) {
    for (PhaseNumber n = 1; n <= 16; ++n)
      passes_.phases.push_back({n, u"X", [this, n](const phaseServices&, bool impl) { step(n, impl); }});
    passes_.phases[15].closeImplementations = [this](const phaseServices&) { trace.push_back("close16"); };
    for (const char* part : {"a", "b"})
      passes_.phases[3].partsPerImplementation.push_back(
          [this, part](const phaseServices&) { stepOfPart(part); });
    passes_.browseInfo = {17, u"Y", [](const phaseServices&, bool) {}};
  }
  // The phase `phase` of implementation `index` (-1: the phase over all of them) records an error
  // or raises; the part "a" or "b" of phase 4 is scripted by its letter.
  void script(int index, PhaseNumber phase, outcome what) { script_[{index, std::to_string(phase)}] = what; }
  void script(int index, const char* part, outcome what) { script_[{index, std::string("4") + part}] = what; }

  std::vector<std::string> run() {
    PhaseRunner runner(*this, passes_);
    runner_ = &runner;
    runner.startSourceFile();
    runner.runAllPhasesWithRestarts();
    return trace;
  }
  std::vector<std::string> trace;

  bool noErrors() override { return errors_ == 0; }
  bool noErrorsSince(std::int32_t count) override { return noErrors() || errors_ == count; }
  std::int32_t errorCount() override { return errors_; }
  bool fatalErrorRecorded() override { return false; }
  bool isSyntaxOnly() override { return false; }
  bool isBrowseInfoRequired() override { return false; }
  bool isSemanticTreeSet() override { return true; }
  bool isTranslationStarted() override { return true; }
  bool visibleErroneousScopesArePresent() override { return false; }
  void actualizeImplementationsTable() override {}
  bool hasWaitingFiles() override { return false; }
  std::optional<WaitingFile> tryGetNextFile() override { return std::nullopt; }
  void setCurrentSource(const WaitingFile&) override {}
  void profileTimeStart(std::u16string_view) override {}
  void profileTimeStop(std::u16string_view) override {}
  void phaseBegin(std::u16string_view) override {}
  void phaseEnd(std::u16string_view) override {}
  void collectGarbageIfNeeded() override {}

  bool implementationsOneAtATime() override { return true; }
  std::size_t implementationCount() override { return count_; }
  void runOverImplementation(std::size_t index, const std::function<void()>& run) override {
    current_ = static_cast<int>(index);
    run();
    current_ = -1;
  }
  void dropHeldMessagesAfter(PhaseNumber phase) override { trace.push_back("drop>" + std::to_string(phase)); }
  void showHeldMessages() override { trace.push_back("show"); }

private:
  // The run over the declarations only passes; the script is of the second run.
  // Phase 4 over all the implementations says whether it leaves its parts to their turns.
  void step(PhaseNumber n, bool impl) {
    if (!impl) return;
    const bool alone = n >= PhaseRunner::firstPhaseOneImplementationAtATime;
    std::string line = (alone ? std::to_string(current_) : std::string("all")) + ":" + std::to_string(n);
    if (n == 4 && runner_->partsWaitForEachImplementation()) line += " leaves";
    trace.push_back(line);
    outcomeOf(alone ? current_ : -1, std::to_string(n));
  }
  void stepOfPart(const char* part) {
    trace.push_back((current_ >= 0 ? std::to_string(current_) : std::string("all")) + ":4" + part);
    outcomeOf(current_, std::string("4") + part);
  }
  void outcomeOf(int index, const std::string& step) {
    const auto found = script_.find({index, step});
    if (found == script_.end()) return;
    if (found->second == outcome::raise) throw std::runtime_error("phase failed");
    ++errors_;
  }

  std::size_t count_;
  int current_ = -1;
  std::int32_t errors_ = 0;
  compilerPasses passes_;
  std::map<std::pair<int, std::string>, outcome> script_;
  PhaseRunner* runner_ = nullptr; // while run() runs
};

// The parts of phase 4 in the turn of implementation `index`, then its phases from `from` (5) to
// `to` (none when `to` is 4).
std::vector<std::string> phasesOf(int index, PhaseNumber from, PhaseNumber to) {
  const std::string at = std::to_string(index) + ":";
  std::vector<std::string> steps{at + "4a", at + "4b"};
  for (PhaseNumber n = from; n <= to; ++n) steps.push_back(at + std::to_string(n));
  return steps;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(PhaseRunnerOneAtATime, ImplementationsStopWhereTheRunOverTheWholeFileWould) {
  struct Case {
    const char* name;
    std::size_t implementations;
    std::vector<std::tuple<int, PhaseNumber, outcome>> script;
    std::vector<std::string> expected;
    std::vector<std::tuple<int, const char*, outcome>> partScript = {};
  };
  const Case cases[] = {
      {"no errors: every phase of each, then the closing steps",
       2,
       {},
       joined({{"all:4 leaves"}, phasesOf(0, 5, 16), phasesOf(1, 5, 16), {"show", "close16"}})},
      {"an error of phase 4 stops before the first implementation, its parts run over all at once",
       2,
       {{-1, 4, outcome::error}},
       {"all:4 leaves", "all:4a", "all:4b"}},
      // Each implementation's parts still run, for what they report; no later phase does.
      {"an error of a part of phase 4 in the first implementation",
       2,
       {},
       joined({{"all:4 leaves"}, phasesOf(0, 5, 4), {"drop>4"}, phasesOf(1, 5, 4), {"show"}}),
       {{0, "a", outcome::error}}},
      {"an error of a part of phase 4 in the second implementation drops the first's later phases",
       2,
       {},
       joined({{"all:4 leaves"}, phasesOf(0, 5, 16), phasesOf(1, 5, 4), {"drop>4", "show"}}),
       {{1, "b", outcome::error}}},
      // The second implementation stops at 7: what the first reported after 7 is dropped, and the
      // third runs no further than 7.
      {"errors in phase 9 of one and phase 7 of the next",
       3,
       {{0, 9, outcome::error}, {1, 7, outcome::error}},
       joined({{"all:4 leaves"},
               phasesOf(0, 5, 9),
               {"drop>9"},
               phasesOf(1, 5, 7),
               {"drop>7"},
               phasesOf(2, 5, 7),
               {"show"}})},
      {"a later error in a later phase changes nothing",
       2,
       {{0, 7, outcome::error}, {1, 7, outcome::error}},
       joined({{"all:4 leaves"}, phasesOf(0, 5, 7), {"drop>7"}, phasesOf(1, 5, 7), {"show"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    implementationsScript script(c.implementations);
    for (const auto& [index, phase, what] : c.script) script.script(index, phase, what);
    for (const auto& [index, part, what] : c.partScript) script.script(index, part, what);
    EXPECT_EQ(script.run(), c.expected);
  }
}

TEST(PhaseRunnerOneAtATime, AnExceptionShowsWhatTheRaisingPhaseAndTheOnesBeforeItHeld) {
  implementationsScript script(3);
  script.script(1, 8, outcome::raise);
  EXPECT_THROW(script.run(), PhaseException);
  EXPECT_EQ(script.trace,
            joined({{"all:4 leaves"}, phasesOf(0, 5, 16), phasesOf(1, 5, 8), {"drop>8", "show"}}));
}

} // namespace
} // namespace cvx::compiler
