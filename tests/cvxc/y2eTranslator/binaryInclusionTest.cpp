// Binary file inclusion over parsed clause bodies: the file found as include files are found and
// made a native binary constant; each file read once per source file (later uses share the
// literal, each with an information object of its own, even after the file changed); a missing
// file reported and never remembered; an empty file an empty binary.
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/y2eTranslator/y2eTerms.h"
#include "eTreeTestSupport.h"
#include "termText.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using yTree::testing::parsedText;
using yTree::testing::recordedLines;

class BinaryInclusion : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    resetState();
    fileRoutines::reset();
    previous_ = fs::current_path();
    directory_ = fs::temp_directory_path() / ("cvx-bininclude-" + std::to_string(getpid()));
    fs::create_directories(directory_);
    fs::current_path(directory_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
    fileRoutines::reset();
    resetState();
    entityTest::TearDown();
  }
  static void write(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // The constants that the uses in "p() :- X1 = <use>, X2 = <use>, ..." became, in order.
  std::vector<const eTerm*> translateUses(const std::string& body) {
    sources_.push_back(
        std::make_unique<parsedText>("implement c clauses\np() :- " + body + ".\nend implement c\n"));
    messageMgr::reset();
    std::vector<const eTerm*> values;
    if (!sources_.back()->tree) return values;
    state().termcontext = termContext::tc_clause;
    const eTerm* term = _translateTerm(clausesOf(sources_.back()->tree).front()->body);
    std::vector<const eTerm*> unifications;
    for (; eTree::is<eTerm::andterm>(term); term = eTree::as<eTerm::andterm>(term).right)
      unifications.push_back(eTree::as<eTerm::andterm>(term).left);
    unifications.push_back(term);
    for (const eTerm* unification : unifications)
      values.push_back(eTree::as<eTerm::unify>(unification).right);
    return values;
  }
  static const eLiteral* literalOf(const eTerm* term) { return eTree::as<eTerm::constant>(term).literal; }

  fs::path previous_, directory_;
  std::vector<std::unique_ptr<parsedText>> sources_;
};

TEST_F(BinaryInclusion, EachFileIsReadOncePerSourceFile) {
  write("data.bin", "\x01\x02\xff");
  const auto first = translateUses("X = #bininclude(\"data.bin\"), Y = #bininclude(\"data.bin\")");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(termText(first[0]), "bytes(1,2,255)");
  EXPECT_EQ(literalOf(first[0]), literalOf(first[1]));
  EXPECT_NE(eTree::as<eTerm::constant>(first[0]).info, eTree::as<eTerm::constant>(first[1]).info);
  // Each constant is placed at its own string literal.
  EXPECT_EQ(span(eTools::_getCursor_eTerm(first[0])), "2,24-2,34");
  EXPECT_EQ(span(eTools::_getCursor_eTerm(first[1])), "2,53-2,63");
  EXPECT_EQ(recordedLines(), Lines{});

  // Still the bytes read first, though the file changed.
  write("data.bin", "\x07");
  const auto later = translateUses("Z = #bininclude(\"data.bin\")");
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(literalOf(later[0]), literalOf(first[0]));

  // The next source file reads it again.
  initiate_data(state().options);
  fileRoutines::reset();
  const auto next = translateUses("Z = #bininclude(\"data.bin\")");
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(termText(next[0]), "bytes(7)");
}

TEST_F(BinaryInclusion, MissingAndEmptyFiles) {
  write("empty.bin", "");
  const auto values = translateUses("X = #bininclude(\"nofile.bin\"), Y = #bininclude(\"empty.bin\")");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(termText(values[0]), "noterm");
  EXPECT_EQ(termText(values[1]), "bytes()");
  EXPECT_EQ(recordedLines(), Lines{"2,24 c100 The file 'nofile.bin' is not found"});
  ASSERT_EQ(state().binincluderesulthash.size(), 1u);
  EXPECT_EQ(narrow(state().binincluderesulthash[0].first)
                .substr(narrow(state().binincluderesulthash[0].first).size() - 9),
            "empty.bin");
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
