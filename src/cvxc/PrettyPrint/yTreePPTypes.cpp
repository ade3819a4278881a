// The syntax-tree printer's types: ranges, scope expressions, type names and type expressions,
// formal arguments, return values, flows and flow patterns, modes, calling conventions and
// predicate properties. Types and flows nest without bound, like terms.
#include "cvxc/PrettyPrint/yTreePP.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"

namespace cvx::compiler::PrettyPrint {

using namespace yTree;

// A node of another kind stands for no range and prints nothing. A bound may itself be a noterm,
// which also prints nothing: a lower bound of 1 with no upper one gives `[1..]`.
void yTreePP::pp_yRange(const yRange* range) {
  if (!is<yRange::range>(range)) return;
  const auto& r = as<yRange::range>(range);
  write(u"[");
  pp_yTerm(r.lower);
  write(u"..");
  pp_yTerm(r.upper);
  write(u"]");
}

// The path already ends in its separator, so the name follows at once. Path a, b with name c and
// the type argument t prints `a\b\c{t}`.
void yTreePP::pp_yScopeExpr(const yScopeExpr* scope) {
  pp_yNameSpace(scope->nameSpace);
  pp_yName(scope->name);
  // The braces belong to the arguments, so a scope without any ends at its name and not in `{}`.
  if (scope->arguments.empty()) return;
  write(u"{");
  pp_yTypeExpressionList(scope->arguments);
  write(u"}");
}

// An undefined scope prints nothing. Text that should appear only together with the scope goes
// through ifNotNoScopeExprThenWrite first.
void yTreePP::pp_yScopeExprOpt(const yScopeExprOpt* scope) {
  if (is<yScopeExprOpt::definedscopeexpr>(scope))
    pp_yScopeExpr(as<yScopeExprOpt::definedscopeexpr>(scope).scope);
}

void yTreePP::pp_yScopeExprList(yList<yScopeExpr> scopes) {
  separated(scopes, u", ", [&](const yScopeExpr* s) { pp_yScopeExpr(s); });
}

// The stack switch is wrapped around the whole body because a qualified name calls this method
// again for the part after `::`, once for each level of qualification.
void yTreePP::pp_yTypeName(const yTypeName* name) {
  eTree::deepStack::call([&] {
    if (is<yTypeName::simpletypename>(name)) {
      const auto& s = as<yTypeName::simpletypename>(name);
      pp_yNameSpace(s.nameSpace);
      pp_yName(s.name);
      // Leaves the lambda only, which is enough since nothing follows the call in the method
      // itself.
      return;
    }
    // Whatever is not a simple name is read as a qualified one, without a further test.
    const auto& q = as<yTypeName::qualifiedtypename>(name);
    pp_yScopeExpr(q.scope);
    write(u"::");
    pp_yTypeName(q.name);
  });
}

// Absence is a null pointer here, unlike terms and scopes, where a node of its own kind stands for
// it. pp_yTypeName reads the node at once, so an optional name has to come through this method.
void yTreePP::pp_yTypeNameOpt(const yTypeName* name) {
  if (name) pp_yTypeName(name);
}

// Type arguments and return values lead back here by way of pp_yFormalArgument, so each level of a
// nested type gets the stack switch. New cases in the body should call this method, not the body.
void yTreePP::pp_yTypeExpression(const yTypeExpression* type) {
  eTree::deepStack::call([&] { pp_yTypeExpressionBody(type); });
}

void yTreePP::pp_yTypeExpressionBody(const yTypeExpression* type) {
  switch (type->kind) {
  case yTypeExpression::Kind::nonetypeexpression:
    return;
  case yTypeExpression::Kind::typename_:
    pp_yTypeName(as<yTypeExpression::typename_>(type).name);
    return;
  case yTypeExpression::Kind::typevariableexpression: {
    const auto& v = as<yTypeExpression::typevariableexpression>(type);
    if (v.global) write(u"@");
    pp_yName(v.name);
    return;
  }
  // The arguments are formal arguments and not bare types, so each may carry attributes and a
  // name, as in `list{integer X}`.
  case yTypeExpression::Kind::typeapplication: {
    const auto& a = as<yTypeExpression::typeapplication>(type);
    pp_yTypeExpression(a.applied);
    write(u"{");
    pp_yFormalArgumentList(a.arguments);
    write(u"}");
    return;
  }
  // The space after the bracket is fixed, and the return value and the property each start with a
  // space of their own. One argument integer and the return type string thus begin `(integer)  ->
  // string`, with two spaces before the arrow.
  case yTypeExpression::Kind::arrowtype: {
    const auto& a = as<yTypeExpression::arrowtype>(type);
    write(u"(");
    pp_yFormalArgumentList(a.arguments);
    write(u") ");
    pp_yReturnValue(a.returnValue);
    pp_yPredicateProperty(a.property);
    return;
  }
  // The base name may be null, in which case the text starts with the blank before `bitsize`.
  case yTypeExpression::Kind::integraltype: {
    const auto& t = as<yTypeExpression::integraltype>(type);
    pp_yTypeNameOpt(t.base);
    pp_yNumericProperty(t.property, u"bitsize");
    return;
  }
  case yTypeExpression::Kind::floattype: {
    const auto& t = as<yTypeExpression::floattype>(type);
    pp_yTypeNameOpt(t.base);
    pp_yNumericProperty(t.property, u"digits");
    return;
  }
  }
}

void yTreePP::pp_yTypeExpressionList(yList<yTypeExpression> types) {
  separated(types, u", ", [&](const yTypeExpression* t) { pp_yTypeExpression(t); });
}

// All four pieces are written, also for an absent size or range.
void yTreePP::pp_yNumericProperty(const yNumericProperty* property, std::u16string_view keyword) {
  // Size 8 with the range 0 to 255 gives ` bitsize 8 [0..255]`. Without the range the text ends in
  // the blank after the size.
  write(u" ");
  write(keyword);
  write(u" ");
  pp_yTerm(property->size);
  write(u" ");
  pp_yRange(property->range);
}

// The order is type, attributes, name, as in `integer [out] X`. The blank before the attributes
// comes from pp_Attributes, the one before the name from the conditional write, so an argument
// with a type alone has no trailing blank.
void yTreePP::pp_yFormalArgument(const yFormalArgument* argument) {
  if (!is<yFormalArgument::argument>(argument)) return;
  const auto& a = as<yFormalArgument::argument>(argument);
  pp_yTypeExpression(a.type);
  pp_Attributes(a.attributes);
  ifNotNoneParameterNameThenWrite(a.parameterName, u" ");
  pp_yParameterName(a.parameterName);
}

void yTreePP::pp_yFormalArgumentList(yList<yFormalArgument> arguments) {
  separated(arguments, u", ", [&](const yFormalArgument* a) { pp_yFormalArgument(a); });
}

void yTreePP::pp_yParameterName(const yParameterName* name) {
  if (is<yParameterName::parametername>(name)) write(as<yParameterName::parametername>(name).text);
}

// The arrow is written only when there is a value. The value is itself a formal argument, so
// attributes and a name can follow its type.
void yTreePP::pp_yReturnValue(const yReturnValue* value) {
  if (!is<yReturnValue::returnvalue>(value)) return;
  write(u" -> ");
  pp_yFormalArgument(as<yReturnValue::returnvalue>(value).argument);
}

// Compound and list flows reach their parts through pp_yFlowPattern, which calls back here, so
// each level of a flow gets the stack switch.
void yTreePP::pp_yFlow(const yFlow* flow) {
  eTree::deepStack::call([&] { pp_yFlowBody(flow); });
}

void yTreePP::pp_yFlowBody(const yFlow* flow) {
  switch (flow->kind) {
  case yFlow::Kind::simple:
    write(as<yFlow::simple>(flow).text);
    return;
  case yFlow::Kind::ellipsisflow:
    write(u"...");
    return;
  case yFlow::Kind::compoundflow: {
    const auto& c = as<yFlow::compoundflow>(flow);
    pp_yTerm(c.functor);
    write(u"(");
    pp_yFlowPattern(c.flows);
    write(u")");
    return;
  }
  // The bar is written with or without a tail. The flows i, o without a tail give `[i,o|]`, and i
  // with the tail o gives `[i|o]`.
  case yFlow::Kind::listflow: {
    const auto& l = as<yFlow::listflow>(flow);
    write(u"[");
    pp_yFlowPattern(l.flows);
    write(u"|");
    if (is<yListFlowTail::flow>(l.tail)) pp_yFlow(as<yListFlowTail::flow>(l.tail).value);
    write(u"]");
    return;
  }
  }
}

// The separator is a comma without a blank, unlike the one for terms and arguments.
void yTreePP::pp_yFlowPattern(yList<yFlow> flows) {
  separated(flows, u",", [&](const yFlow* f) { pp_yFlow(f); });
}

// Each item brings its own leading blank, so no separator is needed and an empty list adds
// nothing. The single flow pattern i, o prints ` (i,o)`; an item that is not a flowpattern prints
// ` anyflow`.
void yTreePP::pp_yFlowPatternItemList(yList<yFlowPatternItem> items) {
  for (const yFlowPatternItem* item : items) {
    if (is<yFlowPatternItem::flowpattern>(item)) {
      write(u" (");
      pp_yFlowPattern(as<yFlowPatternItem::flowpattern>(item).flows);
      write(u")");
    } else {
      write(u" anyflow");
    }
  }
}

void yTreePP::pp_yModeWithCursor(const yModeWithCursor* mode) {
  if (is<yModeWithCursor::mode>(mode))
    write(basicTypes::_predicateMode2String(as<yModeWithCursor::mode>(mode).value));
}

// The convention as the source writes it; the interned name is not printed.
void yTreePP::pp_yCallingConvention(const yCallingConvention* convention) {
  if (is<yCallingConvention::callconvention>(convention))
    write(as<yCallingConvention::callconvention>(convention).text);
}

// The parts follow a fixed order: mode, flows, convention, link name. With the mode text
// `procedure`, the flow i, o, the convention `c` and the link name f the result is ` procedure
// (i,o) c as f`. The two blanks written here remain when the mode or the convention is absent.
void yTreePP::pp_yPredicateProperty(const yPredicateProperty* property) {
  write(u" ");
  pp_yModeWithCursor(property->mode);
  pp_yFlowPatternItemList(property->flowPatterns);
  write(u" ");
  pp_yCallingConvention(property->callingConvention);
  ifNotNoTermThenWrite(property->linkName, u" as ");
  pp_yTerm(property->linkName);
}

// Needs no separator, because each property begins with a blank.
void yTreePP::pp_yPredicatePropertyList(yList<yPredicateProperty> properties) {
  for (const yPredicateProperty* property : properties) pp_yPredicateProperty(property);
}

// Covers the punctuation alone; the type is left to a separate call of pp_yTypeExpression, which
// prints nothing for the same kind of node.
void yTreePP::ifNotNoTypeExprThenWrite(const yTypeExpression* type, std::u16string_view text) {
  if (!is<yTypeExpression::nonetypeexpression>(type)) write(text);
}

// Keeps pp_yFormalArgument from leaving a blank behind an argument that has no name.
void yTreePP::ifNotNoneParameterNameThenWrite(const yParameterName* name, std::u16string_view text) {
  if (!is<yParameterName::noneparametername>(name)) write(text);
}

} // namespace cvx::compiler::PrettyPrint
