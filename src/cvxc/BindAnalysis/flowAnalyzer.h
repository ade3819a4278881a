// The flow that a term has as a call argument: input, output (a free variable, or one being
// rebound), or a compound flow that follows the arguments of a functor value. Binding analysis
// builds the flow list of a call from it.
#pragma once

#include "cvxc/BindAnalysis/flowMemo.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

#include <cstdint>

namespace cvx::compiler::bindAnalysis {

using namespace eTree;

class flowAnalyzer : public eTermVisitorSupport {
public:
  enum class specialContext : std::uint8_t { sc_none = 1, sc_factterminfactoperationargument };

  // With a memo, a nested functor value whose arguments' flows it keeps is not walked again.
  static const eFlow* _getFlow(const eTerm* term, const flowMemo* memo = nullptr);
  static eList<eFlow> _getFlowList(eList<eTerm> terms);
  // Whether the flows of an application of `applied` (a functor named first among the candidates)
  // are read from a memo by the flow of a value around it: those of other applications need not
  // be kept.
  static bool readsKeptFlowsOf(const eTerm* applied);
  // The argument lists of functor values whose flows this process worked out by walking them (not
  // read from a memo): what the flows of nested values cost.
  static std::uint64_t argumentListsWalked();

  // The work of _getFlow on this analyser; nested requests keep the outer flow and see the outer
  // special context.
  virtual const eFlow* _doGetFlow(const eTerm* term);
  eList<eFlow> flowList(eList<eTerm> terms);
  bool forceInputFlow_FunctorApplication(const eFunctorInfo& functor) const;
  void doVisit_factTerm(const eTerm* fact);

  void visit_location(eTermInfo* info, const eLocation* where) override;
  void visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments) override;
  void visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                           const eTerm* second, eFactOperationKind operation) override;
  void visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal) override;
  void visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                    const eTerm* result, const eTerm* body) override;

private:
  // The flow of a variable at a location: an output where it is bound again, else its state before.
  static const eFlow* locationFlow(eTermInfo* info, const eLocation* where);

  const flowMemo* memo_ = nullptr;
  const eFlow* flow_ = nullptr;
  specialContext specialContext_ = specialContext::sc_none;
};

} // namespace cvx::compiler::bindAnalysis
