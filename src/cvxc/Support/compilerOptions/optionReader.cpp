// Reading parameters into an options object (see optionReader.h): source files are collected,
// command files are read in place (each name at most once per run), options are matched, their
// values counted and judged by one of five handlers, and the assigners change the settings.

#include "cvxc/Support/compilerOptions/optionReader.h"

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/compilerOptions/assigners.h"
#include "cvxc/Support/compilerOptions/optionReports.h"
#include "platform/paths.h"
#include "platform/textCase.h"
#include "platform/textFile.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace cvx::compiler::optionReader {

namespace {

using optionTable::handlerKind;
using optionTable::optionRow;
using optionTable::paramKind;
using optionTable::valueRow;

// Turns parameter text into changed settings. parseInputStream takes parameters one by one from
// the command line and from open command files; processParameter stores source files and passes
// options on. An option goes through findOption to its table row, callHandlerByGroupKind splits
// its values, and callHandler picks the handler that finds the assigner and calls it on the shared
// optionState. Bad input goes to optionReports, and reading continues. The state also remembers
// the command files read, so the same optionState must be used throughout a run.
bool isOnOffModifier(char16_t c) {
  return c == u'+' || c == u'-';
}
bool isWarningModifier(char16_t c) {
  return c == u'+' || c == u'-' || c == u'*';
}

// Calls the assigner; a refused value is reported with the option's name.
void callAssigner(optionState& options, valueAssigner assigner, const paramValue& value,
                  std::u16string_view name) {
  if (!assigner(options, value)) optionReports::wrongValue(_paramValue2Message(value), name);
}

// The first fitting row wins, so row order matters. A row with length 0 and an empty name does not
// fit a value such as "abc"; it fits an empty one.
const valueRow* findValueRow(std::span<const valueRow> rows, std::u16string_view valueName) {
  for (const valueRow& row : rows)
    if (tryCompareOption(valueName, row.minLength, row.name)) return &row;
  return nullptr;
}

// The sign is split off before the lookup: "range-" finds RANGE and passes false, "range" passes
// true.
void onOffHandler(optionState& options, const optionRow& option, std::u16string_view value, bool advanced) {
  auto rows = optionTable::optionValues(option.kind, option.warningNames);
  auto [valueName, on] = _getOnOff(value);
  if (const valueRow* row = findValueRow(rows, valueName)) {
    callAssigner(options, row->assigner, paramValue(on), option.name);
    return;
  }
  if (advanced) {
    // No value name fits, so the row with length 0 takes the whole value as a string, sign
    // included. Its assigner must therefore accept a bool as well as a string.
    auto openRow = std::find_if(rows.begin(), rows.end(), [](const valueRow& r) { return r.minLength == 0; });
    if (openRow != rows.end()) {
      callAssigner(options, openRow->assigner, paramValue(std::u16string(value)), option.name);
      return;
    }
  }
  optionReports::unexpectedValue(value, option.name);
}

void warningHandler(optionState& options, const optionRow& option, std::u16string_view value) {
  if (option.kind != paramKind::warningkind) {
    optionReports::unexpectedValue(value, option.name);
    return;
  }
  // The general words are tried first, on the unsplit value, so they take no sign: "nothing+" does
  // not fit NOTHING and ends as an unexpected value.
  if (const valueRow* row = findValueRow(optionTable::optionValues(paramKind::warningkind, false), value)) {
    callAssigner(options, row->assigner, paramValue(true), option.name);
    return;
  }
  auto [warningName, kind] = _getWarningKind(value);
  // "507-" gives the text "507", the number 507 and nowarning.
  if (std::optional<std::uint32_t> number = basicTypes::_tryGetUnsignedDecimal(warningName)) {
    callAssigner(options, assigners::warnValueAssigner, warningValue{warningName, *number, kind},
                 option.name);
    return;
  }
  if (const valueRow* row =
          findValueRow(optionTable::optionValues(paramKind::warningkind, true), warningName)) {
    // Passes the table's full name, not the abbreviation typed, with number 0: "unusedv*" becomes
    // UNUSEDVAR, 0, aserror.
    callAssigner(options, row->assigner, warningValue{std::u16string(row->name), 0, kind}, option.name);
    return;
  }
  optionReports::unexpectedValue(value, option.name);
}

void callHandler(optionState& options, const optionRow& option, std::u16string_view value) {
  switch (option.handler) {
  case handlerKind::onOff:
    onOffHandler(options, option, value, false);
    return;
  case handlerKind::onOffAdvanced:
    onOffHandler(options, option, value, true);
    return;
  // The value is not compared with any name; the first row's assigner gets it whole. The kind must
  // have at least one value row, as front() on an empty span is undefined. The same holds for
  // noParam.
  case handlerKind::addParam:
    callAssigner(options, optionTable::optionValues(option.kind, option.warningNames).front().assigner,
                 paramValue(std::u16string(value)), option.name);
    return;
  case handlerKind::noParam:
    callAssigner(options, optionTable::optionValues(option.kind, option.warningNames).front().assigner,
                 paramValue(noParamValue{}), option.name);
    return;
  case handlerKind::warning:
    warningHandler(options, option, value);
    return;
  }
}

// A command file's text: UTF-16 or ANSI as its bytes tell, CR LF as LF. Only regular files are
// read: a device or a pipe could block or never end.
std::u16string readCommandFile(std::u16string_view name) {
  std::optional<std::string> path = platform::hostPath(name);
  if (!path)
    throw platform::fileError(std::u16string(name), u"Open", u"The file name is not valid on this host");
  // A name that does not exist passes this test and is left to readTextFile.
  if (platform::pathExists(name) && !platform::fileExists(name))
    throw platform::fileError(std::u16string(name), u"Open", u"Not a regular file");
  return platform::readTextFile(*path);
}

} // namespace

