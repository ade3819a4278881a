// C++ header generation on a generated unit of 500 classes and 500 interfaces, each with 20
// predicates and 10 domains: phase 4's processor time on the unit, the first generation of the
// headers into an empty directory and a second generation over the unchanged headers, which
// must write nothing, and a generation into the emptied directory again. Printed are the first
// generation against phase 4 (the goal is at most 0.25) and the second against the first (at
// most 0.5). For scale, the same files are then written and read again alone, as the generator
// writes and reads them: the part of the first and of the unchanged generation that is the file
// system's, which generation cannot go below. Best of three runs each; the headers go
// to a fresh directory under the system's temporary directory. Pass another number of scopes of
// each kind on the command line. Not a test: it reports, it does not judge.
#include "benchCompilerInputs.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/cvx2c/cvx2c.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "platform/folderHandle.h"
#include "platform/textFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;
namespace fs = std::filesystem;

// Processor time of a run, split into the time in the program and the time in the kernel (file
// creation is mostly the latter).
struct processorTime {
  double user = 1e100;
  double system = 1e100;
  double total() const { return user + system; }
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

processorTime timeOf(const auto& run) {
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  run();
  ::getrusage(RUSAGE_SELF, &after);
  return {seconds(after.ru_utime) - seconds(before.ru_utime),
          seconds(after.ru_stime) - seconds(before.ru_stime)};
}

// Keeps the run with the least processor time.
void keepBest(processorTime& best, const processorTime& run) {
  if (run.total() < best.total()) best = run;
}

std::u16string text(int n) {
  std::string s = std::to_string(n);
  return {s.begin(), s.end()};
}

// Ten domains (enumerations, structures, numeric domains, predicate domains of both kinds) and
// twenty predicates (C-callable ones with parameters, placeholders, a string function).
std::u16string members(int scope) {
  std::u16string s = u"domains\n";
  for (int k = 0; k < 2; ++k) {
    std::u16string id = text(scope) + u"_" + text(k);
    s += u"    color" + text(k) + u" = red" + id + u"; green" + id + u"; blue" + id + u".\n";
    s += u"    shape" + text(k) + u" = circle" + id + u"(integer Radius); rect" + id +
         u"(integer Width, real Height); none" + id + u".\n";
    s += u"    level" + text(k) + u" = integer [-100 .. 100].\n";
    s += u"    compare" + text(k) + u" = (integer A, integer B) -> integer language c.\n";
    s += u"    event" + text(k) + u" = (integer Code, shape" + text(k) + u" S).\n";
  }
  s += u"predicates\n";
  for (int k = 0; k < 10; ++k) {
    s += u"    call" + text(k) + u" : (integer A, string B, shape0 S [out]) -> integer language c.\n";
    s += u"    step" + text(k) + u" : (color1 C, level0 L).\n";
  }
  return s;
}

std::u16string unitSource(int scopes) {
  std::u16string s;
  for (int i = 0; i < scopes; ++i)
    s += u"interface face" + text(i) + u"\n" + members(i) + u"end interface face" + text(i) + u"\n\n";
  for (int i = 0; i < scopes; ++i)
    s += u"class kind" + text(i) + u"\n" + members(i) + u"end class kind" + text(i) + u"\n\n";
  return s;
}

std::map<std::string, fs::file_time_type> stamps(const fs::path& dir) {
  std::map<std::string, fs::file_time_type> result;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    result[entry.path().filename().string()] = entry.last_write_time();
  return result;
}

// A header as the generator saved it: its path from the bench's directory and its bytes.
struct savedFile {
  std::string path;
  std::string bytes;
};

std::vector<savedFile> savedFiles(const fs::path& dir) {
  std::vector<savedFile> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({"hdr/" + entry.path().filename().string(),
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  std::sort(files.begin(), files.end(),
            [](const savedFile& a, const savedFile& b) { return a.path < b.path; });
  return files;
}

} // namespace

int main(int argc, char** argv) {
  const int scopes = argc > 1 ? std::atoi(argv[1]) : 500;
  const fs::path dir = fs::temp_directory_path() / ("cvx2cBench" + std::to_string(::getpid()));
  fs::create_directories(dir / "hdr");
  fs::current_path(dir);
  bench::benchSourceFile file;
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, unitSource(scopes));
  if (!tree) return 1;
  std::unique_ptr<compilerOptions> options = compilerOptions::_parseCommandLine(u"/CVX2C:hdr bench.cvx");
  const bench::benchTreeServices treeServices(semanticsAnalysis::addTreeServices);
  processorTime phase4, first, second, again, writing, reading;
  bool clean = true, untouched = true;
  std::size_t headers = 0;
  for (int run = 0; run < 3; ++run) {
    bench::startFreshRun();
    fs::remove_all(dir / "hdr");
    fs::create_directories(dir / "hdr");
    eTree::eCompilationUnit* unit = y2eTranslator::_y2e_CreateAndTranslate(tree, *options);
    const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
    keepBest(phase4, timeOf([&] { semanticsAnalysis::semanticAnalyser(unit, false); }));
    clean = clean && messageMgr::_getErrorCount() == errorsBefore;
    keepBest(first, timeOf([&] { cvx2c::doCvx2c(*unit, *options); }));
    const auto written = stamps(dir / "hdr");
    headers = written.size();
    keepBest(second, timeOf([&] { cvx2c::doCvx2c(*unit, *options); }));
    untouched = untouched && stamps(dir / "hdr") == written;
    fs::remove_all(dir / "hdr");
    fs::create_directories(dir / "hdr");
    keepBest(again, timeOf([&] { cvx2c::doCvx2c(*unit, *options); }));
    clean = clean && messageMgr::_getErrorCount() == errorsBefore;
    delete unit;
    // The same files written and read again without generating them: what the file system alone
    // takes of the first and of the unchanged generation.
    const std::vector<savedFile> files = savedFiles(dir / "hdr");
    fs::remove_all(dir / "hdr");
    fs::create_directories(dir / "hdr");
    keepBest(writing, timeOf([&] {
               for (const savedFile& saved : files) platform::writeWholeFile(saved.path, saved.bytes);
             }));
    keepBest(reading, timeOf([&] {
               const platform::folderHandle folder("hdr");
               std::vector<std::uint8_t> buffer;
               for (const savedFile& saved : files)
                 platform::readExistingFileInto(folder, saved.path, buffer);
             }));
  }
  bench::startFreshRun();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  std::printf("%d classes and %d interfaces, 20 predicates and 10 domains each%s: %zu headers\n", scopes,
              scopes, clean ? "" : " (errors reported)", headers);
  std::printf("  phase 4:             %8.4f s (user %.4f, system %.4f)\n", phase4.total(), phase4.user,
              phase4.system);
  std::printf(
      "  first generation:    %8.4f s (user %.4f, system %.4f), %.3f of phase 4's time (goal: at most "
      "0.25)\n",
      first.total(), first.user, first.system, first.total() / phase4.total());
  std::printf("  unchanged headers:   %8.4f s (user %.4f, system %.4f), %.3f of the first generation's time "
              "(goal: at most 0.5), %s\n",
              second.total(), second.user, second.system, second.total() / first.total(),
              untouched ? "no header rewritten" : "HEADERS REWRITTEN");
  std::printf("  into an emptied directory again: %7.3f s (user %.3f, system %.3f; the first generation with "
              "its memory warm)\n",
              again.total(), again.user, again.system);
  std::printf("  writing the same files alone:   %8.4f s (user %.4f, system %.4f), %.3f of phase 4's time\n",
              writing.total(), writing.user, writing.system, writing.total() / phase4.total());
  std::printf("  reading the same files alone:   %8.4f s (user %.4f, system %.4f)\n", reading.total(),
              reading.user, reading.system);
  return 0;
}
