// cvxedrun SCRIPT: reads an edit script (UTF-8), runs it against one editor of the text engine
// and prints one line per query. Exit code 0 when the script ran, 2 when it is malformed (the
// line number goes to stderr), 1 when the file cannot be read.
#include "cvxedit/tool/editScript.h"
#include "cvxedit/tool/scriptRunner.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  using namespace cvx::edit::script;
  if (argc != 2) {
    std::cerr << "usage: cvxedrun SCRIPT\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "cvxedrun: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  auto script = readScript(buffer.str());
  if (auto* error = std::get_if<ScriptError>(&script)) {
    std::cerr << argv[1] << ":" << error->line << ": " << error->message << "\n";
    return 2;
  }
  ScriptRunner runner(std::cout);
  runner.run(std::get<std::vector<Command>>(script));
  std::cout.flush();
  return 0;
}
