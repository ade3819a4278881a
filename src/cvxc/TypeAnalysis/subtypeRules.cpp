// The subtype relation as type analysis decides it. The rules are tried in a fixed order and
// the first whose condition holds decides, except the two open ones (object super types and
// equality), which let the next rule try when their test fails. Every unification made here is
// a test that is taken back.
#include "cvxc/TypeAnalysis/namedSubtypeAnswers.h"
#include "cvxc/TypeAnalysis/typeConstraintSupport.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eInlineTypes.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

namespace cvx::compiler::typeConstraintSupport {
namespace {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;
namespace tt = eTree::eTypeTools;

// A chain of declared parent domains longer than this comes back to itself; it ends there.
constexpr std::uint32_t maxParentSteps = 4096;

const eTypeExpression* unboxedEffective(const eTypeExpression* type) {
  return eTree::eTools::_getEffectiveType(eTree::eTools::_removeBoxType(type));
}

// Rule B: some super type of the first object type unifies with the second.
bool isObjectSubtype(const TE::objecttype& sub, const eTypeExpression* super) {
  eTree::eScopeSupport* support = sub.scope->_scopeSupport();
  if (!support) return typeUnification::tryUnifyAndUndo(&sub, super);
  bool found = false;
  support->_getSuperType_nd(sub.parameters, [&](const eTypeExpression* candidate) {
    found = typeUnification::tryUnifyAndUndo(candidate, super);
    return !found;
  });
  return found;
}

} // namespace

subtypeSide::subtypeSide(const eTypeExpression* type)
    : subtypeSide(tt::currentBasicDeclarations(), unboxedEffective(type)) {}

subtypeSide::subtypeSide(const tt::basicDeclarations& builtIn, const eTypeExpression* type)
    : builtIn_(builtIn), type_(type) {
  const eTypeExpression* named = type;
  while (is<TE::boxtype>(named)) named = as<TE::boxtype>(named).type;
  if (!is<TE::typename_>(named)) return;
  const eTree::eTypeNameInfo* info = as<TE::typename_>(named).name->info;
  if (info && info->isDeclared()) domain_ = info->domainInfo();
}

bool subtypeSide::names(const eTree::eMemberDeclaration* declaration) const {
  return domain_ && declaration && is<eTree::eMemberDeclaration::domain>(declaration) &&
         declaration->info == domain_;
}

bool subtypeSide::isEq() {
  if (!eq_) eq_ = isEqType(type_);
  return *eq_;
}

std::optional<typeKind> subtypeSide::basic() {
  if (!basicKnown_) {
    basicKnown_ = true;
    if (domain_) basic_ = tt::basicKindOfDomain(builtIn_, domain_);
  }
  return basic_;
}

typeKind subtypeSide::kind() {
  if (std::optional<typeKind> k = basic()) return *k;
  return tt::_getTypeKind(type_);
}

namespace {

// The rules themselves, on classified sides.
bool decideSubtype(literalSubtype mark, subtypeSide& sub, subtypeSide& super) {
  subtypeSide* s1 = &sub;
  subtypeSide& s2 = super;
  const eTypeExpression* t2 = s2.type();
  std::optional<subtypeSide> parentSide;
  for (std::uint32_t step = 0; step < maxParentSteps; ++step) {
    const eTypeExpression* t1 = s1->type();
    // A: equality types.
    if (s1->isEq() || s2.isEq()) return typeUnification::tryUnifyAndUndo(t1, t2);
    // B (open): object super types.
    if (is<TE::objecttype>(t1) && is<TE::objecttype>(t2) && isObjectSubtype(as<TE::objecttype>(t1), t2))
      return true;
    // C-H: the literal types.
    const tt::basicDeclarations& builtIn = s2.builtIn();
    if (s1->names(builtIn.integerUnsignedLiteralDeclaration))
      return tt::isIntegerUnsignedLiteral_superKind(s2.kind());
    if (s2.names(builtIn.integerUnsignedLiteralDeclaration)) return false;
    if (s1->names(builtIn.integerUnsigned64LiteralDeclaration))
      return tt::isIntegerUnsigned64Literal_superKind(s2.kind());
    if (s2.names(builtIn.integerUnsigned64LiteralDeclaration)) return false;
    if (s2.names(builtIn.symbolStringDeclaration)) return false;
    if (s1->names(builtIn.symbolStringDeclaration)) return isSymbolStringLiteral_superType(t2);
    // I: a literal value of a built-in domain.
    if (mark == literalSubtype::literal)
      if (std::optional<typeKind> k1 = s1->basic()) return isSubtype_IfLiteral(*k1, s2.kind());
    // J: a built-in supertype decides by kinds.
    if (std::optional<typeKind> k2 = s2.basic()) return tt::isSubtype_kind(s1->kind(), *k2);
    // K (open): equal without binding.
    if (typeUnification::isEqualWithoutBinding(t1, t2)) return true;
    // L: the declared parent domain, as a normal subtype.
    if (const eTypeExpression* parent = tt::_tryGetUniqueImmediateSuperType(t1)) {
      mark = literalSubtype::normal;
      parentSide.emplace(s2.builtIn(), parent);
      s1 = &*parentSide;
      continue;
    }
    // M: inline forms.
    return isInlineSubtyping(t1, t2);
  }
  return false;
}

// The answer kept for a pair of declared names, else the rules' answer, kept for the next time.
template <class Decide>
bool keptOrDecided(literalSubtype mark, const eTypeExpression* t1, const eTypeExpression* t2, Decide decide) {
  const std::optional<namedSubtypeAnswers::namedPair> pair = namedSubtypeAnswers::pairOf(mark, t1, t2);
  if (!pair) return decide();
  if (std::optional<bool> known = namedSubtypeAnswers::find(*pair)) return *known;
  const bool answer = decide();
  namedSubtypeAnswers::keep(*pair, answer);
  return answer;
}

} // namespace

bool isSubType(literalSubtype mark, const eTypeExpression* sub, const eTypeExpression* super) {
  return isSubtype1(mark, unboxedEffective(sub), unboxedEffective(super));
}

bool isSubtype1(literalSubtype mark, const eTypeExpression* t1, const eTypeExpression* t2) {
  return keptOrDecided(mark, t1, t2, [&] {
    const tt::basicDeclarations& builtIn = tt::currentBasicDeclarations();
    subtypeSide s1(builtIn, t1);
    subtypeSide s2(builtIn, t2);
    return decideSubtype(mark, s1, s2);
  });
}

bool isSubType(literalSubtype mark, subtypeSide& sub, subtypeSide& super) {
  return keptOrDecided(mark, sub.type(), super.type(), [&] { return decideSubtype(mark, sub, super); });
}

bool isInlineSubtyping(const eTypeExpression* a, const eTypeExpression* b) {
  return tt::isInlineApplicationOfType(a, b) || tt::isInlineApplicationOfType(b, a) ||
         tt::isInlineSubtyping(a, b);
}

bool isSubtype_IfLiteral(typeKind sub, typeKind super) {
  if (sub == typeKind::unsignedkind && super == typeKind::integer64kind) return true;
  return tt::isSubtype_kind(sub, super);
}

bool isSymbolStringLiteral_superType(const eTypeExpression* type) {
  if (tt::is_PointerType(type)) return true;
  if (tt::isSymbolStringLiteral_superKind(tt::_getTypeKind(type))) return true;
  if (std::optional<tt::inlinedTypeInfo> inlined = tt::tryGetInlinedTypeInfo(type))
    return tt::isSymbolStringLiteral_superKind(tt::_getTypeKind(inlined->elementType));
  return false;
}

bool isEqType2(const eTypeExpression* a, const eTypeExpression* b) {
  return isEqType(a) || isEqType(b);
}

bool isEqType(const eTypeExpression* type) {
  while (is<TE::boxtype>(type)) type = as<TE::boxtype>(type).type;
  switch (static_cast<TE::Kind>(type->kind)) {
  case TE::Kind::arrowtype:
  case TE::Kind::notypeexpression:
  case TE::Kind::typevariable:
    return true;
  case TE::Kind::typeapplication:
    return !tt::_isInlineTypeName(as<TE::typeapplication>(type).name);
  case TE::Kind::typename_:
    return isEqTypeName(as<TE::typename_>(type).name);
  default:
    return false;
  }
}

bool isEqTypeName(const eTree::eTypeName* name) {
  if (!name->info || !name->info->isDeclared()) return false;
  const eTypeExpression* type = name->info->domainInfo()->_getType();
  return type && is<TE::compoundtype>(type) && as<TE::compoundtype>(type).functors.size() >= 2;
}

} // namespace cvx::compiler::typeConstraintSupport
