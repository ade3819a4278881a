// The linker's numbered messages and the three routines that raise them: fatal (the link stops
// by throwing LinkStop, which the driver catches to finish the link), error (counted) and warning
// (counted). The banner precedes the first message of a link. Texts are printf-style formats
// filled from MessageArg lists by a small formatter of our own, so a text never overflows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace cvx::link {

class LinkContext;

// Thrown to end a link; status 1 failure, 2 interrupted.
struct LinkStop {
  int status;
};

struct MessageArg {
  MessageArg(std::string_view s) : text(s), isText(true) {}
  MessageArg(const std::string& s) : text(s), isText(true) {}
  MessageArg(const char* s) : text(s), isText(true) {}
  MessageArg(long long n) : number(n) {}
  MessageArg(int n) : number(n) {}
  MessageArg(unsigned n) : number(n) {}
  MessageArg(unsigned long n) : number(static_cast<long long>(n)) {}
  std::string_view text;
  long long number = 0;
  bool isText = false;
};

// The format text of a message number (2501..2565).
std::string_view messageText(int number);
// Fills a printf-style format (%s %d %X %lX %c with flags, width and precision) from the args.
std::string formatMessage(std::string_view format, std::initializer_list<MessageArg> args);

[[noreturn]] void fatal(LinkContext& cx, int number, std::initializer_list<MessageArg> args = {});
void error(LinkContext& cx, int number, std::initializer_list<MessageArg> args = {});
void warning(LinkContext& cx, int number, std::initializer_list<MessageArg> args = {});
// Message 2503 "Interior fatal error: %s" raised as a fatal error.
[[noreturn]] void interiorFatal(LinkContext& cx, std::string_view text);
// Writes the banner and the usage lines through the message destination.
void printUsage(LinkContext& cx);

// The banner text with the build stamp.
std::string bannerText();

} // namespace cvx::link
