// The phase steps: the predicates that the phase table runs. Each takes the current tree from the
// driver's facts, hands it to the subsystem doing the phase's work (through the phase seams),
// stores what comes back and, while the diagnostic log is on, prints the tree into the log.
#pragma once

#include "cvxc/compiler/Support/inputSourceFile/inputSourceFile.h"
#include "cvxc/compiler/phaseSeams.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler {

void p01_syntaxTree(bool implementationsRun);
void p02_syntaxTreeCheck(bool implementationsRun);
void p03_semanticTree(bool implementationsRun);
void p04_semanticAnalyser(bool implementationsRun);
void p05_boxDeclaration(bool implementationsRun);
void p06_bindAnalyze(bool implementationsRun);
void p07_typeAnalyze(bool implementationsRun);
void p08_normalize(bool implementationsRun);
void p09_modeAnalyze(bool implementationsRun);
void p10_bindAnalyze2(bool implementationsRun);
void p11_normalize2(bool implementationsRun);
void p12_optimization1(bool implementationsRun);
void p13_tailCallAnalyze(bool implementationsRun);
void p14_internalCheck(bool implementationsRun);
void p15_preGenerationCheck(bool implementationsRun);
void p16_codesGeneration(bool implementationsRun);
void p17_browseInfo(bool implementationsRun);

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
  const inputSourceFile* source;
  std::u16string text;
};
std::optional<sourceRead> tryReadSource_trapped(const std::u16string& fileName);

// Whether the current source file may write its object and debug-information files: the names
// are claimed at the first step that would write one (phase 16 or 17) and the answer is kept for
// the rest of the source file, so a refused claim reports its error once and no output is written.
bool claimOutputFilesOnce();
// Forgets that answer; the driver calls it at the start of every source file.
void forgetOutputFilesClaim();

// File time stamps for browse information: recorded under the name before redirection; the
// first stamp recorded under exactly this name, 0 when there is none.
void browse_setFileTimeStamp(const std::u16string& fileName);
std::uint64_t _browse_getFileTimeStamp(const std::u16string& fileName);
// The current compilation unit, through which name look-up and compile-time calculation reach
// it; raises std::logic_error when no unit has been made yet.
CompilationUnit* semanticTree();
// The compiler's build fingerprint: the low 32 bits of its own executable's time stamp divided
// by 1000000; computed once per process.
std::uint32_t _compactFingerprint();

} // namespace cvx::compiler
