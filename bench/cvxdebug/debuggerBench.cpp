// Disassembles 1 MB of code one instruction at a time and times objdump -D over the same bytes in
// the same run (goal: at least half of objdump's speed); then loads the units and lines of an
// image with 100,000 line entries (goal: under 1 microsecond per entry). The code is a linked
// image's first code section when an image file is given, else generated compiler-like code.
// usage: bench_cvxdebug [IMAGE]
#include "cvxdebug/core/disassembler.h"
#include "cvxdebug/core/memoryProvider.h"
#include "cvxdebug/core/moduleLoader.h"
#include "cvxdebug/core/peImageMapper.h"
#include "cvxdebug/core/providerCodeSource.h"
#include "peFileBuilder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

using namespace cvx::debug;

namespace {

// The sample image's unit record starts at this address too, besides being where the raw bytes are
// placed for disassembly.
constexpr std::uint32_t codeAddress = 0x00401000;
constexpr std::size_t codeBytes = 1 << 20;
constexpr std::uint32_t lineEntries = 100000;

// Wall time rather than processor time, because objdump runs in a child process whose work this
// process's own clock would not count.
double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames, moves, calls, compares and jumps, as generated code has them.
std::vector<std::uint8_t> generatedCode() {
  // Each inner vector is one instruction, so appending whole vectors keeps the stream decodable
  // from its first byte.
  static const std::vector<std::vector<std::uint8_t>> samples = {{0x55},
                                                                 {0x8B, 0xEC},
                                                                 {0x83, 0xEC, 0x10},
                                                                 {0x8B, 0x45, 0xF8},
                                                                 {0x89, 0x44, 0x24, 0x04},
                                                                 {0xE8, 0x10, 0x00, 0x00, 0x00},
                                                                 {0x3B, 0xC1},
                                                                 {0x74, 0x0E},
                                                                 {0x0F, 0x85, 0x20, 0x01, 0x00, 0x00},
                                                                 {0x8D, 0x6C, 0x24, 0x0C},
                                                                 {0xFF, 0x15, 0x00, 0x20, 0x40, 0x00},
                                                                 {0x66, 0xB8, 0x34, 0x12},
                                                                 {0xDD, 0x45, 0xF0},
                                                                 {0x0F, 0xB6, 0x4D, 0xFF},
                                                                 {0xC7, 0x45, 0xFC, 0x01, 0x00, 0x00, 0x00},
                                                                 {0x8B, 0xE5},
                                                                 {0x5D},
                                                                 {0xC2, 0x08, 0x00}};
  std::vector<std::uint8_t> code;
  // One round of the eighteen samples is 62 bytes, so 1,048,576 bytes take 16,912 rounds
  // (1,048,544 bytes) and the first ten samples (32 more).
  for (std::size_t i = 0; code.size() < codeBytes; ++i)
    code.insert(code.end(), samples[i % samples.size()].begin(), samples[i % samples.size()].end());
  // The loop may overshoot by part of a sample if the samples change; with the present ones it
  // ends exactly on the size and nothing is cut.
  code.resize(codeBytes);
  return code;
}

std::vector<std::uint8_t> imageCode(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  mappedPeImage image = mapPeImage(bytes);
  // Only the first 1 MB of a larger section is used. A section of size zero gives an empty vector,
  // which main reports as an error.
  std::vector<std::uint8_t> code(std::min<std::size_t>(image.codeSize, codeBytes));
  image.memory.rawRead(image.codeStart, code.data(), code.size());
  while (code.size() < codeBytes && !code.empty())
    code.insert(code.end(), code.begin(), code.begin() + std::min(code.size(), codeBytes - code.size()));
  return code;
}

// The least session the disassembler and the loader can run with: it drops messages and progress
// and has no process and no names for code addresses, so neither output nor name lookup enters the
// timings.
class noNames : public debugSession {
public:
  explicit noNames(RawMemory& raw) : memory(raw) {}
  unsigned radix() override { return 10; }
  unsigned traceLevel() override { return 0; }
  memoryProvider* provider() override { return &memory; }
  // Ignored, so provider() keeps answering with the session's own memory.
  void adoptProvider(memoryProvider*) override {}
  void message(const std::u16string&) override {}
  void progress(const std::u16string&) override {}
  std::uintptr_t processHandle() override { return 0; }
  std::u16string codeName(std::uint32_t) override { return {}; }
  // Public so that the code source can be built directly on it; it reads through the image given
  // to the constructor, which is declared before the session and so outlives it.
  memoryProvider memory;
};

void disassemblyAgainstObjdump(const std::vector<std::uint8_t>& code) {
  sparseImage memory;
  memory.place(codeAddress, code);
  noNames session(memory);
  providerCodeSource source(session.memory, session);
  std::size_t instructions = 0;
  double ours = seconds([&] {
    // Each step goes on from the address the last instruction ended at, so the count is of decoded
    // instructions. The address and byte columns are asked for because objdump prints both as
    // well.
    for (std::uint32_t at = codeAddress; at < codeAddress + code.size(); ++instructions)
      at = disassemble(source, at, disasmAddressColumn | disasmByteColumn).next;
  });
  std::string path = "/tmp/bench_cvxdebug_code.bin";
  // The stream is a temporary, closed at the end of this statement, so all bytes are in the file
  // before objdump opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size()));
  std::string command = "objdump -D -b binary -m i386 " + path + " > /dev/null";
  int status = 0;
  // This includes starting the shell and objdump and reading the file, none of which our own
  // figure has.
  double theirs = seconds([&] { status = std::system(command.c_str()); });
  std::remove(path.c_str());
  double mb = static_cast<double>(code.size()) / (1 << 20);
  // Both sides handle the same bytes, so the ratio of speeds is the inverse ratio of times: 0.2 s
  // here against 0.1 s for objdump gives 0.50.
  std::printf("disassembly: %zu instructions, %.2f MB/s; objdump %.2f MB/s%s; ratio %.2f (goal >= 0.5)\n",
              instructions, mb / ours, mb / theirs, status ? " (objdump failed)" : "", theirs / ours);
}

// An image of one unit whose NB09 data holds 100 line tables of 1,000 entries.
std::vector<std::uint8_t> imageWithLines() {
  using testing::byteWriter;
  constexpr std::uint32_t tables = 100, perTable = lineEntries / tables;
  byteWriter nb;
  nb.bytes.resize(28);
  // The offsets written below count from the signature, not from the start of the section, which
  // has 28 bytes ahead of it.
  std::size_t base = nb.bytes.size();
  nb.raw("NB09").u32(8);
  nb.u16(16).u16(12).u32(1).u32(0).u32(0);
  nb.u16(0x127).u16(1).u32(36).u32(0);
  // Signature and directory offset (8 bytes), directory header (16) and its single entry (12) come
  // first: 8 + 16 + 12 = 36, the offset also written in that entry. A change to any of them must
  // change both.
  std::uint32_t module = 36;
  nb.u16(1).u16(1).u32(8);
  // Counted from the module: its header (8), the file's counts (4), one offset per table (400),
  // one address pair per table (800) and the padded name (8), so the first table is at 1,220.
  std::uint32_t tableStart = 8 + 4 + 4 * tables + 8 * tables + 8;
  nb.u16(tables).u16(0);
  // A table takes 4 bytes of header, then 4 for the offset and 2 for the line number of each
  // entry: 6,004 bytes, so the second starts at 7,224.
  for (std::uint32_t t = 0; t < tables; ++t) nb.u32(tableStart + t * (4 + 6 * perTable));
  for (std::uint32_t t = 0; t < tables; ++t) nb.u32(0).u32(0);
  // The length byte and the five characters end at 1,218; zeros then fill up to the first table.
  nb.bytes.push_back(5);
  nb.raw("a.cvx");
  while (nb.bytes.size() - base - module < tableStart) nb.bytes.push_back(0);
  for (std::uint32_t t = 0; t < tables; ++t) {
    nb.u16(1).u16(perTable);
    // Offsets run on from table to table, four bytes apart; the last, 399,996, still lies inside
    // the 400,000 bytes of .text.
    for (std::uint32_t k = 0; k < perTable; ++k) nb.u32((t * perTable + k) * 4);
    for (std::uint32_t k = 0; k < perTable; ++k)
      nb.u16(static_cast<std::uint16_t>(1 + (t * perTable + k) % 60000));
  }
  byteWriter names, records;
  names.wide(u"C:\\src\\a.cvx");
  records.u16(16).u16(7000).u32(codeAddress).u32(lineEntries * 4).u32(0x00402000);
  return testing::buildPeFile(
      {{".text", std::vector<std::uint8_t>(lineEntries * 4, 0x90), testing::codeFlags},
       {".data", names.bytes},
       {"CVXDBG", records.bytes},
       {"CVXMAP", {0, 0, 0, 0}},
       {".zbldeb ", nb.bytes}},
      28);
}

// Receives what the loader finds and only counts the lines, so the time measured is the loader's
// and not that of storing them.
class countingBrowse : public browseInfo {
public:
  std::size_t lines = 0;
  std::uint32_t fileByName(const std::u16string&) override { return 1; }
  void addLine(std::uint32_t, std::uint32_t, std::uint16_t, std::uint32_t) override { ++lines; }
  typeObject* lookUpType(const std::u16string&, std::uint32_t, const std::u16string&,
                         std::uint32_t) override {
    return nullptr;
  }
};

// Building and mapping the image stay outside the timed stretch.
void loadingLines() {
  mappedPeImage image = mapPeImage(imageWithLines());
  noNames session(image.memory);
  countingBrowse browse;
  double took = seconds([&] {
    loadExecutableInfo(session, u"a.exe", image.imageBase, image.codeStart, &browse, platformSymbolHandler());
  });
  // The divisor is the number of entries delivered, not the number written into the image; with
  // none delivered the time per entry prints as 0.
  std::printf("lines: %zu entries loaded in %.2f ms, %.3f us per entry (goal < 1)\n", browse.lines,
              took * 1e3, browse.lines ? took * 1e6 / static_cast<double>(browse.lines) : 0.0);
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::uint8_t> code = argc > 1 ? imageCode(argv[1]) : generatedCode();
  // Only an image file can lead here, and it alone makes the exit code 1: a missed goal is just
  // printed.
  if (code.empty()) {
    std::fprintf(stderr, "the image has no code\n");
    return 1;
  }
  disassemblyAgainstObjdump(code);
  loadingLines();
  return 0;
}
