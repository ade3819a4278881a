/*
 * Runs an operation while holding a mutex named after the file, and refuses guarded calls made
 * from within it. guardFileOperation is a thin layer over guardFileOperation_dt, which does the
 * locking.
 */
#include "cvxc/browseInfoSerialize/browseRecord/fileGuard.h"

#include "cvxc/browseInfoSerialize/browseRecord/scopeFileNames.h"
#include "platform/namedMutex.h"

#include <exception>
#include <stdexcept>

namespace cvx::compiler::browseInfoSerialize {

namespace {

// One flag serves all file names, so guarding a second file inside an operation is refused too.
bool& insideGuard() {
  static bool inside = false;
  return inside;
}

} // namespace

std::u16string fileGuardName(const std::u16string& fileName) {
  return u"qzb_" + fileBaseName(fileName);
}

bool guardFileOperation_dt(const std::u16string& fileName, const std::function<bool()>& operation) {
  if (insideGuard()) throw std::logic_error("guardFileOperation: guarded file operations cannot nest");
  std::unique_ptr<platform::namedMutex> mutex = platform::namedMutex::createOrOpen(fileGuardName(fileName));
  mutex->wait();
  // Set only after the wait, so a failure to get the mutex leaves the flag clear.
  insideGuard() = true;
  bool answer = false;
  std::exception_ptr failure;
  try {
    answer = operation();
  } catch (...) {
    // Held back so that the flag is cleared and the mutex closed before the caller sees the
    // exception.
    failure = std::current_exception();
  }
  insideGuard() = false;
  // Closing gives the mutex back (see namedMutex::~namedMutex); it cannot fail.
  mutex.reset();
  if (failure) std::rethrow_exception(failure);
  return answer;
}

void guardFileOperation(const std::u16string& fileName, const std::function<void()>& operation) {
  guardFileOperation_dt(fileName, [&operation] {
    operation();
    return true;
  });
}

} // namespace cvx::compiler::browseInfoSerialize
