// Dispatch of structured exceptions: the signal handler that turns a Linux signal into an
// exception record and context, the walk over the fs:[0] chain, the raise of software exceptions
// and the guarded call. Classification of faults is in faultClassification.cpp.
#include "platform/i386/structuredExceptions.h"

#include "platform/i386/faultClassification.h"
#include "platform/i386/threadBlock.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

extern "C" {
void cvxp_resumeFromThreadBlock() __attribute__((visibility("hidden"), noreturn));
void cvxp_afterSignal() __attribute__((visibility("hidden")));
extern char cvxp_afterSignalWithTarget[] __attribute__((visibility("hidden")));
extern char cvxp_afterSignalWithFlags[] __attribute__((visibility("hidden")));
extern char cvxp_afterSignalWithEax[] __attribute__((visibility("hidden")));
extern char cvxp_afterSignalRepair[] __attribute__((visibility("hidden")));
extern char cvxp_afterSignalPopEax[] __attribute__((visibility("hidden")));
extern char cvxp_afterSignalPopFlags[] __attribute__((visibility("hidden")));
extern char cvxp_afterSignalReturn[] __attribute__((visibility("hidden")));
void cvxp_repairThreadSegment() __attribute__((visibility("hidden")));
extern char cvxp_repairThreadSegmentRetry[] __attribute__((visibility("hidden")));
extern char cvxp_repairThreadSegmentDone[] __attribute__((visibility("hidden")));
int cvxp_runGuardedEntry(void (*fn)(void*), void* argument, cvx::platform::ExceptionRecord* caught)
    __attribute__((visibility("hidden")));
extern char cvxp_guardLanding[] __attribute__((visibility("hidden")));
int __attribute__((stdcall, visibility("hidden")))
cvxp_guardHandler(cvx::platform::ExceptionRecord* record, void* registration, cvx::platform::Context* context,
                  void*);
[[noreturn]] void __attribute__((visibility("hidden")))
cvxp_raiseWithContext(cvx::platform::Context* context, std::uint32_t code, std::uint32_t flags,
                      std::uint32_t count, const std::uint32_t* parameters);
}

namespace cvx::platform {
namespace {

// A dispatch that starts with less alternate stack than this left (handlers that fault again and
// again) ends the process instead of overflowing the signal stack.
constexpr std::uint32_t kMinimumDispatchRoom = 16 * 1024;

const int kDispatchedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

// A registration record must lie on the thread's stack, above the faulting stack pointer.
bool isPlausibleRegistration(const ThreadBlock& block, std::uint32_t record, std::uint32_t stackPointer) {
  if (record & 3) return false;
  if (record < stackPointer) return false;
  if (block.stackBase != 0 && (record < block.stackLimit || record + 8 > block.stackBase)) return false;
  return true;
}

void contextFromSignal(const ucontext_t& uc, Context& context) {
  const greg_t* g = uc.uc_mcontext.gregs;
  std::memset(&context, 0, sizeof context);
  context.contextFlags = 0x1001F;
  context.segGs = static_cast<std::uint32_t>(g[REG_GS]);
  context.segFs = static_cast<std::uint32_t>(g[REG_FS]);
  context.segEs = static_cast<std::uint32_t>(g[REG_ES]);
  context.segDs = static_cast<std::uint32_t>(g[REG_DS]);
  context.edi = static_cast<std::uint32_t>(g[REG_EDI]);
  context.esi = static_cast<std::uint32_t>(g[REG_ESI]);
  context.ebx = static_cast<std::uint32_t>(g[REG_EBX]);
  context.edx = static_cast<std::uint32_t>(g[REG_EDX]);
  context.ecx = static_cast<std::uint32_t>(g[REG_ECX]);
  context.eax = static_cast<std::uint32_t>(g[REG_EAX]);
  context.ebp = static_cast<std::uint32_t>(g[REG_EBP]);
  context.eip = static_cast<std::uint32_t>(g[REG_EIP]);
  context.segCs = static_cast<std::uint32_t>(g[REG_CS]);
  context.eflags = static_cast<std::uint32_t>(g[REG_EFL]);
  context.esp = static_cast<std::uint32_t>(g[REG_UESP]);
  context.segSs = static_cast<std::uint32_t>(g[REG_SS]);
  if (uc.uc_mcontext.fpregs) {
    context.floatSave.controlWord = uc.uc_mcontext.fpregs->cw;
    context.floatSave.statusWord = uc.uc_mcontext.fpregs->sw;
    context.floatSave.tagWord = uc.uc_mcontext.fpregs->tag;
  }
}

void contextToSignal(const Context& context, ucontext_t& uc) {
  greg_t* g = uc.uc_mcontext.gregs;
  g[REG_EDI] = static_cast<greg_t>(context.edi);
  g[REG_ESI] = static_cast<greg_t>(context.esi);
  g[REG_EBX] = static_cast<greg_t>(context.ebx);
  g[REG_EDX] = static_cast<greg_t>(context.edx);
  g[REG_ECX] = static_cast<greg_t>(context.ecx);
  g[REG_EAX] = static_cast<greg_t>(context.eax);
  g[REG_EBP] = static_cast<greg_t>(context.ebp);
  g[REG_EIP] = static_cast<greg_t>(context.eip);
  g[REG_EFL] = static_cast<greg_t>(context.eflags);
  g[REG_ESP] = static_cast<greg_t>(context.esp);
  g[REG_UESP] = static_cast<greg_t>(context.esp);
  if (uc.uc_mcontext.fpregs) {
    // Pending x87 exceptions would fault again at the next floating-point instruction.
    uc.uc_mcontext.fpregs->sw = static_cast<unsigned long>(context.floatSave.statusWord);
  }
}

std::uint32_t addressOf(const void* code) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code));
}

