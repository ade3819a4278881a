// Writes the seed corpus of the fuzz targets: for every zoo domain a few random terms of it in the
// form each reader takes (binary, the older binary layout, text), the domain's index as the first
// byte, and a few fact database texts for consult. Run once, by hand, when the zoo or a form
// changes: `fuzz_seeds fuzz/corpus`.
#include "runtimeCore/binary6x.h"
#include "runtimeCore/coreError.h"
#include "runtimeCore/termBinaryForm.h"
#include "runtimeCore/termTextWriter.h"
#include "termZoo.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace cvx::runtime;

namespace {

void writeSeed(const std::filesystem::path& directory, const std::string& name, std::uint8_t domain,
               const std::vector<std::uint8_t>& data) {
  std::filesystem::create_directories(directory);
  std::ofstream out(directory / name, std::ios::binary);
  out.put(static_cast<char>(domain));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<std::uint8_t> utf16le(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus directory>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  TermArena arena(1u << 24);
  test::TermZoo zoo(arena);
  std::mt19937 random(28);
  const TermMemory memory = arena.memory();
  for (std::size_t d = 0; d < zoo.domains.size(); ++d) {
    const TermAddress library = zoo.domains[d];
    if (library == zoo.facts) continue;
    for (int k = 0; k < 2; ++k) {
      const TermWord term = zoo.randomTerm(library, random, 2);
      const std::string name = "d" + std::to_string(d) + "_" + std::to_string(k);
      const auto index = static_cast<std::uint8_t>(d);
      try {
        writeSeed(root / "binary2Term", name, index, termToBinaryBytes(memory, arena, library, term));
      } catch (const CoreError&) {
      }
      try {
        writeSeed(root / "binary6x2Term", name, index, termToBinary6x(memory, arena, library, term));
      } catch (const CoreError&) {
      }
      try {
        writeSeed(root / "string2Term", name, index, utf16le(termToString(memory, arena, library, term)));
      } catch (const CoreError&) {
      }
    }
  }
  const std::u16string databases[] = {
      u"\nclauses\nitem(\"a\\\"b\",1).\nflag().\n",
      u"item(@\"c\",2) flag item(\"\",-3)",
      u"\nclauses\n%<--noFacts-->%",
  };
  for (std::size_t i = 0; i < std::size(databases); ++i)
    writeSeed(root / "consult", "db" + std::to_string(i), 0, utf16le(databases[i]));
  return 0;
}
