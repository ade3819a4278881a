// The decision tree of a disjunction's leading matches: the literal and functor tests that every
// alternative makes before its first side effect are taken out and arranged into nested case
// terms, one case per distinct key on one location at a time, with the alternatives that are
// still possible at each leaf in their original order. An alternative that reaches several
// leaves is shared between them as one term reference.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <memory>
#include <vector>

namespace cvx::compiler {

using namespace eTree;

class patternNode {
public:
  // The case tree of the term (a disjunction or one alternative); new terms carry the cursor.
  static const eTerm* _patternNormalize(const cursor& at, const eTerm* term);

private:
  struct branch {
    std::vector<const eTerm*> matches; // literal and functor matches not decided yet
    const eTerm* body;
  };
  struct child {
    const eMatch* key;
    std::unique_ptr<patternNode> node;
  };

  void findBranches(const eTerm* term);
  void expand();
  void addBranch(std::vector<const eTerm*> matches, const eTerm* body);
  void createDefaultChildIfNeeded();
  void countReferences() const;
  const eTerm* _getTerm(const cursor& at) const;

  std::vector<branch> branch_db;
  const eLocation* expand_db = nullptr;
  std::vector<child> child_db;
  std::unique_ptr<patternNode> defaultchild_db;
};

} // namespace cvx::compiler
