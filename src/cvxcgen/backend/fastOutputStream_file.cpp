// The buffered object-file stream: buffer hand-out, positions inside and outside the buffer.
#include "cvxcgen/backend/fastOutputStream_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace cvx::cgen {

namespace {
// Positions of the stream are byte counts of the run time: 0 to 0x7FFFFFFF.
int32_t toByteCount(int64_t value) {
  if (value < 0 || value > 0x7FFFFFFF)
    throw std::out_of_range("stream position out of range: " + std::to_string(value));
  return static_cast<int32_t>(value);
}
} // namespace

std::unique_ptr<fastOutputStream_file> fastOutputStream_file::_create(std::u16string_view fileName,
                                                                      const openOutputFile_t& open) {
  return std::make_unique<fastOutputStream_file>(open(fileName));
}

fastOutputStream_file::fastOutputStream_file(std::unique_ptr<outputFile_interface> file)
    : filehandle_(std::move(file)), buf_(std::make_unique<std::byte[]>(bufferSize)) {}

fastOutputStream_file::~fastOutputStream_file() {
  if (filehandle_ == nullptr) return;
  try {
    filehandle_->closeHandle();
  } catch (const fileOperationError&) {
    // Nothing can be reported from here; callers that need the outcome call close.
  }
}

void fastOutputStream_file::writeUsedPart() {
  int32_t used = std::max(writePosition_, maxoffsetusedincurrentbuffer_);
  if (used <= 0) return;
  writeToFile(std::span<const std::byte>(buf_.get(), static_cast<size_t>(used)));
}

void fastOutputStream_file::writeToFile(std::span<const std::byte> bytes) {
  size_t written = filehandle_->write(bytes);
  if (written != bytes.size())
    throw fileOperationError("WriteFile", "only " + std::to_string(written) + " of " +
                                              std::to_string(bytes.size()) + " bytes were written");
}

std::span<std::byte> fastOutputStream_file::getBuffer() {
  if (bufferHandedOut_) writeUsedPart();
  maxoffsetusedincurrentbuffer_ = 0;
  writePosition_ = 0;
  bufferHandedOut_ = true;
  return {buf_.get(), static_cast<size_t>(bufferSize)};
}

// A buffer's worth that would be copied into the empty buffer and written out within the same
// call goes to the file straight from the caller's bytes: the same writes, one copy fewer.
void fastOutputStream_file::writeBytes(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    if (!bufferHandedOut_ || writePosition_ == bufferSize) getBuffer();
    if (writePosition_ == 0 && maxoffsetusedincurrentbuffer_ == 0 && bytes.size() > size_t(bufferSize)) {
      writeWholeBuffer(bytes.first(bufferSize));
      bytes = bytes.subspan(bufferSize);
      continue;
    }
    size_t part = std::min<size_t>(bytes.size(), static_cast<size_t>(bufferSize - writePosition_));
    std::memcpy(buf_.get() + writePosition_, bytes.data(), part);
    writePosition_ += static_cast<int32_t>(part);
    bytes = bytes.subspan(part);
  }
}

void fastOutputStream_file::writeWholeBuffer(std::span<const std::byte> bytes) {
  try {
    writeToFile(bytes);
  } catch (...) {
    // The stream is left as after a full buffer whose write failed: close tries it again.
    std::memcpy(buf_.get(), bytes.data(), bytes.size());
    writePosition_ = bufferSize;
    throw;
  }
}

int64_t fastOutputStream_file::getPosition() {
  return filehandle_->getFilePointer() + writePosition_;
}

void fastOutputStream_file::setPosition(int64_t position) {
  int32_t inBuffer = writePosition_;
  int32_t bufferStart = toByteCount(filehandle_->getFilePointer());
  int32_t target = toByteCount(position);
  int64_t end = int64_t(bufferStart) + inBuffer;
  int64_t distance = int64_t(target) - bufferStart;
  if (target >= end && distance <= maxoffsetusedincurrentbuffer_) {
    writePosition_ = static_cast<int32_t>(distance);
  } else if (target < end && target >= bufferStart) {
    maxoffsetusedincurrentbuffer_ = std::max(maxoffsetusedincurrentbuffer_, inBuffer);
    writePosition_ = static_cast<int32_t>(distance);
  } else {
    getBuffer();
    filehandle_->setFilePointer(target);
  }
}

void fastOutputStream_file::setMode(streamMode) {
  // Writes out the pending bytes unless the stream stands inside the used part of the buffer.
  setPosition(getPosition());
}

void fastOutputStream_file::flush() {
  // After a move back inside the buffer, the bytes up to the used end go out; the file is then
  // moved back to where the stream stands, so that the next bytes land there.
  int64_t position = getPosition();
  getBuffer();
  if (filehandle_->getFilePointer() != position) filehandle_->setFilePointer(position);
  filehandle_->flushFileBuffers();
}

void fastOutputStream_file::close() {
  if (filehandle_ == nullptr) return;
  try {
    getBuffer();
  } catch (...) {
    // The write failed: the file is closed all the same and the failure reported.
    std::unique_ptr<outputFile_interface> file = std::move(filehandle_);
    try {
      file->closeHandle();
    } catch (const fileOperationError&) {
    }
    throw;
  }
  std::unique_ptr<outputFile_interface> file = std::move(filehandle_);
  file->closeHandle();
}

} // namespace cvx::cgen
