// The phase functions that the pass table runs, and the driver's helpers around them. Each phase
// takes the current tree from the driver's facts, calls its subsystem directly, and keeps what
// comes back; what it needs from outside its subsystem comes through the services it is given.
#pragma once

#include "cvxc/Support/inputSourceFile/inputSourceFile.h"
#include "cvxc/compiler/phaseServices.h"
#include "cvxc/eTree/treeServices.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler {

namespace phases {
// The analyses' answers that the semantic tree asks for while any phase runs.
eTree::treeServices analysesForTheTree();

void buildSyntaxTree(const phaseServices& services, bool implementationsRun);
void checkSyntaxTree(const phaseServices& services, bool implementationsRun);
void buildSemanticTree(const phaseServices& services, bool implementationsRun);
void analyseSemantics(const phaseServices& services, bool implementationsRun);
// Phase 4's parts that wait for each implementation's turn when the implementations run one at a time.
void linkClauseTerms(const phaseServices& services);
void calculateTypeOperators(const phaseServices& services);
void declareBoxes(const phaseServices& services, bool implementationsRun);
void analyseBindings(const phaseServices& services, bool implementationsRun);
void analyseTypes(const phaseServices& services, bool implementationsRun);
void normalize(const phaseServices& services, bool implementationsRun);
void analyseModes(const phaseServices& services, bool implementationsRun);
void analyseBindings2(const phaseServices& services, bool implementationsRun);
void normalize2(const phaseServices& services, bool implementationsRun);
// Phases 12 and 13 walk the same clauses one after the other. Phase 12 runs both in one walk, each
// family marked for its last calls while it is still in cache, when lastCallsMayJoinOptimization
// holds; phase 13 then only finishes what the walk left.
void optimize(const phaseServices& services, bool implementationsRun);
void analyseTailCalls(const phaseServices& services, bool implementationsRun);
void checkInternally(const phaseServices& services, bool implementationsRun);
void checkBeforeGeneration(const phaseServices& services, bool implementationsRun);
void generateCode(const phaseServices& services, bool implementationsRun);
// After the implementations were coded one at a time: the unit's own data and its object file.
void finishCodeGeneration(const phaseServices& services);
void writeBrowseInfo(const phaseServices& services, bool implementationsRun);

// Whether nothing can be seen between phases 12 and 13: both are on, the run goes on to phase 13
// unless phase 12 records an error, and no log, time or memory diagnostics mark the boundary.
bool lastCallsMayJoinOptimization();
} // namespace phases

// The tree is set and not null.
bool checkSyntaxTreeCorrectness();
// Full debug information is on and the debug directory is usable.
bool isBrowseInfoRequired();
// Before the phases: the source file must exist under exactly this name (unless the translation
// has started); otherwise filenotfound is recorded at no position and the check fails.
bool checkExistSourceFile(const std::u16string& fileName);

// Phase 1's reading of a file: records its time stamp, makes its source object (kept for the
// run) and reads the whole text. When any step fails, fileerror is recorded at the program-tree
// cursor (operation "Getting File Info in" the current directory) and the result is empty.
struct sourceRead {
  const cgen::inputSourceFile_interface* source;
  std::u16string text;
};
std::optional<sourceRead> tryReadSource_trapped(const phaseServices& services,
                                                const std::u16string& fileName);

// Whether the current source file may write its object and debug-information files: the names
// are claimed at the first step that would write one (phase 16 or 17) and the answer is kept for
// the rest of the source file, so a refused claim reports its error once and no output is written.
bool claimOutputFilesOnce(const phaseServices& services);
// Forgets that answer; the driver calls it at the start of every source file.
void forgetOutputFilesClaim();

// File time stamps for browse information: recorded under the name before redirection; the
// first stamp recorded under exactly this name, 0 when there is none.
void browse_setFileTimeStamp(const phaseServices& services, const std::u16string& fileName);
std::uint64_t _browse_getFileTimeStamp(const std::u16string& fileName);
// The current compilation unit, through which name look-up and compile-time calculation reach
// it; raises std::logic_error when no unit has been made yet.
CompilationUnit* semanticTree();
// The compiler's build fingerprint: the low 32 bits of its own executable's time stamp divided
// by 1000000; computed once per process.
std::uint32_t _compactFingerprint();

} // namespace cvx::compiler
