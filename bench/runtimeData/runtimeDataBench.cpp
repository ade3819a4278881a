// Benchmark of the run-time data of a unit (a host tool, never a test). A unit of interfaces each
// with one object predicate and four domains, as many classes making objects of them, and distinct
// strings gets its run-time data (object-class data prepared and written, descriptors, string
// sections, dictionaries); then the object writer writes it. Prints the run-time data's processor
// time as a share of the writer's (goal at most 0.5) and the memory the string table takes per
// text beyond the text itself (goal at most 40 bytes): the bytes it holds once built, and all it
// allocated on the way (growing included); the same for the texts laid with their sections. The
// page faults of each side are printed too: much of the processor time laying data takes is the
// first touch of its pages, and their count is steadier than time on a busy machine.
//   bench_runtime_data [interfaces=500] [strings=50000]
// `bench_runtime_data --instructions [interfaces] [strings]` prints instead the instructions of
// the two sides and their ratio, the figure a loaded machine does not disturb: the program runs
// twice under callgrind (valgrind --tool=callgrind), counting only inside the run-time data's
// steps, then only inside the writer's.
// The run-time data is made as the compiler makes it: the scope structures through
// classStructures::generate_ScopeStructures (which makes the object file's room itself), the texts
// through the run-time data seam one by one, as code generation asks for them, without knowing
// their count ahead.
// (Past the object file's section limit the writer packs the newest strings into a shared
// section; its packing is part of the writer's time.)
#include "callgrindCount.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/DataGeneration/classStructures.h"
#include "cvxc/Generation/DataGeneration/runTimeStructureGenerator.h"
#include "cvxc/Generation/DataGeneration/stringTable.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"
#include "cvxc/Generation/generation.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/backendMessageSink.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/objectFile.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "cvxcgen/backend/referedEntity.h"
#include "generationFixture.h"
#include "objectClassFixture.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bytes handed out by operator new (all of them as asked for), and the bytes the blocks not yet
// given back take (their usable sizes), for the memory figures.
std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> heldBytes{0};

} // namespace

void* operator new(std::size_t bytes) {
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  allocatedBytes += bytes;
  heldBytes += ::malloc_usable_size(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p) heldBytes -= ::malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace cgen = cvx::cgen;
using namespace cvx::compiler;
using namespace cvx::compiler::Generation;
using namespace cvx::compiler::Generation::testing;

namespace {

double seconds(std::clock_t from) {
  return double(std::clock() - from) / CLOCKS_PER_SEC;
}

// The process's page faults so far that needed no reading (a page's first touch among them): on
// this machine a steadier figure of memory laid than the time it takes.
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The scope fixture outside a test run: its scopes, helpers and regions.
class benchUnit final : public objectClassScopes {
public:
  void TestBody() override {}
  void start() { SetUp(); }
  void stop() { TearDown(); }

  // Interfaces i<k> with the object predicate m<k> and four domains, classes c<k> making objects
  // of i<k>.
  void build(std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::u16string n = number(k);
      methods_.clear();
      eInterfaceDefinitionScope* i = iface(u"i" + n, {}, {u"m" + n});
      for (char16_t d : std::u16string_view(u"abcd")) domain(i, std::u16string(1, d) + n);
      interfaces.push_back(i);
      classes.push_back(objectClass(u"c" + n, i));
    }
  }
  static std::u16string number(std::uint32_t k) {
    const std::string text = std::to_string(k);
    return std::u16string(text.begin(), text.end());
  }

  std::vector<eInterfaceDefinitionScope*> interfaces;
  std::vector<eClassImplementationScope*> classes;
};

// The measured steps, each a function of its own that callgrind counts inside (--toggle-collect).
// The scope structures: object-class data prepared as data preparation does it, then the
// structures as the compiler's run-time data generation lays them.
[[gnu::noinline]] void layStructures(benchUnit& unit) {
  for (eClassImplementationScope* c : unit.classes) {
    c->gen_PrepareInfoForImplementedInterfacePredicates();
    objectClassData* data = objectClassData::_create(*c);
    c->objectClassDataOpt(data);
    data->fillViewDescriptorsAll();
  }
  classStructures::generate_ScopeStructures(unit.interfaces, unit.classes);
}

// The texts as code generation asks for them, then the unit's dictionaries.
[[gnu::noinline]] void layTexts(const std::vector<std::u16string>& texts) {
  for (const std::u16string& text : texts) runTimeData()._createString(text);
  runTimeStructureGenerator::generate_ScopesDictionary();
  runTimeStructureGenerator::generate_SymbolsDictionary();
  typeDescriptorGenerator::generate_TypeDescriptorsDictionary();
}

[[gnu::noinline]] bool writeObject(const std::filesystem::path& file, backendMessageSink& messages) {
  const std::string name = file.string();
  return cgen::writeObjectFile(std::u16string(name.begin(), name.end()), messages);
}

// The instructions inside the functions that match the patterns, counted by callgrind running
// this program with the arguments; 0 when valgrind failed.
double countInstructions(std::vector<std::string> patterns, const char* interfaces, const char* strings) {
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("cvxRuntimeDataBench" + std::to_string(::getpid()) + ".callgrind"))
                              .string();
  return cvx::bench::callgrindInstructions(patterns, {interfaces, strings}, out);
}

