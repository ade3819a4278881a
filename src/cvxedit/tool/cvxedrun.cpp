// cvxedrun SCRIPT: reads an edit script (UTF-8), runs it against one editor of the text engine
// and prints one line per query. Exit code 0 when the script ran, 2 when it is malformed or empty
// (the line number goes to stderr), 1 when the file cannot be read or is larger than any script
// the engine could run.
#include "cvxedit/tool/editScript.h"
#include "cvxedit/tool/scriptRunner.h"
#include "platform/textFile.h"
#include "platform/toolMain.h"

#include <iostream>

namespace {

// The engine holds at most some 120 million units of text; a script of more bytes cannot be one
// it runs to the end.
constexpr std::uint64_t largestScript = 64u << 20;

int runScriptFile(const char* name) {
  using namespace cvx::edit::script;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = cvx::platform::readWholeFile(name, largestScript);
  } catch (const cvx::platform::fileError& error) {
    std::cerr << "cvxedrun: " << error.what() << "\n";
    return 1;
  }
  if (bytes.empty()) {
    std::cerr << "cvxedrun: " << name << ": the script is empty\n";
    return 2;
  }
  auto script = readScript(std::string(bytes.begin(), bytes.end()));
  if (auto* error = std::get_if<ScriptError>(&script)) {
    std::cerr << name << ":" << error->line << ": " << error->message << "\n";
    return 2;
  }
  ScriptRunner runner(std::cout);
  runner.run(std::get<std::vector<Command>>(script));
  std::cout.flush();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: cvxedrun SCRIPT\n";
    return 2;
  }
  return cvx::platform::runTool("cvxedrun", 1, [&] { return runScriptFile(argv[1]); });
}
