// The diagnostic log's state: the stream that writes go to while the log is on, and the first
// stream ever given, which is kept so that the log of a whole run goes into one file.
#include "cvxc/Support/log/log.h"

#include "platform/textFile.h"

namespace cvx::compiler::log {

namespace {
struct state {
  platform::textOutput* stream = nullptr;           // present while the log is on
  std::unique_ptr<platform::textOutput> streamsafe; // the first stream ever given
};

state& current() {
  static state s;
  return s;
}
} // namespace

void on(std::unique_ptr<platform::textOutput> stream) {
  auto& s = current();
  if (s.stream != nullptr) return;
  if (!s.streamsafe) s.streamsafe = std::move(stream);
  s.stream = s.streamsafe.get();
}

void off() {
  auto& s = current();
  if (s.stream == nullptr) return;
  platform::textOutput* stream = s.stream;
  s.stream = nullptr;
  stream->flush();
}

bool isOn() {
  return current().stream != nullptr;
}

void write(std::u16string_view text) {
  if (auto* stream = current().stream) stream->write(text);
}

void nl() {
  write(u"\n");
}

void writeString(std::u16string_view text) {
  write(text);
}

platform::textOutput& _getLogStream() {
  auto& s = current();
  if (s.streamsafe) return *s.streamsafe;
  // One forwarding stream serves every caller: it has no state of its own.
  static logStream forwarding;
  return forwarding;
}

std::unique_ptr<platform::textOutput> openLogFile(const std::string& nativePath) {
  return std::make_unique<platform::textFileWriter>(nativePath, platform::textFileEncoding::utf16);
}

void resetForTesting() {
  auto& s = current();
  s.stream = nullptr;
  s.streamsafe.reset();
}

} // namespace cvx::compiler::log
