// Answers of the subtype rules between two names of declared domains that are no synonyms, kept
// while type analysis runs. For such a pair the rules read only what the two domains' declarations
// fix (literal rows, basic kinds, equality domains, declared parents), whichever names of them are
// asked about, so an answer found once holds for the whole run; the candidate filters ask the same
// few pairs (a bound against every candidate's argument) many thousand times. The remembered
// answers of the tree tools serve while types are settled; these hold while meta-variables change,
// as no meta-variable takes part. The answers live in a small table of fixed size: a slot taken by
// another pair only means that the rules decide again.
#pragma once

#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::namedSubtypeAnswers {

using literalSubtype = eTree::eTypeMetaVariableInfo::literalSubtype;

// Keeps answers while it lives (one run of type analysis, which fixes the declarations; an inner
// scope keeps the outer one's answers); without one nothing is kept.
class keepingScope {
public:
  keepingScope();
  ~keepingScope();
  keepingScope(const keepingScope&) = delete;
  keepingScope& operator=(const keepingScope&) = delete;

private:
  bool owns_;
};

// The pair a kept answer is for: the two domains and the mark. A pair is made only while a scope
// lives, and only of two names of declared domains without synonyms (not boxed).
struct namedPair {
  const void* sub;
  const void* super;
  literalSubtype mark;
};
std::optional<namedPair> pairOf(literalSubtype mark, const eTree::eTypeExpression* sub,
                                const eTree::eTypeExpression* super);

// The answer kept for the pair, if any.
std::optional<bool> find(const namedPair& pair);
// Keeps the answer when a scope lives.
void keep(const namedPair& pair, bool answer);

} // namespace cvx::compiler::namedSubtypeAnswers
