// Expansion of the command line into the argument list: response files named with -F or -f are
// replaced by their tokens (blank-separated, quoted parts kept whole, "#" lines at line start
// skipped), and -q / -Q are applied and dropped.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cvx::link {

namespace {

constexpr std::size_t tokenLimit = 512;

bool isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void appendArgument(LinkContext& cx, std::string argument) {
  if (argument.size() >= 2 && argument[0] == '-' && (argument[1] == 'q' || argument[1] == 'Q')) {
    cx.quiet = true;
    return;
  }
  cx.arguments.push_back(std::move(argument));
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the tokens of one response file into the argument list.
void readResponseFile(LinkContext& cx, const std::string& name) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "r"));
  if (!file) {
    int code = errno;
    fatal(cx, 2506, {name, code, std::strerror(code)});
  }
  bool lineStart = true;
  int c = std::fgetc(file.get());
  for (;;) {
    while (c != EOF && isBlank(c)) {
      lineStart = c == '\n';
      c = std::fgetc(file.get());
    }
    if (c == EOF) break;
    if (lineStart && c == '#') {
      while (c != EOF && c != '\n') c = std::fgetc(file.get());
      continue; // the newline is a blank and keeps the line-start state
    }
    std::string token;
    while (c != EOF && !isBlank(c)) {
      if (c == '\'' || c == '"') {
        int quote = c;
        for (c = std::fgetc(file.get()); c != quote; c = std::fgetc(file.get())) {
          if (c == EOF || c == '\n') fatal(cx, 2554, {name});
          if (token.size() + 1 >= tokenLimit) fatal(cx, 2508, {name});
          token += static_cast<char>(c);
        }
      } else {
        if (token.size() + 1 >= tokenLimit) fatal(cx, 2508, {name});
        token += static_cast<char>(c);
      }
      c = std::fgetc(file.get());
    }
    lineStart = c == '\n';
    appendArgument(cx, std::move(token));
  }
  if (std::ferror(file.get())) fatal(cx, 2507, {name});
}

} // namespace

void expandArguments(LinkContext& cx, const std::vector<std::string>& processArguments) {
  cx.arguments.clear();
  for (const std::string& argument : processArguments) {
    if (argument.size() > 2 && argument[0] == '-' && (argument[1] == 'f' || argument[1] == 'F'))
      readResponseFile(cx, argument.substr(2));
    else
      appendArgument(cx, argument);
  }
}

} // namespace cvx::link
