// The dispatch of the walkers of terms, expanded from the model's table: a term is handed to the
// walker as the struct of its alternative together with the call of the walker's operation for
// that alternative, which passes the alternative's fields in layout order and then the walker's
// own trailing arguments (a state, a phase parameter).
#pragma once

#include "cvxc/eTree/eTreeFieldWalk.h"

namespace cvx::compiler::eTree {

// The case of one alternative: use(node, operation), where operation(walker, node, extra...) is
// walker.method(node's fields..., extra...).
#define CVX_TERM_CASE(alternative, method)                                                                   \
  case eTerm::Kind::alternative:                                                                             \
    return use(as<eTerm::alternative>(term),                                                                 \
               [](auto& walker, const eTerm::alternative& node, auto&&... extra) -> decltype(auto) {         \
                 return withFields(node, [&](const auto&... fields) -> decltype(auto) {                      \
                   return walker.method(fields..., extra...);                                                \
                 });                                                                                         \
               });

// For the walkers whose operations are named visit_<operation>.
template <class Use> void withTermOperation(const eTerm* term, Use&& use) {
  switch (static_cast<eTerm::Kind>(term->kind)) {
#define CVX_TERM_OPERATION(alternative, operation, ...) CVX_TERM_CASE(alternative, visit_##operation)
#include "cvxc/eTree/eTermOperations.inc"
  }
}

// For the walkers whose operations are named _visit_<operation>.
template <class Use> void withTermRewriteOperation(const eTerm* term, Use&& use) {
  switch (static_cast<eTerm::Kind>(term->kind)) {
#define CVX_TERM_OPERATION(alternative, operation, ...) CVX_TERM_CASE(alternative, _visit_##operation)
#include "cvxc/eTree/eTermOperations.inc"
  }
}

#undef CVX_TERM_CASE

} // namespace cvx::compiler::eTree
