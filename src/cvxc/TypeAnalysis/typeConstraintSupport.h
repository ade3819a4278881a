// The tests and small constructors the type constraints rest on: the subtype relation in its
// normal and literal forms, the types whose subtyping is plain equality, box and unbox of types
// and bounds, bound records with their literal mark, boxed meta-variables, arity mismatches, the
// conflict descriptors, and whether a conversion is possible. None of them leaves a binding.
#pragma once

#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"

#include <optional>
#include <vector>

namespace cvx::compiler::typeConstraintSupport {

using eTree::cursor;
using eTree::eList;
using eTree::eTypeExpression;
using eTree::eTypeMetaVariableInfo;
using literalSubtype = eTypeMetaVariableInfo::literalSubtype;
using boundKind = eTypeMetaVariableInfo::boundKind;
using boxUnbox = eTypeMetaVariableInfo::boxUnbox;
using bound = eTypeMetaVariableInfo::bound;
using eTree::eTypeTools::typeKind;

enum class boxedVariable : std::uint8_t { boxedvariable = 1, nobox };

// Why a set of type constraints cannot be met; turned into one diagnostic per isle.
struct conflictDescriptor {
  enum class Kind : std::uint8_t {
    typemismatchcd = 1,
    factcd,
    namecd,
    underdeterminedtypecd,
    incompatibletypecd
  };
  static conflictDescriptor of(Kind kind, const cursor& position) {
    conflictDescriptor d;
    d.kind = kind;
    d.position = position;
    return d;
  }
  Kind kind = Kind::typemismatchcd;
  cursor position{};                          // every kind but namecd
  const eTypeExpression* first = nullptr;     // typemismatchcd; the type of namecd, incompatibletypecd
  const eTypeExpression* second = nullptr;    // typemismatchcd
  std::vector<cursor> seeAlso;                // typemismatchcd
  eTree::eNamedTermInfo* namedTerm = nullptr; // namecd
  eTree::eSymbol name = nullptr;              // namecd
};

// --- Subtypes ---------------------------------------------------------------------------------
// One box removed from each side and both made effective, then the rules in their fixed order.
bool isSubType(literalSubtype mark, const eTypeExpression* sub, const eTypeExpression* super);
bool isSubtype1(literalSubtype mark, const eTypeExpression* sub, const eTypeExpression* super);

// One side of a subtype test, classified once: the type with one box removed and made effective,
// the domain it names (through boxes) when it names a declared one, and what the rules ask of it,
// each found when first asked. A side may serve many tests against other types as long as no
// binding changes in between (the filters test one fixed bound against every candidate).
class subtypeSide {
public:
  explicit subtypeSide(const eTypeExpression* type);
  // A type already unboxed and made effective, taken as it is, with the built-in declarations.
  subtypeSide(const eTree::eTypeTools::basicDeclarations& builtIn, const eTypeExpression* type);
  const eTree::eTypeTools::basicDeclarations& builtIn() const { return builtIn_; }
  // The effective type the rules read.
  const eTypeExpression* type() const { return type_; }
  // The type names the declaration's domain (is_IntegerUnsignedLiteral and its kin).
  bool names(const eTree::eMemberDeclaration* declaration) const;
  // As isEqType.
  bool isEq();
  // As _isBasicType.
  std::optional<typeKind> basic();
  // As _getTypeKind: a basic domain's kind is its row's.
  typeKind kind();

private:
  const eTree::eTypeTools::basicDeclarations& builtIn_;
  const eTypeExpression* type_;
  const eTree::eDomainInfo* domain_ = nullptr;
  bool basicKnown_ = false;
  std::optional<typeKind> basic_;
  std::optional<bool> eq_;
};
// isSubType on sides classified beforehand.
bool isSubType(literalSubtype mark, subtypeSide& sub, subtypeSide& super);
bool isInlineSubtyping(const eTypeExpression* a, const eTypeExpression* b);
bool isSubtype_IfLiteral(typeKind sub, typeKind super);
// A string literal may be used as a value of the type.
bool isSymbolStringLiteral_superType(const eTypeExpression* type);
bool isEqType2(const eTypeExpression* a, const eTypeExpression* b);
// Subtyping on the type is plain equality (arrows, no type, type variables, applications of
// generic domains, compound domains of two functors or more).
bool isEqType(const eTypeExpression* type);
bool isEqTypeName(const eTree::eTypeName* name);

// --- Boxes and bounds -------------------------------------------------------------------------
bound _boxUnbox_bound(boxUnbox mode, const bound& b);
const eTypeExpression* _boxUnbox_pull(boxUnbox mode, const eTypeExpression* type);
const eTypeExpression* _boxUnbox_push(boxUnbox mode, const eTypeExpression* type);
// A box around the type; a box stays one box.
const eTypeExpression* _addBoxType(const eTypeExpression* type);
const eTypeExpression* _maybeBox(boxedVariable boxed, const eTypeExpression* type);
bound _orLiteral_bound(literalSubtype mark, const bound& b);
bound _mk_literalBound(boundKind kind, const eTypeExpression* type, const cursor& position);
bound _mk_upperBound(literalSubtype mark, const eTypeExpression* type, const cursor& position);
// A lower bound keeps the literal mark only for a built-in domain.
bound _mk_lowerBound(literalSubtype mark, const eTypeExpression* type, const cursor& position);

struct metaVariable {
  eTypeMetaVariableInfo* info;
  boxedVariable boxed;
};
// A meta-variable, or a box (at any depth) around one; the term only, bindings not followed.
std::optional<metaVariable> isTypeMetaVariable(const eTypeExpression* type);
// The lengths differ in a way the shorter side's ellipsis does not cover.
bool isArgumentMismatch(eList<eTypeExpression> l1, const eTree::eEllipsisType* e1, eList<eTypeExpression> l2,
                        const eTree::eEllipsisType* e2);

conflictDescriptor _mk_typeMismatchCD(const cursor& position, const eTypeExpression* a,
                                      const eTypeExpression* b);
conflictDescriptor _mk_typeMismatchCD_seeAlso(const cursor& position, const eTypeExpression* a,
                                              const eTypeExpression* b, std::vector<cursor> seeAlso);

// --- Conversions ------------------------------------------------------------------------------
// A conflict when the converted term of type `type` cannot be converted as the conversion asks;
// none when it can, or while its type is an unbound meta-variable. `convertType` is the context
// type given to the converted term, `target` the boxed target type.
std::optional<conflictDescriptor>
_tryGetConflict_test_conversionPossible_type(const eTypeExpression* type, eTree::eConversionInfo& conversion,
                                             const eTypeExpression* convertType,
                                             const eTypeExpression* target, const eTree::eTerm* term);
std::optional<conflictDescriptor> _tryGetConflict_test_uncheckedConvert(eTree::eConversionInfo& conversion,
                                                                        const eTypeExpression* type,
                                                                        const eTypeExpression* convertType,
                                                                        const eTypeExpression* target,
                                                                        const eTree::eTerm* term);
std::optional<conflictDescriptor>
_tryGetConflict_test_uncheckedConvert2InlineType(eTree::eConversionInfo& conversion, const eTree::eTerm* term,
                                                 const eTypeExpression* source);
bool isUncheckedConvertPossible(const eTree::eTerm* term, const eTypeExpression* source,
                                const eTypeExpression* convertType, const eTypeExpression* target);
std::optional<conflictDescriptor> _tryGetConflict_test_convert(const eTypeExpression* type,
                                                               const eTypeExpression* target,
                                                               const eTree::eTerm* term);
bool isConvertPossible(const eTypeExpression* source, const eTypeExpression* target);

} // namespace cvx::compiler::typeConstraintSupport
