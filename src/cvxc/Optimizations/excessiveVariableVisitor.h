// The counting pass of term optimisation: how often each variable of a clause body is bound and
// how often it occurs at all, counted once over the body before anything is rewritten.
#pragma once

#include "cvxc/Optimizations/variableSets.h"
#include "cvxc/eTree/eTermWalkers/parametrizedVisitorSupport.h"
#include "cvxc/eTree/eTermWalkers/phaseParameter.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::optimization1 {

using namespace eTree;

// The counts of one clause body, keyed by the shared variable object.
class optimizeVarsFirstPassParam_c final : public dummyPhaseParameter {
public:
  void addVariableInfoBind(variableInfo* variable) override;
  void addVariableUsed(variableInfo* variable) override;
  bool isVariableInfoBindedOnce(variableInfo* variable) override;
  std::uint32_t _getUseNumber(variableInfo* variable) override;

private:
  struct countInfo {
    std::uint32_t binds = 0;
    std::uint32_t uses = 0;
  };
  variableMap<countInfo> variables_;
};

class excessiveVariableVisitor final : public parametrizedVisitorSupport {
public:
  // The counts of the term.
  std::unique_ptr<phaseParameter> _markNecessary(const eTerm* term);

  void visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                     phaseParameter& parameter) override;
  void visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                    const eTerm* result, const eTerm* body,
                                    phaseParameter& parameter) override;
  void visit_eLocation(const eLocation* location, phaseParameter& parameter) override;
  // Each shared term is counted once, at its first reference; what other walks left on the
  // reference plays no part.
  void visit_termReference(eTermReferenceInfo* info, phaseParameter& parameter) override;

  // The shared terms met, in the order first met.
  const std::vector<eTermReferenceInfo*>& sharedTerms() const { return sharedTerms_; }

private:
  std::vector<eTermReferenceInfo*> sharedTerms_;
  std::unordered_set<const eTermReferenceInfo*> seen_;
};

// The counts of a clause body, taken at the first question: most bodies never ask (only a bind
// that an earlier one makes excessive, or a construction carried over the last call, does). They
// are the counts of the body as it came, so they are taken at the latest before a pass rewrites
// a shared term of the body in place (`take`).
class lazyBodyCounts final : public dummyPhaseParameter {
public:
  explicit lazyBodyCounts(const eTerm* body) : body_(body) {}
  // Takes the counts now unless they are taken already.
  void take();
  bool isVariableInfoBindedOnce(variableInfo* variable) override;
  std::uint32_t _getUseNumber(variableInfo* variable) override;

private:
  const eTerm* body_;
  std::unique_ptr<phaseParameter> counts_;
};

} // namespace cvx::compiler::optimization1
