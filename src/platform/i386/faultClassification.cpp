// Classification of fault signals into exception codes (see faultClassification.h). The integer
// divide fault is split into divide-by-zero and quotient overflow by decoding the divisor operand.
#include "platform/i386/faultClassification.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace cvx::platform {
namespace {

// Mappings change only at multiples of this size, so one check per page is enough, and address &
// ~(kPageSize - 1) gives the page's start: 0x12345 becomes 0x12000.
constexpr std::uint32_t kPageSize = 4096;
// Faults this far below the stack limit are taken as stack overflow (the guard area).
constexpr std::uint32_t kStackGuardReach = 64 * 1024;

// True when the page holding the address is mapped (checked without touching it).
bool isMapped(std::uint32_t address) {
  unsigned char residency;
  void* page = reinterpret_cast<void*>(address & ~(kPageSize - 1));
  // mincore fails for an unmapped page, and only that result counts. A page that is mapped but not
  // resident still passes, so residency is ignored.
  return mincore(page, kPageSize, &residency) == 0;
}

// Copies up to n instruction bytes from address; bytes whose page is not mapped stay 0.
void readCodeBytes(std::uint32_t address, unsigned char* out, unsigned n) {
  std::memset(out, 0, n);
  for (unsigned i = 0; i < n; ++i) {
    std::uint32_t at = address + i;
    // The first byte and each byte that starts a page are checked before they are read. From
    // 0x1FFE the checks fall at i = 0 and i = 2.
    if (i == 0 || (at & (kPageSize - 1)) == 0)
      if (!isMapped(at)) return;
    out[i] = *reinterpret_cast<const unsigned char*>(at);
  }
}

// The cases follow the register numbering of the ModRM and SIB bytes, so their order must not
// change.
std::uint32_t registerValue(const Context& c, unsigned number) {
  switch (number & 7) {
  case 0:
    return c.eax;
  case 1:
    return c.ecx;
  case 2:
    return c.edx;
  case 3:
    return c.ebx;
  case 4:
    return c.esp;
  case 5:
    return c.ebp;
  case 6:
    return c.esi;
  default:
    return c.edi;
  }
}

// The divisor of the (i)div instruction at eip, when it can be decoded; sets *known.
std::uint32_t divisorOf(const Context& context, bool* known) {
  *known = false;
  // An x86 instruction has at most 15 bytes, so the buffer holds a whole one.
  unsigned char code[16];
  readCodeBytes(context.eip, code, sizeof code);
  unsigned i = 0;
  bool operand16 = false;
  while (i < 4 && (code[i] == 0x66 || code[i] == 0x2E || code[i] == 0x3E || code[i] == 0x26 ||
                   code[i] == 0x36 || code[i] == 0x64 || code[i] == 0x65)) {
    if (code[i] == 0x66) operand16 = true;
    ++i;
  }
  // Opcode 0xF6 takes a byte operand, 0xF7 a 16- or 32-bit one. For other opcodes *known stays
  // false, and the returned 0 means nothing.
  if (code[i] != 0xF6 && code[i] != 0xF7) return 0;
  bool byteOperand = code[i] == 0xF6;
  unsigned char modrm = code[++i];
  unsigned mod = modrm >> 6, rm = modrm & 7;
  std::uint32_t value;
  if (mod == 3) {
    value = registerValue(context, rm);
    if (byteOperand && rm >= 4) value >>= 8; // ah, ch, dh, bh
  } else {
    std::uint32_t address = 0;
    ++i;
    // In a memory operand, rm 4 announces a SIB byte. Index 4 there means no index, and base 5
    // with mod 0 means a 32-bit displacement in place of a base register. With scale 2, an index
    // register holding 3 adds 3 << 2 = 12.
    if (rm == 4) {
      unsigned char sib = code[i++];
      unsigned base = sib & 7, index = (sib >> 3) & 7, scale = sib >> 6;
      if (index != 4) address += registerValue(context, index) << scale;
      if (base == 5 && mod == 0) {
        std::uint32_t displacement;
        std::memcpy(&displacement, code + i, 4);
        address += displacement;
        i += 4;
      } else {
        address += registerValue(context, base);
      }
    } else if (rm == 5 && mod == 0) {
      // With mod 0, rm 5 does not mean ebp: the operand is at an absolute 32-bit address stored in
      // the instruction.
      std::memcpy(&address, code + i, 4);
      i += 4;
    } else {
      address = registerValue(context, rm);
    }
    // The one-byte displacement is signed, so 0xF8 moves the address back by 8. The unsigned sum
    // wraps to give that result.
    if (mod == 1)
      address += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(code[i])));
    if (mod == 2) {
      std::uint32_t displacement;
      std::memcpy(&displacement, code + i, 4);
      address += displacement;
    }
    // Four bytes are loaded whatever the operand's width, and they may cross into a second page: a
    // load at 0x1FFE ends at 0x2001. Both ends are checked because a fault here would strike
    // inside the signal handler.
    if (!isMapped(address) || !isMapped(address + 3)) return 0;
    std::memcpy(&value, reinterpret_cast<const void*>(address), 4);
  }
  if (byteOperand)
    value &= 0xFF;
  else if (operand16)
    value &= 0xFFFF;
  *known = true;
  return value;
}

