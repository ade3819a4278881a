// Named mutexes shared between processes: created or opened by name (never owned at creation),
// waited for without a time-out, released and closed. Over POSIX a lock file stands in: one file
// per name in a lock directory private to the user, locked with flock; the kernel drops the lock
// when its holder dies, so a mutex whose holder died counts as acquired by the next waiter.
// Not recursive: two openings of one name exclude each other, in one process too.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace cvx::platform {

class namedMutex {
public:
  // Creates the mutex or opens the existing one. Raises std::system_error when neither works.
  static std::unique_ptr<namedMutex> createOrOpen(std::u16string_view name);

  ~namedMutex(); // closes, which releases the mutex when it is still held
  namedMutex(const namedMutex&) = delete;
  namedMutex& operator=(const namedMutex&) = delete;

  // Waits until this opening holds the mutex. Raises std::system_error when the wait fails.
  void wait();
  // Gives the mutex back. Raises std::system_error when that fails.
  void release();

  // The directory of the lock files: $CVX_LOCK_DIR when set, else cvx-locks-<user id> in the
  // temporary directory. Created (owner only) on first use.
  static std::string lockDirectory();

private:
  explicit namedMutex(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
  bool held_ = false;
};

} // namespace cvx::platform
