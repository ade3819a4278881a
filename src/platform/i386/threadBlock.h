// The per-thread control block that i386 code reaches through the %fs segment, standing in for
// the 32-bit thread information block: the exception-registration chain at fs:[0x00], stack base
// and limit at 0x04 and 0x08, the application word (newest backtrack point) at 0x14, the array of
// the thread's thread-local storage blocks at 0x2C.
//
// Each thread calls attachThreadBlock() once before running code that uses %fs (the kernel does it
// for the main thread at load and for other threads in ThreadAttachCurrent). An LDT entry made with
// modify_ldt maps the block; glibc on i386 keeps %gs for itself, so %fs is free. Thread creation
// (pthread_create) is wrapped so that a new thread starts with %fs cleared instead of inheriting
// its creator's block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform {

// Value of the exception-registration chain head when the chain is empty.
inline constexpr std::uint32_t kEndOfExceptionChain = 0xFFFFFFFFu;

// Byte offsets of the thread block, shared with the assembly routines.
inline constexpr unsigned kTibExceptionList = 0x00;
inline constexpr unsigned kTibStackBase = 0x04;
inline constexpr unsigned kTibStackLimit = 0x08;
inline constexpr unsigned kTibBackTrackTop = 0x14;
inline constexpr unsigned kTibSelf = 0x18;
inline constexpr unsigned kTibTrapHandler = 0x1C;
inline constexpr unsigned kTibThreadLocalStorage = 0x2C;
inline constexpr unsigned kTibResumeAfterSignal = 0x30;
inline constexpr unsigned kTibGsSelector = 0x34;
inline constexpr unsigned kTibResumeContext = 0x40;
inline constexpr unsigned kTibTlsDescriptor = 0x360;

struct Context;

// The layout of the block. Words after 0x18 are private to this system.
struct ThreadBlock {
  std::uint32_t exceptionList; // 0x00
  std::uint32_t stackBase;     // 0x04: highest address of the stack (exclusive)
  std::uint32_t stackLimit;    // 0x08: lowest usable address of the stack
  std::uint32_t reserved0C;
  std::uint32_t reserved10;
  std::uint32_t backTrackTop;       // 0x14
  std::uint32_t self;               // 0x18: linear address of this block
  std::uint32_t trapHandler;        // 0x1C: address that marks trap frames (set by the kernel)
  std::uint32_t threadId;           // 0x20
  std::uint32_t ldtIndex;           // 0x24
  std::uint32_t alternateStack;     // 0x28: the thread's signal stack
  std::uint32_t threadLocalStorage; // 0x2C: the thread's array of thread-local blocks (by index)
  std::uint32_t resumeAfterSignal;  // 0x30: where cvxp_afterSignal goes on
  std::uint32_t gsSelector;         // 0x34: the C library's %gs selector
  std::uint32_t alternateStackSize; // 0x38
  std::uint32_t reserved3C;
  // 0x40: scratch context from which resumeContext() loads the registers.
  alignas(4) unsigned char resumeContext[720];
  // Copy of the exception record that a handler hands on to code running after the dispatch.
  alignas(4) unsigned char pendingException[80];
  // 0x360: the descriptor of the thread's %gs segment (set_thread_area form). The emulator keeps
  // one global descriptor table for all threads, so a return from a signal handler reloads %gs
  // with the base of whichever thread set it last, or, while another thread is writing its own
  // descriptor there, with a base made of two threads' halves; after the kernel's own handlers,
  // cvxp_afterSignal writes this thread's descriptor back first. (%gs cannot move to an LDT entry
  // of the thread: new threads inherit the selector.)
  std::uint32_t tlsDescriptor[4];
  // Return addresses of a faulting thread, taken during dispatch while the faulting frames are
  // still on its stack (the error object is built later, after the stack was cut back).
  std::uint32_t faultCallStack[30];
};

static_assert(offsetof(ThreadBlock, threadLocalStorage) == kTibThreadLocalStorage);
static_assert(offsetof(ThreadBlock, resumeAfterSignal) == kTibResumeAfterSignal);
static_assert(offsetof(ThreadBlock, gsSelector) == kTibGsSelector);
static_assert(offsetof(ThreadBlock, resumeContext) == kTibResumeContext);
static_assert(offsetof(ThreadBlock, tlsDescriptor) == kTibTlsDescriptor);

// Sets up the calling thread's block, %fs and alternate signal stack; returns it. Idempotent.
// Returns null when the system refuses an LDT entry. `whenInPlace`, when given, runs on the thread
// once its block is in place (also when it had one already), before the attached observer: code
// that lets signals reach the thread belongs there, since a return from a signal handler repairs
// the thread's %gs only when the thread has its block (see tlsDescriptor).
ThreadBlock* attachThreadBlock(void (*whenInPlace)() = nullptr);
// Releases the calling thread's block and LDT entry; %fs is cleared. The detaching observer and
// then the thread-exit hook run first, while the block is still in place.
void detachThreadBlock();
// The calling thread's block, or null when it has none.
ThreadBlock* currentThreadBlock();
// Called on a thread that releases its block (when it ends or detaches), before the block is
// released (the kernel unregisters the thread from the collector there).
void setThreadExitHook(void (*hook)());
// Observers of the blocks of threads: `attached` runs on a thread right after it got its block
// (threads that had one before the observers were set are not told), `detaching` on a thread
// about to release it, before the thread-exit hook. The program loader gives threads their
// thread-local storage there. Either may be null.
using ThreadBlockObserver = void (*)(ThreadBlock& block);
void setThreadBlockObservers(ThreadBlockObserver attached, ThreadBlockObserver detaching);
// Value stored in every new block's trap-handler word (the kernel sets it before threads start).
void setTrapHandlerMark(std::uint32_t address);

} // namespace cvx::platform
