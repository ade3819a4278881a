// Whether a conversion term can convert its value: checked and try conversions by the
// conversion rules of the types, unchecked ones by bit sizes (a literal constant may narrow),
// and an unchecked conversion to an inline type by the bytes its source takes. A conversion
// whose source type is not known yet is not judged.
#include "cvxc/TypeAnalysis/typeConstraintSupport.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <vector>

namespace cvx::compiler::typeConstraintSupport {
namespace {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;
namespace tt = eTree::eTypeTools;

// An object whose scope has no support stands for itself as the only entry. That entry is the
// address of the argument, so the result must not outlive the object passed in.
std::vector<const eTypeExpression*> superTypesOf(const TE::objecttype& object) {
  std::vector<const eTypeExpression*> types;
  if (eTree::eScopeSupport* support = object.scope->_scopeSupport())
    support->_getSuperType_nd(object.parameters, [&](const eTypeExpression* t) {
      types.push_back(t);
      return true;
    });
  else
    types.push_back(&object);
  return types;
}

// One conflicting pair is enough. The list for b is built once outside the loop, as each super
// type of a is compared with all of it: three against two makes at most six tests.
bool superTypesConflict(const TE::objecttype& a, const TE::objecttype& b) {
  const std::vector<const eTypeExpression*> supersB = superTypesOf(b);
  for (const eTypeExpression* x : superTypesOf(a))
    for (const eTypeExpression* y : supersB)
      if (tt::isSupportConflict(x, y)) return true;
  return false;
}

// A null declaration is accepted and gives false.
bool isNarrowableLiteralDomain(const eTree::eMemberDeclaration* declaration) {
  const tt::basicDeclarations& d = tt::currentBasicDeclarations();
  return declaration && (tt::isSameDomain(declaration, d.unsignedDeclaration) ||
                         tt::isSameDomain(declaration, d.integerDeclaration) ||
                         tt::isSameDomain(declaration, d.integerUnsignedLiteralDeclaration));
}

} // namespace

std::optional<conflictDescriptor>
_tryGetConflict_test_conversionPossible_type(const eTypeExpression* type, eTree::eConversionInfo& conversion,
                                             const eTypeExpression* convertType,
                                             const eTypeExpression* target, const eTree::eTerm* term) {
  // A meta-variable may be bound to another one, so the chain is followed to its end. An unbound
  // one anywhere on it means the source is not known yet, and no conflict is returned.
  while (is<TE::typemetavariable>(type)) {
    const eTypeExpression* bound = as<TE::typemetavariable>(type).info->_tryGetType();
    if (!bound) return std::nullopt;
    type = bound;
  }
  if (conversion.getConversionKind() == eTree::conversionKind::ck_unchecked)
    return _tryGetConflict_test_uncheckedConvert(conversion, type, convertType, target, term);
  return _tryGetConflict_test_convert(type, target, term);
}

// The mismatch names the effective source type, the same one that was tested, rather than the type
// as passed in.
std::optional<conflictDescriptor> _tryGetConflict_test_convert(const eTypeExpression* type,
                                                               const eTypeExpression* target,
                                                               const eTree::eTerm* term) {
  const eTypeExpression* source = eTree::eTools::_getEffectiveType(type);
  if (isConvertPossible(source, target)) return std::nullopt;
  return _mk_typeMismatchCD(eTree::eTools::_getCursor_eTerm(term), source, target);
}

// The order of the tests matters. A boxed type variable converts to any target, and equal types
// are accepted before super types are compared, so an object type is never refused against itself.
// Two object types with conflicting super types are refused before the general rules are asked.
bool isConvertPossible(const eTypeExpression* source, const eTypeExpression* target) {
  if (is<TE::boxtype>(source) && is<TE::typevariable>(as<TE::boxtype>(source).type)) return true;
  if (typeUnification::isEqualWithoutBinding(source, target)) return true;
  if (is<TE::objecttype>(source) && is<TE::objecttype>(target) &&
      superTypesConflict(as<TE::objecttype>(source), as<TE::objecttype>(target)))
    return false;
  return tt::isConvertAllowed(source, target);
}

std::optional<conflictDescriptor> _tryGetConflict_test_uncheckedConvert(eTree::eConversionInfo& conversion,
                                                                        const eTypeExpression* type,
                                                                        const eTypeExpression* convertType,
                                                                        const eTypeExpression* target,
                                                                        const eTree::eTerm* term) {
  const eTypeExpression* source = eTree::eTools::_getEffectiveType(type);
  // Passing the size test against target is not the end: the inline type test on the context type
  // can still give a conflict. Failing it reports the type as passed in, not its effective form.
  if (isUncheckedConvertPossible(term, source, convertType, target))
    return _tryGetConflict_test_uncheckedConvert2InlineType(conversion, term, source);
  return _mk_typeMismatchCD(eTree::eTools::_getCursor_eTerm(term), type, target);
}

bool isUncheckedConvertPossible(const eTree::eTerm* term, const eTypeExpression* source,
                                const eTypeExpression* convertType, const eTypeExpression* target) {
  const std::uint32_t targetBits = tt::_getTypeBitSize_InUncheckedConvert(target);
  // Equal bit sizes suffice unless the source is itself an inlined type, which is never accepted
  // on this ground.
  if (!tt::tryGetInlinedTypeInfo(source) &&
      tt::_getTypeBitSize_InUncheckedConvert(eTree::eTools::_getEffectiveType(source)) == targetBits)
    return true;
  // From here on only a constant term whose type is a plain type name can pass, and only if its
  // domain is one of the narrowable ones.
  if (!is<eTree::eTerm::constant>(term) || !is<TE::typename_>(source)) return false;
  const eTree::eTypeName* name = as<TE::typename_>(source).name;
  if (!name->info || !isNarrowableLiteralDomain(name->info->_tryGetDeclaration())) return false;
  // A literal may shrink but not grow: with a source counted as 32 bits, a target of 8 passes this
  // comparison and one of 64 fails. The types must also unify, which is tried and undone so that
  // the test leaves no bindings behind.
  return targetBits <= tt::_getTypeBitSize_InUncheckedConvert(source) &&
         typeUnification::tryUnifyAndUndo(source, convertType);
}

// Judges the context type of the conversion instead of its target. Without a context type, or with
// one that is not inlined, there is nothing to check and no conflict.
std::optional<conflictDescriptor>
_tryGetConflict_test_uncheckedConvert2InlineType(eTree::eConversionInfo& conversion, const eTree::eTerm* term,
                                                 const eTypeExpression* source) {
  const eTypeExpression* context = conversion._tryGetContextType();
  if (!context) return std::nullopt;
  const std::optional<tt::inlinedTypeInfo> inlined = tt::tryGetInlinedTypeInfo(context);
  if (!inlined) return std::nullopt;
  const std::uint32_t targetBits = tt::_getTypeBitSize_InUncheckedConvert(context);
  const std::uint32_t sourceBits = tt::_getSourceBitSize_uncheckedConvert2InlineType(term, source);
  if (targetBits == sourceBits) return std::nullopt;
  // A source smaller than the context is tolerated only when both the source and the element type
  // must have an explicit size. So 32 bits into 64 can pass on that condition, while 64 into 32 is
  // a conflict in every case.
  if (targetBits > sourceBits && tt::inlineTypeMustHaveExplicitSize(source) &&
      tt::inlineTypeMustHaveExplicitSize(inlined->elementType))
    return std::nullopt;
  return _mk_typeMismatchCD(eTree::eTools::_getCursor_eTerm(term), source, context);
}

} // namespace cvx::compiler::typeConstraintSupport
