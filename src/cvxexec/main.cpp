// cvxexec: runs a linked program (`cvxexec prog.exe args...`, imageRunner.h), prints a library's
// definition file (`--print-def`), or loads COFF objects and calls one of their functions
// (runner.h) or makes a list of such runs from one start (runList.h). Without arguments it shows
// its usage (exit 2), with --help too (exit 0).
#include "cvxexec/imageRunner.h"
#include "cvxexec/loaderForm.h"
#include "cvxexec/runList.h"
#include "cvxexec/runner.h"
#include "platform/toolMain.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usageText =
    "usage: cvxexec IMAGE.exe [ARGUMENT...]\n"
    "         runs a linked program; the exit code is the program's (125: the image cannot be loaded)\n"
    "       cvxexec --object A.obj [--object B.obj...] --call NAME:CONV [ARG...]\n"
    "         loads objects and calls NAME (CONV: stdcall, cdecl, cframe or ravave; ARG: an integer or out)\n"
    "       cvxexec --each LIST FOLDER\n"
    "         makes the runs of LIST, a line of --object/--call arguments each, as separate cvxexecs would:\n"
    "         run N writes FOLDER/N.out and FOLDER/N.err and its exit code is line N of the output\n"
    "       cvxexec --print-def LIBRARY\n"
    "         prints the definition file of a library of the system (cvxkern, cvxrun, kernel32, cvxchain,\n"
    "         cvxgui, cvxedit, cvxdebug or cvxrtool), from which cvxlink makes its import library\n"
    "       cvxexec --help\n";

int runExec(int argc, char** argv) {
  if (argc == 1) {
    std::fputs(usageText, stderr);
    return cvx::exec::usageExitCode;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(usageText, stdout);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--print-def") == 0) return cvx::exec::printDefinitionFile(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--each") == 0)
    return cvx::exec::runEachCommandLine(argv[2], argv[3]);
  if (std::strncmp(argv[1], "--", 2) != 0) return cvx::exec::runImageCommandLine(argv + 1);
  return cvx::exec::runCommandLine(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
  cvx::exec::prepareLoader(argc, argv);
  return cvx::platform::runTool("cvxexec", cvx::exec::loadFailureExitCode,
                                [&] { return runExec(argc, argv); });
}
