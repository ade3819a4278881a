// The front end on the parser benchmark's generated source (200,000 lines unless a count is
// given), written as a UTF-8 file. Three steps run, each in a fresh process of this program so that
// its peak memory is its own: "decode" reads the file and decodes it to the compiler's text;
// "syntax" does that and phases 1-2 (parse, syntax-tree check); "semantic" does that and phase 3
// (the translation into a fresh compilation unit). Per step it prints the best processor time of
// three runs (the machines these benchmarks run on are shared: the time a busy machine keeps the
// process waiting is not the step's work) with lines and megabytes of source per second, its ratio
// to decoding, the process's
// peak resident memory per source byte (getrusage of the child), and the memory the trees took
// by their own counters: the syntax-tree arena per source byte and the semantic regions per line.
// `frontEnd_bench --instructions [LINES]` prints instead the instructions each step executes, the
// machine-independent figure that a loaded machine does not disturb: each step runs under
// callgrind (valgrind --tool=callgrind), counting only inside the step itself (not the process's
// start-up), with instructions per line and the ratio to decoding. The whole `cvxc /syntax`
// process is counted with `valgrind --tool=callgrind cvxc /syntax FILE` on a file that
// `--write` made (its "summary:" line).
// `frontEnd_bench --step NAME FILE` runs one step alone (for a profiler); `--write FILE [LINES]`
// only writes the source.
// Not a test: it reports, it does not judge.
#include "benchSource.h"
#include "callgrindCount.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/inputSourceFile/inputSourceFile.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/y2eTranslator/y2eClauseTreeRelease.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeMemory.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "platform/textEncoding.h"
#include "processorTime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;

// What one step measured inside its process.
struct stepResult {
  double seconds = 0;           // the step's own wall time
  double treeArenaBytes = 0;    // syntax-tree arena taken
  double semanticBytes = 0;     // semantic regions in use
  std::uint32_t errors = 0;     // diagnostics counted as errors (the source has none)
  std::size_t decodedUnits = 0; // code units of the decoded text
};

std::u16string compilerName(const std::string& path) {
  return platform::utf8ToUtf16(path);
}

using bench::processorSeconds;

stepResult runStep(const std::string& step, const std::string& path) {
  stepResult r;
  const std::u16string name = compilerName(path);
  const double start = processorSeconds();
  std::u16string text = readSourceText(name);
  r.decodedUnits = text.size();
  if (step != "decode") {
    inputSourceFile source(name, name);
    const std::size_t arenaBefore = yTree::runWideTreeMemoryBytes();
    const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&source, std::move(text));
    if (tree) yTreeChecker::checkSyntaxTree(tree);
    r.treeArenaBytes = double(yTree::runWideTreeMemoryBytes() - arenaBefore);
    if (step == "semantic" && tree) {
      eTree::builtIn::embeddedScopesBuilder::_class_facts_initializer();
      compilerOptions options;
      // As the compiler does when no browse information is asked: the tree behind the clauses
      // translated is given back as the translation goes on.
      y2eTranslator::releaseTreeBehindClauses(true);
      eTree::eCompilationUnit* unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options);
      (void)unit;
      r.semanticBytes = double(eTree::runRegion().usedBytes() + eTree::fileRegion().usedBytes());
    }
  }
  r.seconds = processorSeconds() - start;
  r.errors = messageMgr::_getErrorCount();
  return r;
}

// One step in a child process of this program: its result line and its peak resident bytes.
struct childRun {
  stepResult result;
  double peakBytes = 0;
  double processSeconds = 0; // the child's processor time, start-up included
  bool ok = false;
};

