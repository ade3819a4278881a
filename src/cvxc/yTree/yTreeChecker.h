// The syntax-tree checker. Phase 2 calls checkSyntaxTree on the tree of each parsed file: it
// enforces what the grammar leaves open (sections per scope kind and their order, qualifiers,
// closing lines, scope parameters, directive arguments, empty goals, declarations, resolutions)
// and only reports, through the message manager; it never changes the tree. The single-term
// checks below serve the builder (phase 1) and the translator (phase 3).
#pragma once

#include "cvxc/yTree/yTree.h"

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string_view>

namespace cvx::compiler::yTreeChecker {

using namespace cvx::compiler::yTree;

// --- Phase 2 --------------------------------------------------------------------------------------
// Checks every unit of the tree in order; reports each violation as an error and goes on.
void checkSyntaxTree(const ySyntaxTree* tree);

// The kinds of section of a scope, for legality and order.
enum class section : std::uint8_t {
  supportssection = 1,
  inheritssection,
  opensection,
  domainssection,
  constantssection,
  factssection,
  predicatessection,
  constructorssection,
  clausessection,
  propertiessection,
  delegatesection,
  predicatefromsection,
  propertyfromsection,
  resolvesection
};
std::u16string_view _section2Message(section s);
// Whether the section may stand in a scope of the given opening kind.
bool isLegalSection(section s, yScopeKind::Kind kind);

// Where a formal argument or a predicate property stands.
enum class context : std::uint8_t {
  ctx_unimportant = 1,
  ctx_returnvalue,
  ctx_predicatedeclaration,
  ctx_constructordeclaration
};

// --- Single-term checks ---------------------------------------------------------------------------
// Reports "The expression does not produce a value" at every formula of the list.
void check_mustBeExpressionList(yList<yTerm> terms);
// Reports a syntax error at the first term: the builder passes the terms of a list
// comprehension after the first, so a second one is refused and later ones are not reported.
void checkFindallIteratorTail(yList<yTerm> iteratorsAfterFirst);
// Only unnamed type expressions may stand as type arguments of a type in term position.
void checkFormalArgumentList_HasOnlyUnnamedTypeExpressions(yList<yFormalArgument> arguments);
// The attributes that pass the attribute check, in their order; the others are reported.
yList<yTerm> _checkAttributeAll(yList<yTerm> attributes, std::pmr::memory_resource& memory);
// A monitor entry guard is a name or a nullary anonymous predicate without result.
bool validateGuardTerm(const yTerm* term);
// False for the formulas (noterm, and, or, cut, if-then-else), true for every other term.
bool _isExpression(const yTerm* term);

} // namespace cvx::compiler::yTreeChecker
