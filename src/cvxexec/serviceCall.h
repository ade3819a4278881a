// The last-error discipline of the loader's kernel32 services: a failing service leaves its error
// code as the thread's last error; a succeeding one leaves the last error as the caller had it
// (the host calls made on the way would otherwise change it), unless it states an outcome there.
#pragma once

#include "platform/lockableFile.h"
#include "platform/processServices.h"

#include <cstdint>

namespace cvx::exec {

namespace winError = platform::winError;

#define STDCALL __attribute__((stdcall))
// What services that answer a handle give on failure.
constexpr std::uint32_t invalidHandleValue = 0xFFFFFFFFu;

class serviceCall {
public:
  serviceCall() : lastError_(platform::lastSystemError()) {}
  ~serviceCall() { platform::setLastSystemError(lastError_); }
  serviceCall(const serviceCall&) = delete;
  serviceCall& operator=(const serviceCall&) = delete;
  // Leaves `code` as the last error and answers `result`, the service's failure value.
  template <typename T> T fail(std::uint32_t code, T result) {
    lastError_ = code;
    return result;
  }
  // A success that states its outcome in the last error (an existing file opened, 0).
  void succeedWith(std::uint32_t code) { lastError_ = code; }

private:
  std::uint32_t lastError_;
};

} // namespace cvx::exec
