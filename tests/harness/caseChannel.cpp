// Unix stream sockets in the abstract namespace (no file to clean up, no path-length limit from
// the build folder), descriptors passed with SCM_RIGHTS.
#include "caseChannel.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace cvx::testharness {

namespace {

// The returned length covers the family, the leading zero and the name only. In the abstract
// namespace each byte within that length belongs to the name, so passing `sizeof out` would give a
// different address, padded with zeros. With `sun_path` at offset 2, a 10-byte address gives 2 + 1
// + 10 = 13. A name too long for `sun_path` is cut, alike for `connectTo` and `listenAt`.
socklen_t fillAddress(const std::string& address, sockaddr_un& out) {
  std::memset(&out, 0, sizeof out);
  out.sun_family = AF_UNIX;
  const std::size_t length = std::min(address.size(), sizeof out.sun_path - 1);
  std::memcpy(out.sun_path + 1, address.data(), length); // sun_path[0] == 0: abstract
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

} // namespace

// The user id and the path's hash keep users and programs apart. The longest text, with a 10-digit
// id, is 43 characters and fits the buffer.
std::string serverAddress(const std::string& programPath) {
  char text[64];
  std::snprintf(text, sizeof text, "cvx-case-server/%u/%016zx", static_cast<unsigned>(getuid()),
                std::hash<std::string>{}(programPath));
  return text;
}

int connectTo(const std::string& address) {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_un a;
  const socklen_t length = fillAddress(address, a);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), length) != 0) {
    close(s);
    return -1;
  }
  return s;
}

int listenAt(const std::string& address) {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_un a;
  const socklen_t length = fillAddress(address, a);
  // An address that is already bound makes `bind` fail, so one server at a time holds it.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), length) != 0 || listen(s, 16) != 0) {
    // `close` may overwrite `errno`, which the caller is promised.
    const int error = errno;
    close(s);
    errno = error;
    return -1;
  }
  return s;
}

// The request travels as its size (8 bytes) and its fields, each ended by a zero byte: the name,
// the folder, then the environment's entries.
bool sendRequest(int socket, const caseRequest& request, const std::vector<int>& descriptors) {
  // Name "A", folder "/t" and entry "X=1" make 2 + 3 + 4 = 9 bytes.
  std::string fields = request.name + '\0' + request.folder + '\0';
  for (const std::string& entry : request.environment) fields += entry + '\0';
  const std::uint64_t size = fields.size();
  iovec part{const_cast<std::uint64_t*>(&size), sizeof size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  std::vector<char> control(CMSG_SPACE(sizeof(int) * descriptors.size()));
  if (!descriptors.empty()) {
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
    std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof(int) * descriptors.size());
  }
  ssize_t sent;
  // An interrupted call has sent nothing, so repeating it cannot pass the descriptors twice.
  do sent = sendmsg(socket, &message, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  if (sent < 0) return false;
  // The descriptors went with the first byte; the rest of the size and the fields follow plainly.
  return writeAll(socket, reinterpret_cast<const char*>(&size) + sent,
                  sizeof size - static_cast<std::size_t>(sent)) &&
         writeAll(socket, fields.data(), fields.size());
}

// Descriptors may have been appended even when no request is returned; the caller must close them
// in either case.
std::optional<caseRequest> receiveRequest(int socket, std::vector<int>& received) {
  std::uint64_t size = 0;
  iovec part{&size, sizeof size};
  // Room for four descriptors, so that a caller expecting two can notice a surplus.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
  while (got < 0 && errno == EINTR);
  // After a failed call the control buffer holds nothing to read, hence the test of `got`.
  for (cmsghdr* h = CMSG_FIRSTHDR(&message); got > 0 && h; h = CMSG_NXTHDR(&message, h)) {
    if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
    // `CMSG_LEN(0)` is the header alone; two 4-byte descriptors leave 8 / 4 = 2.
    const std::size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int d;
      std::memcpy(&d, CMSG_DATA(h) + i * sizeof(int), sizeof d);
      received.push_back(d);
    }
  }
  // Checked before the string is allocated, since the size comes from the peer.
  constexpr std::uint64_t largest = 16 << 20;
  if (got != static_cast<ssize_t>(sizeof size) || size > largest) return std::nullopt;
  std::string fields(size, '\0');
  if (!readAll(socket, fields.data(), fields.size())) return std::nullopt;
  std::vector<std::string> parts;
  // For the 9 bytes of "A", "/t" and "X=1", `at` goes 0, 2, 5, 9. Empty fields are kept; a last
  // field without its zero byte refuses the request.
  for (std::size_t at = 0; at < fields.size();) {
    const std::size_t end = fields.find('\0', at);
    if (end == std::string::npos) return std::nullopt;
    parts.push_back(fields.substr(at, end - at));
    at = end + 1;
  }
  if (parts.size() < 2) return std::nullopt;
  caseRequest request{parts[0], parts[1], {}};
  request.environment.assign(parts.begin() + 2, parts.end());
  return request;
}

// Uses `read`, so it serves pipes too, such as the one `startServer` waits on. After a failure
// `data` may be partly filled.
bool readAll(int descriptor, void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(descriptor, at, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// `send` works on sockets only.
bool writeAll(int descriptor, const void* data, std::size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = send(descriptor, at, size, MSG_NOSIGNAL); // a gone peer is no SIGPIPE
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

} // namespace cvx::testharness
