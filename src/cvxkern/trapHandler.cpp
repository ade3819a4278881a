// The structured-exception handler of trap frames, which sends a faulting thread back to its
// innermost trap, and the C++ parts of the engine: counting backtrack points and repairing fact
// cursors after a retract.
//
// The handler runs during dispatch (on the signal stack for faults), so it only edits the context
// and takes the faulting call stack; the error object is built after the thread has resumed on
// its own stack (cvxk_trapResume ...).
#include "cvxkern/engine.h"
#include "cvxkern/errorInternals.h"
#include "platform/i386/memoryAccess.h"
#include "platform/i386/structuredExceptions.h"
#include "platform/i386/threadBlock.h"

#include <cstring>

using namespace cvx::platform;

extern "C" {
void cvxk_trapResume();
void cvxk_trapResumeException();
}

namespace cvx::kernel {
namespace {

bool isKernelException(const ExceptionRecord& record) {
  return record.code == kErrorExceptionCode && record.parameterCount == 2 &&
         record.parameters[0] == kErrorExceptionCode;
}

// The two instruction forms with which generated code reads a fact variable.
bool readsFactVariable(std::uint32_t instruction) {
  if (instruction <= 2) return false;
  auto* at = reinterpret_cast<const unsigned char*>(instruction);
  if (!isReadable(at - 2, 5)) return false;
  if (at[0] == 0x8B && at[1] == 0x00 && at[2] != 0x5F) return true;
  return at[-2] == 0x5F && at[-1] == 0x57 && at[0] == 0x8B && at[1] == 0x3F;
}

} // namespace

int CVX_STDCALL traphandler(void* exceptionRecord, void* frame, void* context, void*) {
  auto& record = *static_cast<ExceptionRecord*>(exceptionRecord);
  auto& registers = *static_cast<Context*>(context);
  if (record.flags & (kExceptionUnwinding | kExceptionExitUnwind | kExceptionNestedCall))
    return kContinueSearch;
  // A non-continuable exception (failure without a backtrack point) is never resumed by a trap.
  if (record.flags & kExceptionNonContinuable) return kContinueSearch;
  ThreadBlock* block = currentThreadBlock();
  if (!block) return kContinueSearch;
  auto frameAddress = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(frame));
  if (isKernelException(record)) {
    registers.eax = record.parameters[1];
    registers.eip = reinterpret_cast<std::uint32_t>(&cvxk_trapResume);
  } else {
    static_assert(sizeof block->faultCallStack == 4 * detail::kCallStackEntries);
    detail::captureFaultCallStack(block->faultCallStack, registers.eip, registers.ebp, registers.esp);
    std::memcpy(block->pendingException, &record, sizeof record);
    registers.eax = reinterpret_cast<std::uint32_t>(block->pendingException);
    registers.eip = reinterpret_cast<std::uint32_t>(&cvxk_trapResumeException);
  }
  registers.esp = frameAddress;
  // Records newer than the frame are unlinked now: once the thread resumes, their stack lies
  // below its stack pointer and is overwritten (the return from the signal pushes there).
  block->exceptionList = frameAddress;
  std::uint32_t point = block->backTrackTop;
  while (point != 0 && point <= frameAddress) point = *reinterpret_cast<const std::uint32_t*>(point);
  block->backTrackTop = point;
  return kContinueExecution;
}

std::uint32_t CVX_STDCALL GetBackTrackPoints() {
  std::uint32_t count = 0;
  for (auto* point = GetBackTrackTop(); point; point = reinterpret_cast<TBackTrackBlock*>(point->word[0]))
    ++count;
  return count;
}

void CVX_CDECL CheckRetract(void* item, void* link) {
  auto* itemWords = static_cast<std::uint32_t*>(item);
  const auto itemAddress = reinterpret_cast<std::uint32_t>(item);
  const auto itemLinkAddress = reinterpret_cast<std::uint32_t>(&itemWords[1]);
  for (auto* point = GetBackTrackTop(); point; point = reinterpret_cast<TBackTrackBlock*>(point->word[0])) {
    if (point->word[3] == 0) continue;
    auto* cursor = reinterpret_cast<std::uint32_t*>(point->word[3]);
    if (*cursor == itemAddress)
      *cursor = itemWords[1];
    else if (*cursor == itemLinkAddress)
      *cursor = reinterpret_cast<std::uint32_t>(link);
  }
}

} // namespace cvx::kernel

using namespace cvx::kernel;

extern "C" {

// Builds the error for a fault that a trap frame took (record copied by traphandler), then raises
// it through the hook to that frame; ESP is at the frame.
[[noreturn]] __attribute__((visibility("hidden"))) void
cvxk_raiseFromException(const ExceptionRecord* pending) {
  ExceptionRecord record;
  std::memcpy(&record, pending, sizeof record);
  std::uint32_t callStack[detail::kCallStackEntries];
  std::memcpy(callStack, currentThreadBlock()->faultCallStack, sizeof callStack);
  trapInfo_interface* error;
  bool factRead = record.code == exceptionCode::accessViolation && record.parameterCount >= 2 &&
                  record.parameters[0] == 0 &&
                  (record.parameters[1] == 0 || record.parameters[1] == 0xCCCCCCCC) &&
                  readsFactVariable(record.address);
  if (factRead) {
    auto* e =
        detail::createError(kernelError::uninitializedFact, reinterpret_cast<const void*>(record.address),
                            __builtin_frame_address(0), callStack);
    e->setDescription(detail::findErrorText(KernelModule(), kernelError::uninitializedFact));
    error = e;
  } else {
    error = detail::createErrorFromException(record, __builtin_frame_address(0), callStack);
  }
  detail::callHookContained(error);
  TrapFail(error);
}

} // extern "C"
