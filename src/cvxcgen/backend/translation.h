// Translation of the buffered virtual instructions of a predicate into x86 code in the current
// segment. Per unit: GEN_Initiate (generatorSettings.h); per predicate: the VI_Code_ writers,
// GEN_beginPredicate, GEN_Trans6X, GEN_endPredicate, then VI_ClearIndex. A broken contract of the
// compiler, a short jump that cannot reach or a label left undefined is a backendError that names
// the predicate.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::cgen {

class placeKeeper_interface;
struct TReferedEntity;

// Pads the current segment to a multiple of 4 and starts the predicate whose entry is `entry`.
void GEN_beginPredicate(TReferedEntity* entry, uint32_t frameSize, std::u16string_view sourceFileName,
                        bool usesFramePointer);
void GEN_Trans6X();
// Completes the predicate's line-number record and checks that every label it jumped to is defined.
void GEN_endPredicate(std::u16string_view sourceFileName);

// For the compiler's variable analysis: 1 when the instructions at `first` and `last` can be
// dropped (nothing but programcounter, nop, jumptable and checkbound between them, and `first` is
// no saveesp), which they then are; 0 otherwise.
int VariableAnalyze(uint32_t first, uint32_t last);
// 0 when an instruction from `from` to `count` - 1 keeps the variable's slot alive (backtracking,
// local subroutines, the address of the variable), otherwise 1.
int VariableCanBeReused(placeKeeper_interface* variable, uint32_t from, uint32_t count);
int VariableCanBeAllocatedInRegister(placeKeeper_interface* variable, uint32_t from, uint32_t count);

// The bits of the value rounded (to nearest) to a 32-bit IEEE real.
int32_t Double2Real(double value);

} // namespace cvx::cgen
