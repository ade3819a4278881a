// The settings of a compilation unit for code generation, given to GEN_Initiate: the unit settings
// that the object-file model keeps, the compiler objects the translators ask, the kernel routines
// that generated code calls, and the option flags read once from the options object.
#pragma once

#include "cvxcgen/backend/unitSettings.h"

namespace cvx::cgen {

class compilerOptions_interface;
class target_interface;
struct TReferedEntity;

struct generatorSettings : unitSettings {
  const compilerOptions_interface* options = nullptr;
  const target_interface* target = nullptr;
  TReferedEntity* profilerEntryRoutine = nullptr; // called at predicate entry when profiling
  TReferedEntity* profilerExitRoutine = nullptr;  // called at predicate exit with the entry pushed
  TReferedEntity* comparisonRoutine = nullptr;    // orders two binaries: 1, 2 or 3
  TReferedEntity* allocaStackRoutine = nullptr;   // frames over 4095 bytes (size in eax)
  TReferedEntity* cmpInteger64Routine = nullptr;  // kept, not used by the translators
  TReferedEntity* cmpUnsigned64Routine = nullptr; // kept, not used by the translators
};

// The flags that GEN_Initiate reads from the options object.
struct generatorFlags {
  bool debugLineNumbers = false;
  bool debugFull = false;
  bool checkCCCC = false;          // fill new frames with 0xCCCCCCCC
  bool inlineBacktracking = false; // backtrack and trap records built inline
  bool optimizeSize = false;
};

// The flags of the unit, made before main: the writers of the instructions read them for nearly
// every instruction, so they are read inline, without a call and a guard of first use.
namespace generatorFlagsState {
inline constinit generatorFlags theFlags;
}

// Stores the settings and flags for the unit and resets the register model.
void GEN_Initiate(const generatorSettings& settings);
const generatorSettings& currentGeneratorSettings();
inline const generatorFlags& currentGeneratorFlags() {
  return generatorFlagsState::theFlags;
}

} // namespace cvx::cgen
