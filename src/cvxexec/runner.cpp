// The runner (see runner.h): command line, loading, and the call inside the trapped run.
#include "cvxexec/runner.h"

#include "cvxexec/callDrivers.h"
#include "cvxexec/inputFile.h"
#include "cvxexec/objectLoader.h"
#include "cvxexec/runnerProbes.h"
#include "cvxkern/engine.h"
#include "cvxkern/startup.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace cvx::exec {

namespace {
// The convention decides how runCall makes the call and which registers and stack checks follow
// it.
enum class convention { stdcall_, cdecl_, cframe, ravave };

// Everything about the one call: runCommandLine fills it in, runCall carries it out and leaves its
// verdict in status.
struct callRequest {
  std::string name;
  convention how = convention::cdecl_;
  std::vector<uint32_t> words;
  std::vector<size_t> outputs; // indexes of `out` arguments
  const void* function = nullptr;
  std::vector<uint32_t> results; // the out words
  int status = 0;
};

// The callbacks take no argument for the request, so they reach it here. It points at a local of
// runCommandLine and is set just before the trapped run.
callRequest* current = nullptr;

void printOutputs(bool leadingSpace) {
  for (size_t i = 0; i < current->results.size(); ++i)
    std::printf("%s%d", i > 0 || leadingSpace ? " " : "", static_cast<int32_t>(current->results[i]));
  std::printf("\n");
  std::fflush(stdout);
}

// Runs at each solution of a ravave call, printing the out words as they stand at that moment.
void onSolution() {
  printOutputs(false);
}

// Makes the call inside the trapped run. It returns 0 even when a convention was broken; that goes
// into request.status, which runCommandLine reads afterwards.
uint32_t CVX_STDCALL runCall() {
  callRequest& request = *current;
  std::vector<uint32_t> words = request.words;
  // Replaces each placeholder with the address of its result word: for the arguments "5 out",
  // words is {5, 0} and outputs is {1}, so words[1] becomes the address of results[0]. The results
  // vector must not be resized from here on.
  for (size_t k = 0; k < request.outputs.size(); ++k)
    words[request.outputs[k]] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&request.results[k]));
  if (request.how == convention::ravave) {
    compiledCall call{&onSolution, reinterpret_cast<const void*>(&kernel::Run_Fail)};
    cvxexec_callCompiled(request.function, static_cast<uint32_t>(words.size()), words.data(), &call);
    std::printf("fail\n");
    std::fflush(stdout);
    return 0;
  }
  callReport report{};
  uint32_t eax =
      cvxexec_callForeign(request.function, static_cast<uint32_t>(words.size()), words.data(), &report);
  std::printf("%d", static_cast<int32_t>(eax));
  printOutputs(true);
  // A stdcall callee removes its own arguments, so three words mean esp should end 12 bytes
  // higher; for the other conventions nothing is expected to be popped.
  uint32_t popped = request.how == convention::stdcall_ ? 4 * static_cast<uint32_t>(words.size()) : 0;
  const char* names[] = {"ebx", "esi", "edi"};
  // Bits 0, 1 and 2 of report.changed stand for ebx, esi and edi, in the order of names.
  for (int bit = 0; bit < 3; ++bit)
    if (report.changed & (1u << bit)) {
      std::fprintf(stderr, "cvxexec: %s: the callee changed %s\n", request.name.c_str(), names[bit]);
      request.status = conventionBrokenExitCode;
    }
  // The figure printed is signed: a cdecl callee that pops two words is 8 bytes off, and a stdcall
  // callee that leaves its two words is -8 off.
  if (request.how != convention::cframe && report.espAfterCall != report.espBeforeCall + popped) {
    std::fprintf(stderr, "cvxexec: %s: the callee left esp %d bytes off\n", request.name.c_str(),
                 static_cast<int32_t>(report.espAfterCall - report.espBeforeCall - popped));
    request.status = conventionBrokenExitCode;
  }
  return 0;
}

