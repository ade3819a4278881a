// Test-support objects for the parser: a builder that renders every node as text when it is made
// (so the root's text is the golden dump of the whole tree), a message object that records each
// report as a line, and a source file. Positions print as line:column-line:column.
#pragma once

#include "cvxcgen/parser/cMessageMgr_interface.h"
#include "cvxcgen/parser/chunkArena.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "cvxcgen/parser/yTreeBuilder_interface.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace cvx::cgen::parsertest {

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

class TestSourceFile : public inputSourceFile_interface {
public:
  std::u16string _getFileName() const override { return u"test.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"test.cvx"; }
  std::u16string _read() const override { return {}; }
};

class DumpBuilder : public yTreeBuilder_interface {
public:
  DumpBuilder(bool showPositions = false) : yTreeBuilder_interface(memory_), showPositions_(showPositions) {}
  DumpBuilder(const DumpBuilder&) = delete;
  DumpBuilder& operator=(const DumpBuilder&) = delete;
  ~DumpBuilder() override {
    for (std::string* n : nodes_) n->~basic_string();
  }

  // What the expression-list checks were called with, in order.
  std::vector<std::string> checks;

  const cursor* mk_Cursor(const inputSourceFile* source, PackedCursor start, PackedCursor end) override;
  const cursor* mk_CursorStartEnd(const cursor& first, const cursor& last) override;
  const cursor* mk_Cursor2(const inputSourceFile* source, PackedCursor position) override;

#include "dumpBuilder.inc"

  static std::string text(const void* node) {
    return node ? *static_cast<const std::string*>(node) : "null";
  }

private:
  template <class T> static T as(const std::string* s) {
    return reinterpret_cast<T>(s);
  }
  const std::string* render(const char* operation, std::initializer_list<std::string> parts);
  std::string at(const cursor& c) const;
  static std::string node(const void* n) {
    return text(n);
  }
  static std::string quote(std::u16string_view s) {
    return "\"" + toUtf8(s) + "\"";
  }
  template <class T> static std::string list(yList<T> l) {
    std::string s = "[";
    for (const yListCell* c = l.cells(); c; c = c->next) s += (c == l.cells() ? "" : ", ") + text(c->element);
    return s + "]";
  }

  // Nodes (their texts) live in the tree space, where list cells can refer to them.
  compiler::yTree::ChunkArena memory_{64 << 10};
  std::vector<std::string*> nodes_;
  std::deque<cursor> cursors_;
  bool showPositions_;
};

// Records every report as "line:column: cNNN text".
class MessageRecorder : public cMessageMgr_interface {
public:
  std::vector<std::string> lines;
  int endPhaseCalls = 0;

  void cInternalError(const cursor& c, std::u16string_view t) override {
    add(c, 98, "Internal error: " + toUtf8(t));
  }
  void cEndCompilerPhase(const cursor&) override { ++endPhaseCalls; }
  void cSyntaxError(const cursor& c) override { add(c, 150, "Syntax error"); }
  void cSyntaxErrorStackOverflow(const cursor& c) override { add(c, 158, "Overflow during syntax parse"); }
  void cInvalidIntegralLiteral(const cursor& c) override { add(c, 110, "Invalid integer literal format"); }
  void cInvalidFloatingPointLiteral(const cursor& c) override {
    add(c, 111, "Invalid floating literal format");
  }
  void cInvalidCharacterLiteral(const cursor& c) override { add(c, 112, "Invalid character literal format"); }
  void cTokenExpected(const cursor& c, std::u16string_view t) override {
    add(c, 161, "Syntax error: '" + toUtf8(t) + "' is expected");
  }
  void cInvalidEscapeSequence(const cursor& c) override { add(c, 113, "Invalid escape sequence"); }
  void cNotTerminatedLiteral(const cursor& c) override { add(c, 115, "Unterminated literal"); }
  void cNotTerminatedComment(const cursor& c) override {
    add(c, 116, "Unexpected end of file - unterminated comment");
  }
  void cNotExpectedCharacter(const cursor& c, std::uint32_t code) override;
  void cNotExpectedEndOfFile(const cursor& c) override { add(c, 173, "Unexpected end of file"); }
  void cLowerCaseIdentifierExpected(const cursor& c, std::u16string_view name) override {
    add(c, 155, "The identifier '" + toUtf8(name) + "' must start with a lowercase letter");
  }

private:
  void add(const cursor& c, int number, const std::string& text);
};

// Parses `source` (UTF-8) with a dump builder; the dump of the tree ("no tree" when abandoned)
// and the recorded messages.
struct ParseOutcome {
  std::string tree;
  std::vector<std::string> messages;
  int endPhaseCalls = 0;
  bool hasTree = false;
};
ParseOutcome parseForTest(std::string_view source, bool showPositions = false);

// The dump with every element of a non-empty list on a line of its own, indented by depth.
std::string formatDump(std::string_view dump);

} // namespace cvx::cgen::parsertest
