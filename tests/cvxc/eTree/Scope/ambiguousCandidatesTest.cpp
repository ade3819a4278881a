// The ambiguity check of look-up results: which candidates a later candidate from another scope
// makes ambiguous (known answers over scopes named by letters), how many scope comparisons it
// asks for long results, and which real scopes count as one.
#include "cvxc/eTree/Scope/eScope/ambiguousCandidates.h"

#include "scopeFixture.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Scopes named by letters: each is the same as itself, but 'g' (like the global class, never the
// same even as itself); 'c' and 'C' (like a class and its implementation) are the same as each other.
bool sameLetter(char later, char earlier) {
  if (later == earlier) return later != 'g';
  return (later == 'c' && earlier == 'C') || (later == 'C' && earlier == 'c');
}

std::vector<std::size_t> ambiguousOf(std::string_view scopes, std::size_t* questions = nullptr) {
  const auto found = ambiguousCandidates<char>(
      scopes.size(), [&](std::size_t k) { return scopes[k]; },
      [&](char later, char earlier) {
        if (questions) ++*questions;
        return sameLetter(later, earlier);
      });
  return std::vector<std::size_t>(found.begin(), found.end());
}

TEST(ambiguousCandidates, KnownAnswers) {
  struct row {
    std::string_view scopes;
    std::vector<std::size_t> ambiguous;
  };
  const row rows[] = {
      {"", {}},
      {"a", {}},
      {"aaa", {}},
      {"ab", {0}},
      {"aab", {0, 1}},
      {"abb", {0}},
      {"aba", {0, 1}},
      {"abc", {0, 1}},
      {"cC", {}},
      {"cCcC", {}},
      {"cCd", {0, 1}},
      {"dcC", {0}},
      {"g", {}},
      {"gg", {0}},
      {"gag", {0, 1}},
      {"aag", {0, 1}},
      {"abababab", {0, 1, 2, 3, 4, 5, 6}},
      // More distinct scopes than are searched one by one.
      {"abcdefghijklmnopqrstuvwxyza",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
       {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
        18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}},
  };
  for (const row& r : rows) EXPECT_EQ(ambiguousOf(r.scopes), r.ambiguous) << r.scopes;
}

// One name with very many overloads: the questions asked grow with the candidates, not with
// their pairs.
TEST(ambiguousCandidates, QuestionsGrowLinearlyWithTheCandidates) {
  constexpr std::size_t count = 100000;
  struct row {
    const char* what;
    std::string scopes;
    std::size_t ambiguous;
  };
  std::string distinct(count, 'a');
  for (std::size_t k = 0; k < count; ++k) distinct[k] = static_cast<char>('a' + k % 26);
  std::string alternating(count, 'c');
  for (std::size_t k = 1; k < count; k += 2) alternating[k] = 'C';
  const row rows[] = {
      {"one scope", std::string(count, 'a'), 0},
      {"one scope, another last", std::string(count - 1, 'a') + "b", count - 1},
      {"a class and its implementation", alternating, 0},
      {"the global class", std::string(count, 'g'), count - 1},
      {"scopes taking turns", distinct, count - 1},
  };
  for (const row& r : rows) {
    std::size_t questions = 0;
    EXPECT_EQ(ambiguousOf(r.scopes, &questions).size(), r.ambiguous) << r.what;
    EXPECT_LE(questions, 3 * count) << r.what;
  }
}

// Real scopes: one name and namespace in different kinds is one scope; the global class is never
// the same, not even as itself.
TEST_F(scopeTest, ScopesOfOneNameAndNamespaceInOtherKindsCountAsOne) {
  auto* shapeInterface = interface(u"shape");
  auto* shapeClass = classDecl(u"shape");
  auto* shapeImplementation = implementation(u"shape");
  auto* otherShapeInterface = interface(u"shape");
  auto* drawShape = classDecl(u"shape", nullptr, path({u"draw"}));
  auto* drawShapeImplementation = implementation(u"shape", path({u"draw"}));
  auto* circle = classDecl(u"circle");
  auto* global = classDecl(u"_global");
  struct row {
    eScope* later;
    eScope* earlier;
    bool same;
  };
  const row rows[] = {
      {shapeClass, shapeClass, true},
      {shapeClass, shapeImplementation, true},
      {shapeImplementation, shapeClass, true},
      {shapeInterface, shapeClass, true},
      {shapeImplementation, shapeInterface, true},
      {shapeInterface, otherShapeInterface, false},
      {drawShape, shapeImplementation, false},
      {drawShape, drawShapeImplementation, true},
      {circle, shapeClass, false},
      {global, global, false},
      {nullptr, nullptr, true},
      {nullptr, shapeClass, false},
  };
  for (std::size_t k = 0; k < std::size(rows); ++k)
    EXPECT_EQ(isSameLookUpScope(rows[k].later, rows[k].earlier), rows[k].same) << "row " << k;
}

} // namespace
} // namespace cvx::compiler::eTree::testing
