// One new type expression from an old one, node for node: the rewriting walkers share it and
// differ only in how they rewrite the parts (terms of ranges, sizes and alignments, inner types,
// type lists and type names). Information objects, functors and scopes are kept as they are.
#pragma once

#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::eTree {

// Rebuilds one level only: the switch copies the node and hands its parts to the callbacks, so
// deeper levels change only if the callbacks themselves recurse. The old node is not modified, and
// nothing checks whether the new parts equal the old ones.
template <class TermFn, class TypeFn, class TypeListFn, class TypeNameFn>
const eTypeExpression* rebuildTypeExpression(const eTypeExpression* type, TermFn term, TypeFn inner,
                                             TypeListFn typeList, TypeNameFn typeName) {
  using K = eTypeExpression::Kind;
  // An absent base name stays null and the callback is not called, so typeName may rely on a
  // non-null argument from here.
  auto typeNameOpt = [&](const eTypeName* name) { return name ? typeName(name) : nullptr; };
  switch (static_cast<K>(type->kind)) {
  case K::notypeexpression:
    return mkTypeExpression::notypeexpression();
  case K::formallynamedtype: {
    const auto& t = as<eTypeExpression::formallynamedtype>(type);
    return mkTypeExpression::formallynamedtype(inner(t.type), t.formalName);
  }
  case K::typename_:
    return mkTypeExpression::typename_(typeName(as<eTypeExpression::typename_>(type).name));
  case K::typevariable:
    return mkTypeExpression::typevariable(as<eTypeExpression::typevariable>(type).variable);
  // The new node carries the same info pointer, so it still refers to the same metavariable as the
  // old one.
  case K::typemetavariable: {
    const auto& t = as<eTypeExpression::typemetavariable>(type);
    return mkTypeExpression::typemetavariable(t.info, t.name(), t.number);
  }
  case K::typeapplication: {
    const auto& t = as<eTypeExpression::typeapplication>(type);
    return mkTypeExpression::typeapplication(t.name, typeList(t.parameters));
  }
  // The argument list is built in its own statement so that the arguments are rewritten before the
  // return type. A callback that keeps state depends on that order.
  case K::arrowtype: {
    const auto& t = as<eTypeExpression::arrowtype>(type);
    eTypeExpressionList* arguments = eTypeExpressionList::_fixed(typeList(t.arguments->list()));
    return mkTypeExpression::arrowtype(t.info, arguments, t.ellipsis, inner(t.returnType), t.flowPattern);
  }
  case K::integraltype: {
    const auto& t = as<eTypeExpression::integraltype>(type);
    const eTypeName* base = typeNameOpt(t.base);
    // The lower bound is rewritten in its own statement because C++ leaves the order of argument
    // evaluation open. Callbacks thus run as base, lower, upper, size; calling term twice inside
    // mk_eRange could swap the bounds' turns.
    const eTerm* lower = term(t.range->lower);
    const eRange* range = mk_eRange(lower, term(t.range->upper));
    return mkTypeExpression::integraltype(t.info, base, range, term(t.sizeInBits));
  }
  case K::floattype: {
    const auto& t = as<eTypeExpression::floattype>(type);
    const eTypeName* base = typeNameOpt(t.base);
    // Same fixed order as for integral types, with the digits last.
    const eTerm* lower = term(t.range->lower);
    const eRange* range = mk_eRange(lower, term(t.range->upper));
    return mkTypeExpression::floattype(t.info, base, range, term(t.digits));
  }
  // The functors are taken over unrewritten; only the alignment goes through a callback.
  case K::compoundtype: {
    const auto& t = as<eTypeExpression::compoundtype>(type);
    return mkTypeExpression::compoundtype(t.functors, term(t.alignment));
  }
  case K::builtintype:
    return mkTypeExpression::builtintype(as<eTypeExpression::builtintype>(type).attributes);
  case K::boxtype:
    return mkTypeExpression::boxtype(inner(as<eTypeExpression::boxtype>(type).type));
  case K::typelibtype:
    return mkTypeExpression::typelibtype(inner(as<eTypeExpression::typelibtype>(type).type));
  case K::objecttype: {
    const auto& t = as<eTypeExpression::objecttype>(type);
    return mkTypeExpression::objecttype(t.scope, typeList(t.parameters));
  }
  }
  // Reached only for a kind value outside the cases above; the old node itself is then returned.
  return type;
}

} // namespace cvx::compiler::eTree
