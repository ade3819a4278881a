// The process's standard output and standard error as text streams: UTF-16 text is written as
// UTF-8; the red colour of errors is written as terminal escapes only when the stream is a
// terminal, never into files or pipes.
#pragma once

#include "platform/textOutput.h"

namespace cvx::platform {

enum class standardStream { output, error };

class consoleOutput final : public textOutput {
public:
  explicit consoleOutput(standardStream which);
  void write(std::u16string_view text) override;
  void flush() override;
  bool beginErrorColour() override;
  void endErrorColour() override;
  bool isTerminal() const { return terminal_; }
  // The first write error (errno) since the stream was made; 0 when every write succeeded. A
  // failed write loses the text: the caller reports it where it can.
  int writeError() const { return writeError_; }
  void clearWriteError() { writeError_ = 0; }

private:
  int fd_;
  bool terminal_;
  int writeError_ = 0;
};

// The shared console streams of the process.
consoleOutput& standardOutput();
consoleOutput& standardError();

} // namespace cvx::platform
