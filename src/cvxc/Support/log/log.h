// The diagnostic log: one sink for the whole run into which the phase runner, the tree printers
// and tracers write. Writes are dropped while the log is off. The first stream ever given to
// log::on is kept for the rest of the run, so every later source file's text goes to that file.
#pragma once

#include "platform/textOutput.h"
#include "runtimeCore/format2String.h"

#include <memory>
#include <string>
#include <string_view>

namespace cvx::compiler::log {

// Switches the log on. The first stream ever given is kept; later calls reuse it and drop (close)
// the stream they are given. Nothing changes while the log is on.
void on(std::unique_ptr<platform::textOutput> stream);
// Switches the log off and flushes its stream (the stream stays open for a later on).
void off();
bool isOn();

void write(std::u16string_view text);
// Formatted with format2String.
template <typename... Values> void writef(std::u16string_view format, const Values&... values) {
  if (isOn()) write(cvx::runtime::formatValues(format, values...));
}
void nl();
void writeString(std::u16string_view text);

// The stream that printers and tracers keep: the log's file stream once there is one, before that
// a forwarding stream that writes into the log (and drops text while it is off).
platform::textOutput& _getLogStream();

// Opens the UTF-16 log file at a native path (byte-order mark, CR LF line ends); raises
// platform::fileError when it cannot be created.
std::unique_ptr<platform::textOutput> openLogFile(const std::string& nativePath);

// Back to "never on" (closes the kept stream). For tests.
void resetForTesting();

// A stream that forwards to the log: for code that wants a stream before any log file exists.
class logStream final : public platform::textOutput {
public:
  void write(std::u16string_view text) override { log::write(text); }
};

} // namespace cvx::compiler::log
