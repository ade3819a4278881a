// Structured exceptions for i386 code on Linux: the exception record, the processor context, the
// registration records chained from fs:[0], and their dispatch. Processor faults arrive as Linux
// signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP) on an alternate stack; RaiseException raises
// a software exception. Either way each registered handler is called in chain order until one
// asks to continue execution, and the (possibly changed) context is then resumed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform {

inline constexpr std::uint32_t kExceptionNonContinuable = 0x1;
inline constexpr std::uint32_t kExceptionUnwinding = 0x2;
inline constexpr std::uint32_t kExceptionExitUnwind = 0x4;
inline constexpr std::uint32_t kExceptionNestedCall = 0x10;
inline constexpr unsigned kExceptionMaximumParameters = 15;

// Handler results.
inline constexpr int kContinueExecution = 0;
inline constexpr int kContinueSearch = 1;

// Exception codes that the signal classification produces.
namespace exceptionCode {
inline constexpr std::uint32_t guardPage = 0x80000001;
inline constexpr std::uint32_t misalignment = 0x80000002;
inline constexpr std::uint32_t breakpoint = 0x80000003;
inline constexpr std::uint32_t singleStep = 0x80000004;
inline constexpr std::uint32_t accessViolation = 0xC0000005;
inline constexpr std::uint32_t pageError = 0xC0000006;
inline constexpr std::uint32_t illegalInstruction = 0xC000001D;
inline constexpr std::uint32_t boundExceeded = 0xC000008C;
inline constexpr std::uint32_t floatDenormal = 0xC000008D;
inline constexpr std::uint32_t floatDivideByZero = 0xC000008E;
inline constexpr std::uint32_t floatInexact = 0xC000008F;
inline constexpr std::uint32_t floatInvalid = 0xC0000090;
inline constexpr std::uint32_t floatOverflow = 0xC0000091;
inline constexpr std::uint32_t floatStackCheck = 0xC0000092;
inline constexpr std::uint32_t floatUnderflow = 0xC0000093;
inline constexpr std::uint32_t integerDivideByZero = 0xC0000094;
inline constexpr std::uint32_t integerOverflow = 0xC0000095;
inline constexpr std::uint32_t privilegedInstruction = 0xC0000096;
inline constexpr std::uint32_t stackOverflow = 0xC00000FD;
} // namespace exceptionCode

struct ExceptionRecord {
  std::uint32_t code;
  std::uint32_t flags;
  ExceptionRecord* nested;
  std::uint32_t address;
  std::uint32_t parameterCount;
  std::uint32_t parameters[kExceptionMaximumParameters];
};
static_assert(sizeof(ExceptionRecord) == 80);

// The i386 processor context in the layout that handlers of the original platform expect.
struct Context {
  std::uint32_t contextFlags;
  std::uint32_t debugRegisters[6];
  struct {
    std::uint32_t controlWord, statusWord, tagWord, errorOffset, errorSelector, dataOffset, dataSelector;
    unsigned char registerArea[80];
    std::uint32_t cr0NpxState;
  } floatSave;
  std::uint32_t segGs, segFs, segEs, segDs;
  std::uint32_t edi, esi, ebx, edx, ecx, eax;
  std::uint32_t ebp, eip, segCs, eflags, esp, segSs;
  unsigned char extendedRegisters[512];
};
static_assert(sizeof(Context) == 716);
static_assert(offsetof(Context, eax) == 0xB0 && offsetof(Context, eip) == 0xB8 &&
              offsetof(Context, esp) == 0xC4);

// A registered handler: called with the record, its registration record, the context and a
// dispatcher word; removes its four arguments.
using ExceptionHandler = int(__attribute__((stdcall)) *)(ExceptionRecord*, void* registration, Context*,
                                                         void*);

// The head words of a registration record on the machine stack.
struct ExceptionRegistration {
  ExceptionRegistration* next;
  ExceptionHandler handler;
};

// Installs the signal handlers once per process. Threads also need attachThreadBlock().
void installExceptionDispatch();

// Wraps the handler currently installed for `signal` (another library's, such as the collector's
// thread-suspension signals) so that a thread with a block gets its %gs segment written back when
// the handler returns (see threadBlock.h: the emulator reloads %gs from a table that all threads
// share). Call it after that library installed its handler.
void repairThreadSegmentAfter(int signal);

// Holds (or lets through again) the signals wrapped by repairThreadSegmentAfter on the calling
// thread. A thread without a block cannot come back from their handlers with its own %gs, so a
// thread holds them from the moment its block goes: a late one (the collector resends a stop
// signal that seemed lost) then stays pending instead of giving the thread another's C library
// data for the rest of its life.
void holdRepairedSignals(bool hold);
// Drops the held signals of that kind that are pending on the calling thread (late ones for an
// earlier attachment of the thread, which its handlers must not take for new requests).
void discardHeldRepairedSignals();

// Calls the handlers of the calling thread's chain. Returns true when one asked to continue
// execution (the context may have been changed), false when none handled the exception.
bool dispatchException(ExceptionRecord& record, Context& context);

// Loads every register from the context and continues there. Does not return.
[[noreturn]] void resumeContext(const Context& context);

// Writes a line for an exception that no handler took and ends the process with its code.
[[noreturn]] void terminateUnhandled(const ExceptionRecord& record);

// Raises a software exception with the caller's context: the exception address is the return
// address. Returns only when a handler continues execution without changing the context.
extern "C" void __attribute__((stdcall))
cvxp_RaiseException(std::uint32_t code, std::uint32_t flags, std::uint32_t parameterCount,
                    const std::uint32_t* parameters);

// Runs fn(argument) inside a registration record that accepts every exception. Returns true when
// fn returned; false when an exception arrived, whose record is then copied to *caught (if not
// null). An exception unwinds fn like longjmp: fn must hold no object that needs destruction.
bool runGuarded(void (*fn)(void*), void* argument, ExceptionRecord* caught);

} // namespace cvx::platform
