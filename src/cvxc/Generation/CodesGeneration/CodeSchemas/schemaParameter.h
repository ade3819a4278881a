// The schema parameter: the state the code schemas share while they code one clause. Nesting
// state (cut scope, cursor switch, next statement, or nesting level) is changed only through the
// scope guards below, which restore it when the schema that changed it ends, also when an
// internal error unwinds the schemas.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/clauseVariableScopes.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace cvx::compiler::Generation {

class schemaParameter {
public:
  // A dword variable into which the listed cuts store 1 when they run, so that the scope's creator
  // can tell afterwards whether one of them was executed.
  struct cutRegistration {
    const eTree::eLocation* flag;
    std::vector<const eTree::eBaseInfo*> cuts; // by identity
  };
  // Where the innermost cut scope saved the stack pointer; nullopt outside every cut scope.
  struct cutScopeInfo {
    const eTree::eLocation* savedStack;
    std::optional<cutRegistration> registration;
  };
  // While a guarded term is coded with inline backtracking: the information objects of its tests,
  // which jump to the label on failure.
  struct inlineBackTrackInfo {
    std::vector<const eTree::eBaseInfo*> collection;
    cgen::LocalLabel* failLabel;
  };
  // The clause's result waiting in a temporary until the clause ends.
  struct delayedReturnValue {
    const eTree::eLocation* temporary;
    const genTools::basisType* basis;
  };

  // Starts a clause: every per-clause property back to its initial value.
  void reset(eTree::eClassImplementation* implementation, const eTree::eClause* clause,
             const genTools::calledTypeProperties& properties, std::uint32_t argumentsSize);

  // A local subroutine of the clause is coded next (after the body): outside every cut scope,
  // inline backtracking and or, with no next statement and no current variable scope; the clause's
  // own properties stay.
  void beginLocalSubroutine();
  void endLocalSubroutine() {}

  // Whether the argument of this index is an output argument of the clause, by the flow of the
  // first head position that holds it; nullopt when the clause's table cannot tell (an index
  // beyond the table), and the head must be walked.
  std::optional<bool> tryIsOutputArgumentIndex(std::int32_t index) const {
    if (!outputArgumentsKnown_ || index < 0 || index >= 64) return std::nullopt;
    return (outputArguments_ >> index & 1) != 0;
  }

  eTree::eClassImplementation* implementation() const { return implementation_; }
  const eTree::eClause* clause() const { return clause_; }
  eTree::eClauseInfo* clauseInfo() const;
  const genTools::calledTypeProperties& properties() const { return properties_; }
  std::uint32_t argumentsSize() const { return argumentsSize_; }

  const std::optional<cutScopeInfo>& tryGetInfo_insideCutScope() const { return cutScope_; }
  const std::optional<inlineBackTrackInfo>& tryGetInfo_inlineBackTracking() const {
    return inlineBackTracking_;
  }
  const eTree::eTerm* nextStatement() const { return nextStatement_; }
  std::uint32_t or_withStkbNestedLevel() const { return orLevel_; }
  bool cursorOn() const { return cursorOn_; }
  std::optional<delayedReturnValue>& delayedReturnValueOpt() { return delayedReturnValue_; }
  // The line of the clause's end while debug information is on (kept from the clause before
  // otherwise): end line markers of disjunctions on or after it are left out.
  std::uint32_t lastClauseLineNo() const { return lastClauseLineNo_; }
  clauseVariableScopes& debugScopes() { return debugScopes_; }
  // The clause's one slot for the stack pointer saved before a checked call: made on the first
  // request, the same for every later one.
  const eTree::eLocation* _getLocation_forCheckESP();
  // The term that holds the type library of a named type variable: the class implementation's for
  // a scope parameter, else the clause's; null when there is none (and for anonymous ones).
  const eTree::eTerm* _tryGetTypeVariableTerm(const eTree::eTypeVariable* variable) const;
  // A binding of the location opens its variable in the current debug scope (full debug information).
  void registerVariableBinding_inCurrentScope(const eTree::eLocation* location);
  // Full debug information: after a functor match of the location (a case alternative of a functor),
  // the variables that stand for the matched term's components count as bound from here on: the
  // component fields the location's variable lists (of that functor, for a case), else the
  // clause's variables whose value is that component (functorSubTermBindings.cpp).
  void registerFunctorSubTermsBinding_byMatch(const eTree::eLocation* location,
                                              const eTree::eFunctor* functor);
  void registerFunctorSubTermsBinding_byCaseActions(const eTree::eLocation* location,
                                                    const eTree::eMatch* match);

  // Saved bindings: a variable bound to a term application by a goal of a conjunction, known to
  // hold while the goals after that goal in the same conjunction are coded (and nowhere else: a
  // binding in one branch never reaches a join or another branch). The conjunction's guard drops
  // the bindings its goals saved; the first binding of a variable is kept.
  void maybeSaveBinding_forOptimization(const eTree::eTerm* goal);
  // The application the variable was bound to, where that binding is known to hold; null elsewhere.
  const eTree::eTerm* tryGetSavedBinding(const variableInfo* variable) const;

  // Guards: each sets one property for its lifetime and restores the previous value.
  class cutScopeGuard;
  class conjunctionGuard;
  class inlineBackTrackingGuard;
  class nextStatementGuard;
  class orLevelGuard;
  class orLevelResetGuard;
  class cursorGuard;

private:
  void learnOutputArguments();
  void deb_gatherRemovedSubterms(const eTree::eClauseInfo* clause);
  void registerSubTermBinding(variableInfo* variable);
  void registerBindingForRemovedSubTerms_onMatch(const eTree::eLocation* location,
                                                 const eTree::eFunctor* functor);

