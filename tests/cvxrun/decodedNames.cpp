// Runs llvm-undname over a file of names, one a line; it echoes each name, then its decoding.
#include "decodedNames.h"

#include <cstdio>
#include <unistd.h>

namespace cvx::test {

std::map<std::string, std::string> decodedNames(const std::vector<std::string>& names) {
  // The process id keeps test programs that run at the same time from sharing a file.
  const std::string input = "/tmp/cvx_names_" + std::to_string(getpid());
  if (FILE* f = std::fopen(input.c_str(), "w")) {
    for (const auto& name : names) std::fprintf(f, "%s\n", name.c_str());
    std::fclose(f);
  }
  std::map<std::string, std::string> result;
  FILE* pipe = popen(("llvm-undname < " + input + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::vector<std::string> lines;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  // pclose waits for the decoder to end, so the input file goes only after it was read.
  pclose(pipe);
  std::remove(input.c_str());
  // A line starting with '?' is paired with the next one if that does not start so. Writing i + 1
  // < size() keeps an empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i][0] == '?' && lines[i + 1][0] != '?') result[lines[i]] = lines[i + 1];
  return result;
}

} // namespace cvx::test
