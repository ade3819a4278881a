// Loads a generated 200,000-line source into an editor and colours every row (goal: at least
// 20 MB/s of text), then types 10,000 characters in the middle of the text and 10,000 at its end
// (goal: the middle takes at most twice the time of the end). Prints the rates and the ratio.
// Then types runs of 10,000 to 80,000 characters into one new row, and presses Enter as often into
// an empty text: a typed character costs time in proportion to its row (doubling the run at most
// quadruples its time; goal: 40,000 characters well under a second) and an Enter a constant time
// (doubling the count at most doubles it).
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/tokenizer.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

using namespace cvx::edit;

namespace {

// Wall-clock seconds of the work; its processor seconds go to cpu (on a busy machine the wall
// clock also counts the time other processes held the core).
double seconds(const std::function<void()>& work, double* cpu = nullptr) {
  std::clock_t cpuStart = std::clock();
  auto start = std::chrono::steady_clock::now();
  work();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (cpu) *cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  return wall;
}

std::u16string generatedSource(int lines) {
  static const char16_t* const samples[] = {
      u"class predicates",
      u"    append : (A* Front, A* Tail) -> A* List. % joins two lists",
      u"clauses",
      u"    append([H | T], L) = [H | append(T, L)] :- !, X = 0x1F + 12.5e3.",
      u"    /* a comment that /* nests */ once */ write(\"text with \\\"quotes\\\"\"),",
      u"    _Unused = 'a', foreach I = std::fromTo(1, 10) do stdio::write(I) end foreach.",
  };
  std::u16string text;
  for (int k = 0; k < lines; ++k) {
    text += samples[k % 6];
    text.push_back(u'\n');
  }
  return text;
}

} // namespace

int main() {
  EditorModule module;
  FixedMetrics metrics;
  Editor editor(module, EditorKind::plain, u"bench.cvx", metrics);
  std::u16string source = generatedSource(200000);
  double megabytes = static_cast<double>(source.size() * sizeof(char16_t)) / 1e6;

  std::vector<Run> runs;
  double loadAndColourCpu = 0;
  double loadAndColour = seconds(
      [&] {
        editor.load(source);
        std::u16string row;
        std::uint32_t state = 0;
        ScanRules rules{editor.coloringType, editor.keywordSet.get(), true};
        ChunkRef head = editor.store.textHead();
        while (!head.isNil()) {
          head = editor.store.getRowText(head, row);
          tok_ScanLine(module.scan, rules, row, runs, state);
        }
      },
      &loadAndColourCpu);
  std::printf(
      "load and colour: %.1f MB in %.3f s = %.1f MB/s (goal >= 20); processor time %.3f s = %.1f MB/s\n",
      megabytes, loadAndColour, megabytes / loadAndColour, loadAndColourCpu, megabytes / loadAndColourCpu);

  auto typeAt = [&](int row) {
    edit_GotoLinePos(editor, row, 5);
    return seconds([&] {
      for (int k = 0; k < 10000; ++k) edit_Char(editor, static_cast<char16_t>(u'a' + k % 26));
    });
  };
  double middle = typeAt(editor.lineCount / 2);
  double end = typeAt(editor.lineCount);
  std::printf("10,000 characters: middle %.3f s, end %.3f s, ratio %.2f (goal <= 2)\n", middle, end,
              middle / end);

  // Each run in an editor of its own, as `repeat N char "x"` and `repeat N enter` of cvxedrun.
  auto timedRun = [&](int count, void (*key)(Editor&), double* cpu) {
    Editor fresh(module, EditorKind::plain, u"bench.cvx", metrics);
    fresh.load(u"");
    return seconds(
        [&] {
          for (int k = 0; k < count; ++k) key(fresh);
        },
        cpu);
  };
  struct growth {
    const char* what;
    void (*key)(Editor&);
    double goal; // the most that doubling the count may multiply the time by
  };
  const growth rows[] = {
      {"typed characters in one row", [](Editor& e) { edit_Char(e, u'x'); }, 4},
      {"Enters", [](Editor& e) { edit_Enter(e); }, 2},
  };
  for (const growth& row : rows) {
    double previous = 0;
    for (int count : {10000, 20000, 40000, 80000}) {
      double cpu = 0;
      double wall = timedRun(count, row.key, &cpu);
      std::printf("%d %s: %.3f s (processor %.3f s), %.2f us each", count, row.what, wall, cpu,
                  wall / count * 1e6);
      if (previous > 0) std::printf(", %.2f times the half count (goal <= %.0f)", wall / previous, row.goal);
      std::printf("\n");
      previous = wall;
    }
  }
  return 0;
}