  eTree::eClassImplementation* implementation_ = nullptr;
  const eTree::eClause* clause_ = nullptr;
  genTools::calledTypeProperties properties_{};
  std::uint32_t argumentsSize_ = 0;
  // One bit per argument index below 64: set for an output argument (asked for nearly every
  // location coded, so the head is not walked each time).
  std::uint64_t outputArguments_ = 0;
  bool outputArgumentsKnown_ = false;
  std::optional<cutScopeInfo> cutScope_;
  std::optional<inlineBackTrackInfo> inlineBackTracking_;
  const eTree::eTerm* nextStatement_ = nullptr;
  std::uint32_t orLevel_ = 0;
  bool cursorOn_ = true;
  std::optional<delayedReturnValue> delayedReturnValue_;
  const eTree::eLocation* checkESPLocation_ = nullptr;
  std::uint32_t lastClauseLineNo_ = 0xFFFFF000u;
  clauseVariableScopes debugScopes_;
  // Full debug information: the clause's variables that may stand for a component of a compound
  // term, in the clause's order; filled when the clause starts.
  std::vector<variableInfo*> removedSubTerms_;
  std::vector<std::pair<const variableInfo*, const eTree::eTerm*>> savedBindings_;
};

// Codes the goals of one conjunction: the bindings they save are dropped when it ends.
class schemaParameter::conjunctionGuard {
public:
  explicit conjunctionGuard(schemaParameter& parameter)
      : parameter_(parameter), mark_(parameter.savedBindings_.size()) {}
  ~conjunctionGuard() {
    if (parameter_.savedBindings_.size() > mark_) parameter_.savedBindings_.resize(mark_);
  }
  conjunctionGuard(const conjunctionGuard&) = delete;
  conjunctionGuard& operator=(const conjunctionGuard&) = delete;

private:
  schemaParameter& parameter_;
  std::size_t mark_;
};

// Enters a cut scope: a new pointer-size temporary receives the stack pointer (VI saveesp); the
// cuts coded while the guard lives cut back to it (and the registered ones store 1 in the flag).
class schemaParameter::cutScopeGuard {
public:
  explicit cutScopeGuard(schemaParameter& parameter,
                         std::optional<cutRegistration> registration = std::nullopt);
  ~cutScopeGuard() { parameter_.cutScope_ = previous_; }
  cutScopeGuard(const cutScopeGuard&) = delete;
  cutScopeGuard& operator=(const cutScopeGuard&) = delete;

private:
  schemaParameter& parameter_;
  std::optional<cutScopeInfo> previous_;
};

// Codes a guarded term with inline backtracking: its collected tests jump to the label. Without an
// information (std::nullopt) the term is coded outside every inline region: behind a backtrack
// record of its own, its tests must fail into that record, never jump past it.
class schemaParameter::inlineBackTrackingGuard {
public:
  inlineBackTrackingGuard(schemaParameter& parameter, inlineBackTrackInfo info)
      : parameter_(parameter), previous_(std::exchange(parameter.inlineBackTracking_, std::move(info))) {}
  inlineBackTrackingGuard(schemaParameter& parameter, std::nullopt_t)
      : parameter_(parameter), previous_(std::exchange(parameter.inlineBackTracking_, std::nullopt)) {}
  ~inlineBackTrackingGuard() { parameter_.inlineBackTracking_ = std::move(previous_); }
  inlineBackTrackingGuard(const inlineBackTrackingGuard&) = delete;
  inlineBackTrackingGuard& operator=(const inlineBackTrackingGuard&) = delete;

private:
  schemaParameter& parameter_;
  std::optional<inlineBackTrackInfo> previous_;
};

class schemaParameter::nextStatementGuard {
public:
  nextStatementGuard(schemaParameter& parameter, const eTree::eTerm* next)
      : parameter_(parameter), previous_(std::exchange(parameter.nextStatement_, next)) {}
  ~nextStatementGuard() { parameter_.nextStatement_ = previous_; }
  nextStatementGuard(const nextStatementGuard&) = delete;
  nextStatementGuard& operator=(const nextStatementGuard&) = delete;

private:
  schemaParameter& parameter_;
  const eTree::eTerm* previous_;
};

// One more disjunction that pushed a backtrack record encloses the code.
class schemaParameter::orLevelGuard {
public:
  explicit orLevelGuard(schemaParameter& parameter) : parameter_(parameter) { ++parameter_.orLevel_; }
  ~orLevelGuard() { --parameter_.orLevel_; }
  orLevelGuard(const orLevelGuard&) = delete;
  orLevelGuard& operator=(const orLevelGuard&) = delete;

private:
  schemaParameter& parameter_;
};

// A trap frame encloses the code: the disjunctions around it are counted from 0 inside it.
class schemaParameter::orLevelResetGuard {
public:
  explicit orLevelResetGuard(schemaParameter& parameter)
      : parameter_(parameter), previous_(std::exchange(parameter.orLevel_, 0u)) {}
  ~orLevelResetGuard() { parameter_.orLevel_ = previous_; }
  orLevelResetGuard(const orLevelResetGuard&) = delete;
  orLevelResetGuard& operator=(const orLevelResetGuard&) = delete;

private:
  schemaParameter& parameter_;
  std::uint32_t previous_;
};

class schemaParameter::cursorGuard {
public:
  cursorGuard(schemaParameter& parameter, bool on)
      : parameter_(parameter), previous_(std::exchange(parameter.cursorOn_, on)) {}
  ~cursorGuard() { parameter_.cursorOn_ = previous_; }
  cursorGuard(const cursorGuard&) = delete;
  cursorGuard& operator=(const cursorGuard&) = delete;

private:
  schemaParameter& parameter_;
  bool previous_;
};

} // namespace cvx::compiler::Generation
