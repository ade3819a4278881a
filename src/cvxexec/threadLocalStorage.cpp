// Thread-local storage of a mapped image (see threadLocalStorage.h). The directory holds
// addresses: start and end of the template, the index variable, the callback table (null
// terminated), then the size of the zero fill and the characteristics.
#include "cvxexec/threadLocalStorage.h"

#include "cvxexec/runner.h"
#include "cvxexec/threadEvents.h"
#include "cvxkern/heap.h"
#include "platform/i386/threadBlock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cvx::exec {

namespace {

constexpr std::uint32_t largestZeroFill = 0x10000000;

std::uint32_t wordAt(const mappedImage& image, std::uint32_t rva) {
  std::uint32_t word;
  std::memcpy(&word, image.base + rva, 4);
  return word;
}

// The offset in the image of an address that must leave `length` bytes inside it.
std::uint32_t offsetOf(const mappedImage& image, std::uint32_t address, std::uint32_t length,
                       const char* what) {
  std::uint32_t offset = address - static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(image.base));
  if (offset > image.size || length > image.size - offset)
    throw loadError(std::string("the thread-local storage's ") + what + " lies outside the image");
  return offset;
}

} // namespace

threadLocalPlan planThreadLocalStorage(const mappedImage& image) {
  threadLocalPlan plan;
  if (image.tlsDirectorySize == 0) return plan;
  if (image.tlsDirectorySize < 24) throw loadError("the thread-local storage directory is too small");
  std::uint32_t at = image.tlsDirectory;
  std::uint32_t start = wordAt(image, at), end = wordAt(image, at + 4);
  std::uint32_t index = wordAt(image, at + 8), table = wordAt(image, at + 12);
  plan.zeroFill = wordAt(image, at + 16);
  std::uint32_t first = offsetOf(image, start, 0, "template");
  if (end < start) throw loadError("the thread-local storage's template ends before it starts");
  offsetOf(image, start, end - start, "template");
  if (plan.zeroFill > largestZeroFill) throw loadError("the thread-local storage's zero fill is too large");
  plan.templateStart = image.base + first;
  plan.templateSize = end - start;
  plan.indexVariable = image.base + offsetOf(image, index, 4, "index variable");
  if (table == 0) return plan;
  for (std::uint32_t entry = offsetOf(image, table, 4, "callback table");; entry += 4) {
    if (image.size - entry < 4)
      throw loadError("the thread-local storage's callback table is not terminated");
    std::uint32_t callback = wordAt(image, entry);
    if (callback == 0) break;
    offsetOf(image, callback, 1, "callback");
    plan.callbacks.push_back(callback);
  }
  return plan;
}

namespace {

using callback = void(__attribute__((stdcall)) *)(void* module, std::uint32_t reason, void* reserved);
constexpr std::uint32_t processAttach = 1, threadAttach = 2, threadDetach = 3;

// The image whose storage threads get; set once, by the thread that runs the image.
const mappedImage* runningImage = nullptr;
threadLocalPlan runningPlan;

void callCallbacks(const mappedImage& image, const threadLocalPlan& plan, std::uint32_t reason) {
  for (std::uint32_t address : plan.callbacks)
    reinterpret_cast<callback>(static_cast<std::uintptr_t>(address))(image.base, reason, nullptr);
}

// A fresh copy of the template with its zero fill, reached from a one-entry slot array; false when
// there is no memory. Root ranges of later threads are added without a record (the thread may not
// be known to the collector yet).
bool giveBlock(const mappedImage& image, const threadLocalPlan& plan, platform::ThreadBlock& thread,
               bool mainThread) {
  std::uint64_t size = static_cast<std::uint64_t>(plan.templateSize) + plan.zeroFill;
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, size ? size : 1));
  auto* slots = static_cast<std::uint32_t*>(std::calloc(1, sizeof(std::uint32_t)));
  if (!block || !slots) {
    std::free(block);
    std::free(slots);
    return false;
  }
  std::memcpy(block, plan.templateStart, plan.templateSize);
  // Thread-local variables may hold the only reference to a collected block.
  if (size && mainThread) kernel::RegisterRootRange(image.base, block, block + size, false);
  if (size && !mainThread) kernel::AddThreadRootRange(block, block + size);
  slots[0] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block));
  thread.threadLocalStorage = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(slots));
  return true;
}

void threadAttached(platform::ThreadBlock& thread) {
  if (!giveBlock(*runningImage, runningPlan, thread, false)) {
    std::fprintf(stderr, "cvxexec: no memory for a thread's thread-local storage\n");
    std::_Exit(loadFailureExitCode);
  }
  callCallbacks(*runningImage, runningPlan, threadAttach);
}

void threadDetaching(platform::ThreadBlock& thread) {
  if (!thread.threadLocalStorage) return;
  callCallbacks(*runningImage, runningPlan, threadDetach);
  auto* slots = reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(thread.threadLocalStorage));
  auto* block = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(slots[0]));
  std::uint64_t size = static_cast<std::uint64_t>(runningPlan.templateSize) + runningPlan.zeroFill;
  if (size) kernel::RemoveThreadRootRange(block, block + size);
  thread.threadLocalStorage = 0;
  std::free(block);
  std::free(slots);
}

} // namespace

void startThreadLocalStorage(const mappedImage& image, const threadLocalPlan& plan) {
  if (!plan.templateStart) return;
  platform::ThreadBlock* thread = platform::currentThreadBlock();
  if (!thread) thread = platform::attachThreadBlock();
  if (!thread || !giveBlock(image, plan, *thread, true))
    throw loadError("no memory for the thread-local storage");
  std::memset(plan.indexVariable, 0, 4);
  // Threads started from now on get blocks of their own, with the callbacks' thread reasons.
  runningImage = &image;
  runningPlan = plan;
  addThreadObservers(threadAttached, threadDetaching);
  callCallbacks(image, plan, processAttach);
}

} // namespace cvx::exec
