// hVirInstrPP: the listing of a predicate's virtual instructions in the diagnostic log, written
// before translation: a title, then one line per instruction (the instruction as a term, the extra
// fields of its kind and its source line). Labels are named L1, L2, ... and code ranges R1, R2, ...
// in order of first appearance in the predicate, so the text never depends on addresses. Nothing is written,
// and no state changes, while the log is off.
#pragma once

#include "cvxc/eTree/eTreeForward.h"
#include "cvxcgen/backend/viRecord.h"

#include <cstdint>
#include <string>

namespace cvx::compiler::Generation::hVirInstrPP {

void dumpPredicateTitle(eTree::ePredicateInfo* predicate, std::uint32_t localStaticSize);
// Numbers labels, code ranges and local subroutines from 1 again (a new predicate's title does it).
void restartNumbering();
void dumpVirtualInstruction(const cgen::virtualInstructionRecord& record, std::uint32_t line);
// The text of one instruction line (without the log), for the listing and its tests.
std::u16string instructionText(const cgen::virtualInstructionRecord& record, std::uint32_t line);

} // namespace cvx::compiler::Generation::hVirInstrPP
