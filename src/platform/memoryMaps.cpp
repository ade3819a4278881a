// Looks an address up in a process's maps file (see memoryMaps.h). Each line starts
// "START-END PERMS ..." with START and END in hexadecimal; the file is read in blocks and parsed
// a line at a time.
#include "platform/memoryMaps.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cvx::platform {
namespace {

// The hexadecimal number at `at` (advanced past it); false when there is none.
bool readHex(const char*& at, const char* end, std::uint64_t& value) {
  const char* first = at;
  value = 0;
  for (; at < end; ++at) {
    char c = *at;
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0 || value >> 60) break;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return at != first;
}

// One line (without its end) into `region`; false when it does not start as a maps line does.
bool parseLine(const char* at, const char* end, mappedRegion& region) {
  if (!readHex(at, end, region.start) || at == end || *at++ != '-' || !readHex(at, end, region.end))
    return false;
  if (end - at < 3 || *at != ' ') return false;
  region.readable = at[1] == 'r';
  region.writable = at[2] == 'w';
  return true;
}

} // namespace

std::optional<mappedRegion> findMappedRegion(std::uint32_t process, std::uint64_t address) {
  char path[32];
  if (process == 0)
    std::strcpy(path, "/proc/self/maps");
  else
    std::snprintf(path, sizeof path, "/proc/%u/maps", process);
  int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  std::optional<mappedRegion> found;
  std::uint64_t previousEnd = 0;
  // True once the line from `line` to `end` is the region holding the address.
  auto holds = [&](const char* line, const char* end) {
    mappedRegion region;
    if (!parseLine(line, end, region)) return false;
    region.previousEnd = previousEnd;
    previousEnd = region.end;
    if (address < region.start || address >= region.end) return false;
    found = region;
    return true;
  };
  char buffer[4096];
  std::size_t held = 0;        // bytes of an unfinished line at the start of the buffer
  bool restOfLongLine = false; // the buffer starts inside a line longer than itself, already seen
  while (!found) {
    ssize_t count = ::read(file, buffer + held, sizeof buffer - held);
    if (count <= 0) break;
    const char* line = buffer;
    const char* end = buffer + held + count;
    for (const char* newline;
         !found && (newline = static_cast<const char*>(std::memchr(line, '\n', end - line)));
         line = newline + 1) {
      if (!restOfLongLine) holds(line, newline);
      restOfLongLine = false;
    }
    held = static_cast<std::size_t>(end - line);
    if (held == sizeof buffer) { // a line longer than the buffer (a long path): its start is enough
      if (!restOfLongLine) holds(buffer, end);
      held = 0;
      restOfLongLine = true;
    }
    std::memmove(buffer, line, held);
  }
  ::close(file);
  return found;
}

} // namespace cvx::platform
