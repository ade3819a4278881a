// Named events over POSIX named semaphores (see namedEvent.h).
#include "platform/namedEvent.h"

#include "platform/textEncoding.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <system_error>

namespace cvx::platform {
namespace {

// The longest name kept as it is: the system adds a prefix of its own and allows one file-name
// component (255 bytes) in all.
constexpr std::size_t longestKeptName = 200;

// A semaphore name is "/" and one path component: other slashes become underscores. A longer
// name keeps its start and ends in a hash of the whole name, so that every process that opens
// the event by the same name finds the same semaphore.
std::string systemNameOf(std::u16string_view name) {
  std::string text = utf16ToUtf8(name);
  for (char& c : text)
    if (c == '/') c = '_';
  if (text.size() > longestKeptName) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the whole name's bytes
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char suffix[18];
    std::snprintf(suffix, sizeof suffix, "_%016llx", static_cast<unsigned long long>(hash));
    text.resize(longestKeptName - 17);
    text += suffix;
  }
  return "/" + text;
}

sem_t* semaphore(void* handle) {
  return static_cast<sem_t*>(handle);
}

} // namespace

namedEvent::namedEvent(void* handle, std::string systemName)
    : handle_(handle), systemName_(std::move(systemName)) {}

std::unique_ptr<namedEvent> namedEvent::createOrOpen(std::u16string_view name) {
  std::string systemName = systemNameOf(name);
  sem_t* handle = ::sem_open(systemName.c_str(), O_CREAT, 0600, 0);
  if (handle == SEM_FAILED)
    throw std::system_error(errno, std::generic_category(), "CreateEvent " + systemName);
  return std::unique_ptr<namedEvent>(new namedEvent(handle, std::move(systemName)));
}

std::unique_ptr<namedEvent> namedEvent::tryOpen(std::u16string_view name) {
  std::string systemName = systemNameOf(name);
  sem_t* handle = ::sem_open(systemName.c_str(), 0);
  if (handle == SEM_FAILED) return nullptr;
  return std::unique_ptr<namedEvent>(new namedEvent(handle, std::move(systemName)));
}

namedEvent::~namedEvent() {
  ::sem_close(semaphore(handle_));
}

void namedEvent::set() {
  int value = 0;
  // One post is enough: waiters give it back (manual reset).
  if (::sem_getvalue(semaphore(handle_), &value) == 0 && value > 0) return;
  ::sem_post(semaphore(handle_));
}

bool namedEvent::wait(std::optional<std::chrono::milliseconds> limit) {
  int result;
  if (!limit) {
    do result = ::sem_wait(semaphore(handle_));
    while (result != 0 && errno == EINTR);
  } else {
    timespec until{};
    ::clock_gettime(CLOCK_REALTIME, &until);
    long long nanoseconds = until.tv_nsec + static_cast<long long>(limit->count()) * 1000000;
    until.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    until.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    do result = ::sem_timedwait(semaphore(handle_), &until);
    while (result != 0 && errno == EINTR);
  }
  if (result != 0) return false;
  ::sem_post(semaphore(handle_)); // stays signalled
  return true;
}

void namedEvent::removeName() {
  ::sem_unlink(systemName_.c_str());
}

} // namespace cvx::platform
