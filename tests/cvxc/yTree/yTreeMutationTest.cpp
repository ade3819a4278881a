// Bounded random mutation of the checker sources and the syntax corpus: whatever tree the parser builds from
// a damaged text, the builder, the phase-2 checker, the tools and the dump handle it without crashing. The
// mutations are deterministic (fixed seed), so a failure reproduces.
#include "cvxc/Support/messageMgr/cMessageMgr.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeDump.h"
#include "cvxcgen/parser/parser.h"
#include "treeMaker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory_resource>
#include <new>
#include <random>
#include <sstream>

namespace cvx::compiler::yTree::testing {
namespace {

// The tree's memory with a ceiling: a runaway builder (an endless list, say) fails the test
// instead of exhausting the machine.
class boundedMemory final : public std::pmr::memory_resource {
public:
  static constexpr std::size_t limit = 64u << 20;

private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    used_ += bytes;
    if (used_ > limit) throw std::bad_alloc();
    return arena_.allocate(bytes, alignment);
  }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  ChunkArena arena_{1 << 20}; // nodes refer to each other inside the tree space
  std::size_t used_ = 0;
};

std::vector<std::u16string> seeds() {
  std::vector<std::u16string> texts;
  std::vector<std::filesystem::path> paths;
  for (const char* folder : {CVX_YTREE_CHECKS, CVX_SYNTAX_CORPUS})
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".cvx") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string s = bytes.str();
    texts.emplace_back(s.begin(), s.end());
  }
  return texts;
}

TEST(CheckerMutations, DamagedSourcesNeverCrashTheTreeSide) {
  const std::vector<std::u16string> texts = seeds();
  ASSERT_FALSE(texts.empty());
  // Fragments that move the parser through many rules when spliced in.
  const std::u16string fragments[] = {
      u".",        u",",         u"(",         u")",          u"[",       u"]",       u"{",        u"}",
      u"|",        u"||",        u"::",        u":-",         u":=",      u"...",     u"->",       u"end",
      u"class",    u"interface", u"implement", u"predicates", u"clauses", u"domains", u"facts",    u"resolve",
      u"delegate", u"from",      u"#if",       u"#then",      u"#else",   u"#endif",  u"#include", u"goal",
      u"as",       u"language",  u"anyflow",   u"procedure",  u"(i)",     u"/",       u"@X",       u"X",
      u"_",        u"\"s\"",     u"1",         u"finally",    u"try",     u"catch",   u"if",       u"then",
      u"else",     u"foreach",   u"do",        u"\n"};
  std::mt19937 random(20260);
  int trees = 0;
  for (int round = 0; round < 20000; ++round) {
    std::u16string text = texts[random() % texts.size()];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
      switch (random() % 3) {
      case 0:
        text.insert(at, fragments[random() % std::size(fragments)]);
        break;
      case 1:
        text.erase(at, 1 + random() % 8);
        break;
      default:
        if (at < text.size()) text[at] = static_cast<char16_t>(32 + random() % 95);
        break;
      }
    }
    if (std::getenv("CVX_MUTATION_TRACE")) std::fprintf(stderr, "round %d\n", round);
    messageMgr::reset();
    boundedMemory memory;
    yTreeBuilder builder(memory);
    cMessageMgr messages;
    testSource file;
    try {
      const ySyntaxTree* tree = cgen::syntax::Parser(&file, text.data(), &builder, &messages);
      if (!tree) continue;
      ++trees;
      yTreeChecker::checkSyntaxTree(tree);
      yTools::maybeHasScopeDeclaration_yUnitList(tree->units);
      EXPECT_FALSE(yTreeDump::_dumpSyntaxTree(tree).empty());
    } catch (const messageMgr::fatalException&) {
      // An internal error reported by the builder: a diagnostic, not a crash.
    } catch (const yTreeBuilderError&) {
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "tree memory above " << boundedMemory::limit << " bytes in round " << round;
    }
  }
  // Most damaged sources still give a tree (recovery), so the checker really ran over them.
  EXPECT_GT(trees, 1000);
}

} // namespace
} // namespace cvx::compiler::yTree::testing
