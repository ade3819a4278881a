// Box and unbox of types and bounds, bound records with their literal mark, boxed
// meta-variables, arity mismatches of argument lists and the type-mismatch descriptors.
#include "cvxc/TypeAnalysis/typeConstraintSupport.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"

namespace cvx::compiler::typeConstraintSupport {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;

// Boxing is idempotent: a type that already has a box comes back as the same pointer, so a second
// call never nests one box in another.
const eTypeExpression* _addBoxType(const eTypeExpression* type) {
  return is<TE::boxtype>(type) ? type : eTree::mkTypeExpression::boxtype(type);
}

// Moves a type along the mode: box adds the box, unbox takes it off. _boxUnbox_push is the mirror
// image, so the two must be changed together. A mode other than these two hands the type back
// untouched.
const eTypeExpression* _boxUnbox_pull(boxUnbox mode, const eTypeExpression* type) {
  switch (mode) {
  case boxUnbox::box:
    return _addBoxType(type);
  case boxUnbox::unbox:
    return eTree::eTools::_removeBoxType(type);
  default:
    return type;
  }
}

const eTypeExpression* _boxUnbox_push(boxUnbox mode, const eTypeExpression* type) {
  switch (mode) {
  case boxUnbox::box:
    return eTree::eTools::_removeBoxType(type);
  case boxUnbox::unbox:
    return _addBoxType(type);
  default:
    return type;
  }
}

// Works on a copy, so the caller's bound stays as it was. Only the type goes through the pull; the
// literal mark, kind and position carry over.
bound _boxUnbox_bound(boxUnbox mode, const bound& b) {
  bound result = b;
  result.type = _boxUnbox_pull(mode, b.type);
  return result;
}

const eTypeExpression* _maybeBox(boxedVariable boxed, const eTypeExpression* type) {
  return boxed == boxedVariable::boxedvariable ? _addBoxType(type) : type;
}

// A normal mark does not erase a literal mark that b already has, since b is returned as it is. A
// literal mark rebuilds the bound, so a lower bound still has to pass the basic type test in
// _mk_lowerBound.
bound _orLiteral_bound(literalSubtype mark, const bound& b) {
  if (mark == literalSubtype::normal) return b;
  return _mk_literalBound(b.kind, b.type, b.position);
}

bound _mk_literalBound(boundKind kind, const eTypeExpression* type, const cursor& position) {
  return kind == boundKind::upper ? _mk_upperBound(literalSubtype::literal, type, position)
                                  : _mk_lowerBound(literalSubtype::literal, type, position);
}

// Takes the mark as given, whatever the type is, unlike _mk_lowerBound.
bound _mk_upperBound(literalSubtype mark, const eTypeExpression* type, const cursor& position) {
  return bound{mark, boundKind::upper, type, position};
}

bound _mk_lowerBound(literalSubtype mark, const eTypeExpression* type, const cursor& position) {
  // A lower bound stays literal only on a basic type; on any other type the mark silently drops to
  // normal, so callers must read it from the result.
  const bool literal = mark == literalSubtype::literal && eTree::eTypeTools::_isBasicType(type).has_value();
  return bound{literal ? literalSubtype::literal : literalSubtype::normal, boundKind::lower, type, position};
}

// Looks through any number of boxes and remembers only whether there was one: a meta-variable in
// two boxes gives the same answer as in one.
std::optional<metaVariable> isTypeMetaVariable(const eTypeExpression* type) {
  bool boxed = false;
  while (is<TE::boxtype>(type)) {
    boxed = true;
    type = as<TE::boxtype>(type).type;
  }
  if (!is<TE::typemetavariable>(type)) return std::nullopt;
  return metaVariable{as<TE::typemetavariable>(type).info,
                      boxed ? boxedVariable::boxedvariable : boxedVariable::nobox};
}

// Compares counts only, never the types. The shorter list decides: with three arguments against
// two, the lists mismatch only if e2 is noellipsis, because an ellipsis there can stand for the
// missing argument.
bool isArgumentMismatch(eList<eTypeExpression> l1, const eTree::eEllipsisType* e1, eList<eTypeExpression> l2,
                        const eTree::eEllipsisType* e2) {
  if (l1.size() == l2.size()) return false;
  if (l2.size() < l1.size()) return is<eTree::eEllipsisType::noellipsis>(e2);
  return is<eTree::eEllipsisType::noellipsis>(e1);
}

conflictDescriptor _mk_typeMismatchCD(const cursor& position, const eTypeExpression* a,
                                      const eTypeExpression* b) {
  return _mk_typeMismatchCD_seeAlso(position, a, b, {});
}

conflictDescriptor _mk_typeMismatchCD_seeAlso(const cursor& position, const eTypeExpression* a,
                                              const eTypeExpression* b, std::vector<cursor> seeAlso) {
  conflictDescriptor d = conflictDescriptor::of(conflictDescriptor::Kind::typemismatchcd, position);
  d.first = a;
  d.second = b;
  d.seeAlso = std::move(seeAlso);
  return d;
}

} // namespace cvx::compiler::typeConstraintSupport