// Exception code for an x87 fault from the status word: the first unmasked exception that is set.
std::uint32_t floatingCode(const Context& context, int siCode) {
  std::uint32_t status = context.floatSave.statusWord;
  // A set control bit masks its exception, so only unmasked ones remain. Status 0x24 with control
  // 0x20 leaves 0x04, a divide by zero.
  std::uint32_t pending = status & ~context.floatSave.controlWord & 0x3F;
  // Status bit 0x40 marks an invalid operation caused by register stack overflow or underflow.
  // Inexact is tested last because it often accompanies overflow or underflow and would hide them.
  if (pending & 0x01) return (status & 0x40) ? exceptionCode::floatStackCheck : exceptionCode::floatInvalid;
  if (pending & 0x04) return exceptionCode::floatDivideByZero;
  if (pending & 0x08) return exceptionCode::floatOverflow;
  if (pending & 0x10) return exceptionCode::floatUnderflow;
  if (pending & 0x02) return exceptionCode::floatDenormal;
  if (pending & 0x20) return exceptionCode::floatInexact;
  // Reached when the status word shows no unmasked exception; the signal's own code then decides.
  switch (siCode) {
  case FPE_FLTDIV:
    return exceptionCode::floatDivideByZero;
  case FPE_FLTOVF:
    return exceptionCode::floatOverflow;
  case FPE_FLTUND:
    return exceptionCode::floatUnderflow;
  case FPE_FLTRES:
    return exceptionCode::floatInexact;
  case FPE_FLTSUB:
    return exceptionCode::floatStackCheck;
  default:
    return exceptionCode::floatInvalid;
  }
}

// The kind is 0 for a read, 1 for a write and 8 for execution.
void setAccessParameters(ExceptionRecord& record, std::uint32_t kind, std::uint32_t address) {
  record.parameterCount = 2;
  record.parameters[0] = kind;
  record.parameters[1] = address;
}

// A general-protection or trap-class fault reported as SIGSEGV with SI_KERNEL: decide by the
// instruction that raised it.
void classifyKernelFault(const Context& context, ExceptionRecord& record) {
  unsigned char before[2];
  unsigned char at[1];
  readCodeBytes(context.eip - 2, before, 2);
  readCodeBytes(context.eip, at, 1);
  // These traps leave eip on the following instruction, so this test must precede the switch on
  // the byte at eip, which would judge the wrong instruction.
  if (before[1] == 0xCE || (before[0] == 0xCD && before[1] == 0x04)) {
    record.code = exceptionCode::integerOverflow; // into / int 4: reported after the instruction
    return;
  }
  switch (at[0]) {
  case 0x62:
    record.code = exceptionCode::boundExceeded;
    return;
  // From here: hlt, cli, sti and the forms of in and out, which fault in user mode without I/O
  // privilege.
  case 0xF4:
  case 0xFA:
  case 0xFB:
  case 0xE4:
  case 0xE5:
  case 0xE6:
  case 0xE7:
  case 0xEC:
  case 0xED:
  case 0xEE:
  case 0xEF:
    record.code = exceptionCode::privilegedInstruction;
    return;
  default:
    record.code = exceptionCode::accessViolation;
    // A general-protection fault supplies no address, so the record carries a read of 0xFFFFFFFF.
    setAccessParameters(record, 0, 0xFFFFFFFF);
  }
}