void parseInputStream(optionState& options, std::u16string_view text) {
  // A command file is read in place: its parameters come before those that follow it. The open
  // command files are kept on a stack of readers rather than on the machine stack, so that a chain
  // of command files of any length is read without recursion.
  struct openText {
    // text must be declared before reader: members are initialised in that order, and reader is
    // built from the text member.
    std::u16string text;
    parameterReader reader;
    explicit openText(std::u16string t) : text(std::move(t)), reader(text) {}
  };
  // unique_ptr keeps each openText at a fixed address while the vector grows, so a reader and the
  // text it was built from are never moved.
  std::vector<std::unique_ptr<openText>> commandFiles;
  parameterReader commandLine(text);
  for (;;) {
    // Chosen anew each round because the stack may have changed. With A, a redirection to F, then
    // B, and F holding C and D, the order is A, C, D, B.
    parameterReader& reader = commandFiles.empty() ? commandLine : commandFiles.back()->reader;
    std::optional<parameter> p = reader.next();
    // The innermost text is used up: return to the one that named it, or finish if that was the
    // command line.
    if (!p) {
      if (commandFiles.empty()) return;
      commandFiles.pop_back();
      continue;
    }
    try {
      if (p->kind == firstSymbolKind::redirection)
        commandFiles.push_back(std::make_unique<openText>(openCommandFile(options, p->text)));
      else
        processParameter(options, *p);
    } catch (...) {
      // Catches everything, including the raise from recursiveRedirection, so a command file named
      // twice gets this report as well. Reading goes on after the failed parameter.
      optionReports::invalidOption(p->text);
    }
  }
}

void processParameter(optionState& options, const parameter& p) {
  switch (p.kind) {
  case firstSymbolKind::arg:
    // filescount is raised together with files, so the two stay in step.
    ++options.filescount;
    options.files.push_back(assigners::_removeQuotesIfAny(p.text));
    return;
  case firstSymbolKind::options:
    processOptionParameter(options, p.text);
    return;
  case firstSymbolKind::redirection:
    processRedirectParameter(options, p.text);
    return;
  }
}

void processOptionParameter(optionState& options, std::u16string_view text) {
  std::optional<optionMatch> match = findOption(text);
  if (!match) {
    // No option name holds a "/": "/home/u/missing.cvx" is an absolute path whose file does not
    // exist (yet), and compiling it reports the missing file.
    if (text.substr(0, text.find(u':')).find(u'/') != std::u16string_view::npos) {
      // "home/u/missing.cvx" gets its leading "/" back and is stored as a source file. Only the
      // part before the first ":" is tested, so an unknown "foo:a/b" is still reported as an
      // invalid option.
      processParameter(options, parameter{firstSymbolKind::arg, u"/" + std::u16string(text)});
      return;
    }
    optionReports::invalidOption(text);
    return;
  }
  callHandlerByGroupKind(options, *match->row, match->rest);
}

// Serves direct callers of processParameter and nests a new parseInputStream; that function opens
// the redirections it meets itself and does not come here.
void processRedirectParameter(optionState& options, std::u16string_view text) {
  parseInputStream(options, openCommandFile(options, text));
}

