// The loader's thread observers (see threadEvents.h), behind the platform's one pair.
#include "cvxexec/threadEvents.h"

#include <mutex>
#include <vector>

namespace cvx::exec {
namespace {

// Fans the platform's single observer pair out to a list that only grows, kept under one mutex.
struct observerPair {
  threadObserver attached, detaching;
};

std::mutex observersMutex;
std::vector<observerPair>& observers() {
  static std::vector<observerPair> list;
  return list;
}

// Copies the list so that observers run unlocked: one may call addThreadObservers without
// deadlock, and its pair counts from the next event.
std::vector<observerPair> snapshot() {
  std::lock_guard guard(observersMutex);
  return observers();
}

void threadAttached(platform::ThreadBlock& thread) {
  for (const observerPair& pair : snapshot())
    if (pair.attached) pair.attached(thread);
}

void threadDetaching(platform::ThreadBlock& thread) {
  for (const observerPair& pair : snapshot())
    if (pair.detaching) pair.detaching(thread);
}

} // namespace

void addThreadObservers(threadObserver attached, threadObserver detaching) {
  std::lock_guard guard(observersMutex);
  // Pairs are never removed, so the list is empty only on the first call and the platform's pair
  // is set once.
  if (observers().empty()) platform::setThreadBlockObservers(threadAttached, threadDetaching);
  observers().push_back({attached, detaching});
}

} // namespace cvx::exec
