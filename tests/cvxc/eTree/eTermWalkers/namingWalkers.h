// Walkers for the walker tests that note the name of every named term they reach, in order, as
// one space-separated text: one per walker base, each going on as its base does.
#pragma once

#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTermWalkers/eTermFlattenerSupport.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "cvxc/eTree/eTermWalkers/parametrizedRewriterSupport.h"
#include "cvxc/eTree/eTermWalkers/parametrizedVisitorSupport.h"

#include <string>

namespace cvx::compiler::eTree::testing {

using names = std::string;

// Puts a space before each name except the first, so cap1 and then cap2 give "cap1 cap2". The text
// is copied element by element into chars with no decoding, which suits the ASCII names of the
// tests.
inline void note(names& reached, const eSelector* selector) {
  reached +=
      (reached.empty() ? "" : " ") + std::string(selector->name.text.begin(), selector->name.text.end());
}

struct visitorWalk : eTermVisitorSupport {
  // Never cleared, so a walker serves one walk; a second would append to the first one's names.
  names reached;
  // Does not call the base, so the walk ends at the named term and its scope is not entered.
  void visit_namedTerm(eTermInfo*, const eScopeExprOpt*, const eSelector* selector) override {
    note(reached, selector);
  }
};
struct rewriterWalk : eTermRewriterSupport {
  names reached;
  const eTerm* _visit_namedTerm(eTermInfo* i, const eScopeExprOpt* s, const eSelector* selector) override {
    note(reached, selector);
    // The base's result is handed back, so noting a name does not alter what the rewrite produces.
    return eTermRewriterSupport::_visit_namedTerm(i, s, selector);
  }
};
struct flattenerWalk : eTermFlattenerSupport {
  names reached;
  result<const eTerm*> _visit_namedTerm(eTermInfo* i, const eScopeExprOpt* s, const eSelector* selector,
                                        state st) override {
    note(reached, selector);
    // The state is passed on untouched; the flattener's own handling decides the result.
    return eTermFlattenerSupport::_visit_namedTerm(i, s, selector, st);
  }
};
struct parametrizedVisitorWalk : parametrizedVisitorSupport {
  names reached;
  void visit_namedTerm(eTermInfo*, const eScopeExprOpt*, const eSelector* selector,
                       phaseParameter&) override {
    note(reached, selector);
  }
};
struct parametrizedRewriterWalk : parametrizedRewriterSupport {
  names reached;
  const eTerm* _visit_namedTerm(eTermInfo* i, const eScopeExprOpt* s, const eSelector* selector,
                                phaseParameter& p) override {
    // Noted before the base runs, so the text follows the order in which the terms are reached.
    note(reached, selector);
    return parametrizedRewriterSupport::_visit_namedTerm(i, s, selector, p);
  }
};

} // namespace cvx::compiler::eTree::testing
