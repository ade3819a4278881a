// Feeds the names to llvm-undname on standard input, one a line, with its complaints merged into
// the output so that they stay in order; each name gives an echo line, a result line and a blank.
#include "undecorate.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace cvx::testing {

std::vector<std::string> undecorate(const std::vector<std::string>& decoratedNames) {
  char path[] = "/tmp/cvxUndnameXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("cannot make a temporary file");
  std::string input;
  for (const std::string& name : decoratedNames) {
    if (name.find('\n') != std::string::npos || name.empty()) throw std::invalid_argument("bad name");
    input += name + "\n";
  }
  const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(fd);
  if (!written) throw std::runtime_error("cannot write the names");
  const std::string command = std::string(CVX_LLVM_UNDNAME) + " < " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run llvm-undname");
  std::vector<std::string> lines;
  std::string line;
  for (int c; (c = fgetc(pipe)) != EOF;) {
    if (c != '\n')
      line += static_cast<char>(c);
    else
      lines.push_back(std::move(line)), line.clear();
  }
  pclose(pipe);
  unlink(path);
  std::vector<std::string> results;
  for (std::size_t i = 0; i + 1 < lines.size() && results.size() < decoratedNames.size(); i += 3) {
    const std::string& result = lines[i + 1];
    results.push_back(result == "error: Invalid mangled name" ? "Invalid mangled name" : result);
  }
  return results;
}

} // namespace cvx::testing
