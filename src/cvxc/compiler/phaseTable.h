// The compiler's pass table: the sixteen phases that run over a compilation unit, in order, and the
// browse-information phase that runs on its own after them. Each entry names the function the
// runner calls; the table is the one place their order lives, and checkPhaseOrder refuses a table
// that breaks the order the phases rely on. Tests run the driver over a copy with entries replaced.
#pragma once

#include "cvxc/PrettyPrint/unitPrint.h"
#include "cvxc/compiler/phaseServices.h"
#include "cvxc/eTree/treeServices.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler {

// A phase number; noUpperLimit stands for "no last phase" where a last phase is expected.
using PhaseNumber = std::int32_t;
constexpr PhaseNumber noUpperLimit = 2147483647;

// Whether errors that a phase records may stop the run after it.
enum class ContinueAfterError { continueRun = 1, breakRun = 2 };

// A phase's work; `implementationsRun` is true only in the second run, over the unit's class
// implementations. What it needs from outside its own subsystem comes through `services`.
using PhaseFunction = std::function<void(const phaseServices& services, bool implementationsRun)>;

struct PhaseEntry {
  PhaseNumber number;
  std::u16string_view name;
  PhaseFunction run;
  ContinueAfterError continueAfterError = ContinueAfterError::breakRun;
  // The work runs only while this holds; the phase's timer, bookmark and log lines come regardless.
  bool (*runsWhen)() = nullptr;
  // How the unit is printed into the diagnostic log after the work, while the log is on and no
  // restart for an included file was asked for.
  std::optional<UnitPrint> logPrint = std::nullopt;
  // The phase whose work this one may begin in its own walk over the clauses (that phase then
  // finishes what is left); it must follow this one directly.
  PhaseNumber beginsWorkOf = 0;
  // When the run over the class implementations takes them one at a time, `run` works on the one
  // implementation the unit shows; this then does, over all of them, what the phase does for the
  // file as a whole. It runs after the last implementation, unless a phase stopped their run.
  std::function<void(const phaseServices& services)> closeImplementations = nullptr;
  // Parts of the work of a phase before those: when the run over the class implementations takes
  // them one at a time, `run` leaves these (PhaseRunner::partsWaitForEachImplementation) and each
  // does its work in the turn of each implementation, for the one the unit shows, before the later
  // phases run on it. What a part reports comes after what `run` and the parts before it reported
  // for every implementation, as in the run over the whole file.
  std::vector<std::function<void(const phaseServices& services)>> partsPerImplementation = {};
};

// Everything the driver runs per compilation unit: the table, phase 17, the services the phases
// take, and those the semantic tree takes while a source file compiles.
struct compilerPasses {
  std::vector<PhaseEntry> phases;
  PhaseEntry browseInfo;
  phaseServices services;
  eTree::treeServices tree;

  // The entry of phase `number`; raises std::out_of_range when the table has none.
  PhaseEntry& phase(PhaseNumber number);
  const PhaseEntry& phase(PhaseNumber number) const;
};

// The phase identifier "P", the number in two digits, ": " and the name (P01: Syntax Tree). It names
// the phase's timer, its memory-profile bookmark, its log lines and the exception description.
std::u16string phaseIdentifier(PhaseNumber number, std::u16string_view name);

// The compiler's own passes over its subsystems, checked by checkPhaseOrder when first made.
const compilerPasses& standardPasses();

// Raises std::logic_error naming the broken rule when the table's numbers do not rise one by one
// from 1, the first three are not the phases the runner knows by number, a phase runs before one
// it depends on, or a phase that begins another's work is not followed directly by it.
void checkPhaseOrder(const std::vector<PhaseEntry>& phases);

} // namespace cvx::compiler
