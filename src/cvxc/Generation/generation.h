// Phase 16, code generation: the compilation unit of one source file becomes one i386 COFF object
// file. The phase runs twice per file: in the run over the declarations (implementationsRun false)
// it opens the object file, hands the back end the unit's settings and lets run-time data
// generation prepare the unit; in the run over the class implementations it generates every
// clause, the unit's run-time data and, for a goal unit, the program's dictionary pieces, and
// writes the object file unless an error was recorded. The file appears only when complete.
//
// cleanup() releases all generation state; it runs at the end of the phase and again from the
// compiler driver after a file with errors, and is harmless when repeated.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace cvx::compiler::Generation::generation {

void generate(eTree::eCompilationUnit* unit, bool implementationsRun);
// The run over the class implementations in two steps, for a compiler that runs its phases one
// implementation at a time: generateImplementations prepares and codes the implementations the
// unit shows now (called once per implementation), finishUnit then makes the unit's own data over
// all of them and writes the object file unless an error was recorded. generate(unit, true) is
// the two over every implementation at once.
void generateImplementations(eTree::eCompilationUnit* unit);
void finishUnit(eTree::eCompilationUnit* unit);
void cleanup();

// The phase over clauses given directly, for tests and fixtures before the front end builds whole
// units: both runs of the phase over one implementation whose clauses are `clauses` (a goal unit
// when `isGoalUnit`), writing `objectFileName` unless an error was recorded. True when written.
bool generateClauses(std::span<const eTree::eClause* const> clauses,
                     eTree::eClassImplementation* implementation, bool isGoalUnit,
                     std::u16string_view objectFileName);

// Processor time spent in the back end's translation of clauses and writing of object files since
// measuring started; the rest of the phase's time is its own work (read by the benchmarks). Only
// measured when asked for: each reading of the processor clock is a system call (a few tenths of
// a microsecond), two per clause, which a compilation has no use for.
struct backEndTimes {
  bool measuring = false;
  double translationSeconds = 0;
  std::uint64_t translations = 0; // clauses translated (each timed by one pair of clock readings)
  double writingSeconds = 0;
};
backEndTimes& backEndTime();
// Clears the times and measures from now on.
void startMeasuringBackEndTime();

} // namespace cvx::compiler::Generation::generation

namespace cvx::compiler::Generation::cCodesGenerator {
// Makes the back end's object file and hands it the unit's settings.
void gen_CreateObjectFile();
void initiatePhysicalCodesGenerator();
// The back end's report of an exceeded format limit: fatal error c750 at the program's position.
void errorReport_OutOfLimit(std::u16string_view what, std::uint32_t count, std::uint32_t limit);
} // namespace cvx::compiler::Generation::cCodesGenerator
