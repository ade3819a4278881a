// The text output stream that listings, diagnostics and the diagnostic log write to. Writers
// hand over UTF-16 text with "\n" line ends; each implementation decides the bytes (console
// UTF-8, UTF-16LE files with CR LF, ANSI files).
#pragma once

#include <string_view>

namespace cvx::platform {

class textOutput {
public:
  virtual ~textOutput() = default;
  virtual void write(std::u16string_view text) = 0;
  virtual void flush() {}
  // Starts the colour of error severities; returns false (and writes nothing) unless the
  // stream is a terminal. endErrorColour is called only after a true result.
  virtual bool beginErrorColour() { return false; }
  virtual void endErrorColour() {}
};

} // namespace cvx::platform