int countAllInstructions(const char* interfaces, const char* strings) {
  const double runTimeData = countInstructions({"*layStructures*", "*layTexts*"}, interfaces, strings);
  const double writer = countInstructions({"*writeObject*"}, interfaces, strings);
  if (runTimeData == 0 || writer == 0) {
    std::printf("callgrind failed (is valgrind installed?)\n");
    return 1;
  }
  std::printf("instructions: run-time data %.2f M, object writer %.2f M\n", runTimeData / 1e6, writer / 1e6);
  std::printf("ratio %.3f by instructions (goal at most 0.5)\n", runTimeData / writer);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--instructions") == 0)
    return countAllInstructions(argc > 2 ? argv[2] : "500", argc > 3 ? argv[3] : "50000");
  const std::uint32_t interfaceCount = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 500;
  const std::uint32_t stringCount = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 50000;

  benchUnit unit;
  unit.start();
  generationFixture::startRun(u"/DEBUG:OFF bench.cvx");
  compilerState::mainSourceName(u"bench.cvx");
  cCodesGenerator::gen_CreateObjectFile();
  runTimeData().clearSegments();
  cCodesGenerator::initiatePhysicalCodesGenerator();
  genTools::initiate();
  runTimeData().initiate();
  unit.build(interfaceCount);
  std::vector<std::u16string> texts;
  std::size_t textBytes = 0;
  for (std::uint32_t k = 0; k < stringCount; ++k) {
    texts.push_back(u"text number " + benchUnit::number(k));
    textBytes += 2 * (texts.back().size() + 1);
  }

  long faults = minorFaults();
  std::clock_t start = std::clock();
  layStructures(unit);
  const double structureSeconds = seconds(start);
  const long structureFaults = minorFaults() - faults;

  // The string table alone: its entries with the texts' interned copies, without the sections and
  // names the texts are laid under.
  struct tableOnly final : stringTable {
    cgen::TReferedEntity entity{};
    cgen::TReferedEntity* _string2Segment(std::u16string_view, std::uint32_t) override { return &entity; }
  };
  std::size_t before = allocatedBytes, heldBefore = heldBytes;
  {
    tableOnly table;
    for (const std::u16string& text : texts) table._addString(text);
    std::printf("string table: %.1f bytes per text beyond the text held (goal at most 40), %.1f allocated\n",
                (double(heldBytes - heldBefore) - double(textBytes)) / stringCount,
                (double(allocatedBytes - before) - double(textBytes)) / stringCount);
  }
  // Laid texts: their sections, entities and names live in the object file's pool, whose blocks
  // come through the aligned operator new, which this bench does not count. The pool's part is
  // read from the pool itself (what it gave out, not the blocks it took ahead), the rest from the
  // heap.
  cgen::ObjectFile& objectFile = cgen::currentObjectFile();
  const std::size_t poolBefore = objectFile.poolBytesUsed();
  before = allocatedBytes;
  heldBefore = heldBytes;
  faults = minorFaults();
  start = std::clock();
  layTexts(texts);
  const double stringSeconds = seconds(start);
  const long stringFaults = minorFaults() - faults;
  const double poolUsed = double(objectFile.poolBytesUsed() - poolBefore);
  std::printf("strings laid with their sections: %.1f bytes per text beyond the text held, %.1f allocated"
              " (pool %.1f)\n",
              (double(heldBytes - heldBefore) + poolUsed - double(textBytes)) / stringCount,
              (double(allocatedBytes - before) + poolUsed - double(textBytes)) / stringCount,
              poolUsed / stringCount);

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("cvxRuntimeDataBench" + std::to_string(::getpid()) + ".obj");
  backendMessageSink messages;
  faults = minorFaults();
  start = std::clock();
  if (!writeObject(file, messages)) {
    std::fprintf(stderr, "the object file was not written: %s\n", recordedMessageTexts().c_str());
    return 1;
  }
  const double writeSeconds = seconds(start);
  const long writeFaults = minorFaults() - faults;
  std::printf("%u interfaces, %u classes with objects, %u domains, %u strings: object %ju bytes\n",
              interfaceCount, interfaceCount, 4 * interfaceCount, stringCount,
              static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
  std::printf(
      "run-time data %.3f s (structures %.3f s, strings and dictionaries %.3f s), object writer %.3f s\n",
      structureSeconds + stringSeconds, structureSeconds, stringSeconds, writeSeconds);
  std::printf("ratio %.2f (goal at most 0.5)\n", (structureSeconds + stringSeconds) / writeSeconds);
  std::printf(
      "page faults: run-time data %ld (structures %ld, strings and dictionaries %ld), object writer %ld\n",
      structureFaults + stringFaults, structureFaults, stringFaults, writeFaults);
  std::filesystem::remove(file);
  generation::cleanup();
  unit.stop();
  return 0;
}