// The range runs from 64 KiB below the limit to the end of the page that starts at it. For a limit
// of 0x100000 that is 0xF0000 to 0x100FFF. A zero stackBase turns the test off.
bool isStackOverflow(std::uint32_t address, const ThreadBlock& block) {
  if (block.stackBase == 0) return false;
  return address < block.stackLimit + kPageSize && address + kStackGuardReach >= block.stackLimit;
}

} // namespace

void classifySignal(int signal, const siginfo_t& info, std::uint32_t pageFaultErrorCode,
                    const Context& context, const ThreadBlock& block, ExceptionRecord& record) {
  // Clearing first leaves the flags and parameter count at zero for the branches that do not set
  // them.
  std::memset(&record, 0, sizeof record);
  record.address = context.eip;
  auto faultAddress = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info.si_addr));
  switch (signal) {
  case SIGSEGV:
    // This must come before the address tests, since such a signal has no usable fault address in
    // si_addr.
    if (info.si_code == SI_KERNEL) {
      classifyKernelFault(context, record);
    } else if (isStackOverflow(faultAddress, block)) {
      record.code = exceptionCode::stackOverflow;
      setAccessParameters(record, 1, faultAddress);
    } else {
      record.code = exceptionCode::accessViolation;
      // Page-fault error code: bit 1 write; an address equal to eip is an execution fault.
      std::uint32_t kind = faultAddress == context.eip ? 8 : 0;
      // Execution takes precedence, so the write bit is read only for other addresses. Error code
      // 6 has bit 1 set and gives kind 1.
      if (kind == 0 && (pageFaultErrorCode & 2)) kind = 1;
      record.parameterCount = 2;
      record.parameters[0] = kind;
      record.parameters[1] = faultAddress;
    }
    break;
  case SIGBUS:
    record.code = info.si_code == BUS_ADRALN ? exceptionCode::misalignment : exceptionCode::pageError;
    if (record.code == exceptionCode::pageError) setAccessParameters(record, 0, faultAddress);
    break;
  case SIGILL:
    record.code =
        info.si_code == ILL_PRVOPC ? exceptionCode::privilegedInstruction : exceptionCode::illegalInstruction;
    break;
  case SIGFPE:
    // The processor raises one fault both for a zero divisor and for a quotient that does not fit.
    // Dividing 0x80000000 by -1 has a nonzero divisor and so becomes an overflow; a divisor that
    // cannot be decoded counts as zero.
    if (info.si_code == FPE_INTDIV || info.si_code == FPE_INTOVF) {
      bool known = false;
      std::uint32_t divisor = divisorOf(context, &known);
      record.code = (info.si_code == FPE_INTOVF || (known && divisor != 0))
                        ? exceptionCode::integerOverflow
                        : exceptionCode::integerDivideByZero;
    } else {
      record.code = floatingCode(context, info.si_code);
    }
    break;
  case SIGTRAP:
    if (info.si_code == TRAP_TRACE) {
      record.code = exceptionCode::singleStep;
    } else {
      record.code = exceptionCode::breakpoint;
      unsigned char before[1];
      readCodeBytes(context.eip - 1, before, 1);
      // The one-byte int3 leaves eip just after itself, so a trap with eip 0x1001 is recorded at
      // 0x1000. Only the record moves back; the context keeps its eip.
      if (before[0] == 0xCC) record.address = context.eip - 1;
    }
    break;
  default:
    record.code = exceptionCode::illegalInstruction;
  }
}

} // namespace cvx::platform
