// Parser speed: parses a generated source of about 100,000 lines of varied declarations and
// clauses, first with a builder that makes nothing but cursors and list cells (the parser alone),
// then through the compiler's phase-1 entry with the real syntax-tree builder, and prints lines
// per second for each (best of several runs, and the first run, which also pays for fresh memory).
// Before the timed runs, the first parse of the process through the syntax-tree builder gives the
// memory figure: the most memory the parse had at once, per source line (the tree it leaves plus
// the parser's working memory at its peak; the source text itself is not counted).
// `parser_bench --once` parses the source once with the null builder and prints nothing else: the
// run to give a profiler (valgrind --tool=callgrind) for the parser's own instructions per line;
// `parser_bench --once-tree` does the same through the syntax-tree builder (the builder's share is
// the difference of the two).
// Not a test: it reports, it does not judge.
#include "benchSource.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/yTree/yTreeMemory.h"
#include "cvxc/yTree/yTreeParse.h"
#include "cvxcgen/parser/chunkArena.h"
#include "cvxcgen/parser/parser.h"
#include "heapCounter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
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
  // In the tree space, where list cells can refer to the one node every operation returns.
  cvx::compiler::yTree::ChunkArena memory_{1 << 20};
  int& node_ = *::new (memory_.allocate(sizeof(int), alignof(int))) int(0);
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

struct Timing {
  double best = 1e100;
  double first = 0;
  bool clean = true;
};

// Times `runs` parses of fresh copies of `source` (the parser decodes literals in place); `parse`
// returns whether the text parsed without errors.
template <class Parse> Timing timeRuns(int runs, const std::u16string& source, Parse parse) {
  Timing t;
  for (int run = 0; run < runs; ++run) {
    std::u16string text = source;
    auto start = std::chrono::steady_clock::now();
    t.clean = parse(std::move(text)) && t.clean;
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run == 0) t.first = seconds;
    t.best = std::min(t.best, seconds);
  }
  return t;
}

void report(const char* what, int lines, std::size_t characters, const Timing& t) {
  std::printf("%s: %d lines, %zu characters, best of 5: %.3f s, %.0f lines per second (first run %.0f)%s\n",
              what, lines, characters, t.best, lines / t.best, lines / t.first,
              t.clean ? "" : " (the source had errors)");
}

// Parses `source` once through the compiler's phase-1 entry and prints the memory it took: the
// growth of the run-wide tree arena (what stays) and the peak growth of the heap during the parse
// (working memory, which the parse gives back or keeps for the next one).
bool reportParseMemory(const std::u16string& source, int lines, const inputSourceFile_interface& file) {
  std::u16string text = source;
  const std::size_t heapBefore = cvx::bench::heapInUse();
  cvx::bench::resetHeapPeak();
  const std::size_t treeBefore = cvx::compiler::yTree::runWideTreeMemoryBytes();
  const std::uint32_t errorsBefore = cvx::compiler::messageMgr::_getErrorCount();
  const bool clean = cvx::compiler::yTree::_parseSourceText(&file, std::move(text)) != nullptr &&
                     cvx::compiler::messageMgr::_getErrorCount() == errorsBefore;
  const double tree = double(cvx::compiler::yTree::runWideTreeMemoryBytes() - treeBefore);
  const double heap = double(cvx::bench::heapPeak() - heapBefore);
  std::printf("parse memory through the syntax-tree builder: %.0f bytes per line at the peak (tree arena "
              "%.0f, heap %.0f)%s\n",
              (tree + heap) / lines, tree / lines, heap / lines, clean ? "" : " (the source had errors)");
  return clean;
}

// One parse with the null builder; whether it was clean.
bool parseOnce(std::u16string text, const inputSourceFile_interface& file) {
  NullBuilder builder;
  NullMessages sink;
  auto tree = syntax::ParseText(&file, text.data(), text.size(), &builder, &sink);
  return tree && sink.count == 0;
}

} // namespace

int main(int argc, char** argv) {
  int lines = 0;
  const std::u16string source = cvx::bench::generateSource(100000, lines);
  NullSourceFile file;
  if (argc > 1 && std::string(argv[1]) == "--once") {
    const bool clean = parseOnce(source, file);
    std::printf("parser: %d lines, %zu characters, parsed once%s\n", lines, source.size(),
                clean ? "" : " (the source had errors)");
    return clean ? 0 : 1;
  }
  if (argc > 1 && std::string(argv[1]) == "--once-tree") {
    const std::uint32_t errorsBefore = cvx::compiler::messageMgr::_getErrorCount();
    const bool clean = cvx::compiler::yTree::_parseSourceText(&file, source) != nullptr &&
                       cvx::compiler::messageMgr::_getErrorCount() == errorsBefore;
    std::printf("parser with syntax-tree builder: %d lines, %zu characters, parsed once%s\n", lines,
                source.size(), clean ? "" : " (the source had errors)");
    return clean ? 0 : 1;
  }
  const bool memoryClean = reportParseMemory(source, lines, file);

  Timing parser = timeRuns(5, source, [&](std::u16string text) { return parseOnce(std::move(text), file); });
  report("parser", lines, source.size(), parser);

  // Phase 1 as the compiler runs it: the text moved in, nodes in the run-wide arena, messages to
  // the message manager (the generated source has none).
  Timing tree = timeRuns(5, source, [&](std::u16string text) {
    const std::uint32_t errorsBefore = cvx::compiler::messageMgr::_getErrorCount();
    return cvx::compiler::yTree::_parseSourceText(&file, std::move(text)) != nullptr &&
           cvx::compiler::messageMgr::_getErrorCount() == errorsBefore;
  });
  report("parser with syntax-tree builder", lines, source.size(), tree);
  return memoryClean && parser.clean && tree.clean ? 0 : 1;
}