std::u16string openCommandFile(optionState& options, std::u16string_view text) {
  // Removes nested pairs of quotes, but a bare "" is left as it is because at least three
  // characters are needed.
  while (text.size() >= 3 && text.front() == u'"' && text.back() == u'"')
    text = text.substr(1, text.size() - 2);
  // Compared in lower case, so names that differ only in case count as the same file.
  std::u16string lowered = platform::toLowerCase(text);
  if (std::find(options.alreadyusedfile.begin(), options.alreadyusedfile.end(), lowered) !=
      options.alreadyusedfile.end())
    optionReports::recursiveRedirection(text);
  std::u16string content = readCommandFile(text);
  // Recorded only after a successful read, so a file that failed may be named again, yet before
  // its parameters are processed, so a file that names itself is caught.
  options.alreadyusedfile.push_back(std::move(lowered));
  options.commandfiles.emplace_back(text);
  return content;
}

// With CHECK and minLength 1, "che:all" matches and returns ":all"; "checks" fails because it runs
// past the name. The result is a view into text and lives no longer than it.
std::optional<std::u16string_view> tryCompareOption(std::u16string_view text, std::uint32_t minLength,
                                                    std::u16string_view name) {
  std::size_t n = 0;
  for (; n < minLength; ++n) {
    if (n >= text.size() || n >= name.size() || platform::toUpperChar(text[n]) != name[n])
      return std::nullopt;
  }
  for (;; ++n) {
    // The end of text is tested first, which keeps text[n] within bounds.
    if (n == text.size() || text[n] == u':') return text.substr(n);
    if (n >= name.size() || platform::toUpperChar(text[n]) != name[n]) return std::nullopt;
  }
}

// Abbreviations that fit several rows go to the earliest: "l" is LISTING, while "listingf" is too
// long for it and reaches LISTINGFILE.
std::optional<optionMatch> findOption(std::u16string_view text) {
  for (const optionRow& row : optionTable::options())
    if (std::optional<std::u16string_view> rest = tryCompareOption(text, row.minLength, row.name))
      return optionMatch{&row, *rest};
  return std::nullopt;
}

void callHandlerByGroupKind(optionState& options, const optionRow& row, std::u16string_view rest) {
  if (row.group == optionTable::groupOptionKind::noparameters) {
    // Even a lone ":" counts as a parameter here.
    if (!rest.empty()) {
      optionReports::invalidOption(std::u16string(row.name) + u" Unexpected parameter " +
                                   std::u16string(rest));
      return;
    }
    callHandler(options, row, rest);
    return;
  }
  // rest is empty or starts with ":", which is dropped.
  std::u16string_view value = rest.empty() ? rest : rest.substr(1);
  if (row.group == optionTable::groupOptionKind::only1parameter) {
    callHandler(options, row, value);
    return;
  }
  // "range,stack-" with "," calls the handler for "range" and then "stack-". Empty pieces count
  // too: an option without a value gets one call with an empty value, and "a,,b" gets three calls.
  for (;;) {
    std::size_t separator = value.find(row.separator);
    callHandler(options, row, value.substr(0, separator));
    if (separator == std::u16string_view::npos) return;
    value.remove_prefix(separator + 1);
  }
}

// A leading sign wins and a trailing one then stays in the name: "+a-" gives "a-" and true. A lone
// "-" gives an empty name and false.
std::pair<std::u16string, bool> _getOnOff(std::u16string_view text) {
  if (!text.empty() && isOnOffModifier(text.front()))
    return {std::u16string(text.substr(1)), text.front() == u'+'};
  if (text.size() >= 2 && isOnOffModifier(text.back()))
    return {std::u16string(text.substr(0, text.size() - 1)), text.back() == u'+'};
  return {std::u16string(text), true};
}

std::pair<std::u16string, warningKind> _getWarningKind(std::u16string_view text) {
  // Called only with a character that isWarningModifier accepted, so the last case can only be
  // "*".
  auto kindOf = [](char16_t c) {
    return c == u'+' ? warningKind::aswarning : c == u'-' ? warningKind::nowarning : warningKind::aserror;
  };
  if (!text.empty() && isWarningModifier(text.front()))
    return {std::u16string(text.substr(1)), kindOf(text.front())};
  if (text.size() >= 2 && isWarningModifier(text.back()))
    return {std::u16string(text.substr(0, text.size() - 1)), kindOf(text.back())};
  return {std::u16string(text), warningKind::aswarning};
}

} // namespace cvx::compiler::optionReader
