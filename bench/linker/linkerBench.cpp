// Links generated programs with cvxlink (in this process) and with binutils' ld: N objects of 40
// functions each, calling functions of the next object and an imported routine, with COMDAT
// strings of which half are shared between objects; then twice as many objects. Prints the
// times, cvxlink's share of ld's time and how cvxlink's time grows with the input.
// usage: bench_linker [objects] (default 2000); needs i686-w64-mingw32-as and -ld on the path.
#include "cvxlink/driver/linkDriver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int functionsPerObject = 40;

std::string objectSource(int index, int objects) {
  std::string s;
  int next = (index + 1) % objects;
  for (int f = 0; f < functionsPerObject; ++f) {
    std::string name = "_f" + std::to_string(index) + "_" + std::to_string(f);
    // Strings: even ones shared by every object, odd ones private.
    std::string key =
        f % 2 ? "_s" + std::to_string(index) + "_" + std::to_string(f) : "_s" + std::to_string(f);
    s += "  .section .rdata$" + key + ",\"dr\"\n  .linkonce discard\n  .globl " + key + "\n" + key +
         ": .asciz \"text " + key + "\"\n";
    s += "  .text\n  .globl " + name + "\n" + name + ":\n  pushl $" + key + "\n  call _f" +
         std::to_string(next) + "_" + std::to_string(f) + "\n  call _imported@4\n  ret\n";
  }
  return s;
}

double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Times {
  double cvxlink = 0, ld = 0;
};

Times measure(const std::filesystem::path& dir, int objects) {
  std::filesystem::create_directories(dir);
  std::string list;
  std::vector<std::string> arguments = {"-TP", "-E_f0_0", "-q", "-O" + (dir / "out.exe").string()};
  for (int i = 0; i < objects; ++i) {
    std::string object = (dir / ("o" + std::to_string(i) + ".obj")).string();
    arguments.push_back(object);
    list += " " + object;
  }
  std::ofstream(dir / "list.txt") << list;
  if (!std::filesystem::exists(dir / ("o" + std::to_string(objects - 1) + ".obj"))) {
    for (int i = 0; i < objects; ++i)
      std::ofstream(dir / ("o" + std::to_string(i) + ".s")) << objectSource(i, objects);
    std::string assemble =
        "cd " + dir.string() +
        " && ls o*.s | xargs -P 4 -I{} sh -c 'i686-w64-mingw32-as {} -o $(basename {} .s).obj'";
    if (std::system(assemble.c_str()) != 0) std::fprintf(stderr, "assembling failed\n");
  }
  std::ofstream(dir / "imports.def") << "EXPORTS\n  imported=_imported@4\n";
  cvx::link::LinkConsole console{[](std::string_view t) { std::fwrite(t.data(), 1, t.size(), stdout); },
                                 [](std::string_view t) { std::fwrite(t.data(), 1, t.size(), stderr); }};
  std::string library = (dir / "imports.lib").string();
  cvx::link::runLinker(
      {"-TP", "-q", "-DefToImportLib:imports.dll", "-l" + library, (dir / "imports.def").string()}, console);
  arguments.push_back(library);
  Times t;
  auto start = std::chrono::steady_clock::now();
  int status = cvx::link::runLinker(arguments, console);
  t.cvxlink = seconds(start);
  if (status != 0) std::fprintf(stderr, "cvxlink failed\n");
  // The objects reach ld through a response file: the list is too long for one command line.
  std::string ld = "i686-w64-mingw32-ld -nostdlib -e _f0_0 -o " + (dir / "ld.exe").string() + " @" +
                   (dir / "list.txt").string() + " " + library;
  start = std::chrono::steady_clock::now();
  if (std::system(ld.c_str()) != 0) std::fprintf(stderr, "ld failed\n");
  t.ld = seconds(start);
  return t;
}

} // namespace

int main(int argc, char** argv) {
  int objects = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::filesystem::path root = std::filesystem::temp_directory_path() / "cvxlink-bench";
  Times one = measure(root / std::to_string(objects), objects);
  Times two = measure(root / std::to_string(2 * objects), 2 * objects);
  std::printf("%d objects x %d functions: cvxlink %.3f s, ld %.3f s, ratio %.2f\n", objects,
              functionsPerObject, one.cvxlink, one.ld, one.cvxlink / one.ld);
  std::printf("%d objects: cvxlink %.3f s, ld %.3f s, ratio %.2f\n", 2 * objects, two.cvxlink, two.ld,
              two.cvxlink / two.ld);
  std::printf("twice the input: cvxlink takes %.2f times as long\n", two.cvxlink / one.cvxlink);
  return 0;
}
