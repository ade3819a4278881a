// The parameter splitter of command lines, command files and #options texts (see
// parameterReader.h). Reads one UTF-16 unit at a time; never fails.

#include "cvxc/Support/compilerOptions/parameterReader.h"

#include "platform/paths.h"

namespace cvx::compiler {

namespace {
bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n';
}
} // namespace

std::optional<parameter> parameterReader::next() {
  for (;;) {
    while (!atEnd() && isBlank(text_[position_])) ++position_;
    if (atEnd()) return std::nullopt;
    char16_t first = text_[position_++];
    if (first == u'#') {
      while (!atEnd() && text_[position_++] != u'\n') {
      }
      continue;
    }
    parameter result{firstSymbolKind::arg, {}};
    bool quoted = false;
    if (first == u'/' || first == u'-') {
      result.kind = firstSymbolKind::options;
    } else if (first == u'@') {
      result.kind = firstSymbolKind::redirection;
    } else {
      result.text += first;
      quoted = first == u'"';
    }
    while (!atEnd()) {
      char16_t c = text_[position_++];
      if (c == u'\n' || (c == u' ' && !quoted)) break;
      if (c == u'"') quoted = !quoted;
      result.text += c;
    }
    if (result.text.empty()) continue; // a lone "/", "-" or "@"
    if (first == u'/' && result.kind == firstSymbolKind::options) {
      std::u16string asPath = u"/" + result.text;
      if (platform::fileExists(asPath)) return parameter{firstSymbolKind::arg, std::move(asPath)};
    }
    return result;
  }
}

} // namespace cvx::compiler
