// vi2obj: `vi2obj PROGRAM.vi OBJECT.obj` builds the program (viText.h) and writes the object.
// Exit codes: 0 written, 1 the program is not valid (its line and reason on stderr; an empty file
// too), 2 a file could not be read or written (or was larger than any program) or the run ran out
// of memory, 3 the back end refused the program (a broken contract, named).
#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "cvxcgen/backend/viText.h"
#include "platform/textFile.h"
#include "platform/toolMain.h"

#include <iostream>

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

// A program text beyond this is none that the back end could make an object of.
constexpr std::uint64_t largestProgram = 64u << 20;

int buildObject(const char* programName, const std::string& objectName) {
  std::vector<std::uint8_t> text;
  try {
    text = cvx::platform::readWholeFile(programName, largestProgram);
  } catch (const cvx::platform::fileError& error) {
    std::cerr << "vi2obj: " << error.what() << "\n";
    return 2;
  }
  if (text.empty()) {
    std::cerr << "vi2obj: " << programName << ": the file is empty\n";
    return 1;
  }
  try {
    cvx::cgen::viProgramBuilder builder;
    builder.build(std::string(text.begin(), text.end()));
  } catch (const cvx::cgen::viTextError& error) {
    std::cerr << "vi2obj: " << programName << ": " << error.what() << "\n";
    return 1;
  } catch (const cvx::cgen::backendError& error) {
    std::cerr << "vi2obj: " << programName << ": " << error.what() << "\n";
    return 3;
  }
  stderrSink sink;
  if (!cvx::cgen::writeObjectFile(std::u16string(objectName.begin(), objectName.end()), sink)) return 2;
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vi2obj PROGRAM.vi OBJECT.obj\n";
    return 2;
  }
  return cvx::platform::runTool("vi2obj", 2, [&] { return buildObject(argv[1], argv[2]); });
}
