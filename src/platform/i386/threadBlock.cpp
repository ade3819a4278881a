// Per-thread control blocks reached through %fs: one LDT entry per thread (made with modify_ldt)
// maps the thread's block, and each thread also gets its alternate signal stack here, so that
// faults (a stack overflow included) can be dispatched on it.
#include "platform/i386/threadBlock.h"

#include "platform/i386/structuredExceptions.h"
#include "platform/memoryMaps.h"

#include <algorithm>
#include <asm/ldt.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// Where the C library's start-up left the main thread's stack.
extern "C" void* __libc_stack_end;

namespace cvx::platform {
namespace {

constexpr std::size_t kAlternateStackSize = 64 * 1024;
constexpr unsigned kFirstLdtIndex = 1;
constexpr unsigned kLdtEntries = 8192;

std::atomic<std::uint32_t> trapHandlerMark{0};

// The block is found through %fs itself, not through thread-local storage: the C library's
// thread-local look-up has been seen to answer a fresh, empty slot right after a signal handler
// ran under the emulator. A new thread inherits its creator's %fs, so a block also records the
// thread it belongs to.
std::uint16_t loadedSelector() {
  std::uint16_t selector;
  asm volatile("movw %%fs, %0" : "=r"(selector));
  return selector;
}

// A direct system call: the C library's entry reaches the kernel through %gs, which signal
// handlers call this to check before %gs is repaired.
std::uint32_t currentThreadId() {
  std::uint32_t id;
  asm volatile("int $0x80" : "=a"(id) : "a"(SYS_gettid) : "memory");
  return id;
}

std::mutex ldtMutex;
std::vector<bool>& ldtInUse() {
  static std::vector<bool> used(kLdtEntries, false);
  return used;
}

int takeLdtIndex() {
  std::lock_guard lock(ldtMutex);
  auto& used = ldtInUse();
  for (unsigned i = kFirstLdtIndex; i < kLdtEntries; ++i)
    if (!used[i]) {
      used[i] = true;
      return static_cast<int>(i);
    }
  return -1;
}

void releaseLdtIndex(unsigned index) {
  std::lock_guard lock(ldtMutex);
  ldtInUse()[index] = false;
}

bool writeLdtEntry(unsigned index, std::uint32_t base, std::uint32_t limit) {
  user_desc desc{};
  desc.entry_number = index;
  desc.base_addr = base;
  desc.limit = limit;
  desc.seg_32bit = 1;
  desc.useable = 1;
  desc.seg_not_present = limit == 0 ? 1 : 0;
  return syscall(SYS_modify_ldt, 1, &desc, sizeof desc) == 0;
}

void loadFs(std::uint16_t selector) {
  asm volatile("movw %0, %%fs" ::"r"(selector));
}

// Records the thread's %gs selector and descriptor, for cvxp_afterSignal.
void rememberTlsSegment(ThreadBlock& block) {
  std::uint16_t selector;
  asm volatile("movw %%gs, %0" : "=r"(selector));
  if ((selector & 4) != 0 || selector == 0) return;
  user_desc desc{};
  desc.entry_number = selector >> 3;
  if (syscall(SYS_get_thread_area, &desc) != 0) return;
  // The table entry may hold another thread's base by now; the segment itself starts with the
  // thread's own control block, whose first word points to itself.
  std::uint32_t base;
  asm volatile("movl %%gs:0, %0" : "=r"(base));
  desc.base_addr = base;
  static_assert(sizeof desc == sizeof block.tlsDescriptor);
  std::memcpy(block.tlsDescriptor, &desc, sizeof desc);
  block.gsSelector = selector;
}

pthread_key_t cleanupKey;
pthread_once_t cleanupKeyOnce = PTHREAD_ONCE_INIT;
std::atomic<void (*)()> threadExitHook{nullptr};
std::atomic<ThreadBlockObserver> attachedObserver{nullptr}, detachingObserver{nullptr};
void detachAtThreadExit(void*) {
  detachThreadBlock();
}
void makeCleanupKey() {
  pthread_key_create(&cleanupKey, detachAtThreadExit);
}

// The main thread's stack as the thread library reckons it: its base is the page above where the
// start-up left the stack, and it reaches down by the stack limit from the end of the region that
// holds it, but not into the region below. Read here from the maps directly: the thread library
// reads them through stdio's formatted input, which costs more at start-up than the reading.
bool findMainThreadStack(ThreadBlock& block) {
  auto startupStack = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
  std::optional<mappedRegion> region = findMappedRegion(0, startupStack);
  rlimit limit{};
  if (!region || getrlimit(RLIMIT_STACK, &limit) != 0) return false;
  auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uint64_t lowest = region->previousEnd;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < region->end)
    lowest = std::max<std::uint64_t>(lowest, region->end - limit.rlim_cur);
  block.stackBase = static_cast<std::uint32_t>((startupStack & ~(page - 1)) + page);
  block.stackLimit = static_cast<std::uint32_t>(lowest);
  return true;
}

// The thread's stack range from the thread library.
void findStack(ThreadBlock& block) {
  if (getpid() == static_cast<pid_t>(currentThreadId()) && findMainThreadStack(block)) return;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* address = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &address, &size) == 0) {
    block.stackLimit = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
    block.stackBase = block.stackLimit + static_cast<std::uint32_t>(size);
  }
  pthread_attr_destroy(&attr);
}

} // namespace

