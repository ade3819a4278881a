// The types that satisfy a meta-variable's bounds, in the language's order of preference:
// literal types become the narrowest built-in type first (unsigned before integer, 32 bits
// before 64, integers before reals, string before symbol), a class's object type offers its
// construction type first, and a box comes last. Candidates are made lazily; the caller stops
// at the first it takes. Also the test of a type against bounds and deferred tests.
#include "cvxc/TypeAnalysis/typeConstraintIsle.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

namespace cvx::compiler::typeConstraintIsle {
namespace {

namespace tcs = typeConstraintSupport;
namespace tt = eTree::eTypeTools;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using candidates = eTree::eYield<const eTypeExpression*>;

bool isLiteralType(const eTypeExpression* type) {
  return tt::is_IntegerUnsignedLiteral(type) || tt::is_IntegerUnsigned64Literal(type) ||
         tt::is_SymbolStringLiteral(type);
}

// The built-in domains as type names at the literal type's place; false when the yield stopped.
bool yieldBuiltIns(const eTypeExpression* literal,
                   std::initializer_list<const eTree::eMemberDeclaration*> domains, candidates yield) {
  const cursor position = eTree::eTools::_getCursor_eTypeExpression(literal);
  // A null declaration is skipped, so the order of the remaining domains still holds.
  for (const eTree::eMemberDeclaration* d : domains)
    if (d && !yield(eTree::eTools::_mk_typeName(d, position))) return false;
  return true;
}

// The lower super types of a type; false when the yield stopped.
bool lowerSuperTypes(const eTypeExpression* type, candidates yield) {
  const tt::basicDeclarations& d = tt::currentBasicDeclarations();
  // The three literal cases return only built-in domains: neither the literal type itself nor a
  // box is offered for them.
  if (tt::is_IntegerUnsignedLiteral(type))
    return yieldBuiltIns(type,
                         {d.unsignedDeclaration, d.integerDeclaration, d.unsigned64Declaration,
                          d.integer64Declaration, d.realDeclaration, d.real32Declaration},
                         yield);
  // A literal that needs 64 bits gets no 32-bit domain, so its list starts at unsigned64.
  if (tt::is_IntegerUnsigned64Literal(type))
    return yieldBuiltIns(type, {d.unsigned64Declaration, d.integer64Declaration, d.realDeclaration}, yield);
  if (tt::is_SymbolStringLiteral(type))
    return yieldBuiltIns(type, {d.stringDeclaration, d.symbolDeclaration}, yield);
  // `_firstGetBetterType_multi` returns nothing, so the callback keeps the last answer of `yield`
  // here to tell a stop from a normal end.
  bool going = true;
  _firstGetBetterType_multi(type, [&](const eTypeExpression* better) { return going = yield(better); });
  if (!going) return false;
  // Gathered first and walked afterwards, so the recursion does not run inside the query's
  // callback.
  std::vector<const eTypeExpression*> supers;
  tt::_getImmediateSuperType_nd(eTree::eTools::_getEffectiveType(type), [&](const eTypeExpression* super) {
    supers.push_back(super);
    return true;
  });
  // Depth first: for a type T whose only super type is S, the order is T, S, box of S, box of T. A
  // super type reached along two paths is offered twice.
  for (const eTypeExpression* super : supers) {
    eTree::deepStack::call([&] { going = lowerSuperTypes(super, yield); });
    if (!going) return false;
  }
  // A box is not boxed again, which also ends the list for it.
  if (is<TE::boxtype>(type)) return true;
  return yield(eTree::mkTypeExpression::boxtype(type));
}

// A type that is no fact database is still accepted in one case: the variable stands for a fact
// type and the term is a fact variable or property assignment that resolved to a property. Without
// a term, or with one not yet resolved, it is a conflict.
bool isFactConflict(eTypeMetaVariableInfo* v, const eTypeExpression* type, eTree::eNamedTermInfo* name) {
  if (isFactType(type)) return false;
  if (v->isFactTypeRepresentation() && name && name->isFactVariableOrPropertyAssign()) {
    const eTree::eMemberDeclaration* declaration = name->_tryGetMemberDeclaration();
    if (declaration && is<eTree::eMemberDeclaration::property>(declaration)) return false;
  }
  return true;
}

} // namespace

// Offers the preferred form first (the parameter of a one-parameter inline type name, or a class's
// construction type) and the type itself last. A stop by `yield` is not reported back; a caller
// that needs to know must record it.
void _firstGetBetterType_multi(const eTypeExpression* type, candidates yield) {
  if (is<TE::typeapplication>(type)) {
    const auto& application = as<TE::typeapplication>(type);
    if (application.parameters.size() == 1 && tt::_isInlineTypeName(application.name))
      if (!yield(application.parameters[0])) return;
  }
  if (is<TE::objecttype>(type)) {
    const auto& object = as<TE::objecttype>(type);
    if (auto* implementation = dynamic_cast<eTree::eClassImplementationScope*>(object.scope))
      if (eTree::eClassDeclarationScope* declaration = implementation->_tryGetClassDeclaration())
        if (const eTypeExpression* construction = declaration->_tryGetConstructionType(object.parameters))
          if (!yield(construction)) return;
  }
  yield(type);
}

void _getLowerSuperType_multi(const eTypeExpression* type, candidates yield) {
  lowerSuperTypes(type, yield);
}

void _getSuperTypeOrUpperBound_multi(literalSubtype flag, const eTypeExpression* type, boundsView upper,
                                     candidates yield) {
  // An upper bound that unifies with `type` is skipped, since `type` has been offered just before;
  // the trial unification is undone.
  const auto upperTypes = [&]() {
    for (const bound& b : upper)
      if (!typeUnification::tryUnifyAndUndo(b.type, type) && !yield(b.type)) return false;
    return true;
  };
  const bool objectKind = tt::_getTypeKind(type) == tt::typeKind::objectkind;
  if (flag == literalSubtype::normal) {
    // Without upper bounds, or for an object type, the candidates come from climbing the super
    // types; otherwise only the type itself and the upper bounds' types are tried.
    if (upper.empty() || objectKind) {
      lowerSuperTypes(type, yield);
      return;
    }
    if (yield(type)) upperTypes();
    return;
  }
  // A literal type is held back here, so that a built-in domain or an upper bound can win over it.
  if (!isLiteralType(type) && !yield(type)) return;
  if (upper.empty()) {
    lowerSuperTypes(type, yield);
  } else if (upper.size() == 1) {
    // With one upper bound its type is the last candidate: an unsigned literal below integer64
    // offers integer64 alone, not unsigned first.
    yield(upper.front().type);
  } else if (objectKind) {
    lowerSuperTypes(type, yield);
  } else if (yield(type)) {
    upperTypes();
  }
}

void _tryGetBoundsConstraintsSolution_nd(eTypeMetaVariableInfo* v, boundsView lower, boundsView upper,
                                         candidates yield) {
  // Upper bounds alone give no solution; the variable waits for a lower bound.
  if (lower.empty()) return;
  const bound& first = lower.front();
  // Answers true for a candidate that fails, which asks the generator for the next one; only
  // fitting candidates reach the caller.
  const auto fitting = [&](const eTypeExpression* candidate) {
    return _tryGetConflict_variableConstraints(v, candidate, lower, upper) ? true : yield(candidate);
  };
  // Candidates are made from the first lower bound only; the other bounds just filter them through
  // `fitting`.
  if (lower.size() > 1 || !upper.empty()) {
    _getSuperTypeOrUpperBound_multi(first.literal, first.type, upper, fitting);
  } else if (!tt::is_SymbolStringLiteral(first.type)) {
    // A single lower bound is solved by its own type or a preferred form of it, without climbing
    // to super types or a box, so only the deferred tests are checked. An integer literal type
    // therefore stays as it is here, while a string or symbol literal goes on to string, then
    // symbol.
    _firstGetBetterType_multi(first.type, [&](const eTypeExpression* candidate) {
      return _tryGetConflict_test_type(v, candidate) ? true : yield(candidate);
    });
  } else {
    _getSuperTypeOrUpperBound_multi(first.literal, first.type, {}, fitting);
  }
}

// Null means that a solution exists or that nothing can be decided yet. Otherwise the first
// candidate, taken without any filter, serves to find the conflict to report.
std::optional<conflictDescriptor> _tryGetConflict_variableConstraints_info(eUndoSource& undo,
                                                                           eTypeMetaVariableInfo* v) {
  const boundsView lower = storedLowerBounds(v);
  if (lower.empty()) return std::nullopt;
  const boundsView upper = storedUpperBounds(v);
  bool solved = false;
  _tryGetBoundsConstraintsSolution_nd(v, lower, upper, [&](const eTypeExpression*) {
    solved = true;
    // One fitting candidate is enough, so the walk stops there.
    return false;
  });
  if (solved) return std::nullopt;
  const eTypeExpression* candidate = nullptr;
  _getSuperTypeOrUpperBound_multi(lower.front().literal, lower.front().type, upper,
                                  [&](const eTypeExpression* c) {
                                    candidate = c;
                                    return false;
                                  });
  if (!candidate) return std::nullopt;
  // An unbound variable takes the candidate as its type, registered on `undo`, even if a conflict
  // is returned below.
  if (!v->_tryGetType()) v->trySetType(undo, candidate);
  // This can still find no conflict: for a single integer literal bound the search above tried
  // only the literal type, whereas the candidate here is the first built-in domain.
  return _tryGetConflict_variableConstraints(v, candidate, lower, upper);
}

// Lower bounds are checked first, then upper bounds, then the deferred tests; the first failure is
// returned, at the position of the bound that failed.
std::optional<conflictDescriptor> _tryGetConflict_variableConstraints(eTypeMetaVariableInfo* v,
                                                                      const eTypeExpression* type,
                                                                      boundsView lower, boundsView upper) {
  for (const bound& b : lower)
    if (auto d = _tryGetConflict_subtype(b.position, b.literal, b.type, type)) return d;
  for (const bound& b : upper)
    if (auto d = _tryGetConflict_subtype(b.position, b.literal, type, b.type)) return d;
  return _tryGetConflict_test_type(v, type);
}

std::optional<conflictDescriptor> _tryGetConflict_subtype(const cursor& position, literalSubtype flag,
                                                          const eTypeExpression* sub,
                                                          const eTypeExpression* super) {
  if (tcs::isSubType(flag, sub, super)) return std::nullopt;
  return tcs::_mk_typeMismatchCD(position, sub, super);
}

std::optional<conflictDescriptor> _tryGetConflict_tests_type(eTypeMetaVariableInfo* v,
                                                             const eTypeExpression* type) {
  std::optional<conflictDescriptor> found;
  // The callback stops the walk at the first test that fails, so `found` holds that conflict.
  v->_getTest_nd([&](const eTypeMetaVariableInfo::test& t) {
    if (t.kind == eTypeMetaVariableInfo::test::Kind::facttype) {
      if (isFactConflict(v, type, t.namedTerm))
        found = conflictDescriptor::of(conflictDescriptor::Kind::factcd, t.position);
    } else {
      // Any test that is not a fact type test must carry a conversion, as it is dereferenced
      // without a check.
      found = tcs::_tryGetConflict_test_conversionPossible_type(
          type, *t.conversion, t.from, eTree::eTools::_getEffectiveType(t.to), t.term);
    }
    return !found;
  });
  return found;
}

bool isFactType(const eTypeExpression* type) {
  const eTree::eMemberDeclaration* declaration =
      eTree::eTools::_tryGetMemberDeclaration_eTypeExpression(type);
  // The domain check must come before the cast below, which relies on a domain's `info` being an
  // `eDomainInfo`. Types without a declaration are no fact types.
  if (!declaration || !is<eTree::eMemberDeclaration::domain>(declaration)) return false;
  return static_cast<const eTree::eDomainInfo*>(declaration->info)->isFactDB();
}

} // namespace cvx::compiler::typeConstraintIsle
