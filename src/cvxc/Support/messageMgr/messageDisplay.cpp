// Display half of the message manager: prints a unit's recorded diagnostics in recording order,
// one line each ("name(line,col) : error c150: Syntax error"), with indented "See also" lines and,
// for /Listing:ERRORTEXT, the source lines of each position with a marker line of "~" under them.
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgrState.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "platform/textFile.h"
#include "runtimeCore/packedCursor.h"

#include <algorithm>
#include <map>
#include <new>
#include <optional>
#include <vector>

namespace cvx::compiler::messageMgr {

using detail::current;

namespace {

using lineNumber = std::uint32_t;
using linePosition = std::uint32_t;

// Lines end as the lexer ends them: at a line feed, a carriage return and line feed pair, or a
// carriage return on its own. Returns the end of the line starting at `at` and the start of the next.
struct lineEnd {
  std::size_t end;
  std::size_t next;
};
lineEnd findLineEnd(std::u16string_view text, std::size_t at) {
  const std::size_t end = std::min(text.find_first_of(u"\r\n", at), text.size());
  if (end == text.size()) return {end, end + 1};
  const bool pair = text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n';
  return {end, end + (pair ? 2 : 1)};
}

// Writes the lines StartLine..EndLine of the text with their marker lines. The widths are kept
// non-negative: a source that changed since it was parsed (a shorter line, fewer lines) gives a
// shorter marker, never a failure that would lose the diagnostics still to be printed.
void underscore(lineNumber startLine, lineNumber endLine, linePosition startColumn, linePosition endColumn,
                std::u16string_view text, std::size_t& at, platform::textOutput& out) {
  for (lineNumber line = startLine;; ++line) {
    if (at > text.size()) return;
    const lineEnd ending = findLineEnd(text, at);
    const std::u16string_view current = text.substr(at, ending.end - at);
    at = ending.next;
    out.write(current);
    out.write(u"\n");
    const std::int64_t length = static_cast<std::int64_t>(current.size());
    const std::int64_t indent = std::max<std::int64_t>(0, static_cast<std::int64_t>(startColumn) - 1);
    const std::int64_t last =
        line >= endLine ? std::min<std::int64_t>(length + 1, endColumn) : length + 1; // one past the marker
    const std::int64_t width = last - static_cast<std::int64_t>(startColumn);
    out.write(std::u16string(static_cast<std::size_t>(std::min<std::int64_t>(indent, 4096)), u' '));
    if (width > 0) out.write(std::u16string(static_cast<std::size_t>(width), u'~'));
    out.write(u"\n");
    if (line >= endLine) return;
    startColumn = 1;
  }
}

// The text of a file as the compile read it, with the offset at which each of its lines starts.
struct excerptSource {
  std::u16string text;
  std::vector<std::size_t> lineStarts; // line N starts at lineStarts[N - 1]
};

// The source texts of one display run: each file is read and decoded once, however many
// diagnostics point into it. The text is the input source file's own reading, which follows the
// options' redirection. A file that is no input source file or can no longer be read is
// remembered as such; its diagnostics are then printed without their excerpt.
class excerptSources {
public:
  const excerptSource* find(const basicTypes::sourceFile& file) {
    // Keyed by the file object only to find it again; nothing printed depends on the order.
    auto [entry, added] = texts_.try_emplace(&file);
    if (added) entry->second = tryRead(file);
    return entry->second ? &*entry->second : nullptr;
  }

private:
  static std::optional<excerptSource> tryRead(const basicTypes::sourceFile& file) {
    const auto* input = dynamic_cast<const cgen::inputSourceFile_interface*>(&file);
    if (input == nullptr) return std::nullopt;
    try {
      excerptSource source{input->_read(), {0}};
      for (std::size_t at = findLineEnd(source.text, 0).next; at <= source.text.size();
           at = findLineEnd(source.text, at).next)
        source.lineStarts.push_back(at);
      return source;
    } catch (const platform::fileError&) {
      return std::nullopt;
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }
  std::map<const basicTypes::sourceFile*, std::optional<excerptSource>> texts_;
};

void displayMessageHeadSource(lineNumber startLine, lineNumber endLine, linePosition startColumn,
                              linePosition endColumn, const basicTypes::sourceFile& file,
                              platform::textOutput& out, const messageSettings& settings,
                              excerptSources& sources) {
  if (!settings.isListingTextWithError()) return;
  // A position on the last line a packed position holds may stand for any later line: its excerpt
  // would show an unrelated line.
  if (startLine >= cvx::runtime::maxPackedLine || endLine >= cvx::runtime::maxPackedLine) return;
  const excerptSource* source = sources.find(file);
  if (source == nullptr) return; // the excerpt is a help; the diagnostic line itself still follows
  const std::size_t lineIndex = startLine == 0 ? 0 : startLine - 1;
  if (lineIndex >= source->lineStarts.size()) return; // the file has fewer lines now
  std::size_t at = source->lineStarts[lineIndex];
  underscore(startLine, endLine, startColumn, endColumn, source->text, at, out);
}

void displayMessageHead(std::u16string_view indent, const cursor& position, platform::textOutput& out,
                        const messageSettings& settings, excerptSources& sources) {
  if (basicTypes::isPredefinedCursor(position)) return;
  const auto start = cvx::runtime::unpackCursor(position.start);
  const auto end = cvx::runtime::unpackCursor(position.end);
  std::u16string name;
  if (position.file != nullptr) {
    displayMessageHeadSource(start.line, end.line, start.column, end.column, *position.file, out, settings,
                             sources);
    name = position.file->_getFileNameForErrorMessage();
  }
  out.write(indent);
  out.write(name);
  out.write(u"(" + decimalText(start.line) + u"," + decimalText(start.column) + u") : ");
}

void displaySeeAlso(const cursor& position, platform::textOutput& out, const messageSettings& settings,
                    excerptSources& sources) {
  displayMessageHead(u"        ", position, out, settings, sources);
  out.write(u"See also\n");
}

bool isError(severity s) {
  return s == severity::error || s == severity::fatalerror;
}

void displayOneMessage(const message::msg& m, platform::textOutput& stream, messageSettings& settings,
                       excerptSources& sources) {
  if (!isNotMaxExceed(m.level, settings)) return;
  if (isSwithcedOff(m, settings)) return;
  if (settings.isKoylisting()) {
    koyListing(m, settings);
    return;
  }
  if (settings.isListingNone()) return;
  displayMessageHead(u"", m.position, stream, settings, sources);
  const bool coloured = isError(m.level) && stream.beginErrorColour();
  stream.write(cvx::runtime::format2String(u"%s c%03d: ", {message::_severity2Text(m.level), m.code}));
  if (coloured) stream.endErrorColour();
  stream.write(m.text);
  stream.write(u"\n");
  for (const cursor& also : m.seeAlso) displaySeeAlso(also, stream, settings, sources);
}

} // namespace

void displayMessage(const message::msg& m, platform::textOutput& stream, messageSettings& settings) {
  excerptSources sources;
  displayOneMessage(m, stream, settings, sources);
}

void displayMessagesAndClear(platform::textOutput& stream, messageSettings& settings) {
  auto& s = current();
  flush();
  excerptSources sources;
  while (!s.msg_db.empty()) {
    const message::msg m = std::move(s.msg_db.front());
    s.msg_db.pop_front();
    displayOneMessage(m, stream, settings, sources);
  }
  s.reportederrorsquantity = 0;
  s.reportedwarningsquantity = 0;
  s.keptErrors = 0;
  s.keptWarnings = 0;
  s.errorcount_db = 0;
}

void displayMessagesAndClear(platform::textOutput& stream) {
  displayMessagesAndClear(stream, getSettings());
}

} // namespace cvx::compiler::messageMgr
