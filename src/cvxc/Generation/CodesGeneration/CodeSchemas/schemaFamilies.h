// The seam between the term dispatcher and the two families of schemas that plug into it: the
// operation schemas (unification, named terms, conversions, anonymous predicates) and the control
// and call schemas (matches, cases, not, if-then-else, trap, finally, facts, findall, to-boolean
// and calls). The dispatcher reaches them only through the family installed here; both families'
// own schemas are installed from the start, and tests may install others. Every kind of term the
// normalised tree holds has its schema: a term no schema codes is an internal error at its position
// (`noSchemaFor`), never wrong code.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation {

class schemaParameter;

class schemaFamily {
public:
  virtual ~schemaFamily() = default;
  // Codes a term of one of the family's kinds and tells how control leaves its code.
  virtual basicTypes::continuedMode code_Term(const eTree::eTerm* term, schemaParameter& parameter) = 0;
};

enum class schemaFamilyKind { operations, control };

// The family that codes terms of the kind; nullopt-like null for the kinds the core codes itself.
bool isFamilyTermKind(eTree::eTerm::Kind kind, schemaFamilyKind& family);
// The installed family: its default unless another was installed.
schemaFamily& installedSchemaFamily(schemaFamilyKind family);
// Installs `schemas` for the family (not owned; null restores the family's own schemas).
void installSchemaFamily(schemaFamilyKind family, schemaFamily* schemas);
// The operation schemas (operationCodeSchemasDispatch.cpp) and the control schemas
// (controlCodeSchemas.cpp).
schemaFamily& operationCodeSchemasFamily();
schemaFamily& controlCodeSchemas();

// The term kind's own name ("orterm", "bind", ...), as messages name it.
std::u16string_view termKindName(eTree::eTerm::Kind kind);
// The internal error "code schema for '<what>'" at the term's position: the normalised tree never
// holds such a term there. Without `what`, the term's kind is named.
[[noreturn]] void noSchemaFor(const eTree::eTerm* term, std::u16string_view what);
[[noreturn]] void noSchemaFor(const eTree::eTerm* term);

} // namespace cvx::compiler::Generation
