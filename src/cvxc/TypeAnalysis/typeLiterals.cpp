// Typing of literals: a built-in type chosen from the literal's kind and, for numbers, from its
// value, which must be a literal subtype of what the place expects. Each element of a binary
// literal gets its own test that it converts to a byte.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eInlineTypes.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"

namespace cvx::compiler::typeAnalysis {
namespace {

using eTree::as;
using eTree::is;
using L = eTree::eLiteral::Kind;
using builtIn = eTree::builtIn::embeddedScopesBuilder;

// Types the elements from left to right and threads the constraint state through them. With
// typeElements false the state comes back untouched, and an empty list adds no constraint.
state _type_binaryLiteralTerms(bool typeElements, const cursor& position, eTree::eList<eTerm> elements,
                               state s) {
  if (!typeElements) return s;
  for (const eTerm* element : elements) {
    const eTypeExpression* byte =
        eTree::eTools::_mk_typeName(builtIn::declarations().byteDeclaration, position);
    // A fresh meta-variable takes the element's own type, while byte stays apart as the target.
    // The element therefore has to be convertible to a byte, not to have that type already.
    const eTypeExpression* expected = eTree::eTools::_mk_eTypeMetaVariable(u"InBinaryLiteral");
    s = type_term(element, expected, literalSubtype::literal, std::move(s));
    eTree::eConversionInfo* conversion =
        eTree::eConversionInfo::_new_Convert(eTree::eTools::_getCursor_eTerm(element));
    // Must follow type_term, because the element's type is read here as an argument.
    s = typeConstraintState::_expectTypeConversionPossible(element, eTree::eTools::_getType(element),
                                                           expected, *conversion, byte, std::move(s));
  }
  return s;
}

} // namespace

// Picks the built-in domain and wraps it in a type name at the position. The state is passed by
// reference because a binary literal may add constraints for its elements; the other kinds leave
// it alone.
const eTypeExpression* _getLiteralType(bool typeBinaryElements, const eTypeExpression* expected,
                                       const cursor& position, const eTree::eLiteral* literal, state& s) {
  const eTree::builtIn::builtInDeclarations& d = builtIn::declarations();
  const eTree::eMemberDeclaration* domain = nullptr;
  switch (static_cast<L>(literal->kind)) {
  case L::predicate:
    messageMgr::internalError(position, u"Unexpected predicate literal");
  case L::integral:
    // The value alone decides here; the expected type is not consulted.
    domain =
        eTree::eTypeTools::_getIntegralTypeDeclaration_byValue(as<eTree::eLiteral::integral>(literal).value);
    break;
  case L::float_:
    // Unlike an integral literal, a float also lets the expected type take part in the choice.
    domain = eTree::eTypeTools::_getFloatTypeDeclaration_byValue(expected,
                                                                 as<eTree::eLiteral::float_>(literal).value);
    break;
  case L::character:
    domain = d.characterDeclaration;
    break;
  case L::string:
    domain = d.symbolStringDeclaration;
    break;
  case L::binary:
    s = _type_binaryLiteralTerms(typeBinaryElements, position, as<eTree::eLiteral::binary>(literal).bytes,
                                 std::move(s));
    domain = d.binaryDeclaration;
    break;
  // Gets the same type as a binary literal, but has no element terms to type, so the state is
  // unchanged.
  case L::nativebinary:
    domain = d.binaryDeclaration;
    break;
  }
  return eTree::eTools::_mk_typeName(domain, position);
}

state type_literal(eTree::eTermInfo& info, const eTree::eLiteral* literal, const eTypeExpression* expected,
                   state s) {
  const cursor position = info._getCursor();
  // Updates s in place, so the constraints of binary elements are already in the state when the
  // literal's own subtype constraint is added on the next line.
  const eTypeExpression* type = _getLiteralType(true, expected, position, literal, s);
  s = typeConstraintState::addLiteralSubtype_info(info, type, expected, std::move(s));
  eTree::eTypeTools::checkLiteral_ifInlined(info, literal);
  return s;
}

} // namespace cvx::compiler::typeAnalysis
