// Test doubles for the message manager: settings whose answers a test sets field by field, and an
// output stream that collects the text (optionally behaving as a terminal, marking its colour).
#pragma once

#include "cvxc/Support/inputSourceFile/inputSourceFile.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

#include <map>
#include <string>
#include <vector>

namespace cvx::compiler::messageMgr::testing {

// Stands in for what the message manager takes from its surroundings: the settings it asks, the
// output it writes to and the source files its cursors point into. The settings answer from public
// fields, which a test may change between two calls, and the koyListing_ calls each leave one line
// of text in koyEntries. The output gathers its text in memory. Cursors built by at() point to a
// file object that the test has to keep alive.
class fakeSettings : public messageSettings {
public:
  bool warningsAsErrors = false;
  bool warningsOff = false;
  std::map<message::messageCode, warningKind> kinds;
  std::uint32_t maxErrors = 20;
  std::uint32_t maxWarnings = 100;
  bool listingNone = false;
  bool errorText = false;
  bool koy = false;
  std::u16string sourceName = u"main.cvx";
  // Starts as the predefined cursor, which stands for no position; a test sets a real one to see
  // where diagnostics without a cursor of their own are placed.
  cursor programCursor = basicTypes::_createPredefinedCursor();
  std::vector<std::u16string> koyEntries; // "<kind> c<code> <text> +<see-also count>"

  bool isWarningAsErrors() const override { return warningsAsErrors; }
  bool isWarningsOff() const override { return warningsOff; }
  // A number without an entry gives nullopt, which is a different answer from an entry holding
  // warningKind::nowarning. The lookup uses find because operator[] would insert an entry and
  // cannot be called on a const map.
  std::optional<warningKind> tryGetWarningKind(message::messageCode code) const override {
    const auto found = kinds.find(code);
    if (found == kinds.end()) return std::nullopt;
    return found->second;
  }
  std::uint32_t getMaxErrors() const override { return maxErrors; }
  std::uint32_t getMaxWarnings() const override { return maxWarnings; }
  bool isListingNone() const override { return listingNone; }
  bool isListingTextWithError() const override { return errorText; }
  bool isKoylisting() const override { return koy; }
  void koyListing_setInformation(const cursor&, message::messageCode code,
                                 const std::u16string& text) override {
    record(u"information", code, text, 0);
  }
  void koyListing_setWarning(const cursor&, message::messageCode code, const std::u16string& text,
                             const std::vector<cursor>& seeAlso) override {
    record(u"warning", code, text, seeAlso.size());
  }
  void koyListing_setError(const cursor&, message::messageCode code, const std::u16string& text,
                           const std::vector<cursor>& seeAlso) override {
    record(u"error", code, text, seeAlso.size());
  }
  void koyListing_setFatal(const cursor&, message::messageCode code, const std::u16string& text,
                           const std::vector<cursor>& seeAlso) override {
    record(u"fatal", code, text, seeAlso.size());
  }
  std::u16string mainSourceName() const override { return sourceName; }
  cursor programTreeCursor() const override { return programCursor; }

private:
  void record(std::u16string kind, message::messageCode code, const std::u16string& text,
              std::size_t seeAlso) {
    // The number is padded to three digits and only the count of see-also positions is kept: an
    // error with code 25 and two positions becomes "error c025 <text> +2".
    koyEntries.push_back(kind + u" c" + cvx::runtime::format2String(u"%03d", {code}) + u" " + text + u" +" +
                         cvx::runtime::format2String(u"%", {static_cast<unsigned>(seeAlso)}));
  }
};

class collectingOutput : public platform::textOutput {
public:
  explicit collectingOutput(bool terminal = false) : terminal_(terminal) {}
  void write(std::u16string_view text) override { text_ += text; }
  // The result tells the caller whether a colour was switched on. endErrorColour does not look at
  // terminal_, so it may only follow a call that returned true; otherwise a lone closing mark
  // lands in the text.
  bool beginErrorColour() override {
    if (terminal_) text_ += u"<red>";
    return terminal_;
  }
  void endErrorColour() override { text_ += u"</red>"; }
  std::string utf8() const { return std::string(text_.begin(), text_.end()); }

private:
  bool terminal_;
  std::u16string text_;
};

// A source file read by its name as given, without the options' redirection.
class namedFile : public cgen::inputSourceFile_interface {
public:
  // The second initializer reads the member readName_, since the parameter has been moved from by
  // then; this relies on readName_ being declared before messageName_. With one argument both
  // names are the same.
  explicit namedFile(std::u16string readName, std::u16string messageName = {})
      : readName_(std::move(readName)),
        messageName_(messageName.empty() ? readName_ : std::move(messageName)) {}
  std::u16string _getFileName() const override { return readName_; }
  std::u16string _getFileNameForErrorMessage() const override { return messageName_; }
  // The text is fetched on each call and not at construction, so an object that serves only as a
  // position needs no file behind it.
  std::u16string _read() const override { return readSourceText(readName_); }

private:
  std::u16string readName_;
  std::u16string messageName_;
};

// An endLine of 0 means that no end was given, and the end becomes the start: at(f, 3, 1) runs
// from 3:1 to 3:1, at(f, 3, 1, 3, 4) from 3:1 to 3:4. The cursor stores the address of file, so
// the file must outlive it.
inline cursor at(const basicTypes::sourceFile& file, std::uint32_t line, std::uint32_t column,
                 std::uint32_t endLine = 0, std::uint32_t endColumn = 0) {
  if (endLine == 0) endLine = line, endColumn = column;
  return cursor{&file, cvx::runtime::packCursor(line, column), cvx::runtime::packCursor(endLine, endColumn)};
}

} // namespace cvx::compiler::messageMgr::testing