// Sends the thread, when the handler returns, through cvxp_afterSignal (see threadBlock.h), whose
// own check then covers the reload of %gs that the return makes. A signal that interrupts
// cvxp_afterSignal before its repair needs nothing; one that interrupts it later goes back to the
// repair, entered at the point that matches what is still on the stack.
void returnThroughSegmentRepair(ThreadBlock& block, ucontext_t& uc) {
  if (block.gsSelector == 0) return;
  greg_t* g = uc.uc_mcontext.gregs;
  auto eip = static_cast<std::uint32_t>(g[REG_EIP]);
  std::uint32_t reentry = 0;
  if (eip >= addressOf(cvxp_afterSignalRepair) && eip < addressOf(cvxp_afterSignalPopEax))
    reentry = addressOf(cvxp_afterSignalRepair);
  else if (eip == addressOf(cvxp_afterSignalPopEax))
    reentry = addressOf(cvxp_afterSignalWithEax);
  else if (eip == addressOf(cvxp_afterSignalPopFlags))
    reentry = addressOf(cvxp_afterSignalWithFlags);
  else if (eip == addressOf(cvxp_afterSignalReturn))
    reentry = addressOf(cvxp_afterSignalWithTarget);
  else if (eip >= addressOf(reinterpret_cast<const void*>(&cvxp_afterSignal)) &&
           eip < addressOf(cvxp_afterSignalRepair))
    return;
  if (!reentry) {
    block.resumeAfterSignal = eip;
    reentry = addressOf(reinterpret_cast<const void*>(&cvxp_afterSignal));
  }
  g[REG_EIP] = static_cast<greg_t>(reentry);
}

constexpr int kMaximumSignal = 65;
struct sigaction wrappedActions[kMaximumSignal];

// A signal that arrives after the return from another handler but before cvxp_afterSignal has
// repaired %gs finds the segment of another thread, or one whose base is half another thread's
// and lies in unmapped memory; the handler repairs it before running code that uses the C
// library's thread data (the collector identifies the stopped thread by it). It cannot look at
// %gs first: with such a base even that read faults.
void repairThreadSegmentOnEntry(const ThreadBlock& block) {
  if (block.gsSelector != 0) cvxp_repairThreadSegment();
}