childRun runChild(const std::string& step, const std::string& path) {
  childRun c;
  int fds[2];
  if (pipe(fds) != 0) return c;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl("/proc/self/exe", "frontEnd_bench", "--step", step.c_str(), path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return c;
  c.ok = std::sscanf(out.c_str(), "%lf %lf %lf %u %zu", &c.result.seconds, &c.result.treeArenaBytes,
                     &c.result.semanticBytes, &c.result.errors, &c.result.decodedUnits) == 5;
  c.peakBytes = double(usage.ru_maxrss) * 1024;
  c.processSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return c;
}

// Writes the generated source as UTF-8; returns its lines.
int writeSource(const std::string& path, int wanted) {
  int lines = 0;
  const std::string bytes = platform::utf16ToUtf8(bench::generateSource(wanted, lines));
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return lines;
}

// The instructions of one step, counted by callgrind inside main only (the step, without the
// process's start-up); 0 when valgrind failed.
double countInstructions(const std::string& step, const std::string& path, const std::string& folder) {
  return bench::callgrindInstructions({"main"}, {"--step", step, path}, folder + "/callgrind." + step);
}

int countAllInstructions(int wanted) {
  char folder[] = "/tmp/frontEndBenchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string path = std::string(folder) + "/frontEnd.cvx";
  const int lines = writeSource(path, wanted);
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const double bytes = double(file.tellg());
  std::printf("%d lines, %.1f MB of source; instructions counted by callgrind inside each step\n", lines,
              bytes / 1e6);
  bool clean = true;
  double decodeInstructions = 0;
  for (const char* step : {"decode", "syntax", "semantic"}) {
    const double n = countInstructions(step, path, folder);
    if (n == 0) {
      std::printf("%-9s failed (is valgrind installed?)\n", step);
      clean = false;
      continue;
    }
    if (decodeInstructions == 0) decodeInstructions = n;
    std::printf("%-9s %8.3f G instructions, %7.0f per line, %6.1f per source byte, %5.2f of decoding\n", step,
                n / 1e9, n / lines, n / bytes, n / decodeInstructions);
    std::fflush(stdout);
  }
  std::remove(path.c_str());
  rmdir(folder);
  return clean ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  const cvx::bench::benchTreeServices treeServices;
  if (argc == 4 && std::strcmp(argv[1], "--step") == 0) {
    const stepResult r = runStep(argv[2], argv[3]);
    std::printf("%.9f %.0f %.0f %u %zu\n", r.seconds, r.treeArenaBytes, r.semanticBytes, r.errors,
                r.decodedUnits);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--write") == 0) {
    std::printf("%d lines\n", writeSource(argv[2], argc > 3 ? std::atoi(argv[3]) : 200000));
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--instructions") == 0)
    return countAllInstructions(argc > 2 ? std::atoi(argv[2]) : 200000);
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 200000;
  char folder[] = "/tmp/frontEndBenchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string path = std::string(folder) + "/frontEnd.cvx";
  const int lines = writeSource(path, wanted);
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const double bytes = double(file.tellg());
  std::printf("%d lines, %.1f MB of source\n", lines, bytes / 1e6);

  bool clean = true;
  double decodeSeconds = 0;
  for (const char* step : {"decode", "syntax", "semantic"}) {
    childRun best;
    for (int run = 0; run < 3; ++run) {
      const childRun c = runChild(step, path);
      clean = clean && c.ok && c.result.errors == 0;
      if (c.ok && (!best.ok || c.result.seconds < best.result.seconds)) best = c;
    }
    if (!best.ok) {
      std::printf("%-9s failed\n", step);
      continue;
    }
    const double s = best.result.seconds;
    if (decodeSeconds == 0) decodeSeconds = s;
    std::printf("%-9s %7.3f s, %6.2f M lines/s, %6.1f MB/s, %5.2f of decoding; process %.3f s of processor, "
                "peak %.1f bytes per source byte",
                step, s, lines / s / 1e6, bytes / s / 1e6, s / decodeSeconds, best.processSeconds,
                best.peakBytes / bytes);
    if (best.result.treeArenaBytes > 0)
      std::printf("; syntax tree %.1f bytes per source byte", best.result.treeArenaBytes / bytes);
    if (best.result.semanticBytes > 0)
      std::printf("; semantic tree %.0f bytes per line", best.result.semanticBytes / lines);
    std::printf("%s\n", best.result.errors ? " (the source had errors)" : "");
    std::fflush(stdout);
  }
  std::remove(path.c_str());
  rmdir(folder);
  return clean ? 0 : 1;
}
