// The opcode table: names, operand kinds, size bounds and translators of the 53 opcodes, and the
// size estimate of a record. A size is an upper bound of the bytes the record's translator emits
// for it, register spills and reloads included (up to 8 bytes where the translator moves the
// operand stack); opcodes whose code depends on their operands compute theirs.
#include "cvxcgen/backend/viOpcodeTable.h"

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/translateSupport.h"
#include "cvxcgen/backend/viTranslators.h"

#include <string>

namespace cvx::cgen {

namespace {
using K = viOperandKind;
using O = viOpcode;
namespace T = translate;
} // namespace

// An opcode's row is found by position, so a new opcode needs its row at the matching place. The
// boolean column is true where the first operand is a label the record refers to; lbldef and
// localsubroutine_entry, which define their label, have false. Some sizes of 0 are placeholders:
// profilename, fillmemory and machineinstruction are computed in viSizeEstimate.
constexpr std::array<viOpcodeRow, viOpcodeCount> viOpcodeRows = {{
    {O::predentry, "predentry", {K::boolean, K::unsignedValue, K::boolean}, 64, false, T::predentry},
    {O::startcall, "startcall", {K::label}, 14, true, T::startcall},
    {O::call, "call", {K::entity}, 13, false, T::call},
    {O::return_, "return", {K::boolean, K::boolean}, 24, false, T::return_},
    {O::jmpreturn, "jmpreturn", {K::boolean}, 25, false, T::jmpreturn},
    {O::pushparm, "pushparm", {K::basisType}, 8, false, T::pushparm},
    {O::lbldef, "lbldef", {K::label}, 8, false, T::lbldef},
    {O::stackback2, "stackback2", {K::label, K::entity}, 40, true, T::stackback},
    {O::stackback3, "stackback3", {K::label, K::variable, K::entity}, 44, true, T::stackback},
    {O::backentry, "backentry", {}, 9, false, T::backentry},
    {O::cut, "cut", {K::entity}, 19, false, T::cut},
    {O::fail, "fail", {K::entity}, 5, false, T::fail},
    {O::assignvar, "assignvar", {K::basisType, K::variable}, 18, false, T::assignvar},
    {O::indexassign, "indexassign", {K::basisType, K::integer}, 22, false, T::indexassign},
    {O::constant, "constant", {K::constant}, 14, false, T::constant},
    {O::variable, "variable", {K::basisType, K::variable}, 18, false, T::variable},
    {O::varaddr, "varaddr", {K::variable}, 10, false, T::varaddr},
    {O::effaddr, "effaddr", {K::integer}, 10, false, T::effaddr},
    {O::indexcontent, "indexcontent", {K::basisType, K::integer}, 20, false, T::indexcontent},
    {O::test_then, "test_then", {K::label, K::constant, K::compKind, K::boolean}, 40, true, T::test_then},
    {O::jmp, "jmp", {K::label}, 13, true, T::jmp},
    {O::cleartop, "cleartop", {}, 4, false, T::cleartop},
    {O::profilename, "profilename", {K::text}, 0, false, T::profilename},
    {O::operation, "operation", {K::operationKind, K::basisType, K::boolean}, 40, false, T::operation},
    {O::comp, "comp", {K::label, K::compKind, K::basisType}, 40, true, T::comp},
    {O::callruntime, "callruntime", {K::entity, K::saveRegistersMode}, 5, false, T::callruntime},
    {O::varcall, "varcall", {K::boolean}, 4, false, T::varcall},
    {O::mkreturnval, "mkreturnval", {K::basisType}, 8, false, T::mkreturnval},
    {O::getreturnval, "getreturnval", {K::basisType}, 0, false, T::getreturnval},
    {O::stacktrap, "stacktrap", {K::label, K::entity}, 40, true, T::stacktrap},
    {O::virtcall, "virtcall", {K::integer, K::boolean}, 8, false, T::virtcall},
    {O::programcounter, "programcounter", {K::addressRange, K::rangeKind}, 0, false, T::programcounter},
    {O::saveesp, "saveesp", {K::variable}, 6, false, T::saveesp},
    {O::adjustesp, "adjustesp", {K::adjustInfo}, 6, false, T::adjustesp},
    {O::localcut, "localcut", {K::variable, K::entity}, 11, false, T::localcut},
    {O::finishparameters, "finishparameters", {}, 0, false, T::nothing},
    {O::fillmemory, "fillmemory", {K::constant, K::unsignedValue}, 0, false, T::fillmemory},
    {O::checkbacktrackingpresence,
     "checkbacktrackingpresence",
     {K::label, K::entity},
     22,
     true,
     T::checkbacktrackingpresence},
    {O::checkesp, "checkesp", {K::variable, K::entity}, 13, false, T::checkesp},
    {O::nop, "nop", {}, 0, false, T::nothing},
    {O::framevalue, "framevalue", {K::basisType, K::integer, K::boolean}, 12, false, T::framevalue},
    {O::transferparameter, "transferparameter", {K::basisType, K::integer}, 16, false, T::transferparameter},
    {O::avoidstackoptimization, "avoidstackoptimization", {}, 0, false, T::nothing},
    {O::localsubroutine_call, "localsubroutine_call", {K::label}, 13, true, T::localsubroutine_call},
    {O::localsubroutine_entry,
     "localsubroutine_entry",
     {K::label, K::optionalVariable},
     14,
     false,
     T::localsubroutine_entry},
    {O::localsubroutine_return,
     "localsubroutine_return",
     {K::optionalVariable},
     6,
     false,
     T::localsubroutine_return},
    {O::jumptable, "jumptable", {K::entity}, 10, false, T::jumptable},
    {O::checkbound, "checkbound", {K::entity}, 9, false, T::checkbound},
    {O::definereferedentity, "definereferedentity", {K::entity}, 8, false, T::definereferedentity},
    {O::setorgettls, "setorgettls", {K::tlsAction}, 9, false, T::setorgettls},
    {O::machineinstruction, "machineinstruction", {K::binary}, 0, false, T::machineinstruction},
    {O::updateframesize, "updateframesize", {K::integer}, 0, false, T::updateframesize},
    {O::numericconvert, "numericconvert", {K::basisType, K::basisType}, 9, false, T::numericconvert},
}};

namespace {
constexpr const std::array<viOpcodeRow, viOpcodeCount>& rows = viOpcodeRows;

// Opcodes count from 1 and rows from 0, so row i must hold opcode i + 1: predentry is opcode 1 in
// row 0, startcall opcode 2 in row 1.
constexpr bool rowsInOpcodeOrder() {
  for (uint32_t i = 0; i < rows.size(); ++i)
    if (static_cast<uint32_t>(rows[i].opcode) != i + 1) return false;
  return true;
}
// A misplaced or missing row stops the build here; otherwise an opcode would silently get another
// one's name, size and translator.
static_assert(rowsInOpcodeOrder());
} // namespace

// Does not return: it throws a backendError.
void refuseOpcodeOutOfRange() {
  throw backendError("virtual-instruction opcode out of range");
}

// Compares whole names, case included, row by row. The names are the table's and not the
// enumerators': return_ is found as "return". An unknown name gives an empty optional.
std::optional<viOpcode> viOpcodeByName(std::string_view name) {
  for (const viOpcodeRow& row : rows)
    if (row.name == name) return row.opcode;
  return std::nullopt;
}

// Counts the slots whose kind is not none, so an optional operand counts as well:
// localsubroutine_entry has 2, test_then 4 and nop 0.
uint32_t viOperandCount(viOpcode opcode) {
  uint32_t count = 0;
  for (viOperandKind kind : viOpcodeInfo(opcode).operands)
    if (kind != viOperandKind::none) ++count;
  return count;
}

// Operands are numbered from 1 in the record's accessors. The result must not fall below what the
// translator emits, so a translator that grows needs its row or its case here raised too.
uint32_t viSizeEstimate(const virtualInstructionRecord& record) {
  switch (record.opcode) {
  case O::profilename: { // up to 4 zero bytes, the UTF-16 name and its terminating 0
    std::u16string_view name = record.text(1);
    // "abc" gives 4 + 2 * (3 + 1) = 12; an empty name emits nothing.
    return name.empty() ? 0 : static_cast<uint32_t>(4 + 2 * (name.size() + 1));
  }
  case O::fillmemory: // a reload of the address, then one store of at most 10 bytes per word
    // Three words give 2 + 10 * 3 = 32 bytes.
    return 2 + 10 * record.unsignedValue(2);
  case O::machineinstruction:
    return static_cast<uint32_t>(record.binary(1).size());
  case O::constant: {
    const virType::virCVal* value = record.constant(1);
    // Decided by the content's kind, not by the type's size: a 64-bit integer is allowed 24 bytes,
    // anything else the 14 of the table.
    bool wide = value->content->kind == virType::cValKind::intg64;
    return wide ? 24 : viOpcodeInfo(record.opcode).sizeEstimate;
  }
  case O::test_then:
  case O::comp: { // strings and 64-bit values compare in longer sequences
    // The two opcodes keep their facts in different places: comp has the type as operand 3 and the
    // kind as operand 2, while test_then takes the type from its constant and has the kind as
    // operand 3.
    const basisType_interface* type =
        record.opcode == O::comp ? record.basis(3) : record.constant(2)->basisType;
    using U = basicTypes::unifyOperationKind;
    U unify = type->getUnifyOperationKind();
    auto kind = record.kind<virType::virCompKind>(record.opcode == O::comp ? 2 : 3);
    std::u16string text;
    // A string tested for equality or inequality against a short laid-out text keeps the table's
    // 40 bytes. The content's kind is checked before its entity is read, since only lbladdr
    // content holds one. The text fetched is not used: only whether there is one matters.
    if (record.opcode == O::test_then && unify == U::unifyas_string &&
        (kind == virType::virCompKind::eqcomp || kind == virType::virCompKind::necomp) &&
        record.constant(2)->content->kind == virType::cValKind::lbladdr &&
        laidOutShortText(record.constant(2)->content->entity, text))
      return viOpcodeInfo(record.opcode).sizeEstimate; // one cmp against the text
    // Either reason is enough: a string, string8 or binary type of whatever size, or another type
    // of 64 bits. These get 72 bytes instead of 40.
    bool longForm = unify == U::unifyas_string || unify == U::unifyas_string8 || unify == U::unifyas_binary ||
                    type->getSize() == basisType::size::bit_64_size;
    return longForm ? 72 : viOpcodeInfo(record.opcode).sizeEstimate;
  }
  default:
    return viOpcodeInfo(record.opcode).sizeEstimate;
  }
}

// The net change in the number of operand-stack entries, not in bytes. Two constants and a comp
// give 1 + 1 - 2 = 0, so the stack ends as it began.
int viStackEffect(const virtualInstructionRecord& record) {
  switch (record.opcode) {
  case O::constant:
  case O::variable:
  case O::varaddr:
  case O::framevalue:
    return 1;
  // A type of size zero has no value to fetch, so nothing is pushed.
  case O::getreturnval:
    return record.basis(1)->getSize() == basisType::size::bit_0_size ? 0 : 1;
  case O::setorgettls: {
    auto action = record.kind<virType::tlsDataAction>(1);
    // The two get actions push the value they read; any other action consumes one.
    return action == virType::tlsDataAction::tls_gettraptop ||
                   action == virType::tlsDataAction::tls_getbacktracktop
               ? 1
               : -1;
  }
  case O::pushparm:
  case O::assignvar:
  case O::transferparameter:
  case O::mkreturnval:
  case O::cleartop:
  case O::varcall:
  case O::virtcall:
  case O::jumptable:
    return -1;
  // Both take two entries and leave none: indexassign the address and the value, comp its two
  // sides.
  case O::indexassign:
  case O::comp:
    return -2;
  case O::operation:
    // A binary operation replaces two entries by one result; unaryminus replaces one by one.
    return record.kind<virType::virOperationKind>(1) == virType::virOperationKind::unaryminus ? 0 : -1;
  case O::test_then:
    // Operand 4 is the keep flag written by VI_Code_TestThenFull.
    return record.flag(4) ? 0 : -1;
  // Covers records that leave the stack alone and those that replace the top entry, such as
  // indexcontent. A new opcode that pushes or pops needs its own case, or it will be counted as 0.
  default:
    return 0;
  }
}

// Wider than the table's boolean column: it covers each opcode with a label operand, those that
// define the label included, and also cut, call, backentry and definereferedentity, which have
// none. An opcode not listed answers false, so a new one with a label must be added by hand.
bool viJoinsLabel(viOpcode opcode) {
  switch (opcode) {
  case O::lbldef:
  case O::localsubroutine_entry:
  case O::jmp:
  case O::comp:
  case O::test_then:
  case O::cut:
  case O::call:
  case O::startcall:
  case O::stackback2:
  case O::stackback3:
  case O::stacktrap:
  case O::backentry:
  case O::checkbacktrackingpresence:
  case O::localsubroutine_call:
  case O::definereferedentity:
    return true;
  default:
    return false;
  }
}

} // namespace cvx::cgen
