// The compiler's phase table: the sixteen phases that run over a compilation unit in order, and
// the browse-information phase that runs on its own after them. The phase runner walks this table;
// each entry's step is the phase predicate that hands the unit to the subsystem doing the work.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace cvx::compiler {

// A phase number; noUpperLimit stands for "no last phase" where a last phase is expected.
using PhaseNumber = std::int32_t;
constexpr PhaseNumber noUpperLimit = 2147483647;

// Whether errors that a phase records may stop the run after it.
enum class ContinueAfterError { continueRun = 1, breakRun = 2 };

// A phase predicate; its argument is the implementations-run flag (true only in the second run,
// over the unit's class implementations).
using PhaseStep = std::function<void(bool implementationsRun)>;

struct PhaseEntry {
  PhaseNumber number;
  std::u16string_view name;
  PhaseStep step;
  ContinueAfterError continueAfterError;
};

// The names of phases 1 to 17, indexed by number - 1.
std::u16string_view phaseName(PhaseNumber number);

// The phase identifier "P", the number in two digits, ": " and the name (P01: Syntax Tree). It names
// the phase's timer, its memory-profile bookmark, its log lines and the exception description.
std::u16string phaseIdentifier(PhaseNumber number, std::u16string_view name);

// The sixteen entries of the table, bound to the compiler's phase steps, in order.
std::span<const PhaseEntry> phaseTable();
// Phase 17, "Browse Info Generation", which is not part of the table.
const PhaseEntry& browseInfoPhase();

} // namespace cvx::compiler
