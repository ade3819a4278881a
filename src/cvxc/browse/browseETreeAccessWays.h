// Where the debugger finds a clause variable's value while the program counter lies in a record's
// code ranges: in a register, at the frame base plus an offset, or at the end of a chain of
// offsets followed from a register (through compound terms, boxes and arguments passed by
// reference). Also the two extra records of a variable: while it is still reached through the
// clause head, and during a final call.
#pragma once

#include "cvxc/Support/placeKeeper/placeKeeper.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecord.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cvx::compiler {
class variableInfo;
}

namespace cvx::compiler::browse::browseETree {

namespace brw = browseInfoSerialize;

// The debugger's register ids of the frame base and the stack pointer.
inline constexpr std::uint32_t frameBaseRegisterID = 6;
inline constexpr std::uint32_t stackPointerRegisterID = 10;

brw::varAccessWay registerBaseWay(std::uint32_t registerId, const std::vector<std::int32_t>& offsets);
// A place as it stands: a frame slot, a register, or (memory) inaccessible.
brw::varAccessWay placeWay(const placeKeeper::place& where);

// None when no rule applies: not in a register, no location value, and no type or no stack offset.
std::optional<brw::varAccessWay> _tryGetAccessWay(variableInfo* variable);
// A component of a compound term whose variable is reached by a chain: that chain and the
// component's offset. None for any other location.
std::optional<brw::varAccessWay> _tryGetAccessWay_byLocation(const eTree::eLocation* location);
// A component (nested at any depth) of a head argument in the frame: the argument's offset, then
// each component's offset from the argument outwards, followed from the frame base.
brw::varAccessWay _mk_HeadVaribleAccessWay_functorComponent(const eTree::eLocation* location);
// Pointer levels between a variable's slot and its value that the type makes.
std::uint32_t _getBoxingNumber(const eTree::eTypeExpression* type);

// Writes one variable record; nothing for an empty list of ranges.
void flush_variableInfo_internal(const std::u16string& name, const brw::cursorRange& range,
                                 const brw::typeExpression& type, const brw::varAccessWay& way,
                                 const std::vector<brw::addressRange>& ranges);
// The record of the earliest range while the variable is reached through the clause head, if a
// way to it is known.
void maybe_flush_ExtraHeadVariable(variableInfo* variable, const brw::addressRange& earliest,
                                   eTree::variableInfo_deb& debug, const brw::typeExpression& type,
                                   const brw::cursorRange& range);
// The record of a final call's code, unless a range of the variable already covers it. An empty
// final-call interval gives no record.
void flush_ExtraFinalCallVariable_IfNeed(eTree::variableInfo_deb& debug, const brw::typeExpression& type,
                                         const std::vector<brw::addressRange>& ranges,
                                         const brw::cursorRange& range);

} // namespace cvx::compiler::browse::browseETree
