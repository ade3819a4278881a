// fastOutputStream_file: the buffered binary file stream into which the object file is written.
// One 8192-byte buffer is filled and written to the file with one write each time it is full,
// at flush and at close. Moving back into the used part of the buffer (to patch a field) and
// forward again costs no file operation. Failures raise fileOperationError (outputFile.h);
// a write that the system takes only in part is a failure.
#pragma once

#include "cvxcgen/backend/outputFile.h"
#include "cvxcgen/backend/ravaveOutputStream_interface.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace cvx::cgen {

enum class streamMode { ansi, unicode, binary };

class fastOutputStream_file final : public ravaveOutputStream_interface {
public:
  static constexpr int32_t bufferSize = 8192;

  // Creates (or truncates) the file and the stream over it.
  static std::unique_ptr<fastOutputStream_file> _create(std::u16string_view fileName,
                                                        const openOutputFile_t& open = createOutputFile);
  // The stream over a file that is already open.
  explicit fastOutputStream_file(std::unique_ptr<outputFile_interface> file);
  // Closes the file if close was not called; bytes not yet written are then dropped.
  ~fastOutputStream_file() override;

  int64_t getPosition() override;
  // Positions from 0 to 0x7FFFFFFF; others raise std::out_of_range.
  void setPosition(int64_t position) override;
  void writeBytes(std::span<const std::byte> bytes) override;
  void setMode(streamMode mode);
  streamMode getMode() const { return streamMode::binary; }
  // Writes the used part of the buffer and asks the system to flush the file.
  void flush();
  // Writes the used part of the buffer and closes the file.
  void close();

  // Buffer provider: writes the used part of the current buffer and hands it out again.
  std::span<std::byte> getBuffer();
  std::span<std::byte> getBufferLocked() { return getBuffer(); }

private:
  void writeUsedPart();
  // One system write of all the bytes; a write that the system takes only in part is a failure.
  void writeToFile(std::span<const std::byte> bytes);
  // Writes `bytes` (a whole buffer's worth) in place of the empty buffer filled with them.
  void writeWholeBuffer(std::span<const std::byte> bytes);

  std::unique_ptr<outputFile_interface> filehandle_;
  std::unique_ptr<std::byte[]> buf_;
  bool bufferHandedOut_ = false;
  int32_t writePosition_ = 0;                // the stream's position inside the buffer
  int32_t maxoffsetusedincurrentbuffer_ = 0; // used end before the last backward move
};

} // namespace cvx::cgen
