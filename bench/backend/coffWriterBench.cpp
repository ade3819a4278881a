// Measures how fast the COFF writer writes a large synthetic object file (thousands of functions
// with calls, data references and line numbers) through the buffered stream to disk, against
// copying the same number of bytes to a file, and prints both rates and their ratio. Building the
// object model is timed apart and is not part of the ratio.
// Usage: cvxcgen_backend_bench [functions] [repetitions]
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/lineNumberRecord.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "cvxcgen/backend/x86Encoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace cvx::cgen;
using namespace cvx::cgen::intelCode;
using clock_type = std::chrono::steady_clock;

namespace {

// The two stages share the back end's current object: buildObject fills it with a data and a code
// segment, and writeObjectFile turns it into a file without being passed a model, so each
// repetition builds before it writes. main keeps the best time of each stage, takes the size of
// the finished file and times a plain copy of that many bytes. A file error ends the program
// through the sink.
struct noMessages final : messageSink_interface {
  void fileError(std::u16string_view, std::u16string_view, std::u16string_view) override {
    std::fprintf(stderr, "object file could not be written\n");
    std::exit(1);
  }
  void numberOfEntitiesExceedsTheLimit(std::u16string_view, uint32_t, uint32_t) override {}
};

// Each function: a frame, ten calls to neighbours and externals, loads of data words, one line
// entry per call; data words refer back to functions.
void buildObject(int functions) {
  GEN_CreateObjectFile(nullptr);
  ISegment* data = GEN_CreateSegment(".rdata", 0x40000040, 0);
  ISegment* code = GEN_CreateSegment(".text", 0x60000020, 0);
  std::vector<TReferedEntity*> entries;
  std::vector<TReferedEntity*> externals;
  // Letter and digit together keep the 64 names distinct: i = 30 gives E (30 % 26 = 4) and 1 (30 /
  // 26).
  for (int i = 0; i < 64; ++i)
    externals.push_back(
        GEN_CreateNamedReferedEntity(u"?Routine" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                     u"@Kernel@CVX@@YGXXZ" + std::u16string(1, char16_t(u'0' + i / 26))));
  // All entries exist before any code is emitted, because calls also run forward: function 0 with
  // k = 2 calls entries[2], which is defined two rounds later.
  for (int i = 0; i < functions; ++i) {
    std::string name = "_predicate_" + std::to_string(i) + "_with_a_long_decorated_name";
    entries.push_back(GEN_CreateNamedReferedEntity(std::u16string(name.begin(), name.end())));
  }
  GEN_SetCurrentSegment(code);
  for (int i = 0; i < functions; ++i) {
    TReferedEntity* entry = entries[i];
    P6_EMIT_Pad(0);
    GEN_DefineReferedEntity(entry);
    uint32_t start = code->getPosition();
    uint32_t line = 10 + 20 * i;
    addLineNumberEntry(*entry, start, line);
    codeR(instruction::mk_push, register_::regebp);
    codeRR(instruction::mk_mov, register_::regebp, register_::regesp, memory_ptr::default_ptr);
    for (int k = 0; k < 10; ++k) {
      addLineNumberEntry(*entry, code->getPosition(), line + 1 + k);
      codeRM(instruction::mk_mov, register_::regeax, baseoffset(register_::regebp, 8 + 4 * k));
      codeR(instruction::mk_push, register_::regeax);
      // Even k picks a function, the caller itself at k = 0, and odd k an external, so each body
      // has five calls of either kind.
      codeE(instruction::mk_call,
            k % 2 ? externals[(i + k) % externals.size()] : entries[(i + k) % functions]);
      // Drops the four-byte argument pushed before the call, so that the final pop finds the saved
      // ebp.
      codeRI(instruction::mk_add, register_::regesp, 4, memory_ptr::default_ptr);
    }
    codeR(instruction::mk_pop, register_::regebp);
    codeN(instruction::mk_ret);
    closeLineNumberRecord(*entry, i % 50 < 25 ? u"program.cvx" : u"library.cvx", code->getPosition() - start);
    // Fixups go to the current segment, so data is selected for these two and code again before
    // the next function.
    GEN_SetCurrentSegment(data);
    GEN_FixUpDirect(entry);
    GEN_FixUpDirectOffset(entries[(i * 7) % functions], 4);
    GEN_SetCurrentSegment(code);
  }
}

double seconds(clock_type::duration d) {
  return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv) {
  int functions = argc > 1 ? std::atoi(argv[1]) : 5000;
  int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
  std::filesystem::path directory = std::filesystem::temp_directory_path() / "cvxcgen_backend_bench";
  std::filesystem::create_directories(directory);
  std::filesystem::path objectPath = directory / "bench.obj";
  std::string objectName = objectPath.string();
  noMessages messages;

  double bestWrite = 1e30;
  double bestBuild = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    auto buildStart = clock_type::now();
    buildObject(functions);
    bestBuild = std::min(bestBuild, seconds(clock_type::now() - buildStart));
    auto start = clock_type::now();
    if (!writeObjectFile(std::u16string(objectName.begin(), objectName.end()), messages)) {
      std::fprintf(stderr, "object file not written (more than 65535 line numbers in one section?)\n");
      return 1;
    }
    bestWrite = std::min(bestWrite, seconds(clock_type::now() - start));
  }
  auto size = static_cast<size_t>(std::filesystem::file_size(objectPath));

  std::vector<char> bytes(size, 'x');
  std::filesystem::path copyPath = directory / "copy.bin";
  double bestCopy = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    auto start = clock_type::now();
    std::FILE* file = std::fopen(copyPath.string().c_str(), "wb");
    // The last block may be short: 20,000 bytes go out as 8192, 8192 and 3616.
    for (size_t at = 0; at < size; at += 8192)
      std::fwrite(bytes.data() + at, 1, std::min<size_t>(8192, size - at), file);
    // Closing belongs to the timed stretch because it hands over the bytes still in the stdio
    // buffer.
    std::fclose(file);
    bestCopy = std::min(bestCopy, seconds(clock_type::now() - start));
  }
  std::filesystem::remove_all(directory);

  double writeRate = size / bestWrite / 1e6;
  double copyRate = size / bestCopy / 1e6;
  std::printf("object file: %d functions, %zu bytes\n", functions, size);
  std::printf("COFF writer: %.1f MB/s (best of %d: %.2f ms)\n", writeRate, repetitions, bestWrite * 1e3);
  std::printf("plain copy:  %.1f MB/s (best of %d: %.2f ms)\n", copyRate, repetitions, bestCopy * 1e3);
  // Both rates use the same byte count, so this equals bestCopy / bestWrite: 4 ms against 5 ms
  // gives 0.80, and above 1 the writer is faster.
  std::printf("ratio writer/copy: %.2f\n", writeRate / copyRate);
  std::printf("building the object model (not in the ratio): %.2f ms\n", bestBuild * 1e3);
  return 0;
}
