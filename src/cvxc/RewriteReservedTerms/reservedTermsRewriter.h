// The rewriting of applications of the language's reserved names into dedicated terms: fact
// operations (assert, retract, ...), not, bound and free, findall and list comprehensions,
// toboolean, trap, hasdomain, the conversions, typed term parsing, the unary minus of a numeric
// literal and the compile-time information functions (predicate_name() and the others, which
// become constants). The clause-term linker offers every application to the rewriter before it
// links it, and links the replacement instead when one comes back.
//
// An application is rewritten only when its name stands unqualified and the current scope sees no
// declaration of that name and arity of its own, or when it is qualified with `_global`: a user's
// own convert/2 keeps convert(T, V) an ordinary call.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <optional>
#include <string>

namespace cvx::compiler::reservedTermsRewriter {

// What the rewriting reads of the linker's state.
struct rewriteContext {
  // The scope names are looked up from; its name is class_name().
  eTree::eScope* currentScope = nullptr;
  // The clause being linked, as its head writes the name; empty outside clauses.
  std::optional<std::u16string_view> clauseName;
};

// The replacement of `applied(arguments)`, or null when it stays an ordinary call. `isExpression`
// tells whether the application stands where a value is expected (else as a goal).
const eTree::eTerm* _tryRewriteTermApplication(const rewriteContext& context, eTree::eApplicationInfo* info,
                                               const eTree::eTerm* applied,
                                               eTree::eList<eTree::eTerm> arguments, bool isExpression);

// True when `name` with `arity` is a reserved application in that position.
bool isReservedPredicate(eTree::eSymbol name, std::uint32_t arity, bool isExpression);

// For "-" applied to one integral or real literal constant: the negated constant, keeping the
// literal's information object; null for any other term. An integral literal is negated as
// written: an unsigned value up to 2^63 gives the signed negation (2^63 the signed minimum, with
// no message); a larger unsigned value reports c302 quoting "-" and the literal and stays as it
// is, marked signed; a signed value is negated into an unsigned value, the signed minimum
// reporting c302 (naming 2^63) instead of overflowing.
const eTree::eTerm* tryRewriteUnaryMinus(const eTree::eTerm* term);

// --- Compile-time information (compileTimeInformation.cpp) -----------------------------------------
// The clause name; c254 at `at` and the empty text outside a clause.
std::u16string _getPredicateName(const rewriteContext& context, const basicTypes::cursor& at);
// Class name, "::", clause name.
std::u16string _getPredicateFullName(const rewriteContext& context, const basicTypes::cursor& at);
// The current scope's name for messages (namespaces, name, type parameters in braces).
std::u16string _getClassName(const rewriteContext& context);
// The source file's name without its directory.
std::u16string _getSourceFileName(const basicTypes::cursor& at);
// The line of the cursor's start, as diagnostics print it.
std::uint32_t _getSourceLineNo(const basicTypes::cursor& at);
// The source file's last-write time in local time, "yyyy-MM-dd HH:mm:ss". The file asked is the
// one the compiler read (its path as given, not the bare name, which the current directory would
// resolve); when its properties cannot be read, c025 names the file and the text is empty.
std::u16string _getSourceFileTimeStamp(const basicTypes::cursor& at);

// --- Terms read as types -----------------------------------------------------------------------------
// A named term becomes the (not yet linked) type name it writes, a type-expression term its type;
// anything else reports c200 "Domain is expected" and gives `notypeexpression`.
const eTree::eTypeExpression* _term2TypeExpression(const eTree::eTerm* term);
// A type-expression term comes back as it is; any other term is read as a type.
const eTree::eTerm* _term2typeExpressionTerm(const eTree::eTerm* term);

} // namespace cvx::compiler::reservedTermsRewriter
