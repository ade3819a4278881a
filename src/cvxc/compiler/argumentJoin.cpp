// Joins the process arguments into the one command-line text that the options reader splits
// again. Each argument is written so that the reader gives exactly it back: quotes are added
// where blanks, a leading "#" (a comment) or surrounding quotes would change it, and a parameter
// whose quotes leave a quoted stretch open is ended by a line feed instead of a blank.
#include "cvxc/Support/compilerOptions/assigners.h"
#include "cvxc/Support/compilerOptions/parameterReader.h"
#include "cvxc/compiler/mainEntry.h"
#include "platform/textEncoding.h"

#include <algorithm>

namespace cvx::compiler::main {
namespace {

bool hasBlank(std::u16string_view text) {
  return text.find_first_of(u" \t") != std::u16string_view::npos;
}

// Whether the reader splits `text` into one source-file parameter that names `name`.
bool readsBackAsFileName(std::u16string_view text, std::u16string_view name) {
  parameterReader reader(text);
  std::optional<parameter> p = reader.next();
  return p && p->kind == firstSymbolKind::arg && assigners::_removeQuotesIfAny(p->text) == name &&
         !reader.next();
}

// The text of one argument on the command line.
std::u16string parameterText(std::u16string_view argument) {
  const char16_t first = argument.front();
  if (first == u'/' || first == u'-') {
    if (!hasBlank(argument) || argument.find(u'"') != std::u16string_view::npos)
      return std::u16string(argument);
    const std::size_t colon = argument.find(u':');
    // An option value with blanks is quoted after the colon, as it would be typed; an absolute
    // path with blanks is quoted whole, which makes it a source-file name.
    if (colon != std::u16string_view::npos)
      return std::u16string(argument.substr(0, colon + 1)) + u'"' +
             std::u16string(argument.substr(colon + 1)) + u'"';
    return u'"' + std::u16string(argument) + u'"';
  }
  if (first == u'@') {
    if (!hasBlank(argument)) return std::u16string(argument);
    return u"@\"" + std::u16string(argument.substr(1)) + u'"';
  }
  // A source-file name: as it is when it reads back unchanged, else inside one pair of quotes.
  // A name whose blanks lie both inside and outside its own quoted stretches cannot be written
  // either way; the quoted form is the nearest.
  if (readsBackAsFileName(argument, argument)) return std::u16string(argument);
  return u'"' + std::u16string(argument) + u'"';
}

} // namespace

std::u16string commandLineFromArguments(int argc, const char* const* argv) {
  std::u16string line;
  char16_t separator = 0;
  for (int i = 0; i < argc; ++i) {
    const std::u16string argument = platform::hostBytesToUtf16(argv[i]);
    if (argument.empty()) continue;
    const std::u16string text = parameterText(argument);
    if (separator) line += separator;
    line += text;
    // Inside an open quoted stretch a blank would not end the parameter; a line feed always does.
    separator = std::count(text.begin(), text.end(), u'"') % 2 ? u'\n' : u' ';
  }
  return line;
}

} // namespace cvx::compiler::main
