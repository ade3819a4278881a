// The trace of type analysis in the diagnostic log: the constraint states, the isles the search
// resolves or gives up, the candidates and bound types it tries. Tracing is switched on per
// clause; while it is off every trace point does nothing. Meta-variables are printed with their
// own numbers, so tracing changes no name that a message shows.
#pragma once

#include "cvxc/TypeAnalysis/typeConstraintIsle.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::traceTypeConstraint {

using eTree::eTypeExpression;
using eTree::eTypeMetaVariableInfo;
using typeConstraintIsle::isle;

// On: a fresh tracer that writes into the diagnostic log; off: nothing is traced.
void trace(bool on);
bool isTracing();

void traceOneOf(const eTypeExpression* expected, const eTree::memberAndTypeInstance* candidate);
void traceBoundsVar(eTypeMetaVariableInfo* variable);
void traceBounds(eTypeMetaVariableInfo* variable, const eTypeExpression* type);
void traceState(std::u16string_view caption, const std::vector<isle>& isles);
void traceState_term(const eTree::eTerm* term, const std::vector<isle>& isles);
void traceIsle(std::u16string_view caption, const isle& i);
void traceFailedIsle(const isle& i);
// The isle as text, in the order of its lists, with each one-of's candidate types: two isles
// with the same text hold the same constraints (bound meta-variables show as their types,
// unbound ones by their own numbers). The log is not touched.
std::u16string isleText(const isle& i);
// The text the isle had when its variables kept the records and tests that the counts give (one
// for each of its variables, in order): what the isle read as then, if nothing else of it has
// changed since.
std::u16string isleText(const isle& i, std::span<const eTypeMetaVariableInfo::lastingCounts> asKept);
// A line of the log whether or not tracing is on (for the end of a search that ran out of steps).
void logLine(std::u16string_view text);

} // namespace cvx::compiler::traceTypeConstraint
