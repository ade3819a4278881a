// The record of one virtual instruction and the operand values it carries: an opcode (1-53), four
// operand words and a source line. Operand words are pointer-sized on the host and read through
// the typed accessors below; which operands an opcode has is fixed by the opcode table
// (viOpcodeTable.h). Booleans keep the compiler's encoding (false = 1, true = 2).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cvx::cgen {

struct LocalLabel;
struct TReferedEntity;
class basisType_interface;
class placeKeeper_interface;
class eAddressRange_interface;

enum class viOpcode : uint32_t {
  predentry = 1,
  startcall,
  call,
  return_,
  jmpreturn,
  pushparm,
  lbldef,
  stackback2,
  stackback3,
  backentry,
  cut,
  fail,
  assignvar,
  indexassign,
  constant,
  variable,
  varaddr,
  effaddr,
  indexcontent,
  test_then,
  jmp,
  cleartop,
  profilename,
  operation,
  comp,
  callruntime,
  varcall,
  mkreturnval,
  getreturnval,
  stacktrap,
  virtcall,
  programcounter,
  saveesp,
  adjustesp,
  localcut,
  finishparameters,
  fillmemory,
  checkbacktrackingpresence,
  checkesp,
  nop,
  framevalue,
  transferparameter,
  avoidstackoptimization,
  localsubroutine_call,
  localsubroutine_entry,
  localsubroutine_return,
  jumptable,
  checkbound,
  definereferedentity,
  setorgettls,
  machineinstruction,
  updateframesize,
  numericconvert
};
constexpr uint32_t viOpcodeCount = 53;

constexpr uint32_t viNoLine = 0xFFFFF;
constexpr uintptr_t viFalse = 1;
constexpr uintptr_t viTrue = 2;

namespace virType {
enum class virCompKind : uint32_t { eqcomp = 1, lecomp, gecomp, necomp, ltcomp, gtcomp };
enum class virOperationKind : uint32_t {
  plus = 1,
  unaryminus,
  minus,
  mult,
  realdiv,
  exponent,
  intdiv,
  intquot,
  intmod,
  intrem
};
enum class saveRegistersMode : uint32_t { srm_all = 1, srm_exceptsavedbyc, srm_none };
enum class tlsDataAction : uint32_t {
  tls_gettraptop = 1,
  tls_settraptop,
  tls_getbacktracktop,
  tls_setbacktracktop
};

// The content of a constant: {functor, value}.
enum class cValKind : uint32_t { intg64 = 1, intg, realc, chc, lbladdr };
struct cValContent {
  cValKind kind;
  uint32_t value = 0;               // intg, chc
  int64_t value64 = 0;              // intg64
  double real = 0;                  // realc
  TReferedEntity* entity = nullptr; // lbladdr
};
struct virCVal {
  const basisType_interface* basisType;
  const cValContent* content;
};

// The operand of `adjustesp`.
enum class adjustKind : uint32_t { absolutevalue = 1, frameoffset };
struct virAdjustESPInfo {
  adjustKind kind;
  int32_t value; // a byte count for absolutevalue, a frame offset for frameoffset
};
} // namespace virType

// Where a binary operand points: its data, preceded by a 32-bit word holding the size plus 4.
inline std::span<const uint8_t> viBinaryBytes(const uint8_t* data) {
  uint32_t sizeWord = 0;
  for (int i = 0; i < 4; ++i) sizeWord |= uint32_t(data[i - 4]) << (8 * i);
  return {data, sizeWord - 4};
}

struct virtualInstructionRecord {
  viOpcode opcode;
  std::array<uintptr_t, 4> operand; // operand n is operand[n - 1]
  uint32_t line;

  template <class T> T* pointer(int n) const { return reinterpret_cast<T*>(operand[n - 1]); }
  LocalLabel* label(int n) const { return pointer<LocalLabel>(n); }
  TReferedEntity* entity(int n) const { return pointer<TReferedEntity>(n); }
  const basisType_interface* basis(int n) const { return pointer<const basisType_interface>(n); }
  placeKeeper_interface* variable(int n) const { return pointer<placeKeeper_interface>(n); }
  eAddressRange_interface* range(int n) const { return pointer<eAddressRange_interface>(n); }
  const virType::virCVal* constant(int n) const { return pointer<const virType::virCVal>(n); }
  const virType::virAdjustESPInfo* adjust(int n) const { return pointer<const virType::virAdjustESPInfo>(n); }
  const char16_t* text(int n) const { return pointer<const char16_t>(n); }
  std::span<const uint8_t> binary(int n) const { return viBinaryBytes(pointer<const uint8_t>(n)); }
  bool flag(int n) const { return operand[n - 1] == viTrue; }
  int32_t integer(int n) const { return static_cast<int32_t>(operand[n - 1]); }
  uint32_t unsignedValue(int n) const { return static_cast<uint32_t>(operand[n - 1]); }
  template <class E> E kind(int n) const { return static_cast<E>(operand[n - 1]); }
};

} // namespace cvx::cgen
