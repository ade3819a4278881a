// Recycling through the real driver: a scripted translation stands in for the translator (it
// makes scopes as the translator will and hands each include to the compiled-file list), the
// compiler's own passes keep one unit across source files and release each file's region. Three
// files in one run, two of them including one header: the second takes the header's scopes over
// (the same objects, the header not read again), the third does not see them, a taken-over scope
// whose dependency stayed behind reports it, and a file's region is poisoned before the next.
#include "../../compiler/scratchRun.h"
#include "../../compiler/scriptedPasses.h"
#include "cvxc/Support/compiledFileList/compiledFileList.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/yTree/yTree.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "platform/textEncoding.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace cvx::compiler::eTree {
namespace {

std::u16string leaf(const std::u16string& path) {
  const auto slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

class recyclingPhases {
public:
  // What each translation saw, by file.
  struct seen {
    eScope* shape = nullptr;  // the header's interface, as found by name
    eScope* circle = nullptr; // the header's class, as found by name
    bool implementationPoisoned = false;
    std::vector<std::string> reports; // "c<number> <text>"
    // The domain named shape in the file's global class, and the class that owns it.
    const eMemberDeclaration* shapeDomain = nullptr;
    eScope* shapeDomainOwner = nullptr;
    eScope* global = nullptr;
  };
  std::vector<std::u16string> parsed;
  std::map<std::u16string, seen> byFile;
  std::map<std::u16string, eScope*> made; // the scopes each translation made, by name
  eCompilationUnit* unit = nullptr;
  int headerTranslations = 0;

  // The compiled-file list and the unit's life between files are the compiler's own; the parse and
  // the translation are scripted, and phases 4 to 16 do nothing.
  compilerPasses passes() {
    compilerPasses passes = scriptedPasses();
    const phaseServices& own = standardPasses().services;
    phaseServices& s = passes.services;
    s.hasWaitingFiles = own.hasWaitingFiles;
    s.tryGetNextFile = own.tryGetNextFile;
    s.originalFileName = own.originalFileName;
    s.storeRecycleData = own.storeRecycleData;
    s.parse = [this](const cgen::inputSourceFile_interface& source, std::u16string) { return parse(source); };
    s.maybeHasScopeDeclaration = [](SyntaxTree*) { return true; };
    s.createAndTranslate = [this](SyntaxTree*) -> CompilationUnit* {
      unit = eCompilationUnit::_new(here(1));
      main_ = file_;
      translate();
      return unit;
    };
    s.translateOnRecycling = [this](SyntaxTree*, CompilationUnit*) {
      main_ = file_;
      translate();
    };
    s.translateAddition = [this](SyntaxTree*, CompilationUnit*) { translate(); };
    // The rest of a file whose translation stopped at an include, once the header is in.
    s.translateOneConditionalBlock = [this](CompilationUnit*) {
      if (!pending_) return false;
      pending_ = false;
      finish();
      return true;
    };
    return passes;
  }

private:
  SyntaxTree* parse(const cgen::inputSourceFile_interface& source) {
    source_ = &source;
    file_ = leaf(source._getFileName());
    parsed.push_back(file_);
    static const yTree::ySyntaxTree tree{};
    return &tree;
  }
  basicTypes::cursor here(std::uint32_t line, std::uint32_t column = 1) const {
    return basicTypes::cursor{source_, (line << 12) | column, (line << 12) | (column + 1)};
  }
  const eScopeExpr* expr(std::u16string_view name, std::uint32_t line) {
    return mk_eScopeExpr(eScopeInfo::_new(here(line)), {}, mkName(name), {});
  }
  static std::vector<namespacePath> root() {
    return {mkList<eNamespaceName>({mk_eNamespaceName(basicTypes::cursor{}, mkName(u"\\"))})};
  }

  // The header declares interface shape and class circle (which refers to class tool of the file
  // that included the header first); a.cvx declares tool and includes the header; b.cvx includes
  // it; c.cvx does not.
  void translate() {
    seen& s = byFile[file_];
    if (file_ == u"h.cvh") {
      ++headerTranslations;
      regionGuard guard(runRegion());
      auto* shape = eInterfaceDefinitionScope::_new(expr(u"shape", 2), here(3));
      unit->addInterfaceDefinition(shape);
      auto* circle = eClassDeclarationScope::_new(expr(u"circle", 5), mkScopeExprOpt::noscope(), here(6));
      unit->addClassDeclaration(circle);
      if (eScope* tool = unit->_lookUpClass_silent(expr(u"tool", 5), root(), root()[0]))
        circle->support().addDependencyFromScope(tool, here(5, 20));
      made[u"shape"] = shape;
      made[u"circle"] = circle;
      return;
    }
    if (previousImplementation_) s.implementationPoisoned = released(previousImplementation_);
    {
      regionGuard guard(runRegion());
      unit->addGlobalClassDeclaration(
          eClassDeclarationScope::_new(expr(u"_global", 1), mkScopeExprOpt::noscope(), here(1)));
      if (file_ == u"a.cvx") {
        auto* tool = eClassDeclarationScope::_new(expr(u"tool", 2), mkScopeExprOpt::noscope(), here(2));
        unit->addClassDeclaration(tool);
        made[u"tool"] = tool;
      }
    }
    {
      regionGuard guard(fileRegion());
      auto* implementation = eClassImplementationScope::_new(expr(u"main", 8), here(9));
      unit->addClassImplementation(implementation);
      previousImplementation_ = reinterpret_cast<const unsigned char*>(implementation);
    }
    if (file_ != u"c.cvx") compiledFileList::addIncludeFile(here(4), u"h.cvh", *unit);
    if (compiledFileList::isNotEmpty()) {
      pending_ = true; // the header comes first; this file goes on afterwards
      return;
    }
    finish();
  }

  // Memory of a released region: no longer handed out, and poisoned (filled with the pattern, or
  // marked for the address sanitizer).
  static bool released(const unsigned char* address) {
    if (fileRegion().contains(address)) return false;
#if defined(__SANITIZE_ADDRESS__)
    return __asan_address_is_poisoned(address);
#else
    return *address == eRegion::poisonByte;
#endif
  }

  void finish() {
    seen& s = byFile[main_];
    regionGuard guard(runRegion());
    unit->ensureSetOfProcessedScopeDeclarationIsFull();
    s.shape = unit->_lookUpInterface(expr(u"shape", 12), root(), root()[0]);
    s.circle = unit->_lookUpClass(expr(u"circle", 13), root(), root()[0]);
    s.global = unit->_getGlobalClassDeclaration();
    const eScope::lookUpIdent domain{runtime::InsertSymbol(u"shape"), noArity, eScope::lookUpKind::domain(),
                                     eScope::reportError::silent()};
    if (const auto found = s.global->_lookUp_inScopeOnly(domain); found.size() == 1) {
      s.shapeDomain = found[0];
      s.shapeDomainOwner = found[0]->info->getOwnScope();
    }
    for (const auto& m : messageMgr::recordedMessages())
      s.reports.push_back("c" + std::to_string(m.code) + " " + platform::utf16ToUtf8(m.text) + " @" +
                          std::to_string(m.position.start >> 12));
  }

  const basicTypes::sourceFile* source_ = nullptr;
  std::u16string file_, main_;
  bool pending_ = false;
  const unsigned char* previousImplementation_ = nullptr;
};

TEST(RecyclingRun, TheSecondFileTakesTheHeadersScopesOverAndTheThirdDoesNotSeeThem) {
  setRegionChecks(true);
  recyclingPhases phases;
  {
    scratchRun run(phases.passes());
    std::ofstream("h.cvh") << "interface shape\nend interface shape\n";
    run.run(u"/NOLISTING a.cvx b.cvx c.cvx");
  }
  // The header is read once: b.cvx takes its scopes over.
  EXPECT_EQ(phases.parsed, (std::vector<std::u16string>{u"a.cvx", u"h.cvh", u"b.cvx", u"c.cvx"}));
  EXPECT_EQ(phases.headerTranslations, 1);
  const auto& a = phases.byFile[u"a.cvx"];
  const auto& b = phases.byFile[u"b.cvx"];
  const auto& c = phases.byFile[u"c.cvx"];
  EXPECT_EQ(a.shape, phases.made[u"shape"]);
  EXPECT_EQ(a.circle, phases.made[u"circle"]);
  EXPECT_TRUE(a.reports.empty()) << a.reports.front();
  // The same objects, visible again; circle's dependency tool stayed behind with a.cvx.
  EXPECT_EQ(b.shape, phases.made[u"shape"]);
  EXPECT_EQ(b.circle, phases.made[u"circle"]);
  EXPECT_EQ(b.reports, (std::vector<std::string>{"c218 Unknown class 'tool' @5"}));
  // Without the include the header's scopes stay hidden.
  EXPECT_EQ(c.shape, nullptr);
  EXPECT_EQ(c.circle, nullptr);
  EXPECT_EQ(c.reports, (std::vector<std::string>{"c218 Unknown interface 'shape' @12",
                                                 "c218 Unknown class 'circle' @13"}));
  // Each file's region was released, and poisoned, before the next file's translation.
  EXPECT_TRUE(b.implementationPoisoned);
  EXPECT_TRUE(c.implementationPoisoned);
  EXPECT_EQ(static_cast<eScope*>(phases.made[u"shape"])->getRecyclingState(),
            eScope::recyclingState::rs_processedok);
  // The interface's domain belongs to the global class of each file that sees the interface.
  const eMemberDeclaration* domain =
      phases.made[u"shape"]->_isInterfaceDefinition()->_tryGetInterfaceDomain();
  ASSERT_NE(domain, nullptr);
  EXPECT_EQ(a.shapeDomain, domain);
  EXPECT_EQ(a.shapeDomainOwner, a.global);
  EXPECT_EQ(b.shapeDomain, domain);
  EXPECT_EQ(b.shapeDomainOwner, b.global);
  EXPECT_NE(b.global, a.global);
  EXPECT_EQ(c.shapeDomain, nullptr);
  // The unit as it stands after the run; another process writes the same text.
  const std::u16string dump = phases.unit->_dump();
  EXPECT_NE(dump.find(u"interface shape hidden recorded\n"), std::u16string::npos)
      << platform::utf16ToUtf8(dump);
  EXPECT_NE(dump.find(u"class circle hidden recorded\n  depends on tool\n"), std::u16string::npos);
  if (const char* file = std::getenv("CVX_UNIT_DUMP_FILE"))
    std::ofstream(file) << platform::utf16ToUtf8(dump);
  delete phases.unit;
  fileRegion().release();
  runRegion().release();
  messageMgr::reset();
}

TEST(RecyclingRun, TwoProcessesWriteTheSameUnit) {
  // The run above in two processes of this test program: addresses differ between them, so any
  // order that followed addresses would show.
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  const std::string stem = "cvx-unit-dump-" + std::to_string(platform::getCurrentProcessId()) + "-";
  std::vector<std::string> dumps;
  for (int process = 0; process < 2; ++process) {
    const std::filesystem::path file = directory / (stem + std::to_string(process));
    const std::string command = "CVX_UNIT_DUMP_FILE=" + file.string() + " /proc/" +
                                std::to_string(platform::getCurrentProcessId()) +
                                "/exe --gtest_filter=RecyclingRun.TheSecondFile* >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    dumps.push_back(scratchRun::read(file.string().c_str()));
    std::filesystem::remove(file);
  }
  EXPECT_FALSE(dumps[0].empty());
  EXPECT_EQ(dumps[0], dumps[1]);
}

} // namespace
} // namespace cvx::compiler::eTree
