// An output file in memory for the stream's tests: records every system write (position and
// size), keeps the file's bytes, and can be told to take fewer bytes than asked or to fail.
#pragma once

#include "cvxcgen/backend/outputFile.h"

#include <cstring>
#include <memory>
#include <vector>

namespace cvx::cgen::testing {

struct fakeFileState {
  std::vector<uint8_t> contents;
  int64_t pointer = 0;
  std::vector<std::pair<int64_t, size_t>> writes; // (position, size)
  size_t shortWriteAfter = SIZE_MAX;              // the write that takes one byte less
  bool failWrites = false;
  bool closed = false;
};

class fakeOutputFile final : public outputFile_interface {
public:
  explicit fakeOutputFile(std::shared_ptr<fakeFileState> state) : state_(std::move(state)) {}

  size_t write(std::span<const std::byte> bytes) override {
    if (state_->failWrites) throw fileOperationError("WriteFile", "No space left on device");
    size_t taken = bytes.size();
    if (state_->writes.size() >= state_->shortWriteAfter && taken > 0) --taken;
    state_->writes.emplace_back(state_->pointer, taken);
    if (state_->contents.size() < state_->pointer + taken) state_->contents.resize(state_->pointer + taken);
    std::memcpy(state_->contents.data() + state_->pointer, bytes.data(), taken);
    state_->pointer += static_cast<int64_t>(taken);
    return taken;
  }
  int64_t getFilePointer() override { return state_->pointer; }
  void setFilePointer(int64_t position) override { state_->pointer = position; }
  void flushFileBuffers() override {}
  void closeHandle() override { state_->closed = true; }

private:
  std::shared_ptr<fakeFileState> state_;
};

} // namespace cvx::cgen::testing
