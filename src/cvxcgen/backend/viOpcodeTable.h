// The one table of virtual-instruction opcodes: per opcode its name, operand kinds, code-size
// estimate, whether operand 1 is a label reference, and its translator. The writers, the label
// pre-pass, dispatch, dead-code suppression and the text form of VI programs all read it.
#pragma once

#include "cvxcgen/backend/viRecord.h"

#include <array>
#include <optional>
#include <string_view>

namespace cvx::cgen {

enum class viOperandKind : uint8_t {
  none,
  label,
  entity,
  basisType,
  variable,
  optionalVariable, // a variable or null
  addressRange,
  rangeKind, // eAddressRange::startOrEndKind
  constant,
  adjustInfo,
  text,   // UTF-16 text
  binary, // literal bytes
  integer,
  unsignedValue,
  boolean,
  compKind,
  operationKind,
  saveRegistersMode,
  tlsAction,
};

class translationDriver;
using viTranslator = void (*)(translationDriver& driver, virtualInstructionRecord& record);

struct viOpcodeRow {
  viOpcode opcode;
  std::string_view name;
  std::array<viOperandKind, 4> operands;
  uint32_t sizeEstimate; // an upper bound of the bytes; some opcodes compute theirs (viSizeEstimate)
  bool labelOperand;     // operand 1 refers to a local label
  viTranslator translator;
};

// The rows in opcode order (opcode 1 first). Inline: dispatch, the label pre-pass and look-ahead
// ask for a row at every record.
extern const std::array<viOpcodeRow, viOpcodeCount> viOpcodeRows;
[[noreturn]] void refuseOpcodeOutOfRange();
inline const viOpcodeRow& viOpcodeInfo(viOpcode opcode) {
  auto number = static_cast<uint32_t>(opcode);
  if (number - 1 >= viOpcodeCount) [[unlikely]]
    refuseOpcodeOutOfRange();
  return viOpcodeRows[number - 1];
}
std::optional<viOpcode> viOpcodeByName(std::string_view name);
uint32_t viOperandCount(viOpcode opcode);

// An upper bound of the bytes that translating the record may emit (its own share; records that a
// translator consumes add theirs).
uint32_t viSizeEstimate(const virtualInstructionRecord& record);

// How many operand-stack entries the record adds (negative: removes), combinations aside.
int viStackEffect(const virtualInstructionRecord& record);
// Whether translating the opcode may join a label's layout (moving, spilling or reloading the
// operand stack's entries) beyond its estimate.
bool viJoinsLabel(viOpcode opcode);

} // namespace cvx::cgen
