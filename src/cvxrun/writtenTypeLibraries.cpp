// The set of type descriptors that the process's writers have put out, behind a lock: writers
// and readers run on any thread.
#include "writtenTypeLibraries.h"

#include "runtimeCore/termValidator.h"
#include "runtimeCore/typeIdentity.h"
#include "runtimeTypes.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <vector>

namespace cvx::runtime {
namespace {

std::shared_mutex writtenMutex;
std::unordered_set<TermAddress>& writtenDescriptors() {
  static auto* descriptors = new std::unordered_set<TermAddress>;
  return *descriptors;
}

} // namespace

void noteWrittenTypeLibrary(TermAddress library) {
  const TermMemory memory = processMemory();
  struct Pending {
    TermAddress library;
    std::uint32_t depth;
  };
  // The libraries are the program's own, as deep as a reader would accept them.
  std::vector<Pending> pending{{library, 0}};
  std::unique_lock lock(writtenMutex);
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (next.library == 0 || next.depth > maximumTypeArgumentDepth) continue;
    writtenDescriptors().insert(memory.word(next.library));
    const std::uint32_t arguments = typeArgumentCount(memory, next.library);
    for (std::uint32_t k = 1; k <= arguments; ++k)
      pending.push_back({memory.word(next.library, k), next.depth + 1});
  }
}

bool isWrittenTypeDescriptor(const void* descriptor) {
  std::shared_lock lock(writtenMutex);
  return writtenDescriptors().count(addressOf(descriptor)) != 0;
}

} // namespace cvx::runtime
