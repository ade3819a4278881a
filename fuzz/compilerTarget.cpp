// libFuzzer entry over the compiler's front end: the input is a source file, compiled in this
// process with phases 1 to 3 (reading and parsing, the syntax checks, the translation into the
// compilation unit with its conditional blocks); the later phases are left out through the phase
// seams. Every run must end with exit code 0 or 1 (diagnostics), within the time libFuzzer allows.
#include "cvxc/compiler/Support/log/log.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/phaseSeams.h"
#include "cvxc/compiler/startUp/applicationExitCode.h"
#include "platform/process.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace cvx::compiler {
namespace {

// The compiler's own seams for phases 1 to 3 and the driver's bookkeeping; phases 4 to 16 keep
// the base class's empty steps.
class frontEndSeams final : public PhaseSeams {
public:
  void resetFileRoutines() override { own().resetFileRoutines(); }
  void refreshCompiledFileList() override { own().refreshCompiledFileList(); }
  void storeRecycleData(CompilationUnit* unit, bool ok) override { own().storeRecycleData(unit, ok); }
  bool hasWaitingFiles() override { return own().hasWaitingFiles(); }
  std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() override {
    return own().tryGetNextFile();
  }
  std::u16string originalFileName(const std::u16string& name) override {
    return own().originalFileName(name);
  }
  bool claimOutputFileNames() override { return own().claimOutputFileNames(); }
  std::uint64_t fileTimeStamp(const std::u16string& name) override { return own().fileTimeStamp(name); }
  SyntaxTree* parse(const cgen::inputSourceFile_interface& source, std::u16string text) override {
    return own().parse(source, std::move(text));
  }
  bool maybeHasScopeDeclaration(SyntaxTree* tree) override { return own().maybeHasScopeDeclaration(tree); }
  SyntaxTree* withoutUnits(SyntaxTree* tree) override { return own().withoutUnits(tree); }
  void checkSyntaxTree(SyntaxTree* tree) override { own().checkSyntaxTree(tree); }
  void releaseSyntaxTrees() override { own().releaseSyntaxTrees(); }
  void releaseSyntaxTreesWhileTranslating(bool on) override { own().releaseSyntaxTreesWhileTranslating(on); }
  CompilationUnit* createAndTranslate(SyntaxTree* tree) override { return own().createAndTranslate(tree); }
  void translateOnRecycling(SyntaxTree* tree, CompilationUnit* unit) override {
    own().translateOnRecycling(tree, unit);
  }
  void translateAddition(SyntaxTree* tree, CompilationUnit* unit) override {
    own().translateAddition(tree, unit);
  }
  bool translateOneConditionalBlock(CompilationUnit* unit) override {
    return own().translateOneConditionalBlock(unit);
  }
  void cleanupConditionalBlocks() override { own().cleanupConditionalBlocks(); }
  void finishCompile1Source(CompilationUnit* unit) override { own().finishCompile1Source(unit); }
  void cleanupTermTools() override { own().cleanupTermTools(); }
  void actualizeImplementationsTable(CompilationUnit* unit) override {
    own().actualizeImplementationsTable(unit);
  }
  bool visibleErroneousScopesArePresent(CompilationUnit* unit) override {
    return own().visibleErroneousScopesArePresent(unit);
  }
  void generationCleanup() override { own().generationCleanup(); }
  void registerSyntaxTreeForBrowse(SyntaxTree* tree) override { own().registerSyntaxTreeForBrowse(tree); }
  void clearBrowseInfo() override { own().clearBrowseInfo(); }
  std::uint32_t totalLines() override { return own().totalLines(); }

private:
  static PhaseSeams& own() { return compilerSeams(); }
};

} // namespace
} // namespace cvx::compiler

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cvx::compiler;
  static frontEndSeams seams;
  namespace fs = std::filesystem;
  static const fs::path directory = [] {
    fs::path d =
        fs::temp_directory_path() / ("cvxc-fuzz-" + std::to_string(cvx::platform::getCurrentProcessId()));
    fs::create_directories(d / "obj");
    // The listing goes to the console: thrown away.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return d;
  }();
  static const std::u16string commandLine =
      u"/OBJECTDIR:" + (directory / "obj").u16string() + u" " + (directory / "a.cvx").u16string();
  std::ofstream(directory / "a.cvx", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  messageMgr::reset();
  compilerState::reset();
  log::resetForTesting();
  main::resetForTesting();
  resetDriverForTesting();
  installPhaseSeams(&seams);
  main::commandLineCompiler(commandLine);
  installPhaseSeams(nullptr);
  if (GetApplicationExitCode() > 1) std::abort();
  return 0;
}