int usage(const char* reason) {
  std::fprintf(stderr,
               "cvxexec: %s\nusage: cvxexec --object a.obj [--object b.obj] --call NAME:CONV ARG...\n",
               reason);
  return usageExitCode;
}

// Accepts a whole 32-bit magnitude with an optional minus sign and refuses trailing characters.
// "0x10" gives 16, "-1" gives 0xFFFFFFFF, and a bare "0x" fails because it is read as decimal and
// stops at the x. On failure word is left untouched.
bool parseWord(const std::string& text, uint32_t& word) {
  std::string_view digits = text;
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // Wider than the result, so that a value just above 0xFFFFFFFF is seen as too large and not
  // silently cut.
  uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || value > 0xFFFFFFFFull)
    return false;
  word = negative ? static_cast<uint32_t>(-static_cast<int64_t>(value)) : static_cast<uint32_t>(value);
  return true;
}
} // namespace

// Parses the arguments, loads the objects, finds the function and only then enters the kernel's
// run, so usage and load errors return before any program code is called.
int runCommandLine(int argc, char** argv) {
  std::vector<objectFile> files;
  callRequest request;
  bool haveCall = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--object" && i + 1 < argc) {
      objectFile file;
      file.name = argv[++i];
      std::optional<std::vector<std::uint8_t>> bytes = readInputFile(file.name.c_str());
      if (!bytes) return loadFailureExitCode;
      file.bytes = std::move(*bytes);
      files.push_back(std::move(file));
    } else if (argument == "--call" && i + 1 < argc && !haveCall) {
      haveCall = true;
      std::string target = argv[++i];
      // The last colon separates the convention, so a name may itself contain colons.
      size_t colon = target.rfind(':');
      if (colon == std::string::npos) return usage("--call needs NAME:CONV");
      request.name = target.substr(0, colon);
      std::string how = target.substr(colon + 1);
      if (how == "stdcall")
        request.how = convention::stdcall_;
      else if (how == "cdecl")
        request.how = convention::cdecl_;
      else if (how == "cframe")
        request.how = convention::cframe;
      else if (how == "ravave")
        request.how = convention::ravave;
      else
        return usage("CONV is stdcall, cdecl, cframe or ravave");
      // Takes all remaining arguments as words of the call, which is why every --object has to
      // come before --call.
      for (++i; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "out") {
          request.outputs.push_back(request.words.size());
          // Holds the argument's position; runCall puts the real address there.
          request.words.push_back(0);
          continue;
        }
        uint32_t value;
        if (!parseWord(word, value)) return usage(("not an integer argument: " + word).c_str());
        request.words.push_back(value);
      }
    } else {
      return usage(("unexpected argument: " + argument).c_str());
    }
  }
  if (files.empty() || !haveCall) return usage("an object and a call are needed");
  try {
    loadedObjects loaded = loadObjects(files, [](std::string_view name) { return findRunnerProbe(name); });
    request.function = loaded.findPublic(request.name);
  } catch (const fileLoadError& error) {
    std::fprintf(stderr, "cvxexec: %s: %s\n", error.file.c_str(), error.what());
    return loadFailureExitCode;
  }
  if (request.function == nullptr) {
    std::fprintf(stderr, "cvxexec: %s: no public symbol of the objects has this name\n",
                 request.name.c_str());
    return loadFailureExitCode;
  }
  // Sized before the run because runCall passes out addresses of these words.
  request.results.assign(request.outputs.size(), 0);
  current = &request;
  uint32_t code = kernel::RunTrappedProgramWithDiagnostics(&runCall);
  std::fflush(stdout);
  // A code from the run itself takes precedence; a broken convention shows as 126 only when the
  // run ended with 0.
  if (code == 0 && request.status != 0) return request.status;
  return static_cast<int>(code);
}

} // namespace cvx::exec
