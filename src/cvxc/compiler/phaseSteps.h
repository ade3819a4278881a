// The phase steps: the predicates that the phase table runs. Each takes the current tree from the
// driver's facts, hands it to the subsystem doing the phase's work (through the phase seams),
// stores what comes back and, while the diagnostic log is on, prints the tree into the log.
#pragma once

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

} // namespace cvx::compiler
