// The image's command line (see commandLine.h).
#include "cvxexec/commandLine.h"

#include "platform/textEncoding.h"

#include <mutex>

namespace cvx::exec {
namespace {

// Holds the one command line of the image, either as a finished text or as the loader's arguments
// until imageCommandLine first joins them. The mutex guards both forms. The argument array must
// stay alive until that first request, and a returned pointer holds only until the line is set or
// built again.
std::mutex lineMutex;
std::u16string storedLine;
char** pendingArguments = nullptr; // the loader's arguments, until the line is made from them

void appendArgument(std::u16string& line, const std::u16string& argument) {
  // An empty argument needs its quotes, or it would vanish between the spaces.
  if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string::npos) {
    line += argument;
    return;
  }
  line += u'"';
  std::size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; others stand as they are.
    line.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows, so backslashes at the end are doubled: an argument of a, space, b
  // and one backslash ends in two backslashes and the quote.
  line.append(2 * backslashes, u'\\');
  line += u'"';
}

} // namespace

std::u16string quoteCommandLine(const std::vector<std::u16string>& nameAndArguments) {
  std::u16string line;
  for (std::size_t i = 0; i < nameAndArguments.size(); ++i) {
    const std::u16string& part = nameAndArguments[i];
    if (i > 0) {
      line += u' ';
      appendArgument(line, part);
    } else if (part.empty() || part.find_first_of(u" \t") != std::u16string::npos) {
      line += u'"' + part + u'"';
    } else {
      line += part;
    }
  }
  return line;
}

void setImageCommandLine(std::u16string line) {
  std::lock_guard hold(lineMutex);
  storedLine = std::move(line);
  // Dropped so that a later request does not replace this line with one made from earlier
  // arguments.
  pendingArguments = nullptr;
}

void setImageArguments(char** nameAndArguments) {
  std::lock_guard hold(lineMutex);
  pendingArguments = nameAndArguments;
}

const char16_t* imageCommandLine() {
  std::lock_guard hold(lineMutex);
  if (pendingArguments) {
    std::vector<std::u16string> parts;
    for (char** argument = pendingArguments; *argument; ++argument)
      parts.push_back(platform::hostBytesToUtf16(*argument));
    storedLine = quoteCommandLine(parts);
    pendingArguments = nullptr;
  }
  return storedLine.c_str();
}

} // namespace cvx::exec
