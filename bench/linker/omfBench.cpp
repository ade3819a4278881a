// Links one generated program given as N OMF objects and as the same N objects in COFF form (both
// assembled by nasm), in this process: 40 functions per object, each calling the function of the
// same number in the next object. Prints the PE link times of both forms and the OMF form's
// share, then the LX link time of the OMF form and its share of the PE time.
// usage: bench_linker_omf [objects] (default 2000); needs nasm on the path.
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

std::string moduleSource(int index, int objects, bool omf) {
  std::string s = omf ? "segment text use32 class=CODE\n" : "section .text code\n";
  int next = (index + 1) % objects;
  for (int f = 0; f < functionsPerObject; ++f) {
    std::string name = "_f" + std::to_string(index) + "_" + std::to_string(f);
    std::string callee = "_f" + std::to_string(next) + "_" + std::to_string(f);
    s += "global " + name + "\n";
    if (next != index) s += "extern " + callee + "\n";
    s += name + ":\n  mov eax, [" + name + "]\n  call " + callee + "\n  ret\n";
  }
  if (omf) s += "group FLAT\n";
  return s;
}

double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Assembles the objects once and returns the link arguments naming them.
std::vector<std::string> prepare(const std::filesystem::path& dir, int objects, bool omf) {
  std::filesystem::create_directories(dir);
  std::vector<std::string> inputs;
  for (int i = 0; i < objects; ++i) inputs.push_back((dir / ("o" + std::to_string(i) + ".obj")).string());
  if (!std::filesystem::exists(inputs.back())) {
    for (int i = 0; i < objects; ++i)
      std::ofstream(dir / ("o" + std::to_string(i) + ".asm")) << moduleSource(i, objects, omf);
    std::string assemble = "cd " + dir.string() + " && ls o*.asm | xargs -P 4 -I{} sh -c 'nasm -f " +
                           (omf ? "obj" : "win32") + " {} -o $(basename {} .asm).obj'";
    if (std::system(assemble.c_str()) != 0) std::fprintf(stderr, "assembling failed\n");
  }
  return inputs;
}

double timeLink(const std::string& target, const std::vector<std::string>& inputs, const std::string& image) {
  std::vector<std::string> arguments = {target, "-E_f0_0", "-q", "-O" + image};
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  cvx::link::LinkConsole quiet{[](std::string_view) {}, [](std::string_view) {}};
  auto start = std::chrono::steady_clock::now();
  int status = cvx::link::runLinker(arguments, quiet);
  double elapsed = seconds(start);
  if (status != 0) std::fprintf(stderr, "the %s link failed\n", target.c_str());
  return elapsed;
}

} // namespace

int main(int argc, char** argv) {
  int objects = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (objects < 2) objects = 2;
  std::filesystem::path root = std::filesystem::temp_directory_path() / "cvx-omf-bench";
  std::vector<std::string> omf = prepare(root / "omf", objects, true);
  std::vector<std::string> coff = prepare(root / "coff", objects, false);
  timeLink("-TP", coff, (root / "coff.exe").string()); // warms the file cache and the allocator
  double omfPe = timeLink("-TP", omf, (root / "omf.exe").string());
  double coffPe = timeLink("-TP", coff, (root / "coff.exe").string());
  double omfLx = timeLink("-TL", omf, (root / "omf-lx.exe").string());
  std::printf("%d objects: PE from OMF %.3f s, PE from COFF %.3f s (OMF %.2fx, goal at most 1.5x)\n", objects,
              omfPe, coffPe, coffPe > 0 ? omfPe / coffPe : 0.0);
  std::printf("LX from OMF %.3f s (%.2fx the PE link, goal at most 1.2x)\n", omfLx,
              omfPe > 0 ? omfLx / omfPe : 0.0);
  return 0;
}
