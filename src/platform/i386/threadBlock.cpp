// Per-thread control blocks reached through %fs: one LDT entry per thread (made with modify_ldt)
// maps the thread's block, and each thread also gets its alternate signal stack here, so that
// faults (a stack overflow included) can be dispatched on it.
#include "platform/i386/threadBlock.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace cvx::platform {
namespace {

constexpr std::size_t kAlternateStackSize = 64 * 1024;
constexpr unsigned kFirstLdtIndex = 1;
constexpr unsigned kLdtEntries = 8192;

std::atomic<std::uint32_t> trapHandlerMark{0};

struct ThreadState {
  ThreadBlock* block = nullptr;
  void* alternateStack = nullptr;
  ~ThreadState();
};
thread_local ThreadState threadState;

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

void loadFs(std::uint16_t selector) { asm volatile("movw %0, %%fs" ::"r"(selector)); }

// The thread's stack range from the thread library (for the main thread it reads the process maps).
void findStack(ThreadBlock& block) {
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

ThreadState::~ThreadState() {
  if (block) detachThreadBlock();
}

} // namespace

void setTrapHandlerMark(std::uint32_t address) { trapHandlerMark = address; }

ThreadBlock* currentThreadBlock() { return threadState.block; }

ThreadBlock* attachThreadBlock() {
  ThreadState& state = threadState;
  if (state.block) return state.block;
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
  block->threadId = static_cast<std::uint32_t>(syscall(SYS_gettid));
  block->ldtIndex = static_cast<std::uint32_t>(index);
  findStack(*block);

  state.alternateStack = std::malloc(kAlternateStackSize);
  if (state.alternateStack) {
    stack_t alternate{};
    alternate.ss_sp = state.alternateStack;
    alternate.ss_size = kAlternateStackSize;
    sigaltstack(&alternate, nullptr);
    block->alternateStack = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(state.alternateStack));
    block->alternateStackSize = kAlternateStackSize;
  }
  state.block = block;
  // Selector: index, table indicator (LDT) and privilege level 3.
  loadFs(static_cast<std::uint16_t>((index << 3) | 7));
  return block;
}

void detachThreadBlock() {
  ThreadState& state = threadState;
  if (!state.block) return;
  loadFs(0);
  unsigned index = state.block->ldtIndex;
  writeLdtEntry(index, 0, 0);
  releaseLdtIndex(index);
  std::free(state.block);
  state.block = nullptr;
  if (state.alternateStack) {
    stack_t disable{};
    disable.ss_flags = SS_DISABLE;
    sigaltstack(&disable, nullptr);
    std::free(state.alternateStack);
    state.alternateStack = nullptr;
  }
}

} // namespace cvx::platform
