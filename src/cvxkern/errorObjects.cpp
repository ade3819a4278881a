// The error object (trapInfo_interface) and its creation: code, address, description from the
// module's string table, a copy of an operating-system exception record, and the call stack of
// 30 return addresses found by walking frame pointers (scanning the stack where the chain breaks).
#include "cvxkern/errorInternals.h"
#include "cvxkern/heap.h"
#include "cvxkern/heapInternals.h"
#include "platform/i386/memoryAccess.h"
#include "platform/i386/structuredExceptions.h"
#include "platform/i386/threadBlock.h"
#include "platform/wideFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cvx::kernel::detail {
namespace {

// Bounds of code addresses in this process (the emulated address space of i386 Linux).
constexpr std::uint32_t kLowestApplicationAddress = 0x00010000;
constexpr std::uint32_t kHighestApplicationAddress = 0xFFFEFFFF;
constexpr std::uint32_t kScanLimitWords = 4096;
constexpr std::uint32_t kMaximumTextUnits = 200;
constexpr std::size_t kMaximumDescription = 1024;

// The error used when even the object of error 206 cannot be allocated.
alignas(TrapInfo) unsigned char lastResortStorage[sizeof(TrapInfo)];

bool isReturnAddress(std::uint32_t value, std::uint32_t stackLow, std::uint32_t stackBase) {
  if (value <= kLowestApplicationAddress || value >= kHighestApplicationAddress) return false;
  return !(value >= stackLow && value < stackBase);
}

// Fills up to `count` entries with the return addresses found from `framePointer` up; frames
// below `lowest` are never read.
void walkCallStack(std::uint32_t* entries, std::uint32_t count, std::uint32_t framePointer,
                   std::uint32_t lowest) {
  const platform::ThreadBlock* block = platform::currentThreadBlock();
  if (!block || block->stackBase == 0) return;
  const std::uint32_t stackBase = block->stackBase;
  const std::uint32_t capturing = framePointer;
  if (capturing >= stackBase || capturing < block->stackLimit || capturing < lowest) return;
  auto word = [](std::uint32_t address) { return *reinterpret_cast<const std::uint32_t*>(address); };
  auto acceptable = [&](std::uint32_t frame, std::uint32_t previous) {
    return frame >= capturing && frame < stackBase - 8 && frame > previous && (frame & 3) == 0 &&
           isReturnAddress(word(frame + 4), capturing, stackBase);
  };
  std::uint32_t previous = 0, frame = capturing, lastGood = capturing;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!acceptable(frame, previous)) {
      frame = 0;
      for (std::uint32_t at = lastGood + 4, n = 0; at < stackBase - 8 && n < kScanLimitWords; at += 4, ++n)
        if (acceptable(at, previous)) {
          frame = at;
          break;
        }
      if (!frame) return;
    }
    entries[i] = word(frame + 4);
    previous = lastGood = frame;
    frame = word(frame);
  }
}

void captureCallStack(std::uint32_t* entries, const void* framePointer) {
  walkCallStack(entries, kCallStackEntries,
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(framePointer)), 0);
}

TrapInfo* allocateError() {
  void* memory = tryAllocate(sizeof(TrapInfo), false, kErrorManagementContext);
  return memory ? new (memory) TrapInfo() : nullptr;
}

// The text on the collected heap; when the heap has no room for it (the error being raised may be
// that one), a copy in this thread's last-resort buffer, cut to its size. Never raises: an error
// that raised while describing itself would describe itself again, without end.
const char16_t* keptText(const std::u16string& text) {
  std::size_t units = text.size();
  auto* copy = static_cast<char16_t*>(tryAllocate(2 * (units + 1), true, kErrorManagementContext));
  if (!copy) {
    thread_local char16_t lastResortText[kMaximumDescription + 1];
    copy = lastResortText;
    units = std::min(units, kMaximumDescription);
  }
  std::memcpy(copy, text.data(), 2 * units);
  copy[units] = 0;
  return copy;
}

TrapInfo* lastResortError(std::uint32_t code) {
  auto* error = new (lastResortStorage) TrapInfo();
  error->code = code;
  return error;
}

} // namespace

std::uint32_t TrapInfo::getExceptionCode() const {
  return record ? record->code : 0;
}

const void* TrapInfo::getCallStack() const {
  if (!callStack) return reinterpret_cast<const void*>(4);
  return callStack + 1;
}

void captureFaultCallStack(std::uint32_t* entries, std::uint32_t faultAddress, std::uint32_t framePointer,
                           std::uint32_t stackPointer) {
  std::memset(entries, 0, 4 * kCallStackEntries);
  entries[0] = faultAddress;
  walkCallStack(entries + 1, kCallStackEntries - 1, framePointer, stackPointer);
}

TrapInfo* createError(std::uint32_t code, const void* address, const void* framePointer,
                      const std::uint32_t* capturedCallStack) {
  // A thread that never attached gets its own block (and its registration with the collector)
  // here, so that the error is raised on its own, empty chains.
  if (!platform::currentThreadBlock()) ThreadAttachCurrent();
  TrapInfo* error = allocateError();
  if (!error) {
    if (code == kernelError::heapExhausted) return lastResortError(code);
    error = allocateError();
    if (!error) return lastResortError(kernelError::heapExhausted);
  }
  error->code = code;
  error->address = address;
  if (code == kernelError::collectorFatal || code == kernelError::collectorError ||
      code == kernelError::heapExhausted)
    return error;
  auto* stack = static_cast<std::uint32_t*>(tryAllocate(kCallStackRecordSize, true, kErrorManagementContext));
  if (!stack) RunTimeError(kernelError::heapExhausted, kCallStackRecordSize, kCallStackRecordSize);
  std::memset(stack, 0, kCallStackRecordSize);
  stack[0] = kCallStackRecordSize;
  if (capturedCallStack)
    std::memcpy(stack + 1, capturedCallStack, 4 * kCallStackEntries);
  else
    captureCallStack(stack + 1, framePointer);
  error->callStack = stack;
  return error;
}

void describeFromModule(TrapInfo* error, ModuleHandle module, std::uint32_t code, va_list arguments) {
  const char16_t* text = findErrorText(module, code);
  std::u16string format = text ? std::u16string(text).substr(0, kMaximumTextUnits) : u"Unknown Error";
  if (format.empty()) return;
  va_list copy;
  va_copy(copy, arguments);
  std::u16string description = platform::formatWide(
      format, [&] { return va_arg(copy, std::uint32_t); }, kMaximumDescription);
  va_end(copy);
  error->setDescription(keptText(description));
}

TrapInfo* createErrorFromException(const platform::ExceptionRecord& record, const void* framePointer,
                                   const std::uint32_t* capturedCallStack) {
  TrapInfo* error =
      createError(1, reinterpret_cast<const void*>(record.address), framePointer, capturedCallStack);
  auto* copy = reinterpret_cast<platform::ExceptionRecord*>(
      AllocHeapWithContext(sizeof(platform::ExceptionRecord), kErrorManagementContext, 0));
  *copy = record;
  copy->nested = nullptr;
  error->record = copy;
  std::u16string name = exceptionName(record.code);
  error->setDescription(CopyStringToHeapWithLength(name.c_str(), static_cast<std::uint32_t>(name.size())));
  return error;
}

} // namespace cvx::kernel::detail
