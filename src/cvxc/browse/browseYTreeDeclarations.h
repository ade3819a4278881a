// The records of the declarations and clauses inside a scope's sections, written from the syntax
// tree while the scope's record is open: domains with their functor alternatives, constants,
// facts, predicates and constructors, properties and clauses, with their arguments and
// attributes. Types become browse type expressions where the syntax tree names them; anything
// else (arrow, numeric types) has no browse form and its argument is left out.
#pragma once

#include "cvxc/browse/browseStream.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::yTree {
struct yUsualSection;
struct yTypeExpression;
struct yTerm;
} // namespace cvx::compiler::yTree

namespace cvx::compiler::browse::browseYTree {

// Writes the records of one section of a scope of kind `scopeKind` (0 interface, 1 class, 2
// implementation).
void flushUsualSection(browseStream& stream, const yTree::yUsualSection* section, std::uint8_t scopeKind);

// The browse form of a written type, or none.
std::optional<browseInfoSerialize::typeExpression> convertType(const yTree::yTypeExpression* type);

// The browse form of an attribute term, or none when the term is not an attribute of the
// browsable form.
std::optional<browseInfoSerialize::attribute> convertAttribute(const yTree::yTerm* term);

} // namespace cvx::compiler::browse::browseYTree
