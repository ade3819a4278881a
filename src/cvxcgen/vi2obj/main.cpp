// vi2obj: `vi2obj PROGRAM.vi OBJECT.obj` builds the program (viText.h) and writes the object.
// Exit codes: 0 written, 1 the program is not valid (its line and reason on stderr), 2 a file could
// not be read or written, 3 the back end refused the program (a broken contract, named).
#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "cvxcgen/backend/viText.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {
std::string narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

class stderrSink final : public cvx::cgen::messageSink_interface {
public:
  void fileError(std::u16string_view fileName, std::u16string_view operation,
                 std::u16string_view message) override {
    std::cerr << "vi2obj: " << narrow(fileName) << ": " << narrow(operation) << ": " << narrow(message)
              << "\n";
  }
  void numberOfEntitiesExceedsTheLimit(std::u16string_view what, uint32_t count, uint32_t limit) override {
    std::cerr << "vi2obj: the number of " << narrow(what) << " (" << count << ") exceeds the limit " << limit
              << "\n";
  }
};
} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vi2obj PROGRAM.vi OBJECT.obj\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::cerr << "vi2obj: " << argv[1] << ": cannot be read\n";
    return 2;
  }
  std::stringstream text;
  text << input.rdbuf();
  try {
    cvx::cgen::viProgramBuilder builder;
    builder.build(text.str());
  } catch (const cvx::cgen::viTextError& error) {
    std::cerr << "vi2obj: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  } catch (const cvx::cgen::backendError& error) {
    std::cerr << "vi2obj: " << argv[1] << ": " << error.what() << "\n";
    return 3;
  }
  std::string objectName = argv[2];
  stderrSink sink;
  if (!cvx::cgen::writeObjectFile(std::u16string(objectName.begin(), objectName.end()), sink)) return 2;
  return 0;
}
