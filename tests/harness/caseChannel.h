// The conversation between a ctest entry of one GoogleTest case (the case client) and a resident
// copy of its test program (the case server): where a server listens, and the messages.
// A request is the case's name, the client's folder and its environment, sent with the client's
// standard output and error; the server answers `caseStarted` when it begins, then `caseEnded`
// with the result, or, for a case that ended its process, `caseExited` with the exit code or
// `caseKilled` with the number of the signal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cvx::testharness {

inline constexpr char caseStarted = 'S';
inline constexpr char caseEnded = 'E';
inline constexpr char caseKilled = 'K';
inline constexpr char caseExited = 'X';
inline constexpr char serverReady = 'R';
// The command-line option that makes a test program a case server listening at the address.
inline constexpr const char* serverOption = "--cvx-case-server=";
// The descriptor on which a starting server reports `serverReady` (or closes on failure).
inline constexpr int readyDescriptor = 3;

// The abstract socket address of the server of the program whose real path is given.
std::string serverAddress(const std::string& programPath);

// A stream socket connected to the address, or -1.
int connectTo(const std::string& address);
// A stream socket bound to the address and listening, or -1 (errno says why).
int listenAt(const std::string& address);

struct caseRequest {
  std::string name;
  std::string folder;
  std::vector<std::string> environment; // NAME=VALUE each
};

// Sends the request with the descriptors attached; false when the peer is gone.
bool sendRequest(int socket, const caseRequest& request, const std::vector<int>& descriptors);
// Receives a request; the descriptors that came with it are appended to `received`.
std::optional<caseRequest> receiveRequest(int socket, std::vector<int>& received);

// Reads exactly `size` bytes; false at the end of the stream or on an error.
bool readAll(int descriptor, void* data, std::size_t size);
// Writes all bytes to a socket; false when the peer is gone.
bool writeAll(int socket, const void* data, std::size_t size);

} // namespace cvx::testharness
