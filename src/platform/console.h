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

private:
  int fd_;
  bool terminal_;
};

// The shared console streams of the process.
consoleOutput& standardOutput();
consoleOutput& standardError();

} // namespace cvx::platform