// A fault inside the checks of the segment repair comes from a half-written descriptor: the
// repair starts again. This runs first in the fault handler and must not touch %gs.
bool resumeSegmentCheck(ucontext_t& uc) {
  greg_t* g = uc.uc_mcontext.gregs;
  auto eip = static_cast<std::uint32_t>(g[REG_EIP]);
  std::uint32_t retry = 0;
  if (eip >= addressOf(cvxp_afterSignalRepair) && eip < addressOf(cvxp_afterSignalPopEax))
    retry = addressOf(cvxp_afterSignalRepair);
  else if (eip >= addressOf(cvxp_repairThreadSegmentRetry) && eip < addressOf(cvxp_repairThreadSegmentDone))
    retry = addressOf(cvxp_repairThreadSegmentRetry);
  if (!retry) return false;
  g[REG_EIP] = static_cast<greg_t>(retry);
  return true;
}

// Blocks every signal until the handler returns (the return restores the interrupted mask), so
// that nothing can redirect the thread between a handler's redirect and its return.
void blockSignalsUntilReturn() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
}

void onWrappedSignal(int signal, siginfo_t* info, void* ucontext) {
  // A signal may arrive before cvxp_afterSignal took its target; handlers that run nested inside
  // this one (the collector's restart signal inside its stop signal) redirect through the same
  // word, so it is put back before this handler decides.
  ThreadBlock* block = currentThreadBlock();
  std::uint32_t pendingTarget = block ? block->resumeAfterSignal : 0;
  if (block) repairThreadSegmentOnEntry(*block);
  const struct sigaction& original = wrappedActions[signal];
  if (original.sa_flags & SA_SIGINFO) {
    if (original.sa_sigaction) original.sa_sigaction(signal, info, ucontext);
  } else if (original.sa_handler != SIG_IGN && original.sa_handler != SIG_DFL) {
    original.sa_handler(signal);
  }
  if (!block) return;
  blockSignalsUntilReturn();
  block->resumeAfterSignal = pendingTarget;
  returnThroughSegmentRepair(*block, *static_cast<ucontext_t*>(ucontext));
}

void onSignal(int signal, siginfo_t* info, void* ucontext) {
  auto& uc = *static_cast<ucontext_t*>(ucontext);
  if ((signal == SIGSEGV || signal == SIGBUS) && resumeSegmentCheck(uc)) return;
  ThreadBlock* block = currentThreadBlock();
  if (!block) {
    // A thread that never attached: let the default action happen when the fault repeats.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    return;
  }
  repairThreadSegmentOnEntry(*block);
  Context context;
  contextFromSignal(uc, context);
  ExceptionRecord record;
  classifySignal(signal, *info, static_cast<std::uint32_t>(uc.uc_mcontext.gregs[REG_ERR]), context, *block,
                 record);
  if (!dispatchException(record, context)) terminateUnhandled(record);
  if (record.code >= exceptionCode::floatDenormal && record.code <= exceptionCode::floatUnderflow)
    context.floatSave.statusWord &= ~0x80FFu;
  contextToSignal(context, uc);
  blockSignalsUntilReturn();
  returnThroughSegmentRepair(*block, uc);
}

std::once_flag installOnce;

} // namespace

void installExceptionDispatch() {
  std::call_once(installOnce, [] {
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kDispatchedSignals) sigaction(signal, &action, nullptr);
  });
}

void repairThreadSegmentAfter(int signal) {
  if (signal <= 0 || signal >= kMaximumSignal) return;
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0) return;
  if (!(current.sa_flags & SA_SIGINFO) && (current.sa_handler == SIG_IGN || current.sa_handler == SIG_DFL))
    return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onWrappedSignal) return;
  wrappedActions[signal] = current;
  struct sigaction wrapper = current;
  wrapper.sa_sigaction = onWrappedSignal;
  wrapper.sa_flags |= SA_SIGINFO;
  sigaction(signal, &wrapper, nullptr);
}

namespace {
sigset_t repairedSignals() {
  sigset_t repaired;
  sigemptyset(&repaired);
  for (int signal = 1; signal < kMaximumSignal; ++signal) {
    const struct sigaction& wrapped = wrappedActions[signal];
    if ((wrapped.sa_flags & SA_SIGINFO) ? wrapped.sa_sigaction != nullptr
                                        : wrapped.sa_handler != SIG_DFL && wrapped.sa_handler != SIG_IGN)
      sigaddset(&repaired, signal);
  }
  return repaired;
}
} // namespace