void setTrapHandlerMark(std::uint32_t address) {
  trapHandlerMark = address;
}

void setThreadExitHook(void (*hook)()) {
  threadExitHook = hook;
}

void setThreadBlockObservers(ThreadBlockObserver attached, ThreadBlockObserver detaching) {
  attachedObserver = attached;
  detachingObserver = detaching;
}

ThreadBlock* currentThreadBlock() {
  if ((loadedSelector() & 4) == 0) return nullptr; // not an LDT selector: no block
  std::uint32_t self;
  asm volatile("movl %%fs:0x18, %0" : "=r"(self));
  auto* block = reinterpret_cast<ThreadBlock*>(static_cast<std::uintptr_t>(self));
  return block && block->threadId == currentThreadId() ? block : nullptr;
}

ThreadBlock* attachThreadBlock(void (*whenInPlace)()) {
  if (ThreadBlock* existing = currentThreadBlock()) {
    if (whenInPlace) whenInPlace();
    return existing;
  }
  auto* block = static_cast<ThreadBlock*>(std::calloc(1, sizeof(ThreadBlock)));
  if (!block) return nullptr;
  int index = takeLdtIndex();
  auto base = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block));
  if (index < 0 || !writeLdtEntry(static_cast<unsigned>(index), base, sizeof(ThreadBlock) - 1)) {
    if (index >= 0) releaseLdtIndex(static_cast<unsigned>(index));
    std::free(block);
    return nullptr;
  }
  block->exceptionList = kEndOfExceptionChain;
  block->backTrackTop = 0;
  block->self = base;
  block->trapHandler = trapHandlerMark;
  block->threadId = currentThreadId();
  rememberTlsSegment(*block);
  block->ldtIndex = static_cast<std::uint32_t>(index);
  findStack(*block);

  if (void* alternateStack = std::malloc(kAlternateStackSize)) {
    stack_t alternate{};
    alternate.ss_sp = alternateStack;
    alternate.ss_size = kAlternateStackSize;
    sigaltstack(&alternate, nullptr);
    block->alternateStack = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(alternateStack));
    block->alternateStackSize = kAlternateStackSize;
  }
  pthread_once(&cleanupKeyOnce, makeCleanupKey);
  pthread_setspecific(cleanupKey, block);
  // Selector: index, table indicator (LDT) and privilege level 3.
  loadFs(static_cast<std::uint16_t>((index << 3) | 7));
  // A thread that had a block before holds the repaired signals since it lost it (see
  // holdRepairedSignals): late ones are dropped, and new ones let through once whenInPlace ran.
  discardHeldRepairedSignals();
  if (whenInPlace) whenInPlace();
  holdRepairedSignals(false);
  if (auto attached = attachedObserver.load()) attached(*block);
  return block;
}

void detachThreadBlock() {
  ThreadBlock* block = currentThreadBlock();
  if (!block) return;
  if (auto detaching = detachingObserver.load()) detaching(*block);
  if (auto hook = threadExitHook.load()) hook();
  holdRepairedSignals(true);
  loadFs(0);
  unsigned index = block->ldtIndex;
  writeLdtEntry(index, 0, 0);
  releaseLdtIndex(index);
  if (block->alternateStack) {
    stack_t disable{};
    disable.ss_flags = SS_DISABLE;
    sigaltstack(&disable, nullptr);
    std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(block->alternateStack)));
  }
  std::free(block);
}

} // namespace cvx::platform

// Thread creation: a new thread inherits its creator's %fs and with it the creator's block, so
// that an error raised there would unwind into the creator's traps on the wrong stack. Every
// thread created through the thread library starts with %fs cleared instead; it gets a block of
// its own when it attaches (or when it first raises an error), and code that uses %fs before that
// faults at once.
namespace {

struct ThreadStart {
  void* (*routine)(void*);
  void* argument;
};

void* startWithoutInheritedBlock(void* argument) {
  ThreadStart start = *static_cast<ThreadStart*>(argument);
  delete static_cast<ThreadStart*>(argument);
  cvx::platform::loadFs(0);
  return start.routine(start.argument);
}

} // namespace

// The C library's own thread creation under its internal name, which only its static archive
// exports: a program linked statically has no next object to look pthread_create up in.
extern "C" int __pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

extern "C" __attribute__((visibility("default"))) int
pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto create =
      __pthread_create ? &__pthread_create : reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (!create) return EAGAIN;
  auto* start = new (std::nothrow) ThreadStart{routine, argument};
  if (!start) return EAGAIN;
  int result = create(thread, attributes, startWithoutInheritedBlock, start);
  if (result != 0) delete start;
  return result;
}
