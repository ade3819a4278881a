// The state every compile-time evaluation shares, in one object: the report switch, the
// special-predicate application under evaluation (mainterm), the look-up errors that conditional
// compilation records for later, the members whose values are being calculated, the scopes a
// condition outside any scope depends on, and the nesting depth. Reset at each source file.
#pragma once

#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace cvx::compiler::calculate {

struct recordedError {
  basicTypes::cursor position;
  message::message text;
};

class evaluatorContext {
public:
  bool reportSwitch = true;
  const eTree::eTerm* mainterm = nullptr; // set only while one special predicate is evaluated
  std::vector<recordedError> errorsDB;    // in recording order
  // The names whose look-up failed, in the order of failing: what an undecided condition waits for.
  std::vector<eTree::eSymbol> failedNames;
  std::vector<const eTree::eMemberInfo*> recursionPrevent;                        // conditional compilation
  std::vector<const eTree::eConstantInfo*> constantsUnderWay;                     // constant semantic
  std::vector<std::pair<eTree::eScope*, basicTypes::cursor>> outdoorDependencies; // newest first
  std::uint32_t depth = 0;
  bool depthLimitReported = false; // one report per outermost evaluation
};

// The one context of the compiler run, made before any code runs (no first-use check per
// question: every step of an evaluation asks for it).
extern constinit evaluatorContext theEvaluatorContext;
inline evaluatorContext& context() {
  return theEvaluatorContext;
}
// Back to the state at the start: switch on, nothing recorded, nothing under way.
void resetEvaluatorContext();

// Nested evaluations deeper than this are not computed: the evaluator reports c204 at the term
// where it stops, so that no input drives the machine stack without a bound.
constexpr std::uint32_t maximalEvaluationDepth = 2000;

// Counts one level of evaluation for its lifetime; tooDeep() tells whether the limit is passed.
// The first level past the limit in one outermost evaluation is reported, the others are not.
class depthLevel {
public:
  depthLevel() { ++context().depth; }
  ~depthLevel() {
    if (--context().depth == 0) context().depthLimitReported = false;
  }
  depthLevel(const depthLevel&) = delete;
  depthLevel& operator=(const depthLevel&) = delete;
  bool tooDeep() const { return context().depth > maximalEvaluationDepth; }
  // True once per outermost evaluation: whether this level reports the limit.
  bool reportsLimit() const {
    if (context().depthLimitReported) return false;
    context().depthLimitReported = true;
    return true;
  }
};

// Sets the report switch for its lifetime and puts the previous setting back on every way out,
// also when an error escapes the evaluation it brackets.
class reportSwitchScope {
public:
  explicit reportSwitchScope(bool on) : previous_(context().reportSwitch) { context().reportSwitch = on; }
  ~reportSwitchScope() { context().reportSwitch = previous_; }
  reportSwitchScope(const reportSwitchScope&) = delete;
  reportSwitchScope& operator=(const reportSwitchScope&) = delete;

private:
  bool previous_;
};

} // namespace cvx::compiler::calculate
