// Parser speed: parses a generated source of about 100,000 lines of varied declarations and
// clauses with a builder that makes nothing but cursors and list cells, and prints lines per
// second (best of several runs). Not a test: it reports, it does not judge.
#include "cvxcgen/parser/parser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory_resource>
#include <string>

namespace {

using namespace cvx::cgen;

class NullSourceFile : public inputSourceFile_interface {
public:
  std::u16string _getFileName() const override { return u"bench.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"bench.cvx"; }
  std::u16string _read() const override { return {}; }
};

class NullBuilder : public yTreeBuilder_interface {
public:
  NullBuilder() : yTreeBuilder_interface(memory_) {}
  const cursor* mk_Cursor(const inputSourceFile* source, PackedCursor start, PackedCursor end) override {
    return new (memory_.allocate(sizeof(cursor), alignof(cursor))) cursor{source, start, end};
  }
  const cursor* mk_CursorStartEnd(const cursor& first, const cursor& last) override {
    return new (memory_.allocate(sizeof(cursor), alignof(cursor))) cursor{first.file, first.start, last.end};
  }
  const cursor* mk_Cursor2(const inputSourceFile* source, PackedCursor position) override {
    return mk_Cursor(source, position, position);
  }
#include "nullBuilder.inc"

private:
  std::pmr::monotonic_buffer_resource memory_;
  int node_ = 0;
};

class NullMessages : public cMessageMgr_interface {
public:
  int count = 0;
  void cInternalError(const cursor&, std::u16string_view) override { ++count; }
  void cEndCompilerPhase(const cursor&) override {}
  void cSyntaxError(const cursor&) override { ++count; }
  void cSyntaxErrorStackOverflow(const cursor&) override { ++count; }
  void cInvalidIntegralLiteral(const cursor&) override { ++count; }
  void cInvalidFloatingPointLiteral(const cursor&) override { ++count; }
  void cInvalidCharacterLiteral(const cursor&) override { ++count; }
  void cTokenExpected(const cursor&, std::u16string_view) override { ++count; }
  void cInvalidEscapeSequence(const cursor&) override { ++count; }
  void cNotTerminatedLiteral(const cursor&) override { ++count; }
  void cNotTerminatedComment(const cursor&) override { ++count; }
  void cNotExpectedCharacter(const cursor&, std::uint32_t) override { ++count; }
  void cNotExpectedEndOfFile(const cursor&) override { ++count; }
  void cLowerCaseIdentifierExpected(const cursor&, std::u16string_view) override { ++count; }
};

// About `lines` lines: a class with domains and predicates, then clauses of several shapes.
std::u16string generateSource(int lines, int& produced) {
  std::u16string s = u"implement bench\n  open core, list\n";
  produced = 2;
  int n = 0;
  while (produced < lines) {
    std::u16string i = std::u16string(u"p") + char16_t(u'a' + n % 26) + char16_t(u'0' + n % 10);
    switch (n % 5) {
    case 0:
      s += u"domains\n  d" + i + u" = f(integer X, string Y); g; h(real*).\n";
      produced += 2;
      break;
    case 1:
      s += u"class predicates\n  " + i + u" : (integer X, string Y) -> integer determ (i,o) [inline].\n";
      produced += 2;
      break;
    case 2:
      s += u"clauses\n  " + i +
           u"(X, Y) = Z :-\n    Z = X * 2 + Y div 3 - 1,\n"
           u"    if Z > 10 then stdio::write(\"big\", Z) else fail end if.\n";
      produced += 4;
      break;
    case 3:
      s += u"clauses\n  " + i +
           u"(L) :-\n    % a comment line\n    M = [ E + 1 || E = getMember_nd(L) ],\n"
           u"    foreach X = getMember_nd(M) do console::write(X), nl() end foreach.\n";
      produced += 5;
      break;
    case 4:
      s += u"facts\n  " + i +
           u"_fact : (string Name, unsigned Count) nondeterm.\n"
           u"clauses\n  " +
           i + u"_r() :- F = { (A) = A + 1 }, _ = F(2), try q() catch _ do succeed end try.\n";
      produced += 4;
      break;
    }
    ++n;
  }
  s += u"end implement bench\n";
  produced += 1;
  return s;
}

} // namespace

int main() {
  int lines = 0;
  const std::u16string source = generateSource(100000, lines);
  double best = 1e100;
  int messages = 0;
  for (int run = 0; run < 5; ++run) {
    std::u16string text = source; // the parser decodes literals in place
    NullSourceFile file;
    NullBuilder builder;
    NullMessages sink;
    auto start = std::chrono::steady_clock::now();
    auto tree = syntax::ParseText(&file, text.data(), text.size(), &builder, &sink);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    messages = sink.count + (tree ? 0 : 1000000);
  }
  std::printf("parser: %d lines, %zu characters, best of 5: %.3f s, %.0f lines per second%s\n", lines,
              source.size(), best, lines / best, messages ? " (the source had errors)" : "");
  return messages ? 1 : 0;
}