void holdRepairedSignals(bool hold) {
  sigset_t repaired = repairedSignals();
  pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &repaired, nullptr);
}

void discardHeldRepairedSignals() {
  sigset_t repaired = repairedSignals(), pending;
  if (sigpending(&pending) != 0) return;
  const timespec now{};
  for (int signal = 1; signal < kMaximumSignal; ++signal) {
    if (!sigismember(&repaired, signal) || !sigismember(&pending, signal)) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    sigtimedwait(&one, nullptr, &now);
  }
}

bool dispatchException(ExceptionRecord& record, Context& context) {
  ThreadBlock* block = currentThreadBlock();
  if (!block) return false;
  // An exception raised while handlers run (on the signal stack) is nested.
  std::uint32_t here = reinterpret_cast<std::uint32_t>(__builtin_frame_address(0));
  if (here - block->alternateStack < block->alternateStackSize) {
    if (here - block->alternateStack < kMinimumDispatchRoom) return false;
    if (context.esp - block->alternateStack < block->alternateStackSize) record.flags |= kExceptionNestedCall;
  }
  bool handled = false;
  std::uint32_t stackPointer = context.esp;
  for (std::uint32_t current = block->exceptionList; current != kEndOfExceptionChain;) {
    if (!isPlausibleRegistration(*block, current, stackPointer)) break;
    auto* registration = reinterpret_cast<ExceptionRegistration*>(current);
    std::uint32_t next = reinterpret_cast<std::uint32_t>(registration->next);
    int disposition = registration->handler(&record, registration, &context, nullptr);
    if (disposition == kContinueExecution) {
      handled = true;
      break;
    }
    current = next;
  }
  return handled;
}

void resumeContext(const Context& context) {
  ThreadBlock* block = currentThreadBlock();
  std::memcpy(block->resumeContext, &context, sizeof context);
  cvxp_resumeFromThreadBlock();
}

void terminateUnhandled(const ExceptionRecord& record) {
  char line[512];
  Dl_info where{};
  const char* module =
      dladdr(reinterpret_cast<void*>(record.address), &where) && where.dli_fname ? where.dli_fname : "?";
  const char* symbol = where.dli_sname ? where.dli_sname : "?";
  std::uint32_t offset =
      record.address - static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(where.dli_fbase));
  int n = std::snprintf(
      line, sizeof line, "Unhandled exception 0x%08X at 0x%08X (%s+0x%X, %s), parameters 0x%08X 0x%08X\n",
      record.code, record.address, module, offset, symbol, record.parameters[0], record.parameters[1]);
  if (n > 0) {
    ssize_t ignored = write(2, line, static_cast<std::size_t>(n));
    (void)ignored;
  }
  _exit(static_cast<int>(record.code));
}

bool runGuarded(void (*fn)(void*), void* argument, ExceptionRecord* caught) {
  return cvxp_runGuardedEntry(fn, argument, caught) == 0;
}

} // namespace cvx::platform

using namespace cvx::platform;

int __attribute__((stdcall))
cvxp_guardHandler(ExceptionRecord* record, void* registration, Context* context, void*) {
  if (record->flags & (kExceptionUnwinding | kExceptionExitUnwind)) return kContinueSearch;
  auto* words = static_cast<std::uint32_t*>(registration);
  if (auto* caught = reinterpret_cast<ExceptionRecord*>(words[3])) *caught = *record;
  context->esp = reinterpret_cast<std::uint32_t>(registration);
  context->ebp = words[2];
  context->eip = reinterpret_cast<std::uint32_t>(cvxp_guardLanding);
  return kContinueExecution;
}

void cvxp_raiseWithContext(Context* context, std::uint32_t code, std::uint32_t flags, std::uint32_t count,
                           const std::uint32_t* parameters) {
  ExceptionRecord record{};
  record.code = code;
  record.flags = flags & kExceptionNonContinuable;
  record.address = context->eip;
  if (count > kExceptionMaximumParameters) count = kExceptionMaximumParameters;
  record.parameterCount = parameters ? count : 0;
  for (std::uint32_t i = 0; i < record.parameterCount; ++i) record.parameters[i] = parameters[i];
  if (!dispatchException(record, *context)) terminateUnhandled(record);
  resumeContext(*context);
}
