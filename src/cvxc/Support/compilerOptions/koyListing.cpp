// The development environment's listing (see koyListing.h). Facts are kept per kind in recording
// order and written kind after kind: module, error, fatal, warning, information, include,
// requires2, statistics, anyterm. A position is written c7("file",line,col,endLine,endCol).

#include "cvxc/Support/compilerOptions/koyListing.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/fileRoutines/runFileGuard.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "platform/paths.h"
#include "platform/textFile.h"
#include "runtimeCore/format2String.h"
#include "runtimeCore/packedCursor.h"

#include <optional>

namespace cvx::compiler::koyListing {

namespace {

// Turns the events of a run into fact strings and writes them out together at the end. Each
// recorder formats its fact at once and adds it to the single store behind facts(), so later
// changes to the caller's data do not alter it. factText joins the stored facts without changing
// them; save writes that text and then empties the store. Recorders must therefore run before
// save, since a fact recorded afterwards goes to the next save.
struct listingFacts {
  std::vector<std::u16string> module, error, fatal, warning, information, include, requires2;
  std::optional<std::u16string> statistics;
  std::vector<std::u16string> anyterm;
};

// The store is created on the first call and lives until the program ends, so recorders need no
// set-up step.
listingFacts& facts() {
  static listingFacts store;
  return store;
}

// The run time's text form of a string: quoted, with escapes.
std::u16string quoted(std::u16string_view text) {
  return runtime::textForm(runtime::formatArgument(text));
}

// A predefined cursor, or one without a file, becomes the empty name and four zeros, so the fact
// keeps the same number of arguments. The test must stay ahead of the use of where.file.
std::u16string compCursor(const basicTypes::cursor& where) {
  if (basicTypes::isPredefinedCursor(where) || where.file == nullptr) return u"c7(\"\",0,0,0,0)";
  auto start = runtime::unpackCursor(where.start);
  auto end = runtime::unpackCursor(where.end);
  return u"c7(" + quoted(where.file->_getFileName()) + u"," + decimalText(start.line) + u"," +
         decimalText(start.column) + u"," + decimalText(end.line) + u"," + decimalText(end.column) + u")";
}

// No cursors give [] and two give [c7(...),c7(...)]: the comma goes before each element except the
// first.
std::u16string cursorList(const std::vector<basicTypes::cursor>& cursors) {
  std::u16string out = u"[";
  for (std::size_t i = 0; i < cursors.size(); ++i) out += (i ? u"," : u"") + compCursor(cursors[i]);
  return out + u"]";
}

// Shared form of the error, warning and fatal facts. Code 507 without a position or further
// cursors gives warning(c7("",0,0,0,0),507,"text",[]); factText adds the closing full stop.
std::u16string diagnostic(std::u16string_view name, const basicTypes::cursor& where, std::uint32_t code,
                          std::u16string_view text, const std::vector<basicTypes::cursor>& seeAlso) {
  return std::u16string(name) + u"(" + compCursor(where) + u"," + decimalText(code) + u"," + quoted(text) +
         u"," + cursorList(seeAlso) + u")";
}

} // namespace

void koyListing_setModule(std::u16string_view fileName) {
  facts().module.push_back(u"module(" + quoted(fileName) + u")");
}

void koyListing_setInclude(const basicTypes::cursor& where, std::u16string_view fileName) {
  // An include without a file name is dropped, whereas the other recorders that take a position
  // keep their fact and write what compCursor gives.
  if (basicTypes::isPredefinedCursor(where) || where.file == nullptr || where.file->_getFileName().empty())
    return;
  facts().include.push_back(u"include(" + compCursor(where) + u"," + quoted(fileName) + u")");
}

void koyListing_setInformation(const basicTypes::cursor& where, std::uint32_t code,
                               std::u16string_view text) {
  facts().information.push_back(u"information(" + compCursor(where) + u"," + decimalText(code) + u"," +
                                quoted(text) + u")");
}

void koyListing_setError(const basicTypes::cursor& where, std::uint32_t code, std::u16string_view text,
                         const std::vector<basicTypes::cursor>& seeAlso) {
  facts().error.push_back(diagnostic(u"error", where, code, text, seeAlso));
}

void koyListing_setWarning(const basicTypes::cursor& where, std::uint32_t code, std::u16string_view text,
                           const std::vector<basicTypes::cursor>& seeAlso) {
  facts().warning.push_back(diagnostic(u"warning", where, code, text, seeAlso));
}

void koyListing_setFatal(const basicTypes::cursor& where, std::uint32_t code, std::u16string_view text,
                         const std::vector<basicTypes::cursor>& seeAlso) {
  facts().fatal.push_back(diagnostic(u"fatal", where, code, text, seeAlso));
}

void koyListing_setRequires(std::u16string_view mainSource, const basicTypes::cursor& where,
                            std::u16string_view requiredFile, const std::vector<std::u16string>& texts) {
  std::u16string list = u"[";
  // Texts a and b give ["a","b"]; no texts give [].
  for (std::size_t i = 0; i < texts.size(); ++i) list += (i ? u"," : u"") + quoted(texts[i]);
  list += u"]";
  facts().requires2.push_back(u"requires2(" + compCursor(where) + u"," + quoted(requiredFile) + u"," + list +
                              u"," + quoted(mainSource) + u")");
}

void koyListing_setAnyTerm(std::u16string_view termText) {
  facts().anyterm.push_back(u"anyterm(" + quoted(termText) + u")");
}

void setStatistics(std::uint32_t lines, std::uint32_t milliseconds) {
  facts().statistics = u"statistics(" + decimalText(lines) + u"," + decimalText(milliseconds) + u")";
}

std::u16string factText() {
  const listingFacts& f = facts();
  std::u16string out = u"\nclauses\n";
  bool any = false;
  // This list sets the order of the output. A vector added to listingFacts is written only if it
  // is also named here or gets its own loop.
  for (const auto* group :
       {&f.module, &f.error, &f.fatal, &f.warning, &f.information, &f.include, &f.requires2}) {
    for (const std::u16string& line : *group) {
      out += line + u".\n";
      any = true;
    }
  }
  if (f.statistics) {
    out += *f.statistics + u".\n";
    any = true;
  }
  for (const std::u16string& line : f.anyterm) {
    out += line + u".\n";
    any = true;
  }
  // Stands in for the facts when none was recorded, so "clauses" is never the last line. Each part
  // above must set any for this to hold.
  if (!any) out += u"%<--noFacts-->%\n";
  return out;
}

std::optional<message::message> save(std::u16string_view listingName) {
  std::optional<message::message> failure;
  std::u16string fileName;
  // Drops every double quote, not just an enclosing pair. A name made only of quotes becomes
  // empty, and then nothing is written.
  for (char16_t c : listingName)
    if (c != u'"') fileName += c;
  if (!fileName.empty()) {
    try {
      std::optional<std::string> path = platform::hostPath(fileName);
      // Raised as a fileError so that a bad name takes the same way out as a failed write, through
      // the catch below.
      if (!path) throw platform::fileError(fileName, u"Open", u"The file name is not valid on this host");
      fileRoutines::claimOutputFile(fileName, fileRoutines::outputPurpose::developmentListing);
      platform::textFileWriter writer(*path, platform::textFileEncoding::utf16);
      writer.write(factText());
      // Closed inside the try, so that a fileError raised by closing is reported too.
      writer.close();
    } catch (const platform::fileError& error) {
      failure = message::fileerror(fileName, u"KoyLising save", error.systemMessage());
      messageMgr::errorAndContinueWithoutCursor(*failure);
    }
  }
  // Reached after a write, after a caught fileError and with an empty name, so old facts do not
  // leak into the next listing.
  facts() = listingFacts{};
  return failure;
}

} // namespace cvx::compiler::koyListing
